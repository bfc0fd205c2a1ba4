// Following a tile's tab chat: a tab renamed in a terminal, in its strip or by its assistant, a
// cleaned name, a new label held while the chat's titles are read again, a tab drawn anew under a
// new element, and the search for a lost tab, rationed by how long ago the last one failed and
// run on a shorter walk budget while the chat is marked closed. Ends with the chat's mark.

#include "store/TileStore.h"

#include "ax/AppKinds.h"
#include "ax/AXRead.h"
#include "ax/TabsFields.h"
#include "ax/TabsNames.h"
#include "ax/TabsWalk.h"
#include "chat/ChatHistory.h"
#include "chat/SessionCache.h"
#include "platform/log.h"
#include "platform/text/Text.h"
#include "platform/workspace.h"

#include <algorithm>

using platform::ax::Element;

bool TileStore::lostTab(bool closed, const std::optional<std::string>& label, std::string_view tab) {
    if (closed) return false;
    return !label || *label != Tabs::base(tab);
}

bool TileStore::mayLookAgain(bool closed, const std::optional<Date>& lastMiss, Date now, bool messenger,
                             bool appInFront) {
    if (!closed || !lastMiss) return true;
    const double since = now - *lastMiss;
    if (messenger) return since > (appInFront ? messengerFrontRetry : messengerBehindRetry);
    return since > otherRetry;
}

bool TileStore::holdsForRename(bool isTab, double sinceNewName, std::size_t tabsBefore, std::size_t tabsNow) {
    return isTab && sinceNewName <= renameHold && tabsNow >= tabsBefore;
}

bool TileStore::takesRename(std::string_view newLabel, bool isTab, bool terminal,
                            const std::vector<std::string>& chatTitles) {
    if (!isTab) return false;
    if (terminal) return true;
    return std::any_of(chatTitles.begin(), chatTitles.end(),
                       [&](const std::string& title) { return ChatHistory::labelMatches(newLabel, title); });
}

namespace {

// The stored name without its ellipses, trimmed: what a window title must contain for the last
// chance of the search.
std::string titleStem(std::string_view stored) {
    std::string stem;
    for (const auto& piece : platform::text::split(stored, "…"))
        stem += piece;
    return std::string(platform::text::trim(stem, platform::text::whitespacesAndNewlines));
}

bool inFront(platform::Pid pid) {
    const auto front = platform::Workspace::frontmostApplication();
    return front && front->processIdentifier() == pid;
}

} // namespace

void TileStore::followChatTab(std::size_t index, Tabs::Memo& memo) {
    const TileID id = tiles->at(index).id;
    const Place chat = *tiles->at(index).chat;
    const std::string stored = *chat.tab;
    const std::string base = memo.base(stored);
    const std::optional<Element> element = chat.tabElement;
    const std::optional<std::string> label = element ? Tabs::labelWith(*element, memo) : std::nullopt;
    const bool terminal = BrandIcons::isTerminal(chat.bundleID);
    const bool messenger = BrandIcons::isMessenger(chat.bundleID);
    const bool realTab = element && Tabs::isTabWith(*element, memo);
    auto closed = [&] { return tiles->at(index).chatClosed(); };
    auto takeName = [&](const std::string& name) { changeChat(index, [&](Place& p) { p.tab = name; }); };
    auto forgetNewName = [&] {
        if (newNameSeen->count(id)) newNameSeen.modify([&](auto& seen) { seen.erase(id); });
    };
    // A taken rename unmarks a closed chat under its new name.
    auto openAgain = [&](const std::string& name) {
        if (markClosed(index, 0, false)) tileLog.log("tab %{public}s: open again", name);
    };

    // A terminal tab that still reads: its label is its name.
    if (terminal && realTab && label) {
        if (*label != stored) {
            takeName(*label);
            tileLog.log("tab renamed: %{public}s → %{public}s", stored, *label);
        }
        markClosed(index, 0, false);
        return;
    }

    // The chat's assistant session, learned once and saved at once.
    std::optional<std::string> sessionID = chat.sessionID;
    if (!sessionID && !messenger && !BrandIcons::isBrowser(chat.bundleID) && realTab) {
        if (auto found = SessionCache::session(stored, std::nullopt)) {
            sessionID = found->id;
            changeChat(index, [&](Place& p) { p.sessionID = sessionID; });
            save();
        }
    }

    const auto session = SessionCache::session(stored, sessionID);
    if (element) {
        // The element reads the cleaned stored name: keep the cleaned name.
        if (label && *label == base && base != stored) takeName(*label);
        const bool newLabel = label && *label != base;

        // Renamed in place: the only change in the strip, to a name not in it before.
        if (realTab && newLabel) {
            const auto seen = stripSeen->find(id);
            const std::vector<std::string> none;
            const std::vector<std::string>& before = seen == stripSeen->end() ? none : seen->second;
            if (Tabs::isRename(before, Tabs::strip(*element, memo), base, *label)) {
                tileLog.log("tab renamed: %{public}s → %{public}s (same place in its strip)", stored, *label);
                if (session) SessionCache::remember(*session, *label);
                forgetNewName();
                takeName(*label);
                // Read again from the application, past the pass's memo.
                const auto strip = Tabs::strip(*element);
                stripSeen.modify([&](auto& strips) { strips[id] = strip; });
                openAgain(*label);
                return;
            }
        }

        // Renamed to one of its chat's titles.
        if (newLabel && session) {
            const auto titles = SessionCache::titles(*session, false);
            if (takesRename(*label, realTab, false, titles)) {
                tileLog.log("tab renamed: %{public}s → %{public}s", stored, *label);
                SessionCache::remember(*session, *label);
                forgetNewName();
                takeName(*label);
                openAgain(*label);
                return;
            }
        }

        // A new label of an assistant chat: held for a while, the titles read again meanwhile.
        if (newLabel && realTab && session) {
            const Date now = platform::clock::now();
            const auto seen = newNameSeen->find(id);
            const Date first =
                seen != newNameSeen->end() && seen->second.label == *label ? seen->second.at : now;
            newNameSeen.modify([&](auto& all) { all[id] = NameSeen{*label, first}; });
            const auto before = stripSeen->find(id);
            const std::size_t tabsBefore = before == stripSeen->end() ? 0 : before->second.size();
            if (holdsForRename(true, now - first, tabsBefore, Tabs::strip(*element, memo).size())) {
                (void)SessionCache::titles(*session, true);
                return;
            }
        }
    }

    // The search.
    const bool wasClosed = closed();
    const auto miss = refindMiss->find(id);
    const std::optional<Date> lastMiss =
        miss == refindMiss->end() ? std::nullopt : std::optional<Date>(miss->second);
    const bool may = mayLookAgain(wasClosed, lastMiss, platform::clock::now(), messenger, inFront(chat.pid));
    // The walks of a closed chat's search run on the shorter budget; the budget in force comes
    // back on every path out of the search.
    const Tabs::BudgetScope budget(wasClosed ? closedSearchBudget : Tabs::budget);

    std::optional<Element> found = Tabs::stillOpen(
        element, [&](const Element&) { return label; }, stored, may,
        [&] { return Tabs::find(stored, chat.window); });
    if (found && !(element && *found == *element)) {
        changeChat(index, [&](Place& p) { p.tabElement = found; });
        if (!wasClosed) tileLog.log("tab %{public}s: drawn anew, its new element taken", stored);
    }

    // Found by its chat's title under another name.
    if (!found && may && !terminal && !messenger && session) {
        const auto titles = SessionCache::titles(*session, false);
        for (const Element& candidate : Tabs::all(chat.window)) {
            if (!Tabs::isTab(candidate)) continue;
            const auto named = Tabs::label(candidate);
            if (!named || !takesRename(*named, true, false, titles)) continue;
            tileLog.log("tab renamed: %{public}s → %{public}s (found by its chat's title)", stored, *named);
            SessionCache::remember(*session, *named);
            changeChat(index, [&](Place& p) {
                p.tab = *named;
                p.tabElement = candidate;
            });
            found = candidate;
            break;
        }
    }

    if (found) {
        if (refindMiss->count(id)) refindMiss.modify([&](auto& misses) { misses.erase(id); });
    } else if (may) {
        refindMiss.modify([&](auto& misses) { misses[id] = platform::clock::now(); });
    }

    if (found && !terminal && Tabs::isTabWith(*found, memo)) {
        // Only a changed entry is written: the map is copied for every change.
        const auto& strip = Tabs::strip(*found, memo);
        const auto seen = stripSeen->find(id);
        if (seen == stripSeen->end() || seen->second != strip)
            stripSeen.modify([&](auto& strips) { strips[id] = strip; });
    }

    // A last chance: the window's title still names the chat.
    if (!found && may) {
        const std::string stem = titleStem(stored);
        const std::string title = AXRead::string(chat.window, "AXTitle").value_or("");
        if (!stem.empty() && platform::text::caseInsensitiveContains(title, stem)) {
            if (auto again = Tabs::find(stored, chat.window)) {
                changeChat(index, [&](Place& p) { p.tabElement = again; });
                found = again;
            }
        }
    }

    // The verdict.
    if (!markClosed(index, 0, !found)) return;
    std::string reason;
    if (element && !found) {
        reason = label ? " (its tab now reads \"" + *label + "\", none of that name in the window)"
                       : " (its element gone, none of that name in the window)";
    }
    tileLog.log("tab %{public}s: %{public}s%{public}s", stored, found ? "open again" : "closed", reason);
    // Looked up in the background now, for a later reopen.
    if (!found && !terminal && !messenger) (void)SessionCache::session(stored, std::nullopt);
}
