// The idle cost of the shell's refresh timers: 1, 10, 30 or 100 tiles of 4 places each (a browser
// tab chat, a result and two further windows) on the simulated desktop, nothing changing, the pointer away
// from the tiles, every call into an application costing 0.2 ms (the virtual clock passes it).
// One iteration is one minute of all timers together (0.5 s, 3 s, 4 s and 20 s), after a first
// minute that learns the tab strips. The pinned chats' browser in front (argument 1) is the
// dearest case for following the front window; an unpinned application in front (0) the usual.
// The first argument is the number of tiles.
//
//   calls        calls into the applications per minute
//   callSeconds  seconds those calls cost the applications per minute (calls × 0.2 ms)
//   cpuSeconds   CPU seconds this process spent per minute (the simulated applications' side
//                of each call included, so an upper bound of the shell's own work)
//   corePercent  (callSeconds + cpuSeconds) / 60 s, in per cent of one core
//   tileCalls    calls per tile per minute
//   tileCpuMs    CPU milliseconds per tile per minute (flat when the cost grows linearly)

#include "app/TileAppDelegate.h"

#include "ax/Tabs.h"
#include "platform/defaults.h"
#include "platform/sim/Desktop.h"
#include "support/BenchScratch.h"
#include "support/MainLoop.h"
#include "support/PinnedBrowserTiles.h"
#include "support/QuietLog.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace sim = platform::sim;

constexpr double callCost = 0.0002;

double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Idle {
    // `browserInFront`: the browser that holds every tile's chat tab is the front application;
    // otherwise an application without pinned places is.
    Idle(int tileCount, bool browserInFront) {
        quiet();
        useVirtualMainLoop();
        Tabs::resetOpenCache();
        desktop = sim::Desktop::make();
        sim::Desktop::install(desktop);
        recorder = std::make_unique<Analytics::Recorder>(Analytics::Settings{}, &defaults,
                                                         HangWatch::Ticks::byCaller);

        auto pinned = pinBrowserTiles(*desktop, tileCount, callCost, false);
        pids = pinned.pids;
        const auto browserPid = pinned.browser;
        sim::AppDescription editor;
        editor.bundleID = "com.example.Editor";
        editor.name = "Editor";
        editor.callCost = callCost;
        editor.windows.push_back(
            sim::node("AXWindow").id("editor.window").title("notes.txt").frame(0, 0, 900, 700));
        const auto editorPid = desktop->addApp(editor);
        pids.push_back(editorPid);
        desktop->activate(browserInFront ? browserPid : editorPid);

        delegate = TileAppDelegate::make(defaults, recorder.get());
        delegate->store.noteFolder = BenchScratch::folder("idle");
        delegate->applicationDidFinishLaunching();
        delegate->store.tiles.set(std::move(pinned.tiles));
        delegate->store.changed();
        desktop->setPointer({1700, 1000});
        platform::RunLoop::main().advance(60);
    }
    ~Idle() {
        delegate.reset();
        sim::Desktop::install(sim::Desktop::make());
        platform::RunLoop::main().reset();
    }
    std::uint64_t calls() const {
        std::uint64_t all = 0;
        for (const auto pid : pids)
            all += desktop->calls(pid);
        return all;
    }

    std::shared_ptr<sim::Desktop> desktop;
    platform::Defaults defaults;
    std::unique_ptr<Analytics::Recorder> recorder;
    std::shared_ptr<TileAppDelegate> delegate;
    std::vector<platform::Pid> pids;
};

void BM_IdleMinute(benchmark::State& state) {
    Idle idle(static_cast<int>(state.range(0)), state.range(1) != 0);
    if (!idle.delegate->heavyChecksRun()) state.SkipWithError("the pointer rests on a tile");
    idle.desktop->resetCalls();
    double cpu = 0;
    for (auto _ : state) {
        const double start = cpuNow();
        platform::RunLoop::main().advance(60);
        cpu += cpuNow() - start;
    }
    const double minutes = static_cast<double>(state.iterations());
    const double calls = static_cast<double>(idle.calls()) / minutes;
    state.counters["calls"] = calls;
    state.counters["callSeconds"] = calls * callCost;
    state.counters["cpuSeconds"] = cpu / minutes;
    state.counters["corePercent"] = (calls * callCost + cpu / minutes) / 60 * 100;
    const double tiles = static_cast<double>(state.range(0));
    state.counters["tileCalls"] = calls / tiles;
    state.counters["tileCpuMs"] = cpu / minutes / tiles * 1000;
}
// Arguments: the number of tiles; 1: the browser of the pinned chats in front, 0: an unpinned
// editor in front.
BENCHMARK(BM_IdleMinute)
    ->ArgsProduct({{1, 10, 30, 100}, {1, 0}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The calls one pass of each refresh makes at 10 tiles, with nothing changing: where the idle
// minute goes.
void BM_IdlePasses(benchmark::State& state) {
    Idle idle(10, state.range(0) != 0);
    auto& store = idle.delegate->store;
    auto count = [&](const char* name, auto&& pass) {
        idle.desktop->resetCalls();
        pass();
        state.counters[name] = static_cast<double>(idle.calls());
    };
    for (auto _ : state) {
        count("followFront", [&] { store.followFront(); });
        count("renewNote", [&] { store.renewNote(); });
        count("listenToFront", [&] { idle.delegate->listenToFront(); });
        count("working", [&] { store.refreshWorking(); });
        count("closedLost", [&] { store.refreshClosed(true); });
        count("closedFull", [&] { store.refreshClosed(false); });
        count("watch", [&] { idle.delegate->tabEvents.watch(store.tabPids()); });
        count("titles", [&] { store.refreshTitles(); });
        count("contexts", [&] { store.refreshContexts(); });
    }
}
BENCHMARK(BM_IdlePasses)->Arg(1)->Arg(0)->Iterations(1);

} // namespace
