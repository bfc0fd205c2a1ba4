// The closed check over 10 tiles of 4 places each (a browser tab chat, a result and two further
// windows) with nothing changed, at no cost and at 1 ms a call on the virtual clock. The counters
// report the virtual seconds one pass spends and the calls it makes into the applications.
//
//   BM_ClosedCheck/C      a full pass (window checks, session notes, every tab chat followed)
//   BM_FollowingPass/C    a lost-only pass (window checks, only lost tab chats followed)

#include "store/TileStore.h"

#include "ax/Tabs.h"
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

struct Bench {
    std::shared_ptr<sim::Desktop> desktop;
    platform::Defaults defaults;
    std::unique_ptr<TileStore> store;
    std::vector<platform::Pid> pids;
};

// A browser whose one window holds a strip of `tileCount` tabs, and three plain applications per
// tile; every tile pins one tab and three windows.
std::unique_ptr<Bench> make(double callCost) {
    quiet().clear();
    useVirtualMainLoop();
    Tabs::resetOpenCache();
    auto b = std::make_unique<Bench>();
    b->desktop = sim::Desktop::make();
    sim::Desktop::install(b->desktop);

    sim::AppDescription browser;
    browser.bundleID = "com.google.Chrome";
    browser.name = "Google Chrome";
    browser.callCost = callCost;
    auto strip = sim::node("AXTabGroup").id("strip").frame(80, 33, 1400, 40);
    for (int i = 0; i < tileCount; ++i)
        strip.child(
            sim::node("AXRadioButton")
                .id("tab." + std::to_string(i))
                .title("Page " + std::to_string(i))
                .frame(80 + 130.0 * i, 38, 120, 34)
                .child(sim::node("AXButton").description("Close").frame(180 + 130.0 * i, 47, 16, 16)));
    browser.windows.push_back(sim::node("AXWindow")
                                  .id("browser.window")
                                  .title("Page 0 - Google Chrome")
                                  .frame(0, 0, 1500, 900)
                                  .child(strip));
    const auto browserPid = b->desktop->addApp(browser);
    b->pids.push_back(browserPid);

    std::vector<Tile> tiles;
    auto window = [&](const std::string& name) {
        sim::AppDescription app;
        app.bundleID = "com.example." + name;
        app.name = name;
        app.callCost = callCost;
        app.windows.push_back(sim::node("AXWindow").id(name + ".window").title(name).frame(0, 0, 800, 600));
        const auto pid = b->desktop->addApp(app);
        b->pids.push_back(pid);
        return Place(pid, name, app.bundleID, {}, b->desktop->element(name + ".window"), name);
    };
    for (int i = 0; i < tileCount; ++i) {
        Tile tile;
        Place chat(browserPid, "Google Chrome", std::string("com.google.Chrome"), {},
                   b->desktop->element("browser.window"), "Page 0 - Google Chrome");
        chat.tab = "Page " + std::to_string(i);
        chat.tabElement = b->desktop->element("tab." + std::to_string(i));
        tile.chat = chat;
        const std::string n = std::to_string(i);
        tile.result = window("Result" + n);
        tile.more = {window("More" + n + "a"), window("More" + n + "b")};
        tiles.push_back(std::move(tile));
    }
    b->store = std::make_unique<TileStore>(b->defaults);
    b->store->tiles.set(std::move(tiles));
    b->store->refreshClosed(false); // the strips seen once, as after the first pass
    return b;
}

std::uint64_t calls(const Bench& b) {
    std::uint64_t all = 0;
    for (const auto pid : b.pids)
        all += b.desktop->calls(pid);
    return all;
}

void run(benchmark::State& state, bool lostOnly) {
    auto b = make(state.range(0) / 1e6);
    b->desktop->resetCalls();
    double spent = 0;
    for (auto _ : state) {
        const double start = platform::clock::continuous();
        b->store->refreshClosed(lostOnly);
        spent += platform::clock::continuous() - start;
    }
    for (const auto& tile : b->store->tiles.get())
        if (!tile.closed.empty()) state.SkipWithError("a place was marked closed");
    state.counters["virtual_s"] = benchmark::Counter(spent, benchmark::Counter::kAvgIterations);
    state.counters["calls"] =
        benchmark::Counter(static_cast<double>(calls(*b)), benchmark::Counter::kAvgIterations);
}

void BM_ClosedCheck(benchmark::State& state) {
    run(state, false);
}
BENCHMARK(BM_ClosedCheck)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_FollowingPass(benchmark::State& state) {
    run(state, true);
}
BENCHMARK(BM_FollowingPass)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
