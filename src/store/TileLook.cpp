// What a tile carries besides its places: the pictures queued for its chat, its glyph and its
// ring colour; and finding the tile whose chat a place is.

#include "store/TileStore.h"

namespace {

// `lastImage` and `attachedImages` follow the queue.
void queueChanged(Tile& tile) {
    tile.attachedImages = static_cast<std::int64_t>(tile.queuedImages.size());
    // Calling `back()` on an empty vector is undefined, so the empty queue needs its own branch.
    if (tile.queuedImages.empty())
        tile.lastImage.reset();
    else
        tile.lastImage = tile.queuedImages.back();
}

} // namespace

void TileStore::attached(const TileID& tileID, const platform::gfx::Image& image) {
    const bool found = changeTile(tileID, [&](Tile& tile) {
        tile.queuedImages.push_back(image);
        queueChanged(tile);
    });
    // The panel's width depends on the number of queued pictures, so each change of the queue has
    // to announce new room.
    if (found) roomChanged();
}

void TileStore::sent(const TileID& toChatOf) {
    const bool found = changeTile(toChatOf, [](Tile& tile) {
        tile.queuedImages.clear();
        queueChanged(tile);
    });
    if (found) roomChanged();
}

void TileStore::removeImage(std::int64_t at, const TileID& from) {
    const auto found = tile(from);
    // Checked before the change because erasing at a position outside the queue is undefined; an
    // unknown tile or a bad index changes nothing.
    if (!found || at < 0 || at >= static_cast<std::int64_t>(found->queuedImages.size())) return;
    changeTile(from, [&](Tile& tile) {
        tile.queuedImages.erase(tile.queuedImages.begin() + at);
        queueChanged(tile);
    });
    roomChanged();
}

std::vector<platform::gfx::Image> TileStore::images(const TileID& of) const {
    const auto index = indexOf(of);
    if (!index) return {};
    return tiles.get()[*index].queuedImages;
}

// Process, window and tab together identify a chat; the title is not compared. The first matching
// tile wins, and tiles without a live chat are skipped.
std::optional<TileStore::TileID> TileStore::tileID(const Place& chat) const {
    for (const auto& tile : tiles.get())
        if (tile.chat && tile.chat->pid == chat.pid && tile.chat->window == chat.window &&
            tile.chat->tab == chat.tab)
            return tile.id;
    return std::nullopt;
}

void TileStore::setGlyph(const TileID& tileID, const std::optional<std::string>& glyph) {
    // An unknown tile returns before the action is captured, so neither an event nor a save
    // results.
    if (!indexOf(tileID)) return;
    capture("ui_action", {{"element", "glyph_changed"}});
    changeTile(tileID, [&](Tile& tile) { tile.glyph = glyph; });
    save();
}

// Picking red on an automatically blue tile stores blue in `drawn`; picking green next leaves
// `drawn` blue; choosing none then brings blue back. It also clears the hand flag, which lets
// `tintByProject` colour the tile again.
void TileStore::setOutline(const TileID& tileID, Outline outline) {
    if (!indexOf(tileID)) return;
    capture("ui_action", {{"element", "color_changed"}});
    changeTile(tileID, [&](Tile& tile) {
        if (outline != Outline::none) {
            // `drawn` keeps the automatic colour from before the first hand pick only.
            if (!tile.outlineByHand) tile.drawn = tile.outline;
            tile.outline = outline;
            tile.outlineByHand = true;
            return;
        }
        // Choosing none on a tile without a hand-picked colour keeps its automatic outline.
        if (tile.outlineByHand) tile.outline = tile.drawn.value_or(Outline::none);
        tile.outlineByHand = false;
        tile.drawn.reset();
    });
    save();
}
