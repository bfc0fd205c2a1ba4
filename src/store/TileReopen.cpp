// Reopening a closed live place: a page opened again at its address (the page task), or the
// application brought forward and the window found again (the window task); either binds the
// new window into the same position.

#include "store/TileStore.h"

#include "store/Opening.h"

#include "platform/log.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int reopenLooks = 20;
constexpr double pagePause = 0.2;
constexpr double windowPause = 0.5;

// Whether a front place read after opening a page is that page: the page's browser, alive,
// its window valid, and either a window that was not there before or the page's host in front.
bool isOpenedPage(const Place& front, const std::string& bundleID,
                  const std::vector<platform::ax::Element>& before, const platform::Url& address) {
    if (front.bundleID != bundleID) return false;
    const auto app = platform::RunningApplication::withProcessIdentifier(front.pid);
    if (!app || app->isTerminated()) return false;
    if (front.window.copyAttribute("AXRole").error() == platform::ax::Error::invalidUIElement) return false;
    const bool newWindow = std::none_of(before.begin(), before.end(),
                                        [&](const platform::ax::Element& w) { return w == front.window; });
    return newWindow || store::hostOf(front.url) == address.host();
}

} // namespace

void TileStore::reopen(const TileID& tileID, Position position) {
    const auto index = indexOf(tileID);
    if (!index) return;
    const auto closed = tiles.get()[*index].place(position);
    if (!closed) return;

    if (closed->url && closed->bundleID) {
        if (const auto appURL = platform::Workspace::urlForApplication(*closed->bundleID)) {
            if (!store::openable(*closed->url)) {
                tileLog.log("closed page %{public}s: a %{public}s address is not opened", closed->appName,
                            closed->url->scheme());
                return;
            }
            tileLog.log("closed page %{public}s: opened again in %{public}s", store::logged(*closed->url),
                        closed->appName);
            pageTask(*closed->url, *appURL, tileID, *closed->bundleID, store::windowsOf(*closed->bundleID),
                     position, *closed);
            return;
        }
    }

    tileLog.log("closed window %{public}s: no address, its app comes forward", closed->appName);
    const auto saved = closed->saved();
    if (!saved) return;
    const auto appURL = platform::Workspace::urlForApplication(saved->bundleID);
    if (!appURL) return;
    windowTask(*appURL, *saved, tileID, position, *closed);
}

platform::Task<> TileStore::pageTask(platform::Url address, std::string appURL, TileID tileID,
                                     std::string bundleID, std::vector<platform::ax::Element> windowsBefore,
                                     Position position, Place closed) {
    const auto life = life_.weak();
    // Named before it is awaited (g++ 12 destroys an owning temporary of a co_await twice).
    auto opening = store::openAddress(address, appURL);
    co_await opening;
    if (!life) co_return;
    for (int look = 0; look < reopenLooks; ++look) {
        co_await platform::sleep(pagePause);
        if (!life) co_return;
        auto front = frontPlace(false);
        if (!front || !isOpenedPage(*front, bundleID, windowsBefore, address)) continue;
        if (!front->url) front->url = address;
        bindReopened(std::move(*front), tileID, position, closed, true);
        co_return;
    }
}

platform::Task<> TileStore::windowTask(std::string appURL, SavedPlace saved, TileID tileID, Position position,
                                       Place closed) {
    const auto life = life_.weak();
    auto opening = store::openApplication(appURL);
    co_await opening;
    if (!life) co_return;
    for (int look = 0; look < reopenLooks; ++look) {
        co_await platform::sleep(windowPause);
        if (!life) co_return;
        auto found = Place::find(saved, false);
        if (!found) continue;
        if (bindReopened(std::move(*found), tileID, position, closed, false)) focusPlace(tileID, position);
        co_return;
    }
}

bool TileStore::bindReopened(Place found, const TileID& tileID, Position position, const Place& closed,
                             bool toFront) {
    const auto index = indexOf(tileID);
    if (!index) return false;
    const auto stored = tiles.get()[*index].place(position);
    // Whatever was written into the position meanwhile wins over the window found here.
    if (!stored || !stillHolds(*stored, closed)) return false;
    set(std::move(found), position, *index);
    tiles.modify([&](std::vector<Tile>& all) {
        all[*index].closed.erase(position);
        if (toFront) all[*index].frontIndex = position;
    });
    changed();
    save();
    return true;
}
