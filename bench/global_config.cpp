// Claude Code's global configuration (~/.claude.json) on a 200 MiB file, the
// size that long project histories reach:
//   - the streamed read of its top-level "autoCompactEnabled" when the member
//     is the last one (the whole file is lexed), when it comes first (the
//     read stops at once) and when there is none (the usual case: only the
//     byte search runs);
//   - for comparison only, the whole read and parse of a 60 MiB file, the
//     largest size the capped whole-file read accepted.
// Each reports the growth of the peak resident memory during its run
// ("peak_MiB"): the streamed read holds one chunk and one string at a time.
//
// The files are written once, in 1 MiB pieces, to a temporary folder that is
// removed when the program ends; they are in the page cache while measured.

#include "chat/ChatContext.h"
#include "platform/files.h"

#include "support/BenchScratch.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

// One project of about 1 MiB: a long prompt history, as Claude Code keeps it.
const std::string& project() {
    static const std::string bytes = [] {
        std::string out = R"("/Users/alice/app":{"allowedTools":[],"history":[)";
        while (out.size() < (1 << 20))
            out +=
                R"({"display":"fix the login redirect loop and run the tests \u00e9","pastedContents":{}},)";
        out +=
            R"({"display":"last"}],"hasTrustDialogAccepted":true,"lastCost":0.25,"lastTotalInputTokens":123456})";
        return out;
    }();
    return bytes;
}

enum class Member { first, last, none };

// A configuration of at least `mebibytes` MiB of projects.
fs::path configuration(const std::string& name, int mebibytes, Member member) {
    const fs::path path = BenchScratch::folder("config") / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << R"({"numStartups":412,)";
    if (member == Member::first) out << R"("autoCompactEnabled":false,)";
    out << R"("projects":{)";
    for (int i = 0; i < mebibytes; ++i)
        out << (i ? "," : "") << project();
    out << "}";
    if (member == Member::last) out << R"(,"autoCompactEnabled":false)";
    out << "}";
    return path;
}

const fs::path& lastMember() {
    static const fs::path path = configuration("last.json", 200, Member::last);
    return path;
}
const fs::path& firstMember() {
    static const fs::path path = configuration("first.json", 200, Member::first);
    return path;
}
const fs::path& noMember() {
    static const fs::path path = configuration("none.json", 200, Member::none);
    return path;
}
const fs::path& underTheOldCap() {
    static const fs::path path = configuration("sixty.json", 60, Member::last);
    return path;
}

long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return 0;
}

// Resets the kernel's peak-resident mark so that the run's own peak shows.
long startPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusKiB("VmRSS");
}

void reportPeak(benchmark::State& state, long startKiB, const fs::path& file) {
    state.counters["peak_MiB"] = static_cast<double>(statusKiB("VmHWM") - startKiB) / 1024.0;
    state.counters["file_MiB"] = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size(file)));
}

void BM_GlobalConfig200MiB_StreamMemberLast(benchmark::State& state) {
    const std::string path = lastMember().string();
    const long start = startPeak();
    for (auto _ : state) {
        auto found = ChatContext::autoCompactSetting(path);
        if (found != false) state.SkipWithError("wrong reading");
        benchmark::DoNotOptimize(found);
    }
    reportPeak(state, start, path);
}
BENCHMARK(BM_GlobalConfig200MiB_StreamMemberLast)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GlobalConfig200MiB_StreamMemberFirst(benchmark::State& state) {
    const std::string path = firstMember().string();
    const long start = startPeak();
    for (auto _ : state) {
        auto found = ChatContext::autoCompactSetting(path);
        if (found != false) state.SkipWithError("wrong reading");
        benchmark::DoNotOptimize(found);
    }
    reportPeak(state, start, path);
    state.SetBytesProcessed(0);
}
BENCHMARK(BM_GlobalConfig200MiB_StreamMemberFirst)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_GlobalConfig200MiB_StreamNoMember(benchmark::State& state) {
    const std::string path = noMember().string();
    const long start = startPeak();
    for (auto _ : state) {
        auto found = ChatContext::autoCompactSetting(path);
        if (found) state.SkipWithError("wrong reading");
        benchmark::DoNotOptimize(found);
    }
    reportPeak(state, start, path);
}
BENCHMARK(BM_GlobalConfig200MiB_StreamNoMember)->Unit(benchmark::kMillisecond)->UseRealTime();

// For comparison: the whole read and parse that the capped read allowed, on
// the largest file it accepted.
void BM_GlobalConfig60MiB_WholeParseForComparison(benchmark::State& state) {
    const fs::path& path = underTheOldCap();
    const long start = startPeak();
    for (auto _ : state) {
        auto bytes = platform::files::read(path);
        if (!bytes) {
            state.SkipWithError("not read");
            break;
        }
        nlohmann::json root = nlohmann::json::parse(*bytes, nullptr, false);
        if (!root.is_object() || root.value("autoCompactEnabled", true)) state.SkipWithError("wrong reading");
        benchmark::DoNotOptimize(root);
    }
    reportPeak(state, start, path);
}
BENCHMARK(BM_GlobalConfig60MiB_WholeParseForComparison)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
