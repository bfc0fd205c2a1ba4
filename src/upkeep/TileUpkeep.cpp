// Hiding, waking and compacting: STAND-INS until the upkeep passes arrive.
// Each records its call in `upkeepCalls` and does only what the menu row and its
// tests rely on; see the section of store/TileStore.h.
#include "store/TileStore.h"

void TileStore::setHidden(const TileID& id, bool hidden) {
    upkeepCalls.push_back({"setHidden", id, hidden});
    const auto index = indexOf(id);
    if (!index || tiles->at(*index).hidden == hidden) return;
    changeTile(id, [hidden](Tile& tile) { tile.hidden = hidden; });
    changed();
    save();
}

std::optional<platform::Task<>> TileStore::wake(const TileID& id) {
    upkeepCalls.push_back({"wake", id, false});
    return std::nullopt;
}

bool TileStore::canCompact(const TileID& id) const {
    upkeepCalls.push_back({"canCompact", id, false});
    return indexOf(id).has_value() && contexts->count(id) > 0;
}

void TileStore::compact(const TileID& id) {
    upkeepCalls.push_back({"compact", id, false});
}
