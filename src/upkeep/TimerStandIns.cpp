// STAND-IN for the double-Shift action, so that the double tap can call it now. The hiding
// pass replaces `toggleAllHidden`, and this file goes.
#include "store/TileStore.h"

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
