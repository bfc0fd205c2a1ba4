// Removing a tile and unpinning one of its places: a live place, the waiting chat of the lead
// bubble, or a waiting saved place, with the places behind it moving up.

#include "store/TileStore.h"

#include "platform/log.h"

namespace {

// Takes the first further place out of `more`; none when there is none.
std::optional<Place> takeFirstMore(Tile& tile) {
    if (tile.more.empty()) return std::nullopt;
    Place first = std::move(tile.more.front());
    tile.more.erase(tile.more.begin());
    return first;
}

// After a place behind the chat left, the places behind it moved up, so a closed mark can stay
// only on position 0, and only while that is a live chat: without one, position 0 now names
// another place than the one found closed.
void keepChatMark(Tile& tile) {
    const bool chatClosed = tile.chat && tile.closed.contains(0);
    tile.closed.clear();
    if (chatClosed) tile.closed.insert(0);
}

} // namespace

void TileStore::remove(const TileID& tileID) {
    capture("ui_action", {{"element", "group_removed"}});
    if (const auto gone = tile(tileID))
        tileLog.log("tile removed: %{public}s, %{public}ld pins", gone->name().value_or("-"),
                    static_cast<std::int64_t>(gone->bubbleCount()));
    tiles.modify([&](std::vector<Tile>& all) {
        std::erase_if(all, [&](const Tile& tile) { return tile.id == tileID; });
    });
    if (selected.get() == tileID) selected.set(std::nullopt);
    forgetHover({tileID});
    changed();
    save();
}

void TileStore::forgetHover(const std::set<TileID>& tileIDs) {
    const auto names = [&](const std::optional<TileID>& id) { return id && tileIDs.contains(*id); };
    if (names(focusHeld.get())) focusHeld.set(std::nullopt);
    if (names(hovered.get())) hovered.set(std::nullopt);
    if (const auto& bubble = hoveredBubble.get(); bubble && tileIDs.contains(bubble->tile))
        hoveredBubble.set(std::nullopt);
}

void TileStore::forget(const TileID& tileID, Position position) {
    capture("ui_action", {{"element", "unpinned"}});
    const auto found = tile(tileID);
    // A negative position (the lead bubble's hit value among them) names no place here.
    if (!found || position < 0) return;
    const auto slotted = found->slot(position);
    if (!slotted) {
        forgetWaiting(tileID, position - static_cast<Position>(found->liveCount()));
        return;
    }
    switch (slotted->kind) {
    case Tile::Slot::Kind::chat:
        forgetChat(tileID);
        break;
    case Tile::Slot::Kind::result:
        forgetResult(tileID);
        break;
    case Tile::Slot::Kind::more:
        forgetMore(tileID, static_cast<std::int64_t>(slotted->index));
        break;
    }
}

void TileStore::forgetChat(const TileID& tileID) {
    const bool found = changeTile(tileID, [](Tile& tile) {
        const bool hadResult = tile.result.has_value();
        tile.chat = std::move(tile.result);
        if (hadResult)
            tile.pendingChat.reset();
        else
            tile.pendingChat = tile.pendingResult;
        tile.result = takeFirstMore(tile);
        // A waiting result keeps waiting only behind a live chat with a free result slot.
        if (!tile.chat || tile.result) tile.pendingResult.reset();
        tile.frontIndex = 0;
        tile.closed.clear();
    });
    if (!found) return;
    changed();
    save();
}

void TileStore::forgetResult(const TileID& tileID) {
    const bool found = changeTile(tileID, [](Tile& tile) {
        if (!tile.result && tile.pendingResult) {
            tile.pendingResult.reset();
            return;
        }
        tile.result = takeFirstMore(tile);
        tile.frontIndex = 0;
        keepChatMark(tile);
    });
    if (!found) return;
    changed();
    save();
}

void TileStore::forgetMore(const TileID& tileID, std::int64_t index) {
    const auto found = tile(tileID);
    if (!found || index < 0 || index >= static_cast<std::int64_t>(found->more.size())) return;
    changeTile(tileID, [&](Tile& tile) {
        tile.more.erase(tile.more.begin() + index);
        tile.frontIndex = 0;
        keepChatMark(tile);
    });
    changed();
    save();
}

void TileStore::forgetWaiting(const TileID& tileID, std::int64_t index) {
    const auto found = tile(tileID);
    if (!found || index < 0 || index >= static_cast<std::int64_t>(found->waiting().size())) return;
    changeTile(tileID, [&](Tile& tile) {
        if (tile.pendingResult && index == 0) {
            tile.pendingResult.reset();
            return;
        }
        const std::int64_t at = tile.pendingResult ? index - 1 : index;
        tile.pendingMore.erase(tile.pendingMore.begin() + at);
    });
    changed();
    save();
}
