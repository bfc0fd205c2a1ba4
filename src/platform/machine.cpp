/*
 * Reads facts about the system and the running process afresh on each call, keeping no state
 * between calls. The version numbers come from passing the kernel's release text through
 * parseVersion(); the other functions query one source each and turn a failure into an empty or
 * zero value.
 */
#include "platform/machine.h"

#include "platform/files.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <system_error>

namespace platform::machine {

// "6.1.0-18-amd64" gives 6, 1, 0 and stops at the hyphen; "15.1" leaves the third part 0, and text
// that starts with a letter gives three zeros.
OSVersion parseVersion(const std::string& release) {
    int parts[3] = {0, 0, 0};
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        if (at >= release.size() || !std::isdigit(static_cast<unsigned char>(release[at]))) break;
        long value = 0;
        while (at < release.size() && std::isdigit(static_cast<unsigned char>(release[at]))) {
            // Saturate: a version number is never this large, and an absurd one must not overflow.
            if (value < 1'000'000) value = value * 10 + (release[at] - '0');
            ++at;
        }
        // The loop can overshoot by one digit: 9999999 reaches 9,999,999 before it stops growing,
        // and is cut to 1,000,000 here.
        parts[i] = static_cast<int>(value > 1'000'000 ? 1'000'000 : value);
        if (at >= release.size() || release[at] != '.') break;
        ++at;
    }
    return {parts[0], parts[1], parts[2]};
}

OSVersion osVersion() {
    utsname names{};
    if (::uname(&names) != 0) return {};
    return parseVersion(names.release);
}

std::string osVersionText() {
    utsname names{};
    if (::uname(&names) != 0) return "";
    return std::string(names.sysname) + " " + names.release;
}

std::uint64_t physicalMemory() {
    // sysconf returns -1 for a value it cannot tell, hence the sign check before the unsigned
    // casts.
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    std::uint64_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(pages), static_cast<std::uint64_t>(pageSize),
                               &bytes))
        return 0;
    return bytes;
}

std::optional<std::string> identifier() {
    auto text = files::read("/etc/machine-id", 4096);
    if (!text) return std::nullopt;
    std::string id;
    for (char c : *text)
        if (!std::isspace(static_cast<unsigned char>(c))) id += c;
    if (id.empty()) return std::nullopt;
    return id;
}

std::filesystem::path programPath() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe;
}

} // namespace platform::machine
