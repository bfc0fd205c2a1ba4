// Closed places and window liveness: the pass that greys a tile's places whose window went away
// and ungreys them when it answers again, the chats that need no tab search (no tab name, Warp,
// Kimi), which tab chats a lost-only pass follows, and the bookkeeping around the pass (which
// processes to watch for tab notifications, forgetting a chat's last miss, session identifiers of
// the other places).

#include "store/TileStore.h"

#include "ax/AppKinds.h"
#include "ax/TabsNames.h"
#include "chat/Kimi.h"
#include "chat/SessionCache.h"
#include "platform/log.h"

bool TileStore::fullCheckDue(std::int64_t count) {
    return count % 5 == 0;
}

std::set<platform::Pid> TileStore::tabPids() const {
    std::set<platform::Pid> pids;
    for (const Tile& tile : tiles.get()) {
        if (tile.hidden || !tile.chat || !tile.chat->tab) continue;
        if (BrandIcons::isTerminal(tile.chat->bundleID) || BrandIcons::isMessenger(tile.chat->bundleID))
            continue;
        pids.insert(tile.chat->pid);
    }
    return pids;
}

void TileStore::tabsChanged(platform::Pid pid) {
    for (const Tile& tile : tiles.get()) {
        if (!tile.chat || tile.chat->pid != pid) continue;
        if (refindMiss->count(tile.id)) refindMiss.modify([&](auto& misses) { misses.erase(tile.id); });
    }
}

bool TileStore::markClosed(std::size_t index, Position position, bool closedNow) {
    if (index >= tiles->size()) return false;
    if ((tiles->at(index).closed.count(position) > 0) == closedNow) return false;
    tiles.modify([&](std::vector<Tile>& all) {
        if (closedNow)
            all[index].closed.insert(position);
        else
            all[index].closed.erase(position);
    });
    return true;
}

void TileStore::noteOtherSessions(std::size_t index) {
    // The session the cache knows for a place that has none yet and whose tab may name one.
    auto sessionOf = [](const Place& place) -> std::optional<std::string> {
        if (place.sessionID || !place.tab || !SessionCache::readsTranscript(place)) return std::nullopt;
        if (auto session = SessionCache::session(*place.tab, std::nullopt)) return session->id;
        return std::nullopt;
    };

    if (const auto& result = tiles->at(index).result) {
        if (auto id = sessionOf(*result)) {
            tiles.modify([&](std::vector<Tile>& all) { all[index].result->sessionID = *id; });
            save();
        }
    }
    const std::size_t count = tiles->at(index).more.size();
    for (std::size_t k = 0; k < count; ++k) {
        const auto& more = tiles->at(index).more;
        if (k >= more.size()) break;
        if (auto id = sessionOf(more[k])) {
            tiles.modify([&](std::vector<Tile>& all) { all[index].more[k].sessionID = *id; });
            save();
        }
    }
}

void TileStore::refreshClosed(bool lostOnly) {
    Tabs::Memo memo;
    refreshClosed(lostOnly, memo);
}

void TileStore::refreshClosed(bool lostOnly, Tabs::Memo& memo) {
    // The windows of every place but the first, hidden tiles included.
    const std::size_t count = tiles->size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t live = tiles->at(i).liveCount();
        for (std::size_t position = 1; position < live; ++position) {
            const auto at = static_cast<Position>(position);
            const bool gone = tiles->at(i).livePlace(at)->windowGone(memo);
            if (!markClosed(i, at, gone)) continue;
            const Place& place = *tiles->at(i).livePlace(at);
            tileLog.log("window %{public}s/%{public}s: %{public}s", place.appName, place.title,
                        gone ? "closed" : "open again");
        }
    }

    // The chats. One memo serves the whole stage: the tabs of one strip, read for the first of
    // its chats, answer for the others without asking their application again.
    for (std::size_t i = 0; i < count; ++i) {
        const Tile& tile = tiles->at(i);
        if (reviving->count(tile.id) || tile.hidden) continue;
        if (!lostOnly) noteOtherSessions(i);

        const auto& chat = tiles->at(i).chat;
        if (!chat || !chat->tab) {
            markClosed(i, 0, false);
            continue;
        }
        if (BrandIcons::isWarp(chat->bundleID) || chat->bundleID == Kimi::bundleID) {
            markClosed(i, 0, chat->windowGone());
            continue;
        }
        // One call for what the pass asks of the chat's tab (none when the working pass read it).
        if (chat->tabElement) memo.readTogether(*chat->tabElement, Tabs::tabAttributes);
        if (lostOnly) {
            const bool closed = tiles->at(i).chatClosed();
            const bool closedMessenger = closed && BrandIcons::isMessenger(chat->bundleID);
            const bool lost =
                chat->tabElement && lostTab(closed, Tabs::labelWith(*chat->tabElement, memo), *chat->tab);
            if (!closedMessenger && !lost) continue;
        }
        followChatTab(i, memo);
    }
}
