// The context usage refresh on its frequent path: 10 tiles, each with a Claude Code chat whose
// transcript is known and unchanged since its last reading. A pass looks up each transcript's
// modification date and starts no reading ("stats" and "readings" per pass; "bars": the tiles
// with a context bar after the pass).

#include "store/TileStore.h"

#include "platform/files.h"
#include "platform/sim/Desktop.h"
#include "support/MainLoop.h"
#include "support/QuietLog.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace sim = platform::sim;

constexpr int chats = 10;

// A home folder of its own for the run, with the model catalog and one transcript per chat.
struct Home {
    fs::path folder;
    Home() {
        std::string pattern = (fs::temp_directory_path() / "tovira-bench-upkeep-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        platform::files::setHomeForTesting(folder);
        copy("catalog-older.json", folder / ".claude/cache/model-catalog/a.json");
        copy("catalog-newer.json", folder / ".claude/cache/model-catalog/b.json");
    }
    ~Home() {
        platform::files::setHomeForTesting(std::nullopt);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    static void copy(const std::string& fixture, const fs::path& to) {
        fs::create_directories(to.parent_path());
        fs::copy_file(fs::path(TOVIRA_FIXTURES) / "context" / fixture, to,
                      fs::copy_options::overwrite_existing);
    }
};

std::string sessionOf(int i) {
    return "7f9c2b1e-0000-4000-8000-0000000000" + std::to_string(10 + i);
}

// One home for the whole program: the session cache keeps the transcript paths it found.
Home& home() {
    static Home instance;
    return instance;
}

void refreshUnchanged(benchmark::State& state) {
    useVirtualMainLoop();
    Home& home = ::home();
    auto desktop = sim::Desktop::make();
    sim::Desktop::install(desktop);
    platform::Defaults memory;
    TileStore store(memory);
    std::vector<Tile> tiles;
    for (int i = 0; i < chats; ++i) {
        const std::string name = "Code" + std::to_string(i);
        sim::AppDescription app;
        app.name = name;
        app.bundleID = "com.example." + name;
        app.windows.push_back(sim::node("AXWindow").id(name + ".window").title(name).frame(0, 0, 800, 600));
        const auto pid = desktop->addApp(std::move(app));
        Place place(pid, name, "com.example." + name, {}, desktop->element(name + ".window"), name);
        place.sessionID = sessionOf(i);
        Home::copy("transcript.jsonl",
                   home.folder / ".claude/projects/-Users-alice-app" / (sessionOf(i) + ".jsonl"));
        Tile tile;
        tile.chat = std::move(place);
        tiles.push_back(std::move(tile));
    }
    store.tiles.set(std::move(tiles));
    store.refreshContexts();
    platform::RunLoop::main().drain();
    quiet().clear();

    for (auto _ : state)
        store.refreshContexts();
    state.counters["stats"] = static_cast<double>(store.contextTally.stats);
    state.counters["readings"] = static_cast<double>(store.contextTally.readings);
    state.counters["bars"] = static_cast<double>(store.contexts->size());
    if (store.contexts->size() != chats) state.SkipWithError("the first pass gave no bar to every chat");
    platform::RunLoop::main().reset();
}
BENCHMARK(refreshUnchanged)->Unit(benchmark::kMicrosecond);

} // namespace
