#pragma once
// Small files kept where only this user can reach them: the user's private
// temporary folder, and writes and removals that never follow a link and
// never replace an entry this user does not own.
//
//   if (auto folder = platform::files::privateTemporary(); folder.path) ...
//   platform::files::replaceOwnFile(*folder.path / "note", "123");
//
// Nothing here logs; every refusal comes back with a plain reason for the
// caller's log line.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::files {

// The private temporary folder, or why there is none.
struct PrivateFolder {
    std::optional<std::filesystem::path> path;
    std::string problem;
};

// $XDG_RUNTIME_DIR when it is set to an absolute path of a real folder (not a
// link) owned by this user and closed to everyone else; otherwise the folder
// "tovira-<uid>" under the temporary folder (`temporary()`), made with mode
// 0700 when missing and used only when it is a real folder of this user's,
// closed to everyone else.
PrivateFolder privateTemporary();

// What is at a path, looked at without following a link.
enum class OwnEntry {
    absent,  // nothing there
    own,     // a regular file of this user's that no one else may write
    foreign, // anything else: a link, a folder, another user's file, a file others may write
};
OwnEntry ownEntry(const std::filesystem::path& path);

// Replaces `path` with `bytes` (mode 0644) through a new file made exclusively
// beside it and renamed over it, only when nothing or a file of our own is
// there. False, with `problem` set, otherwise or when the write fails.
bool replaceOwnFile(const std::filesystem::path& path, std::string_view bytes,
                    std::string* problem = nullptr);

// Removes `path` only when it is a file of our own. True when nothing of ours
// is left there; false, with `problem` set, for a foreign entry or a failed
// removal.
bool removeOwnFile(const std::filesystem::path& path, std::string* problem = nullptr);

} // namespace platform::files
