// Start-up of the application shell on the simulated desktop: the time from creating the
// delegate (store, settings, saved tiles) through the launch wiring to the first tile panel
// on the screen, and the memory the shell holds with 10 tiles and their panels ("heldKB":
// the heap in use after the launch less the heap before the delegate was made).

#include "app/TileAppDelegate.h"

#include "platform/defaults.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/Shell.h"
#include "support/BenchScratch.h"
#include "support/MainLoop.h"
#include "support/QuietLog.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace {

namespace sim = platform::sim;

std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

// A fresh desktop, loop and defaults holding `tiles` saved empty tiles, and a recorder.
struct Ground {
    explicit Ground(int tiles) {
        quiet(); // the launch's log lines stay out of the report
        useVirtualMainLoop();
        desktop = sim::Desktop::make();
        sim::Desktop::install(desktop);
        recorder = std::make_unique<Analytics::Recorder>(Analytics::Settings{}, &defaults,
                                                         HangWatch::Ticks::byCaller);
        if (tiles > 0) {
            // The saved list of a previous run with this many tiles.
            auto previous = TileAppDelegate::make(defaults, recorder.get());
            previous->store.noteFolder = BenchScratch::folder("startup");
            for (int i = 1; i < tiles; ++i)
                previous->store.add();
            previous.reset();
            defaults.restart();
        }
    }
    ~Ground() {
        sim::Desktop::install(sim::Desktop::make());
        platform::RunLoop::main().reset();
    }
    std::shared_ptr<sim::Desktop> desktop;
    platform::Defaults defaults;
    std::unique_ptr<Analytics::Recorder> recorder;
};

void startupToFirstPanel(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        {
            Ground ground(0);
            state.ResumeTiming();
            auto delegate = TileAppDelegate::make(ground.defaults, ground.recorder.get());
            delegate->store.noteFolder = BenchScratch::folder("startup");
            delegate->applicationDidFinishLaunching();
            const bool shown = !ground.desktop->shell().visiblePanels().empty();
            state.PauseTiming();
            if (!shown) state.SkipWithError("no panel after launch");
            delegate.reset();
            quiet().clear();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(startupToFirstPanel)->Unit(benchmark::kMillisecond);

void memoryWithTenTiles(benchmark::State& state) {
    double held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Ground ground(10);
            const std::size_t before = heapInUse();
            state.ResumeTiming();
            auto delegate = TileAppDelegate::make(ground.defaults, ground.recorder.get());
            delegate->store.noteFolder = BenchScratch::folder("startup");
            delegate->applicationDidFinishLaunching();
            platform::RunLoop::main().advance(0.5);
            state.PauseTiming();
            if (delegate->panels.size() != 10) state.SkipWithError("not 10 panels");
            held = static_cast<double>(heapInUse() - before) / 1024;
            delegate.reset();
            quiet().clear();
        }
        state.ResumeTiming();
    }
    state.counters["heldKB"] = held;
}
BENCHMARK(memoryWithTenTiles)->Unit(benchmark::kMillisecond);

} // namespace
