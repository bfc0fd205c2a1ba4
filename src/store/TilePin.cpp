// Pinning the front window: into a clicked tile, by the global hot key, into a new tile; adding
// an empty tile; the slot rule that decides where a pinned place goes.

#include "store/TileStore.h"

#include "platform/events.h"
#include "platform/log.h"

namespace {

// The front window becomes the tile's live chat: the marks of the places after it move with them.
void takeChat(Tile& tile, Place place) {
    const std::size_t before = tile.liveCount();
    tile.chat = std::move(place);
    TileStore::makeRoom(tile, 0, before);
}

// The front window becomes the tile's live result (after the chat, ahead of `more`).
void takeResult(Tile& tile, Place place) {
    const std::size_t before = tile.liveCount();
    const Tile::Position at = tile.chat ? 1 : 0;
    tile.result = std::move(place);
    TileStore::makeRoom(tile, at, before);
}

} // namespace

void TileStore::makeRoom(Tile& tile, Position at, std::size_t liveBefore) {
    auto shifted = [at](const std::set<Position>& positions) {
        std::set<Position> out;
        for (auto p : positions)
            out.insert(p >= at ? p + 1 : p);
        return out;
    };
    tile.closed = shifted(tile.closed);
    tile.working = shifted(tile.working);
    if (static_cast<Position>(liveBefore) > at && tile.frontIndex >= at) ++tile.frontIndex;
}

void TileStore::capture(const std::string& name, const nlohmann::json& properties) {
    if (analytics)
        analytics->capture(name, properties);
    else
        Analytics::capture(name, properties);
}

void TileStore::ui(const std::string& element, const nlohmann::json& properties) {
    if (analytics)
        analytics->ui(element, properties);
    else
        Analytics::ui(element, properties);
}

std::optional<Place> TileStore::frontPlace(bool withTab) {
    return Place::current(withTab);
}

bool TileStore::commandIsHeld() {
    return (platform::events::modifierFlags() & platform::events::commandFlag) != 0;
}

void TileStore::put(Place place, std::size_t index) {
    if (index >= tiles.get().size()) return;
    tiles.modify([&](std::vector<Tile>& all) {
        Tile& tile = all[index];
        // A live chat that is closed is replaced; position 0 marks the chat only while there is one.
        if (tile.chat && tile.chatClosed()) {
            tile.chat = std::move(place);
            tile.pendingChat.reset();
            tile.closed.erase(0);
            tile.frontIndex = 0;
            return;
        }
        if (!tile.chat && !tile.pendingChat) {
            takeChat(tile, std::move(place));
            tile.closed.erase(0);
            tile.frontIndex = 0;
            return;
        }
        // A waiting result keeps its slot: it is saved and bound again when its window shows.
        if (!tile.result && !tile.pendingResult) {
            takeResult(tile, std::move(place));
            return;
        }
        tile.more.push_back(std::move(place));
    });
}

void TileStore::pin(const TileID& tileID) {
    const auto index = indexOf(tileID);
    if (!index) return;
    const Tile& tile = tiles.get()[*index];
    if ((tile.chat || tile.pendingChat) && !commandIsHeld()) return;
    auto front = frontPlace(true);
    if (!front) return;
    // Reading the front window may take a while; the tile may have gone meanwhile.
    const auto now = indexOf(tileID);
    if (!now || tiles.get()[*now].holds(*front)) return;
    put(std::move(*front), *now);
    capture("window_pinned", {{"how", "tile_click"}});
    notePin(tileID);
    changed();
    save();
}

void TileStore::pinFromHotkey() {
    auto front = frontPlace(true);
    if (!front) return;
    const auto& all = tiles.get();
    for (const auto& tile : all)
        if (tile.owns(*front)) return;

    if (const auto over = hovered.get()) {
        if (const auto index = indexOf(*over)) {
            if (all[*index].holds(*front)) return;
            const std::string app = front->appName;
            put(std::move(*front), *index);
            tileLog.log("pin hotkey over a tile: %{public}s pinned into it", app);
            capture("window_pinned", {{"how", "hotkey"}});
            notePin(*over);
            changed();
            save();
            return;
        }
    }

    std::optional<TileID> took;
    // A chat without a live result, the last such tile first.
    for (std::size_t i = all.size(); i-- > 0;) {
        const Tile& tile = all[i];
        if (!tile.chat || tile.result) continue;
        if (tile.holds(*front)) return;
        took = tile.id;
        if (tile.pendingResult) {
            // The waiting result keeps its slot and the chat stays, closed or not: the window
            // joins the further places (`put` would replace a closed chat).
            tiles.modify([&](std::vector<Tile>& list) { list[i].more.push_back(std::move(*front)); });
        } else {
            tiles.modify([&](std::vector<Tile>& list) { takeResult(list[i], std::move(*front)); });
        }
        break;
    }
    // Else the first tile without a live chat.
    if (!took) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            const Tile& tile = all[i];
            if (tile.chat) continue;
            took = tile.id;
            if (tile.pendingChat) {
                // The waiting chat keeps waiting (and is saved); the window takes another slot.
                put(std::move(*front), i);
            } else {
                tiles.modify([&](std::vector<Tile>& list) { takeChat(list[i], std::move(*front)); });
            }
            break;
        }
    }
    // Else a new tile of its own.
    if (!took) {
        Tile made = fresh(std::move(*front));
        took = made.id;
        tiles.modify([&](std::vector<Tile>& list) { list.push_back(std::move(made)); });
    }
    notePin(*took);
    capture("window_pinned", {{"how", "hotkey"}});
    changed();
    save();
}

void TileStore::pinToNewTile() {
    auto front = frontPlace(true);
    if (!front) return;
    for (const auto& tile : tiles.get())
        if (tile.owns(*front)) return;
    const std::string app = front->appName;
    const std::string tab = front->tab.value_or("-");
    Tile made = fresh(std::move(*front));
    const TileID id = made.id;
    tiles.modify([&](std::vector<Tile>& list) { list.push_back(std::move(made)); });
    selected.set(id);
    notePin(id);
    capture("window_pinned", {{"how", "new_group"}});
    tileLog.log("pin to a new tile: %{public}s / %{public}s", app, tab);
    changed();
    save();
}

void TileStore::add() {
    if (analytics)
        analytics->ui("group_added");
    else
        Analytics::ui("group_added");
    Tile made = fresh();
    tiles.modify([&](std::vector<Tile>& list) { list.push_back(std::move(made)); });
    changed();
    save();
}
