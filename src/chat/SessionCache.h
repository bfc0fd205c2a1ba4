#pragma once
// SessionCache: the main thread's view of Claude Code sessions.
//
// The tile store, tile upkeep and the place operations ask on every refresh,
// for every pinned chat, which session belongs to a tab label or a session
// id, what its titles are now, whether a turn is running in it and where its
// transcript lies. So that the main thread never waits on a transcript, the
// cache answers at once from what it holds and, when it holds nothing fresh,
// starts a background read whose answer lands in the cache (on the main
// thread) for the next question. Nothing is evicted.
//
// Rules:
//   - a label or id whose lookup found nothing is looked up again only after
//     300 s (the time of asking is noted when the lookup starts);
//   - titles read at most 3 s ago are answered without a new read;
//   - at most one titles read and one working read per transcript run at once;
//   - a generic label ("Claude Code" after trimming, or an empty one) names no
//     chat: no session is stored under it or answered from it, so two editor
//     tabs that both show it never share a session.
//
// Main thread only.

#include "chat/ChatHistory.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/loop/Task.h"

struct Place;

class SessionCache {
  public:
    using Session = ChatHistory::Session;

    static constexpr double reaskInterval = 300; // seconds before a fruitless lookup is repeated
    static constexpr double titleFreshness = 3;  // seconds a titles read stays fresh

    // The session of a tab label, or of a session id when one is given,
    // answered at once from the caches (by id first, then by label). A miss
    // starts a background lookup for that key unless the same key was asked
    // less than 300 s ago. Never waits.
    static std::optional<Session> session(const std::string& label, const std::optional<std::string>& id);

    // The session of a tab label: the cached one, else a search of the
    // transcripts in the background, awaited. A found session is cached
    // under the label. Every call for a label not yet known searches again.
    static platform::Task<std::optional<Session>> find(std::string label);

    // The transcript path of a session id: the cached one, else a listing of
    // the projects folder on this thread. A found path is cached; a miss is
    // not, so the next call looks again.
    static std::optional<std::string> path(const std::string& id);

    // The session's titles: the last finished reading of its transcript, or
    // the session's own titles while there is none (or the last reading found
    // none). A reading older than 3 s, or `now`, starts a new one unless one
    // is under way. Never waits.
    static std::vector<std::string> titles(const Session& session, bool now = false);

    // The last finished reading of whether a turn is running in the session,
    // none before the first. Starts a new reading unless one is under way.
    // Never waits.
    static std::optional<bool> working(const Session& session);

    // Whether a place's label may name a transcript: it has a tab name, its
    // application is no terminal, messenger, browser or Warp, and its kept tab
    // element is a real tab.
    static bool readsTranscript(const Place& place);

    // Whether a place may show a Claude Code chat: it has a session id, or its
    // label may name a transcript, or it is a terminal whose brand key (the
    // mark taken when it was pinned, else the key of its name and titles) is
    // exactly "claude".
    static bool mayBeClaude(const Place& place);

    // Stores a session under a label (also a second label of the same
    // session; the older label's entry stays). Ignored for a generic label.
    static void remember(const Session& session, const std::string& label);

    // Whether a label is generic: "Claude Code" once blanks are trimmed, or
    // empty.
    static bool isGenericLabel(std::string_view label);

    // Empties every map (tests).
    static void resetForTesting();
};
