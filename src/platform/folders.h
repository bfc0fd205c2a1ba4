#pragma once
// Folders a run of the application keeps its own things in: made closed to
// other users whatever the umask, held by one process at a time, and given
// new files only where nothing is yet.
//
//   platform::files::FolderLock lock;
//   if (lock.take(home) == platform::files::FolderLock::Outcome::busy) ... // another run has it
//   platform::files::writeNewFile(home / "settings.json", bytes);          // keeps what is there
//
// Nothing here logs; every refusal comes back with a plain reason.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/loop/Clock.h"

namespace platform::files {

// What is at a path, looked at without following a link.
enum class Kind { none, folder, file, link, other };
Kind kindOf(const std::filesystem::path& path);
// Whether this process may list a folder and make and remove entries in it.
bool mayChange(const std::filesystem::path& folder);

// Makes `folder` and the folders above it that are missing, each new one with mode 0700
// whatever the umask; folders already there keep their modes. False, with `problem` naming
// the path that is not a folder or cannot be made (and why) and errno telling the system's
// reason (ENOTDIR for a path that is not a folder), otherwise.
bool makeOwnFolders(const std::filesystem::path& folder, std::string* problem = nullptr);

// Writes `bytes` to a new file at `path` with `mode` exactly, only when nothing is there (a
// link included): the bytes go to a temporary file beside it, flushed, then linked into place,
// which never replaces an entry, so the file appears whole or not at all.
enum class NewFile { written, present, failed };
NewFile writeNewFile(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0644);

// Sets the modification and access dates of a file (a link is not followed); false when it cannot.
bool setModified(const std::filesystem::path& path, Date date);

// A lock on a folder, held by this process while the object lives and let go by the system
// when the process ends, however it ends. Another process (or another lock of this one) that
// asks for the folder meanwhile is refused without waiting.
class FolderLock {
  public:
    enum class Outcome { taken, busy, failed };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock on `folder` (a real folder, not a link), letting go of any it held.
    // `failed`: the folder cannot be opened.
    Outcome take(const std::filesystem::path& folder);
    bool held() const { return fd_ >= 0; }
    void release();

  private:
    int fd_ = -1;
};

} // namespace platform::files
