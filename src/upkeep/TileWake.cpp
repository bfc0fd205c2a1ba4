// Waking and reviving a tile's chat. Waking brings a whole tile forward: its waiting places are
// reopened, its live places raised, and a moment later its chat with the tab shown and the input
// focused. Reviving opens a shown tile's closed chat tab again in the background and keeps the
// outcome only while the tile's chat is still the one it reopened.

#include "store/TileStore.h"

#include "platform/ax/Value.h"
#include "platform/log.h"

#include <utility>

std::optional<platform::Task<>> TileStore::wake(const TileID& id) {
    const auto found = tile(id);
    if (!found) return std::nullopt;

    // The waiting chat first, then the waiting result and further places; each starts the
    // restore task unless its application is not installed or its restore already runs.
    std::vector<SavedPlace> waiting = found->waiting();
    if (found->pendingChat) waiting.insert(waiting.begin(), *found->pendingChat);
    for (const SavedPlace& saved : waiting)
        restore(id, saved);
    lastResolve.set(distantPast);

    // The places after the first, the last first; the chat comes last, from its own task.
    const std::vector<Place> places = found->places();
    for (std::size_t at = places.size(); at > 1; --at)
        places[at - 1].focus();

    std::optional<platform::Task<>> chatTask;
    if (found->chat) chatTask = wakeChatTask(*found->chat);
    selected.set(id);
    followFront();
    return chatTask;
}

platform::Task<> TileStore::wakeChatTask(Place chat) {
    // A cancelled wait ends at once and the chat comes forward all the same.
    const auto life = life_.weak();
    co_await platform::sleep(wakePause);
    if (!life) co_return;
    chat.focus();
    auto showing = chat.showTab(false);
    co_await showing;
    if (!life) co_return;
    if (chat.field) (void)chat.field->setAttribute("AXFocused", platform::ax::Value::boolean(true));
}

void TileStore::revive(const TileID& id) {
    const auto found = tile(id);
    if (!found || !found->chatClosed() || !found->chat || !found->chat->tab) return;
    tileLog.log("tile shown again: its closed chat %{public}s is opened in the background",
                *found->chat->tab);
    changeTile(id, [](Tile& tile) { tile.closed.erase(0); });
    reviving.modify([&](std::set<TileID>& ids) { ids.insert(id); });
    changed();
    save();
    reviveTask(id, *found->chat);
}

platform::Task<> TileStore::reviveTask(TileID id, Place before) {
    const auto life = life_.weak();
    Place reopened = before;
    auto showing = reopened.showTab(false);
    const bool ok = co_await showing;
    if (!life) co_return;
    reviving.modify([&](std::set<TileID>& ids) { ids.erase(id); });
    const auto index = indexOf(id);
    if (!index) co_return;

    // The outcome concerns the tile's chat only while that chat is still the one reopened (its
    // old or its new window), or one whose window is gone. A chat unpinned or replaced by another
    // live window meanwhile keeps its marks: a failed reopen says nothing about it.
    const auto& current = tiles.get()[*index].chat;
    if (!current) co_return;
    if (!current->sameWindow(before) && !current->sameWindow(reopened) && !current->windowGone()) co_return;

    if (ok) {
        tiles.modify([&](std::vector<Tile>& all) {
            all[*index].chat = reopened;
            all[*index].closed.erase(0);
        });
    } else {
        tiles.modify([&](std::vector<Tile>& all) { all[*index].closed.insert(0); });
        tileLog.log("tile shown again: its chat %{public}s did not open, grey again",
                    reopened.tab ? *reopened.tab : std::string("-"));
    }
    changed();
    save();
}
