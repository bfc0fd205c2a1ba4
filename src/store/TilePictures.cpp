// Pictures handed back to a tile's queue when a delivery ended before pasting them.

#include "store/TileStore.h"

void TileStore::putBack(const TileID& id, std::vector<platform::gfx::Image> pictures) {
    if (pictures.empty()) return;
    changeTile(id, [&](Tile& tile) {
        if (!tile.lastImage) tile.lastImage = pictures.back();
        pictures.insert(pictures.end(), tile.queuedImages.begin(), tile.queuedImages.end());
        tile.queuedImages = std::move(pictures);
        tile.attachedImages = static_cast<std::int64_t>(tile.queuedImages.size());
    });
    roomChanged();
}
