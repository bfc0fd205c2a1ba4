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
#include "support/PinnedBrowserTiles.h"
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

    auto pinned = pinBrowserTiles(*b->desktop, tileCount, callCost, true);
    b->pids = std::move(pinned.pids);
    b->store = std::make_unique<TileStore>(b->defaults);
    b->store->tiles.set(std::move(pinned.tiles));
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
