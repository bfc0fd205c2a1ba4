// Own files in a shared folder: lstat, exclusive creation under a random name, rename.

#include "platform/ownfiles.h"

#include "platform/files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {

namespace fs = std::filesystem;

namespace {

// A name no one can guess ahead of us: 64 random bits in hexadecimal.
std::string randomSuffix() {
    std::random_device source;
    const std::uint64_t bits = (static_cast<std::uint64_t>(source()) << 32) ^ source();
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return text;
}

// A new file beside `path` holding `bytes` with mode 0644, made exclusively (never over an
// existing entry, never through a link); its path, or empty on failure.
fs::path writeBeside(const fs::path& path, std::string_view bytes) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    for (int attempt = 0; attempt < 8; ++attempt) {
        const fs::path fresh = folder / ("." + path.filename().string() + "." + randomSuffix());
        const int fd = files::openRetrying(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return {};
        }
        // The mode is set on the open file, whatever the umask.
        bool ok = writeAll(fd, bytes) && ::fchmod(fd, 0644) == 0;
        ok = ::close(fd) == 0 && ok;
        if (ok) return fresh;
        ::unlink(fresh.c_str());
        return {};
    }
    return {};
}

} // namespace

OwnEntry ownEntry(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? OwnEntry::absent : OwnEntry::foreign;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return OwnEntry::foreign;
    return OwnEntry::own;
}

bool replaceOwnFile(const fs::path& path, std::string_view bytes, std::string* problem) {
    if (path.empty() || !path.has_filename()) {
        if (problem) *problem = "an empty path cannot be written";
        return false;
    }
    if (ownEntry(path) == OwnEntry::foreign) {
        if (problem) *problem = path.string() + " is not a file of ours";
        return false;
    }
    const fs::path fresh = writeBeside(path, bytes);
    // In a folder with the sticky bit (/tmp) the rename also fails over an entry someone
    // else made there since the look above.
    if (fresh.empty() || ::rename(fresh.c_str(), path.c_str()) != 0) {
        if (!fresh.empty()) ::unlink(fresh.c_str());
        if (problem) *problem = path.string() + " cannot be written";
        return false;
    }
    return true;
}

bool removeOwnFile(const fs::path& path, std::string* problem) {
    switch (ownEntry(path)) {
    case OwnEntry::absent:
        return true;
    case OwnEntry::foreign:
        if (problem) *problem = path.string() + " is not a file of ours";
        return false;
    case OwnEntry::own:
        break;
    }
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    if (problem) *problem = path.string() + " cannot be removed";
    return false;
}

} // namespace platform::files
