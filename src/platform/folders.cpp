// Own folders: mkdir then chmod (the umask cannot narrow them), link(2) for files that must
// not replace anything, flock(2) on the folder itself for the lock.

#include "platform/folders.h"

#include "platform/files.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {

namespace fs = std::filesystem;

Kind kindOf(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Kind::none : Kind::other;
    if (S_ISDIR(info.st_mode)) return Kind::folder;
    if (S_ISREG(info.st_mode)) return Kind::file;
    if (S_ISLNK(info.st_mode)) return Kind::link;
    return Kind::other;
}

bool mayChange(const fs::path& folder) {
    return ::access(folder.c_str(), R_OK | W_OK | X_OK) == 0;
}

bool makeOwnFolders(const fs::path& folder, std::string* problem) {
    // Every refusal leaves its errno behind, for callers that report the system's reason.
    auto refuse = [&](int error, const std::string& why) {
        if (problem) *problem = why;
        errno = error;
        return false;
    };
    std::error_code error;
    const fs::path absolute = fs::absolute(folder, error).lexically_normal();
    if (error) return refuse(error.value(), folder.string() + " cannot be made (" + error.message() + ")");
    // From the top down: every missing folder is made, every present one must be a folder.
    fs::path at;
    for (const auto& part : absolute) {
        at /= part;
        if (part.empty() || part == at.root_path()) continue;
        struct stat info {};
        if (::stat(at.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) continue;
            return refuse(ENOTDIR, at.string() + " is not a folder");
        }
        if (const int looked = errno; looked != ENOENT)
            return refuse(looked, at.string() + " cannot be read (" + std::strerror(looked) + ")");
        if (::mkdir(at.c_str(), 0700) == 0) {
            // mkdir's mode went through the umask; the new folder's mode is ours to set exactly.
            if (::chmod(at.c_str(), 0700) == 0) continue;
            const int closing = errno;
            return refuse(closing,
                          at.string() + " cannot be closed to others (" + std::strerror(closing) + ")");
        }
        const int made = errno;
        if (made == EEXIST && ::stat(at.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
        return refuse(made, at.string() + " cannot be made (" + std::strerror(made) + ")");
    }
    return true;
}

NewFile writeNewFile(const fs::path& path, std::string_view bytes, unsigned mode) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) return NewFile::present;
    if (errno != ENOENT) return NewFile::failed;
    const fs::path temp = writeTemporaryBeside(path, bytes, mode);
    if (temp.empty()) return NewFile::failed;
    NewFile outcome = NewFile::failed;
    if (::link(temp.c_str(), path.c_str()) == 0)
        outcome = NewFile::written;
    else if (errno == EEXIST)
        outcome = NewFile::present;
    ::unlink(temp.c_str());
    return outcome;
}

bool setModified(const fs::path& path, Date date) {
    if (!std::isfinite(date) || date < 0 || date > 1e11) return false;
    const double whole = std::floor(date);
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(whole);
    times[0].tv_nsec = static_cast<long>((date - whole) * 1e9);
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

FolderLock::~FolderLock() {
    release();
}

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FolderLock::Outcome FolderLock::take(const fs::path& folder) {
    release();
    const int fd = openRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) return Outcome::failed;
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? Outcome::busy : Outcome::failed;
    }
    fd_ = fd;
    return Outcome::taken;
}

void FolderLock::release() {
    if (fd_ < 0) return;
    ::close(fd_); // closing the only descriptor of the open folder lets the lock go
    fd_ = -1;
}

} // namespace platform::files
