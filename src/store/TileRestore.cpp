// Restoring a waiting place: the application opened when it does not run, the window looked
// for, the saved page opened when that helps, and the found place taken into the waiting slot.

#include "store/TileStore.h"

#include "ax/AppKinds.h"
#include "store/Opening.h"

#include "platform/log.h"

#include <algorithm>
#include <utility>

namespace {

// Sixty looks with 0.2 s before each make at least 12 seconds of waiting before the task gives up.
constexpr std::int64_t restoreLooks = 60;
constexpr double restorePause = 0.2;

} // namespace

// Decides when a look that found nothing should open the saved page. An application that ran from
// the start gets it after the first such look. One just launched must show a window in two looks
// in a row, or reach `looks` 15, which is the sixteenth look, about 3.2 seconds in.
bool TileStore::opensPage(bool running, std::int64_t windowLooks, std::int64_t looks) {
    return running || windowLooks > 1 || looks > 14;
}

// Two waiting places of one tile with the same application and the same tab, or the same title
// where there is no tab, share a key, so only one of them is restored at a time.
std::string TileStore::restoringKey(const TileID& tileID, const SavedPlace& saved) {
    return tileID.uuidString() + saved.bundleID + (saved.tab ? *saved.tab : saved.title);
}

// The key goes in before the task starts, so a second call for the same place returns while the
// first is still looking. The application is looked up earlier because a return after the
// insertion would leave the key behind and block later tries.
void TileStore::restore(const TileID& tileID, const SavedPlace& saved) {
    const auto appURL = platform::Workspace::urlForApplication(saved.bundleID);
    if (!appURL) return;
    std::string key = restoringKey(tileID, saved);
    if (restoring->contains(key)) return;
    restoring.modify([&](std::set<std::string>& keys) { keys.insert(key); });
    restoreTask(saved, tileID, *appURL, std::move(key));
}

platform::Task<> TileStore::restoreTask(SavedPlace saved, TileID tileID, std::string appURL,
                                        std::string key) {
    // Tested after each wait, before the store's members are used again.
    const auto life = life_.weak();
    // Taken once, before the launch, and not refreshed: `opensPage` needs to know whether the
    // application had to be started.
    const bool running = !platform::RunningApplication::withBundleIdentifier(saved.bundleID).empty();
    if (!running) {
        // Named before it is awaited (g++ 12 destroys an owning temporary of a co_await twice).
        auto opening = store::openApplication(appURL);
        co_await opening;
        if (!life) co_return;
    }

    // Stays empty for an application that is not a browser, for an address that does not parse and
    // for one that may not be opened; the task then only looks for the window.
    std::optional<platform::Url> page;
    if (saved.url && BrandIcons::isBrowser(saved.bundleID)) {
        page = platform::Url::parse(*saved.url);
        if (page && !store::openable(*page)) {
            tileLog.log("waiting %{public}s: a %{public}s address is not opened", saved.appName,
                        page->scheme());
            page.reset();
        }
    }
    std::int64_t looks = 0;
    std::int64_t windowLooks = 0;
    bool pageOpened = false;
    while (true) {
        co_await platform::sleep(restorePause);
        if (!life) co_return;
        const auto tile = this->tile(tileID);
        // Asked again in each look, since the tile can change or go during the pause. The answer
        // is passed to `Place::find`, as `resolvePending` does with true for a chat.
        const bool isChat = tile && tile->pendingChat == saved;
        auto found = Place::find(saved, isChat);
        // Once the page has been opened, the front window of the same browser on the same host is
        // accepted too, even though `Place::find` did not match it to the saved place.
        if (!found && pageOpened && page) {
            auto front = frontPlace(false);
            if (front && front->bundleID == saved.bundleID && store::hostOf(front->url) == page->host())
                found = std::move(front);
        }
        if (found) {
            take(std::move(*found), saved, tileID);
            break;
        }
        // Counts looks in a row: one look without a window starts the count again at 0.
        windowLooks = Place::hasWindow(saved.bundleID) ? windowLooks + 1 : 0;
        if (!pageOpened && page && opensPage(running, windowLooks, looks)) {
            tileLog.log("waiting %{public}s: page opened after %{public}ld looks", saved.appName, looks);
            auto opening = store::openAddress(*page, appURL);
            co_await opening;
            if (!life) co_return;
            // The page is opened once at most; the looks that remain go on from the same count.
            pageOpened = true;
        }
        if (looks == restoreLooks - 1) {
            tileLog.log("waiting %{public}s: no window found for it", saved.appName);
            break;
        }
        ++looks;
    }
    // Reached both when a window was found and when the looks ran out, so the place can be
    // restored again later.
    restoring.modify([&](std::set<std::string>& keys) { keys.erase(key); });
}

// Puts the found window into the first waiting slot equal to `saved`: chat, then result, then the
// further places. The work is done on a copy of the tile, written back only when a slot matched,
// so a place unpinned meanwhile does not return.
void TileStore::take(Place found, const SavedPlace& saved, const TileID& tileID) {
    const auto index = indexOf(tileID);
    if (!index) return;
    const Place bound = found;
    Tile tile = tiles.get()[*index];
    // `makeRoom` needs the count from before the insertion. With only a live result in front, the
    // count is 1 and `frontIndex` 0; a chat entering at 0 moves `frontIndex` to 1, which is still
    // the result.
    const std::size_t before = tile.liveCount();
    bool placed = true;
    if (!tile.chat && tile.pendingChat == saved) {
        tile.chat = std::move(found);
        tile.pendingChat.reset();
        makeRoom(tile, 0, before);
    } else if (!tile.result && tile.pendingResult == saved) {
        tile.result = std::move(found);
        tile.pendingResult.reset();
        makeRoom(tile, tile.chat ? 1 : 0, before);
    } else if (auto it = std::find(tile.pendingMore.begin(), tile.pendingMore.end(), saved);
               it != tile.pendingMore.end()) {
        tile.pendingMore.erase(it);
        // Appended behind the live places, so no position shifts and `makeRoom` is not needed.
        tile.more.push_back(std::move(found));
    } else {
        placed = false;
    }
    if (placed) {
        tiles.modify([&](std::vector<Tile>& all) { all[*index] = std::move(tile); });
        changed();
        save();
        tileLog.log("waiting %{public}s: restored", saved.appName);
    } else {
        // Unpinned or bound elsewhere while the task looked: nothing changed, nothing to save.
        tileLog.log("waiting %{public}s: no longer waits, nothing restored", saved.appName);
    }
    // The place the tile now holds for this window, wherever it sits.
    const auto live = tiles.get()[*index].places();
    // Runs even when nothing was placed: if the window was bound by another path meanwhile, it is
    // still brought to focus.
    for (std::size_t p = 0; p < live.size(); ++p) {
        if (stillHolds(live[p], bound)) {
            focusPlace(tileID, static_cast<Position>(p));
            return;
        }
    }
}
