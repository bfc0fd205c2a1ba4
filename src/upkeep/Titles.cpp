// Title refresh: windows, pages and chats change their titles while they stay pinned. Every pass
// reads the live names of every place into the stored places, so the names shown, the saved
// records and the matching of the other passes follow them; then it gives waiting places a chance
// to find their windows and saves. The pass reads through one memo: places that share a window
// (the chats of several tiles pinned as tabs of one browser window) read its title and document
// once per pass; the memo may come from, and go on to, the closed-places pass of the same moment.

#include "store/TileStore.h"

#include <optional>

void TileStore::refreshTitles() {
    Tabs::Memo memo;
    (void)refreshTitles(memo);
}

bool TileStore::refreshTitles(Tabs::Memo& memo) {
    // Refreshes a copy of a place and hands it to `write` only when a name changed, so that an
    // unchanged pass tells no reader of `tiles` and saves nothing.
    auto refreshed = [&memo](std::optional<Place> place) -> std::optional<Place> {
        if (!place || !place->refreshTitle(memo)) return std::nullopt;
        return place;
    };

    const std::size_t count = tiles->size();
    for (std::size_t index = 0; index < count && index < tiles->size(); ++index) {
        if (auto chat = refreshed(tiles->at(index).chat))
            tiles.modify([&](std::vector<Tile>& all) { all[index].chat = std::move(chat); });
        if (auto result = refreshed(tiles->at(index).result))
            tiles.modify([&](std::vector<Tile>& all) { all[index].result = std::move(result); });
        const std::size_t more = tiles->at(index).more.size();
        for (std::size_t k = 0; k < more && k < tiles->at(index).more.size(); ++k) {
            if (auto place = refreshed(tiles->at(index).more[k]))
                tiles.modify([&](std::vector<Tile>& all) { all[index].more[k] = std::move(*place); });
        }
    }
    // A search for waiting places may ask a browser to open its page: then the memo's answers
    // are older than that change.
    const Date searched = lastResolve.get();
    resolvePending();
    save();
    return lastResolve.get() == searched;
}
