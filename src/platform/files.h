#pragma once
// Files: the user's home folder, the temporary folder, the application's
// bundled resources, small read helpers and the atomic write.
//
// Nothing here throws and nothing here logs: a file that is missing, cannot be
// opened or cannot be read gives an empty or absent result, and the caller,
// which knows what the file was for, decides whether that is worth a line in
// the log. Byte contents are carried in std::string (any bytes, not only UTF-8).

#include "platform/loop/Clock.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::files {

// --- folders ---------------------------------------------------------------

// The user's home folder: the test override when set, else $HOME when it is an
// absolute path, else the home folder of the user's account entry, else "/".
std::filesystem::path home();
// Makes home() answer `folder` (std::nullopt goes back to the real one).
void setHomeForTesting(std::optional<std::filesystem::path> folder);

// The temporary folder: the test override when set, else $TMPDIR when it is an
// absolute path, else "/tmp".
std::filesystem::path temporary();
void setTemporaryForTesting(std::optional<std::filesystem::path> folder);

// --- bundled resources -----------------------------------------------------

// The file `name`.`ext` in `subdirectory` of the resource folder, when it is a
// regular file there. An empty `ext` means `name` is the whole file name;
// `subdirectory` may be empty or a relative path such as "Marks/brands".
//
// Resource folders, searched in this order: the test override alone when one is
// set; otherwise the installed tree (<folder of the executable>/../share/tovira/
// resources), then the build tree's resources/ (TOVIRA_RESOURCE_DIR).
//
// Names are refused (std::nullopt) when they could reach outside the resource
// folder: `name` or `ext` holding "/", a NUL byte or "..", a `name` that is
// empty or ".", and a `subdirectory` that is absolute, holds a NUL byte or has a
// "." or ".." component. Names built from outside input are still the caller's
// to check; this refusal is the last line.
std::optional<std::filesystem::path> resource(std::string_view name, std::string_view ext,
                                              std::string_view subdirectory = {});
// Makes resource() look only in `folder` (std::nullopt goes back to the real search).
void setResourceFolderForTesting(std::optional<std::filesystem::path> folder);

// --- reading ---------------------------------------------------------------

bool exists(const std::filesystem::path& path);
bool isDirectory(const std::filesystem::path& path);
// Size in bytes of a regular file (symbolic links followed).
std::optional<std::uint64_t> size(const std::filesystem::path& path);
// Content modification date (symbolic links followed), with sub-second precision.
std::optional<Date> modified(const std::filesystem::path& path);

// What tells one state of a file from another without reading it. Equal
// stamps of a path taken at two moments mean that, as far as the file system
// tells, the file was neither replaced (device, inode) nor written (size,
// modification time to the nanosecond) in between; only a write that keeps the
// size within one tick of the file system's clock can go unseen.
struct Stamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const Stamp&) const = default;
};
// The stamp of a regular file (symbolic links followed); none when there is none.
std::optional<Stamp> stamp(const std::filesystem::path& path);

// A default cap for whole-file reads: 64 MiB.
inline constexpr std::uint64_t defaultReadCap = 64ull << 20;

// The whole content of a regular file. A file larger than `cap` bytes is not
// read at all (std::nullopt), so a runaway file cannot fill memory.
std::optional<std::string> read(const std::filesystem::path& path, std::uint64_t cap = defaultReadCap);

// Up to `count` bytes starting at byte `offset`. Fewer bytes when the file ends
// first; an empty string when `offset` is at or past the end. std::nullopt when
// the file cannot be opened or read.
std::optional<std::string> readRange(const std::filesystem::path& path, std::uint64_t offset,
                                     std::uint64_t count);

// One entry of a folder.
struct Entry {
    std::string name;
    bool isDirectory = false;     // symbolic links followed
    std::optional<Date> modified; // only filled when asked for
};

// The names in a folder (hidden ones included, "." and ".." not), sorted
// bytewise. An unreadable or missing folder lists as empty.
std::vector<std::string> list(const std::filesystem::path& folder);
// The same with each entry's kind and, when `withDates`, its modification date.
std::vector<Entry> entries(const std::filesystem::path& folder, bool withDates);

// --- writing ---------------------------------------------------------------

// Replaces `path` with `bytes` so that a crash at any moment leaves either the
// old file or the new one, never a torn one: the bytes go to a new temporary
// file in the same folder, which is flushed to disk (fsync), renamed over
// `path`, and then the folder itself is flushed. The new file gets `mode`
// (exactly, regardless of the umask). The folder must exist. On failure the
// temporary file is removed, `path` is left as it was, and the result is false.
bool writeAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0644);

// The first half of writeAtomically: a new hidden file beside `path` (never over an existing
// entry) holding `bytes` with `mode` exactly, flushed to disk. Its path, for the caller to move
// into place and then remove; empty, with errno set and nothing left behind, on failure.
std::filesystem::path writeTemporaryBeside(const std::filesystem::path& path, std::string_view bytes,
                                           unsigned mode);

// open() with O_CLOEXEC added, retried when a signal interrupts it: the descriptor, or -1 with
// errno set.
int openRetrying(const char* path, int flags, unsigned mode = 0);
// Writes all of `bytes` to `fd`, going on after short writes and interrupts; false on an error.
bool writeAll(int fd, std::string_view bytes);

// Removes a file (not a folder). True when it is gone afterwards, also when it
// was not there.
bool remove(const std::filesystem::path& path);

} // namespace platform::files
