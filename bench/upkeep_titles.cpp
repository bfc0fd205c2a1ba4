// The title refresh over 10 tiles of 4 places each (a browser page as the chat, a result and two
// further windows) with nothing changed, at no cost and at 0.2 ms a call on the virtual clock. The
// counters report the virtual seconds one pass spends and the calls it makes into the
// applications; the refresh timer runs one pass every 4 s.
//
//   BM_TitlePass/C    one pass, each call into an application costing C microseconds

#include "store/TileStore.h"

#include "platform/defaults.h"
#include "platform/loop/Clock.h"
#include "platform/sim/Desktop.h"
#include "support/MainLoop.h"
#include "support/QuietLog.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace sim = platform::sim;

constexpr int tileCount = 10;

struct Pages {
    std::shared_ptr<sim::Desktop> desktop;
    platform::Defaults defaults;
    std::unique_ptr<TileStore> store;
    std::vector<platform::Pid> pids;
};

// Every tile pins a page of its own browser window (with the comment field its place keeps) and
// three windows of plain applications.
std::unique_ptr<Pages> pinned(double callCost) {
    quiet().clear();
    useVirtualMainLoop();
    auto p = std::make_unique<Pages>();
    p->desktop = sim::Desktop::make();
    sim::Desktop::install(p->desktop);

    auto launch = [&](const std::string& bundleID, const std::string& name, sim::NodeDescription window) {
        sim::AppDescription app;
        app.bundleID = bundleID;
        app.name = name;
        app.callCost = callCost;
        app.windows.push_back(std::move(window));
        const auto pid = p->desktop->addApp(std::move(app));
        p->pids.push_back(pid);
        return pid;
    };
    auto plain = [&](const std::string& name) {
        const auto pid = launch("com.example." + name, name,
                                sim::node("AXWindow").id(name + ".window").title(name).frame(0, 0, 800, 600));
        return Place(pid, name, "com.example." + name, {}, p->desktop->element(name + ".window"), name);
    };

    std::vector<Tile> tiles;
    for (int i = 0; i < tileCount; ++i) {
        const std::string n = std::to_string(i);
        const std::string url = "https://example.com/page/" + n;
        const auto browser =
            launch("com.google.Chrome." + n, "Browser " + n,
                   sim::node("AXWindow")
                       .id("page" + n + ".window")
                       .title("Page " + n + " - Browser")
                       .frame(0, 0, 1200, 800)
                       .attr("AXDocument", url)
                       .child(sim::node("AXWebArea")
                                  .id("page" + n)
                                  .title("Page " + n)
                                  .attr("AXURL", sim::url(url))
                                  .child(sim::node("AXTextArea").id("page" + n + ".field"))));
        Place chat(browser, "Browser " + n, "com.google.Chrome." + n, {},
                   p->desktop->element("page" + n + ".window"), "Page " + n);
        chat.field = p->desktop->element("page" + n + ".field");
        chat.url = platform::Url::parse(url);
        Tile tile;
        tile.chat = chat;
        tile.result = plain("Result" + n);
        tile.more = {plain("More" + n + "a"), plain("More" + n + "b")};
        tiles.push_back(std::move(tile));
    }
    p->store = std::make_unique<TileStore>(p->defaults);
    p->store->tiles.set(std::move(tiles));
    p->store->refreshTitles(); // the names read once, and saved, as after the first pass
    return p;
}

void BM_TitlePass(benchmark::State& state) {
    auto p = pinned(static_cast<double>(state.range(0)) / 1e6);
    p->desktop->resetCalls();
    const auto saved = p->store->lastSaved.get();
    double spent = 0;
    for (auto _ : state) {
        const double start = platform::clock::continuous();
        p->store->refreshTitles();
        spent += platform::clock::continuous() - start;
    }
    if (p->store->lastSaved.get() != saved) state.SkipWithError("an unchanged pass saved");
    std::uint64_t calls = 0;
    for (const auto pid : p->pids)
        calls += p->desktop->calls(pid);
    state.counters["virtual_s"] = benchmark::Counter(spent, benchmark::Counter::kAvgIterations);
    state.counters["calls"] =
        benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TitlePass)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
