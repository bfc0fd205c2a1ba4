#pragma once
// ChatHistory: readers of Claude Code's session transcripts.
//
// Claude Code keeps one transcript per chat session under the user's home:
// ~/.claude/projects/<project folder>/<session id>.jsonl, one compact JSON
// object per line. These readers never write those files, keep no state and
// hold no cache: every call lists, opens and reads afresh. They neither log
// nor fail loudly: an unreadable folder, file, line or key is an empty or
// absent answer.
//
// From a transcript they tell which session a tab label names (a terminal or
// editor tab shows the chat's title or the start of its first prompt, maybe
// cut short with "…"), what the session's titles are, whether a turn is still
// running, and which editor link opens the session again.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/loop/Clock.h"
#include "platform/loop/Task.h"
#include "platform/text/Url.h"

namespace platform {
class RunningApplication;
}

class ChatHistory {
  public:
    // One transcript file, as it was when the record was built. Only the
    // session searches below build it; callers copy it by value.
    struct Session {
        std::string id;                  // the file name without ".jsonl"
        std::vector<std::string> titles; // in the order its builder gives (duplicates possible)
        platform::Date modified = 0;     // the file's modification date
        std::string path;                // the transcript's full path
    };

    // The end of a transcript: its last lines and the seconds since it was
    // last written.
    struct Tail {
        std::vector<std::string> lines;
        double idleFor = 0;
    };

    // A label or title equal to this never identifies a chat.
    static constexpr std::string_view genericTitle = "Claude Code";

    // Byte windows of the readers.
    static constexpr std::uint64_t titleWindow = 524288; // at the end, for the titles
    static constexpr std::uint64_t headWindow = 262144;  // at the start: title fallback, first prompt
    static constexpr std::uint64_t tailWindow = 262144;  // at the end, for the working test
    static constexpr std::uint64_t scanChunk = 4194304;  // chunk of the whole-file title scan
    static constexpr std::size_t promptLines = 400;      // lines searched for the first prompt
    static constexpr std::size_t promptLength = 200;     // characters kept of the first prompt
    static constexpr std::size_t shortStem = 11;         // stems this short match only as a prefix
    static constexpr int defaultDays = 45;               // look-back of the first search pass
    static constexpr double recentLookBack = 172800;     // look-back of the second search pass
    static constexpr double idleLimit = 900;             // a turn idle this long is not running

    // The home folder followed by "/.claude/projects".
    static std::string defaultRoot();

    // Whether `id` has the shape of a session identifier: 1 to 64 ASCII
    // letters, digits and hyphens. Only such an identifier is ever put into a
    // path or a link.
    static bool isSessionID(std::string_view id);

    // The transcript of a session id: the first folder of `root`, in listing
    // order, holding "<id>.jsonl". None for an id of another shape.
    static std::optional<std::string> transcript(const std::string& id,
                                                 const std::string& root = defaultRoot());

    // The session a tab label names: first the most recently modified
    // transcript of the last `days` days whose titles the label names, then
    // (when none) the newest transcript of the last two days any of whose past
    // titles the label names. Runs on the shared background executor.
    static platform::Task<std::optional<Session>> sessionForTab(std::string label, int days = defaultDays);
    // The session of a known id, with its titles and every past title.
    // Runs on the shared background executor.
    static platform::Task<std::optional<Session>> sessionByID(std::string id);

    // The synchronous searches behind the two tasks above, on the caller's
    // thread, below the given projects folder.
    static std::optional<Session> searchForTab(const std::string& label, int days, const std::string& root);
    static std::optional<Session> searchByID(const std::string& id, const std::string& root);

    // The custom title, the AI title and the first prompt, each when known
    // (at most 3), read from bounded windows of the file.
    static std::vector<std::string> readTitles(const std::string& path);
    // Every distinct title the session ever had, in the order of first
    // appearance, read through the whole file in chunks.
    static std::vector<std::string> pastTitles(const std::string& path);
    // The custom and AI titles of the title lines in a block of bytes.
    static std::vector<std::string> titles(std::string_view block);

    // Whether a tab label names a title: equal after trimming blanks, or a
    // label cut with "…" whose stem begins the title (or, for a stem of 12
    // characters or more, occurs in it).
    static bool labelMatches(std::string_view label, std::string_view title);
    // The index of the label naming the earliest title it can, or none.
    static std::optional<std::size_t> labelled(const std::vector<std::string>& labels,
                                               const std::vector<std::string>& titles);

    // The last lines of a transcript and how long it has been idle.
    static std::optional<Tail> tail(const std::string& path);
    // Whether the lines of a tail show a turn still running. Sidechain, meta
    // and compact-summary lines are passed over.
    static bool isWorking(const std::vector<std::string>& tail, double idleFor);

    // `readTitles` of the path, on the shared background executor.
    static platform::Task<std::vector<std::string>> titlesNow(std::string path);
    // `isWorking` of the path's tail (false without one), on the shared
    // background executor.
    static platform::Task<bool> workingNow(std::string path);

    // The editor link that opens a session in the editor's Claude Code
    // extension: "<scheme>://anthropic.claude-code/open?session=<id>", with the
    // first URL scheme the editor declares. None when the editor declares no
    // scheme, when that scheme is a standard one (web, file, mail, remote
    // shell and the like) that another handler could answer, or when the id
    // has not the shape of a session identifier. The id is percent-encoded
    // as a query value. Whoever opens the link opens it with this editor
    // itself, never with the system's default handler for the scheme.
    static std::optional<platform::Url> openURL(const std::string& sessionID,
                                                const platform::RunningApplication& editor);
    // The link for a given scheme, by the rules above.
    static std::optional<platform::Url> openURL(const std::string& sessionID, const std::string& scheme);

  private:
    // The string value of `key` on the last line of the block carrying the
    // type marker of `type`; only that last line is tried.
    static std::optional<std::string> lastValue(std::string_view type, std::string_view key,
                                                std::string_view block);
    // The first user prompt of a block that does not begin with "<", cut to
    // its first 200 characters. Meta and compact-summary lines are no prompt.
    static std::optional<std::string> firstPrompt(std::string_view block);
};
