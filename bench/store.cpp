// The tile store's saving and reading back: a save that writes (10 and 200 tiles, to a defaults
// file on disk, so each write is the atomic replace of the file), a save that finds nothing
// changed, and the creation of a store that reads 10 saved tiles and binds their places on a
// simulated desktop of 12 applications ("calls": the cross-process calls one creation makes).

#include "store/TileStore.h"

#include "platform/sim/Desktop.h"
#include "support/QuietLog.h"
#include "support/TileStoreAccess.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace sim = platform::sim;

constexpr int applications = 12;

std::string appName(int i) {
    return "App" + std::to_string(i);
}

// 12 applications, each with two windows "App<i> notes" and "App<i> chat" holding a little
// text and an input.
std::shared_ptr<sim::Desktop> twelveApplications(std::vector<platform::Pid>& pids) {
    auto d = sim::Desktop::make();
    for (int i = 0; i < applications; ++i) {
        sim::AppDescription app;
        app.name = appName(i);
        app.bundleID = "com.example." + appName(i);
        for (const char* title : {"notes", "chat"}) {
            auto content = sim::node("AXGroup").frame(0, 40, 800, 500);
            for (int p = 0; p < 20; ++p)
                content.child(sim::node("AXStaticText").value("Line " + std::to_string(p)));
            content.child(sim::node("AXTextArea").frame(0, 500, 800, 40));
            app.windows.push_back(sim::node("AXWindow")
                                      .title(appName(i) + " " + title)
                                      .frame(0, 0, 800, 600)
                                      .child(std::move(content)));
        }
        pids.push_back(d->addApp(std::move(app)));
    }
    sim::Desktop::install(d);
    return d;
}

SavedPlace savedPlace(int app, const char* window) {
    return SavedPlace("com.example." + appName(app), appName(app), appName(app) + " " + window);
}

// `count` saved tiles, each with a chat, a result and one further place among the 12 applications.
std::string savedList(int count) {
    std::vector<SavedTile> list;
    for (int i = 0; i < count; ++i) {
        SavedTile tile(platform::UUID::make(), "teal", savedPlace(i % applications, "chat"),
                       savedPlace((i + 1) % applications, "notes"));
        tile.name = "Project " + std::to_string(i);
        tile.hidden = false;
        tile.more = std::vector<SavedPlace>{savedPlace((i + 2) % applications, "notes")};
        list.push_back(std::move(tile));
    }
    return SavedTile::encodeList(list);
}

// A defaults file in a fresh temporary folder, removed at the end.
struct TempDefaults {
    TempDefaults() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tovira-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        defaults = std::make_unique<platform::Defaults>(folder / "defaults.json");
    }
    ~TempDefaults() {
        defaults.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    std::unique_ptr<platform::Defaults> defaults;
};

// A store of `count` tiles, their places bound to live windows of the 12 applications.
void saveChanged(benchmark::State& state) {
    std::vector<platform::Pid> pids;
    auto desktop = twelveApplications(pids);
    TempDefaults temp;
    temp.defaults->setData("savedTiles", savedList(static_cast<int>(state.range(0))));
    TileStore tiles(*temp.defaults);
    quiet().clear();
    const auto id = tiles.tiles->front().id;
    long round = 0;
    for (auto _ : state) {
        tiles.changeTile(id, [&](Tile& tile) { tile.customName = "Round " + std::to_string(++round); });
        TileStoreAccess::save(tiles);
    }
    state.counters["bytes"] = static_cast<double>(tiles.lastSaved->value_or("").size());
    state.counters["live"] = static_cast<double>(tiles.tiles->front().liveCount());
}
BENCHMARK(saveChanged)->Arg(10)->Arg(200)->Unit(benchmark::kMicrosecond);

// The common case: a save after a change that is not saved costs one encoding, no write.
void saveUnchanged(benchmark::State& state) {
    std::vector<platform::Pid> pids;
    auto desktop = twelveApplications(pids);
    TempDefaults temp;
    temp.defaults->setData("savedTiles", savedList(static_cast<int>(state.range(0))));
    TileStore tiles(*temp.defaults);
    TileStoreAccess::save(tiles);
    for (auto _ : state)
        TileStoreAccess::save(tiles);
}
BENCHMARK(saveUnchanged)->Arg(10)->Arg(200)->Unit(benchmark::kMicrosecond);

// Creating the store at launch: reading 10 saved tiles and binding their 30 places.
void restoreTen(benchmark::State& state) {
    std::vector<platform::Pid> pids;
    auto desktop = twelveApplications(pids);
    platform::Defaults memory;
    const std::string list = savedList(10);
    auto calls = [&] {
        std::uint64_t sum = 0;
        for (auto pid : pids)
            sum += desktop->calls(pid);
        return sum;
    };
    const auto before = calls();
    std::size_t live = 0;
    for (auto _ : state) {
        memory.setData("savedTiles", list);
        TileStore tiles(memory);
        live = 0;
        for (const auto& tile : *tiles.tiles)
            live += tile.liveCount();
        benchmark::DoNotOptimize(live);
        quiet().clear();
    }
    state.counters["calls"] = static_cast<double>(calls() - before) / static_cast<double>(state.iterations());
    state.counters["live"] = static_cast<double>(live);
    if (live != 30) state.SkipWithError("not every place was bound");
}
BENCHMARK(restoreTen)->Unit(benchmark::kMicrosecond);

} // namespace
