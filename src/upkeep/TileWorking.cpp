// The working state of pinned chats: which bubbles show an assistant in the middle of a
// reply. Every probe answers at once: a Claude Code transcript's last reading, a stop button's
// last probe, a terminal title. A change therefore shows at the earliest one pass after the
// reading that saw it.

#include "ax/AppKinds.h"
#include "ax/AXRead.h"
#include "ax/TabsCache.h"
#include "ax/TabsFields.h"
#include "ax/TabsWalk.h"
#include "chat/Kimi.h"
#include "chat/SessionCache.h"
#include "platform/log.h"
#include "store/TileStore.h"

#include <string>

namespace {

// "0,2" for the positions {0, 2}; "" for none.
std::string positionList(const std::set<Tile::Position>& positions) {
    std::string out;
    for (const Tile::Position position : positions) {
        if (!out.empty()) out += ",";
        out += std::to_string(position);
    }
    return out;
}

// The name the working line gives a tile: its chat's tab, else the chat's application, else "-".
std::string chatName(const Tile& tile) {
    if (!tile.chat) return "-";
    if (tile.chat->tab) return *tile.chat->tab;
    return tile.chat->appName;
}

} // namespace

bool TileStore::placeWorking(const Place& place, Tabs::Memo& memo) {
    // An assistant chat tab whose transcript has been read: the transcript decides.
    if (SessionCache::readsTranscript(place)) {
        if (const auto session = SessionCache::session(*place.tab, place.sessionID))
            if (const auto working = SessionCache::working(*session)) return *working;
    }
    // The Kimi app: its shown page's stop button.
    if (place.bundleID == Kimi::bundleID) {
        const auto shown =
            Kimi::current(place.page, place.kimiName(), place.tabElement, place.window, place.pid, false);
        return shown && Tabs::showsStop(shown->element);
    }
    // A tab that is not the selected one is not on screen and is never probed.
    if (place.tab && !BrandIcons::isWarp(place.bundleID)) {
        if (!place.tabElement) return false;
        // One call for what this pass and the closed-places pass ask of the tab.
        memo.readTogether(*place.tabElement, Tabs::tabAttributes);
        if (!Tabs::isSelectedWith(*place.tabElement, memo)) return false;
    }
    if (BrandIcons::isTerminal(place.bundleID)) {
        std::optional<std::string> title;
        if (place.tabElement) title = memo.string(*place.tabElement, "AXTitle");
        return Tabs::terminalWorking(title ? *title : place.title);
    }
    return Tabs::showsStop(place.window);
}

void TileStore::refreshWorking() {
    Tabs::Memo memo;
    refreshWorking(memo);
}

void TileStore::refreshWorking(Tabs::Memo& memo) {
    const std::size_t count = tiles->size();
    for (std::size_t index = 0; index < count && index < tiles->size(); ++index) {
        if (tiles->at(index).hidden) continue;
        std::set<Position> found;
        const std::size_t live = tiles->at(index).liveCount();
        for (std::size_t at = 0; at < live && index < tiles->size(); ++at) {
            // Looked up again for every place: a probe may run the loop's work.
            const Tile& tile = tiles->at(index);
            const auto position = static_cast<Position>(at);
            const Place* place = tile.livePlace(position);
            if (!place) break;
            if (tile.closed.count(position)) continue;
            if (position != 0) {
                const auto key = place->brandKey();
                if (!key || !BrandIcons::agents.contains(*key)) continue;
            }
            // A copy of the one place probed: the probes may run the loop's work, and the tile
            // is written back by index.
            const Place probed = *place;
            if (placeWorking(probed, memo)) found.insert(position);
        }
        if (index >= tiles->size() || found == tiles->at(index).working) continue;
        tileLog.log("working: %{public}s [%{public}s]", chatName(tiles->at(index)), positionList(found));
        tiles.modify([&](std::vector<Tile>& all) { all[index].working = std::move(found); });
    }
}
