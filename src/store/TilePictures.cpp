// Pictures handed back to a tile's queue when a delivery did not paste them.

#include "store/TileStore.h"

#include "platform/log.h"

void TileStore::putBack(const TileID& id, std::vector<platform::gfx::Image> pictures) {
    if (pictures.empty() || !indexOf(id)) return;
    tileLog.log("%{public}ld picture(s) not pasted, queued again", static_cast<long>(pictures.size()));
    changeTile(id, [&](Tile& tile) {
        pictures.insert(pictures.end(), tile.queuedImages.begin(), tile.queuedImages.end());
        tile.queuedImages = std::move(pictures);
        tile.attachedImages = static_cast<std::int64_t>(tile.queuedImages.size());
        tile.lastImage = tile.queuedImages.back();
    });
    roomChanged();
}
