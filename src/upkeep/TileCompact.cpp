// Compacting a chat: the menu's "/compact" is typed into the input of the chat that holds the
// tile's AI conversation and submitted. A chat that is hidden, closed or not yet known as the
// conversation's place is woken first and waited for; the words go only into an empty input.

#include "store/TileStore.h"

#include "ax/AppKinds.h"
#include "platform/log.h"

bool TileStore::canCompact(const TileID& id) const {
    const auto context = contexts->find(id);
    if (context == contexts->end() || !context->second.compactable) return false;
    const auto found = tile(id);
    if (!found) return false;
    const std::vector<Place> places = found->places();
    if (const auto at = contextPlaces->find(id);
        at != contextPlaces->end() && at->second >= 0 && static_cast<std::size_t>(at->second) < places.size())
        return !BrandIcons::isTerminal(places[static_cast<std::size_t>(at->second)].bundleID);
    // The usage of a waiting chat: any waiting place with a session outside a terminal.
    std::vector<SavedPlace> waiting = found->waiting();
    if (found->pendingChat) waiting.insert(waiting.begin(), *found->pendingChat);
    for (const SavedPlace& saved : waiting)
        if (saved.session && !BrandIcons::isTerminal(saved.bundleID)) return true;
    return false;
}

void TileStore::compact(const TileID& id) {
    if (!canCompact(id)) return;
    const auto found = tile(id);
    if (!found) return;
    capture("compact_sent", {{"from", "menu"}});
    bool wakeFirst = true;
    if (found->hidden)
        setHidden(id, false);
    else
        wakeFirst = found->chatClosed() || !contextPlaces->contains(id);
    compactTask(id, wakeFirst);
}

platform::Task<> TileStore::compactTask(TileID id, bool wakeFirst) {
    const auto life = life_.weak();
    co_await platform::sleep(compactPause);
    if (!life) co_return;
    if (auto waking = wake(id)) {
        co_await *waking;
        if (!life) co_return;
    }

    // The conversation's place is known when the context refresh has placed it and no reopen of
    // the chat runs; until then each pass binds waiting places at once and reads the usage again.
    for (int pass = 0; pass < compactPasses; ++pass) {
        if (contextPlaces->contains(id) && !reviving->contains(id)) break;
        lastResolve.set(distantPast);
        resolvePending();
        refreshContexts();
        co_await platform::sleep(compactPassPause);
        if (!life) co_return;
    }
    if (wakeFirst) {
        co_await platform::sleep(compactWakePause);
        if (!life) co_return;
    }

    const auto found = tile(id);
    const auto at = contextPlaces->find(id);
    const std::vector<Place> places = found ? found->places() : std::vector<Place>{};
    if (!found || at == contextPlaces->end() || at->second < 0 ||
        static_cast<std::size_t>(at->second) >= places.size()) {
        tileLog.log("/compact from the menu: the chat did not wake, nothing sent");
        co_return;
    }
    const Place& chat = places[static_cast<std::size_t>(at->second)];
    tileLog.log("/compact from the menu to %{public}s", chat.tab ? *chat.tab : chat.appName);
    commandDeliverer()("/compact", chat, true, std::nullopt, {}, true);
}
