// The private temporary folder and own-file writes: lstat, never a followed link.

#include "platform/privatefiles.h"

#include "platform/files.h"

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {

namespace fs = std::filesystem;

namespace {

// A real folder (not a link) of this user's that no one else may enter.
bool isPrivateFolder(const fs::path& folder, std::string& problem) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        problem = folder.string() + " cannot be read";
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        problem = folder.string() + " is not a real folder";
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        problem = folder.string() + " belongs to another user";
        return false;
    }
    if ((info.st_mode & 077) != 0) {
        problem = folder.string() + " is open to other users";
        return false;
    }
    return true;
}

} // namespace

PrivateFolder privateTemporary() {
    PrivateFolder out;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        std::string problem;
        if (isPrivateFolder(runtime, problem)) {
            out.path = fs::path(runtime);
            return out;
        }
    }
    const fs::path folder = temporary() / ("tovira-" + std::to_string(::geteuid()));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        out.problem = folder.string() + " cannot be made";
        return out;
    }
    if (isPrivateFolder(folder, out.problem)) out.path = folder;
    return out;
}

OwnEntry ownEntry(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? OwnEntry::absent : OwnEntry::foreign;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 022) != 0)
        return OwnEntry::foreign;
    return OwnEntry::own;
}

bool replaceOwnFile(const fs::path& path, std::string_view bytes, std::string* problem) {
    if (ownEntry(path) == OwnEntry::foreign) {
        if (problem) *problem = path.string() + " is not a file of ours";
        return false;
    }
    if (!writeAtomically(path, bytes, 0644)) {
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
