// Following the front window: the lit tile, the input field handed to the chats that show the
// front window, the dictation note, and each tile's front position under the focus hold.

#include "store/TileStore.h"

#include <vector>

std::optional<TileStore::TileID> TileStore::focusedTile(const std::optional<TileID>& held,
                                                        const std::optional<TileID>& front) {
    return held ? held : front;
}

void TileStore::followFront() {
    dropStaleHover();
    const auto front = frontPlace(false);
    const auto& all = tiles.get();

    // Whether each tile's live chat shows the front window, asked once per tile and pass, and
    // only where the answer can change something. The tab reads of the pass, the dictation
    // target's included, go through one memo.
    Tabs::Memo memo;
    std::vector<signed char> chatShown(all.size(), -1);
    auto chatShows = [&](std::size_t i) {
        if (chatShown[i] < 0)
            chatShown[i] = all[i].chat && front && all[i].chat->isShown(*front, false, memo);
        return chatShown[i] == 1;
    };

    // The front tile: the selected owner, else the first owner whose chat is in front, else the
    // first owner.
    std::optional<TileID> frontTile;
    if (front) {
        std::vector<std::size_t> owners;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].owns(*front)) owners.push_back(i);
        const auto chosen = selected.get();
        for (auto i : owners)
            if (chosen && all[i].id == *chosen) frontTile = all[i].id;
        if (!frontTile)
            for (auto i : owners)
                if (chatShows(i)) {
                    frontTile = all[i].id;
                    break;
                }
        if (!frontTile && !owners.empty()) frontTile = all[owners.front()].id;
    }
    const auto lit = focusedTile(focusHeld.get(), frontTile);

    // The lit flags and the handed-over fields, written in one change when anything differs.
    const bool handField = front && front->field;
    bool differs = false;
    for (std::size_t i = 0; i < all.size() && !differs; ++i) {
        const bool on = lit && *lit == all[i].id;
        if (all[i].isFront != on) differs = true;
        if (handField && all[i].chat && all[i].chat->field != front->field && chatShows(i)) differs = true;
    }
    if (differs) {
        tiles.modify([&](std::vector<Tile>& list) {
            for (std::size_t i = 0; i < list.size(); ++i) {
                list[i].isFront = lit && *lit == list[i].id;
                if (handField && list[i].chat && list[i].chat->field != front->field && chatShows(i))
                    list[i].chat->field = front->field;
            }
        });
    }

    noteDictationTarget(front, memo);
    if (!front) return;

    // Front positions: the first live place in front, unless a live hold on another position
    // keeps the tile where it was just focused.
    const auto& now = tiles.get();
    const Date at = platform::clock::now();
    const auto& holds = frontHold.get();
    std::vector<std::pair<std::size_t, Position>> moves;
    std::vector<TileID> ended;
    for (std::size_t i = 0; i < now.size(); ++i) {
        const Tile& tile = now[i];
        const auto hold = holds.find(tile.id);
        std::optional<Position> shown;
        Position p = 0;
        if (tile.chat) {
            // A shown chat moves nothing in a tile already at position 0 without a hold when
            // none of its other places is in the front window (a chat not shown leaves such a
            // tile alone too): its tab is not asked then.
            bool othersInFront = tile.result && tile.result->sameWindow(*front);
            for (const Place& more : tile.more)
                othersInFront = othersInFront || more.sameWindow(*front);
            const bool matters = othersInFront || tile.frontIndex != 0 || hold != holds.end();
            if (matters && i < chatShown.size() && chatShows(i)) shown = 0;
            ++p;
        }
        if (!shown && tile.result) {
            if (tile.result->isShown(*front, false, memo)) shown = p;
            ++p;
        }
        for (std::size_t m = 0; !shown && m < tile.more.size(); ++m, ++p)
            if (tile.more[m].isShown(*front, false, memo)) shown = p;
        if (!shown) continue;
        if (hold != holds.end()) {
            if (hold->second.position != *shown && at <= hold->second.until) continue;
            ended.push_back(tile.id);
        }
        if (tile.frontIndex != *shown) moves.emplace_back(i, *shown);
    }
    if (!ended.empty())
        frontHold.modify([&](std::map<TileID, Hold>& map) {
            for (const auto& id : ended)
                map.erase(id);
        });
    if (!moves.empty())
        tiles.modify([&](std::vector<Tile>& list) {
            for (const auto& [i, p] : moves)
                list[i].frontIndex = p;
        });
}
