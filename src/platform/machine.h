#pragma once
// Facts about the machine and the running program that usage analytics sends
// with its events: the operating-system version, the physical memory, the
// machine's own identifier and where the program was started from.
//
// On Linux: the version numbers and text come from the kernel (uname), the
// memory from sysconf, the identifier is the 128-bit random machine id of
// /etc/machine-id (never a hardware serial number), and the program's place is
// the executable's path. Nothing here logs; a fact that cannot be read is
// absent (or zero for the memory).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform::machine {

struct OSVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
};

// The operating system's version numbers (a part that is missing reads as 0).
OSVersion osVersion();
// The system's human-readable version string ("Linux 6.1.0-18-amd64").
std::string osVersionText();
// The physical memory in bytes (0 when unknown).
std::uint64_t physicalMemory();
// The machine's own random identifier as text, trimmed; none when unreadable or empty.
std::optional<std::string> identifier();
// The path the running program was started from (its bundle on macOS, its
// executable here); empty when unknown.
std::filesystem::path programPath();

// The leading version numbers of a release text such as "6.1.0-18-amd64" or
// "15.1": up to three numbers separated by dots; what is missing reads as 0.
OSVersion parseVersion(const std::string& release);

} // namespace platform::machine
