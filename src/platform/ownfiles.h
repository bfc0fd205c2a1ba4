#pragma once
// Small files of this user's in a folder that other users share, such as
// /tmp: writes and removals that never follow a link and never replace or
// remove an entry this user does not own.
//
//   platform::files::replaceOwnFile("/tmp/some-note", "123");
//
// Nothing here logs; every refusal comes back with a plain reason for the
// caller's log line.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform::files {

// What is at a path, looked at without following a link.
enum class OwnEntry {
    absent,  // nothing there
    own,     // a regular file of this user's
    foreign, // anything else: a link, a folder, another user's file
};
OwnEntry ownEntry(const std::filesystem::path& path);

// Replaces `path` with `bytes`, only when nothing or a file of our own is
// there: the bytes go to a new file (mode 0644) made exclusively in the same
// folder under a random name, which is then renamed over `path` (a rename
// replaces the entry itself, a link included, and never follows it), so a
// reader sees the old content or the new, never part of it. False, with
// `problem` set, when something else is there or the write fails.
bool replaceOwnFile(const std::filesystem::path& path, std::string_view bytes,
                    std::string* problem = nullptr);

// Removes `path` only when it is a file of our own. True when nothing of ours
// is left there; false, with `problem` set, for a foreign entry or a failed
// removal.
bool removeOwnFile(const std::filesystem::path& path, std::string* problem = nullptr);

} // namespace platform::files
