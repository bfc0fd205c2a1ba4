// The onboarding hints and lesson tiles: which tile carries the menu hint and the pin hint,
// when each is done, and the first tiles that received a pin.

#include "store/TileStore.h"

#include "store/TileLayout.h"

#include <algorithm>

namespace {

bool shows(bool done, const std::optional<platform::UUID>& on, const Tile& tile) {
    return !done && on == tile.id && bubbleCount(tile) > 0;
}

} // namespace

bool TileStore::showsPinHint(const Tile& tile) const {
    return shows(pinHintDone.get(), pinHintTile.get(), tile);
}

bool TileStore::showsMenuHint(const Tile& tile) const {
    return shows(menuHintDone.get(), menuHintTile.get(), tile);
}

bool TileStore::showsPinWords(const Tile& tile) const {
    const auto& taught = taughtTiles.get();
    if (taught.size() < lessonTiles) return true;
    return std::find(taught.begin(), taught.end(), tile.id) != taught.end();
}

std::optional<TileStore::TileID> TileStore::lessonTile(const TileID& near) const {
    std::optional<TileID> first;
    for (const auto& tile : tiles.get()) {
        if (tile.hidden || bubbleCount(tile) == 0) continue;
        if (tile.id == near) return near;
        if (!first) first = tile.id;
    }
    return first;
}

void TileStore::notePin(const TileID& tileID) {
    if (const auto index = indexOf(tileID)) tintByProject(*index);

    const auto& taught = taughtTiles.get();
    if (std::find(taught.begin(), taught.end(), tileID) == taught.end()) {
        if (taught.size() >= lessonTiles) {
            // A pin into a tile beyond the lesson tiles: the lessons are over.
            menuHintDone.set(true);
            pinHintDone.set(true);
        } else {
            taughtTiles.modify([&](std::vector<TileID>& ids) { ids.push_back(tileID); });
        }
    }

    const auto& all = tiles.get();
    auto anyShows = [&](bool (TileStore::*test)(const Tile&) const) {
        return std::any_of(all.begin(), all.end(), [&](const Tile& tile) { return (this->*test)(tile); });
    };
    if (!menuHintDone.get()) {
        if (!anyShows(&TileStore::showsMenuHint)) menuHintTile.set(tileID);
    } else if (!pinHintDone.get()) {
        if (!anyShows(&TileStore::showsPinHint)) pinHintTile.set(tileID);
    }
}

void TileStore::noteUnpin(const TileID& tileID) {
    // The panel that carried the pin hint narrows.
    if (pinHintDone.set(true)) roomChanged();
    if (menuHintDone.get()) return;
    const auto& all = tiles.get();
    if (std::any_of(all.begin(), all.end(), [&](const Tile& tile) { return showsMenuHint(tile); })) return;
    menuHintTile.set(lessonTile(tileID));
}

void TileStore::noteMenuOpened() {
    menuHintDone.set(true);
}

void TileStore::noteMenuClosed(const TileID& tileID) {
    if (!menuHintDone.get() || pinHintDone.get()) return;
    const auto& all = tiles.get();
    if (std::any_of(all.begin(), all.end(), [&](const Tile& tile) { return showsPinHint(tile); })) return;
    pinHintTile.set(lessonTile(tileID));
    // The panel of the tile that now carries the hint grows.
    changed();
    save();
}
