// The libFuzzer entry of one fuzz target, chosen when the executable is built
// (TOVIRA_FUZZ_TARGET). Log lines are dropped: the readers log every damaged
// input, which would only slow the fuzzing down.

#include "fuzz/Targets.h"

#include "platform/log.h"

#include <cstdio>
#include <cstdlib>

namespace {

const fuzz::Target& chosen() {
    static const fuzz::Target* found = fuzz::target(TOVIRA_FUZZ_TARGET);
    if (!found) {
        std::fprintf(stderr, "fuzz: no target named %s\n", TOVIRA_FUZZ_TARGET);
        std::abort();
    }
    return *found;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::setLogSink([](const std::string&) {});
    chosen();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    chosen().run(fuzz::Bytes(data, size));
    return 0;
}
