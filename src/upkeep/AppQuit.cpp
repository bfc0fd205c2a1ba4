// Applications that quit: the places pinned from an application that terminated lose their
// windows, so each turns into a saved place that waits in its tile for the window to come back
// (the bubble stays; binding, restoring and waking bring it back once the application runs), and
// the icon and the page switch kept for its process are forgotten.

#include "store/TileStore.h"

#include "ax/TabsCache.h"

#include <algorithm>
#include <iterator>

void TileStore::appQuit(platform::Pid pid) {
    tiles.modify([&](std::vector<Tile>& all) {
        for (Tile& tile : all) {
            // A waiting slot that is already taken keeps its place among the further waiting
            // places rather than being written over.
            auto wait = [&](std::optional<Place>& live, std::optional<SavedPlace>& pending) {
                if (!live || live->pid != pid) return;
                if (auto saved = live->saved()) {
                    if (pending) tile.pendingMore.push_back(std::move(*pending));
                    pending = std::move(saved);
                }
                live.reset();
            };
            wait(tile.chat, tile.pendingChat);
            wait(tile.result, tile.pendingResult);

            auto quitting = std::stable_partition(tile.more.begin(), tile.more.end(),
                                                  [&](const Place& place) { return place.pid != pid; });
            for (auto it = quitting; it != tile.more.end(); ++it)
                if (auto saved = it->saved()) tile.pendingMore.push_back(std::move(*saved));
            tile.more.erase(quitting, tile.more.end());

            // Positions moved: the refreshes mark the closed, working and front places again.
            tile.closed.clear();
            tile.working.clear();
            tile.frontIndex = 0;
        }
    });
    // The system may give the identifier to a later process: its icon must not be this one's,
    // and a browser's page switch, turned on once per process, is its own to turn on again.
    Place::icons.erase(pid);
    Tabs::forgetPageSwitch(pid);
    changed();
    save();
}
