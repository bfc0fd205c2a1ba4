// Hiding and showing tiles: one tile from its menus or keys, or every visible tile at once by
// the double Shift, which remembers what it put away (across restarts too) and brings exactly
// those tiles back the next time. The panels follow through `onChange`.

#include "store/TileStore.h"

#include "platform/log.h"

void TileStore::setHidden(const TileID& id, bool hidden) {
    if (!indexOf(id)) return;
    capture("tiles_toggled", {{"how", "one"}, {"hidden", hidden}});
    changeTile(id, [hidden](Tile& tile) { tile.hidden = hidden; });
    // A tile hidden or shown on its own is no longer the double Shift's to bring back.
    awayByDoubleCommand.modify([&](std::set<TileID>& away) { away.erase(id); });
    slides.erase(id);
    if (hidden) {
        if (selected.get() == id) selected.set(std::nullopt);
        forgetHover({id});
    }
    changed();
    save();
    if (!hidden) revive(id);
}

void TileStore::setAllHidden(const std::set<TileID>& ids, bool hidden) {
    tiles.modify([&](std::vector<Tile>& all) {
        for (Tile& tile : all)
            if (ids.contains(tile.id)) tile.hidden = hidden;
    });
}

void TileStore::toggleAllHidden() {
    std::set<TileID> visible;
    for (const Tile& tile : tiles.get())
        if (!tile.hidden) visible.insert(tile.id);

    const bool puttingAway = !visible.empty();
    if (puttingAway) {
        awayByDoubleCommand.set(visible);
        slides = visible;
        setAllHidden(visible, true);
        selected.set(std::nullopt);
        forgetHover(visible);
        tileLog.log("double ⇧: %{public}ld tiles put away", static_cast<long>(visible.size()));
    } else {
        const std::set<TileID> away = awayByDoubleCommand.get();
        slides = away;
        setAllHidden(away, false);
        awayByDoubleCommand.set({});
        for (const TileID& id : away)
            revive(id);
        tileLog.log("double ⇧: %{public}ld tiles back", static_cast<long>(away.size()));
    }
    capture("tiles_toggled", {{"how", "double_shift"}, {"hidden", puttingAway}});
    changed();
    save();
}
