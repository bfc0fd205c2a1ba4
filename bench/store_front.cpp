// One pass of following the front window (`TileStore::followFront`) over 10 tiles of 4 places
// each (a chat, a result and two further places, 40 windows of 10 applications) when nothing
// changed since the last pass: the pass the 0.5 s front timer runs every 2 s all day. "calls" are
// the cross-process accessibility calls one pass makes; "notified" the tile-list notifications.

#include "store/TileStore.h"

#include "platform/files.h"
#include "platform/sim/Desktop.h"
#include "support/MainLoop.h"
#include "support/QuietLog.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace sim = platform::sim;

// The body relies on these sizes: each tile takes places 0 to 3, so `windows` must be at least 4,
// and application 3 is the one brought to the front, so `applications` must be at least 4 too.
constexpr int applications = 10;
constexpr int windows = 4;

std::string appName(int i) {
    return "App" + std::to_string(i);
}
// The title also prefixes the id of the window's input: application 3, window 0 gives "App3 window
// 0" and "App3 window 0.input". The focus setting and the place lookup rebuild the same string, so
// they must all go through here.
std::string windowTitle(int app, int w) {
    return appName(app) + " window " + std::to_string(w);
}

void followUnchanged(benchmark::State& state) {
    quiet().clear();
    useVirtualMainLoop();
    auto desktop = sim::Desktop::make();
    std::vector<platform::Pid> pids;
    for (int i = 0; i < applications; ++i) {
        sim::AppDescription app;
        app.name = appName(i);
        app.bundleID = "com.example." + appName(i);
        for (int w = 0; w < windows; ++w) {
            // Each window holds 23 elements (the window, this group, 20 texts and the input),
            // which makes 920 over the 40 windows.
            auto content = sim::node("AXGroup").frame(0, 40, 800, 500);
            for (int p = 0; p < 20; ++p)
                content.child(sim::node("AXStaticText").value("Line " + std::to_string(p)));
            content.child(sim::node("AXTextArea").id(windowTitle(i, w) + ".input").frame(0, 500, 800, 40));
            app.windows.push_back(sim::node("AXWindow")
                                      .title(windowTitle(i, w))
                                      .frame(0, 0, 800, 600)
                                      .child(std::move(content)));
        }
        // Window 0 is also the one that becomes the tile's chat.
        app.focused = windowTitle(i, 0) + ".input";
        pids.push_back(desktop->addApp(std::move(app)));
    }
    sim::Desktop::install(desktop);

    // `mkdtemp` overwrites the six X's in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "tovira-bench-XXXXXX").string();
    const std::filesystem::path folder = ::mkdtemp(pattern.data());
    platform::files::setTemporaryForTesting(folder);
    platform::Defaults memory;
    TileStore tiles(memory);
    tiles.noteFolder = folder;
    std::vector<Tile> list;
    for (int i = 0; i < applications; ++i) {
        std::vector<Place> places;
        for (int w = 0; w < windows; ++w) {
            auto place =
                Place::find(SavedPlace("com.example." + appName(i), appName(i), windowTitle(i, w)), false);
            if (!place) {
                state.SkipWithError("a window was not found");
                return;
            }
            places.push_back(std::move(*place));
        }
        // Tile i holds only windows of application i, so index 3 in the list matches `pids[3]`.
        Tile tile;
        tile.chat = places[0];
        tile.result = places[1];
        tile.more = {places[2], places[3]};
        list.push_back(std::move(tile));
    }
    tiles.tiles.set(std::move(list));
    desktop->activate(pids[3]);
    // One untimed pass takes in the new list and the activation; without it the first timed pass
    // would not be an unchanged one.
    tiles.followFront();
    quiet().clear();

    int notified = 0;
    // Subscribed after that pass, so the notifications of the setup are not counted.
    auto token = tiles.tiles.subscribe([&] { ++notified; });
    // Summed over all ten applications, so a call to one in the background shows up as well.
    auto calls = [&] {
        std::uint64_t sum = 0;
        for (auto pid : pids)
            sum += desktop->calls(pid);
        return sum;
    };
    const auto before = calls();
    for (auto _ : state)
        tiles.followFront();
    // Calls are divided by the passes, while `notified` stays the total of the run, so even a
    // single stray notification is visible.
    state.counters["calls"] = static_cast<double>(calls() - before) / static_cast<double>(state.iterations());
    state.counters["notified"] = notified;
    // Guards against timing passes that did not recognise the front application.
    if (!tiles.tiles->at(3).isFront) state.SkipWithError("the front tile is not lit");

    platform::files::setTemporaryForTesting(std::nullopt);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(followUnchanged)->Unit(benchmark::kMicrosecond);

} // namespace
