// The pictures queued on a tile for the next message to its chat, and finding
// the tile of a chat place.

#include "store/TileStore.h"

void TileStore::attached(const TileID& id, platform::gfx::Image image) {
    changeTile(id, [&](Tile& tile) {
        tile.queuedImages.push_back(image);
        tile.lastImage = std::move(image);
        tile.attachedImages += 1;
    });
}

std::vector<platform::gfx::Image> TileStore::images(const TileID& of) const {
    const auto index = indexOf(of);
    if (!index) return {};
    return tiles.get()[*index].queuedImages;
}

void TileStore::sent(const TileID& toChatOf) {
    changeTile(toChatOf, [](Tile& tile) {
        tile.attachedImages = 0;
        tile.lastImage.reset();
        tile.queuedImages.clear();
    });
}

void TileStore::putBack(const TileID& id, std::vector<platform::gfx::Image> pictures) {
    if (pictures.empty()) return;
    changeTile(id, [&](Tile& tile) {
        if (!tile.lastImage) tile.lastImage = pictures.back();
        pictures.insert(pictures.end(), tile.queuedImages.begin(), tile.queuedImages.end());
        tile.queuedImages = std::move(pictures);
        tile.attachedImages = static_cast<std::int64_t>(tile.queuedImages.size());
    });
}

std::optional<TileStore::TileID> TileStore::tileID(const Place& chat) const {
    for (const auto& tile : tiles.get())
        if (tile.chat && tile.chat->pid == chat.pid && tile.chat->window == chat.window &&
            tile.chat->tab == chat.tab)
            return tile.id;
    return std::nullopt;
}
