// STAND-INS for the title refresh and the double-Shift action, so that the refresh timers and
// the double tap can call them now. The title pass (upkeep) replaces `refreshTitles` and the
// hiding pass replaces `toggleAllHidden`; this file goes when both have arrived.
#include "store/TileStore.h"

void TileStore::refreshTitles() {
    bool any = false;
    const std::size_t count = tiles->size();
    for (std::size_t index = 0; index < count && index < tiles->size(); ++index) {
        Tile tile = tiles->at(index);
        bool changedHere = false;
        if (tile.chat) changedHere |= tile.chat->refreshTitle();
        if (tile.result) changedHere |= tile.result->refreshTitle();
        for (Place& place : tile.more)
            changedHere |= place.refreshTitle();
        if (!changedHere) continue;
        any = true;
        changeTile(tile.id, [&](Tile& stored) {
            stored.chat = tile.chat;
            stored.result = tile.result;
            stored.more = tile.more;
        });
    }
    if (any) save();
}

void TileStore::toggleAllHidden() {
    bool anyVisible = false;
    for (const Tile& tile : tiles.get())
        anyVisible |= !tile.hidden;
    tiles.modify([&](std::vector<Tile>& all) {
        for (Tile& tile : all)
            tile.hidden = anyVisible;
    });
    if (anyVisible) selected.set(std::nullopt);
    changed();
    save();
}
