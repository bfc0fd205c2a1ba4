// What the live window's look for changes costs on an idle screen: 10 tiles of 4 places each (a
// browser tab chat, a result and two further windows) on the simulated desktop, nothing changing,
// the pointer away from the tiles. One iteration is one second of the real main loop; each time
// the loop settles, the screen is compared with what it showed at the last settle, as the live
// window does before it draws.
//
// Argument 0 compares the scene as the stage does: each panel by its content's generation.
// Argument 1 compares it by drawing every visible panel's content and comparing the drawings
// (the scene's digest of everything else is made in both).
//
//   settles          looks for changes per second
//   changes          of those, how many found the screen changed (the same in both ways)
//   panelDraws       panel contents drawn per second to compare them
//   checkCorePercent CPU time of the looks, in per cent of one core
//   corePercent      CPU time of the whole process (the refresh timers included), per cent of one core

#include "app/TileAppDelegate.h"

#include "platform/defaults.h"
#include "platform/loop/RunLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/Shell.h"
#include "support/BenchScratch.h"
#include "support/MainLoop.h"
#include "support/PinnedBrowserTiles.h"
#include "support/QuietLog.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace {

namespace sim = platform::sim;

constexpr int tileCount = 10;

double cpu(clockid_t which) {
    timespec t{};
    clock_gettime(which, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// What the screen shows, compared one of the two ways.
struct Look {
    sim::Shell::Scene scene;
    std::vector<platform::gfx::Node> panels;
    friend bool operator==(const Look&, const Look&) = default;
};

struct IdleStage {
    IdleStage() {
        quiet();
        useRealMainLoop();
        desktop = sim::Desktop::make();
        sim::Desktop::install(desktop);
        recorder = std::make_unique<Analytics::Recorder>(Analytics::Settings{}, &defaults,
                                                         HangWatch::Ticks::byCaller);
        auto pinned = pinBrowserTiles(*desktop, tileCount, 0, false);
        desktop->activate(pinned.browser);
        delegate = TileAppDelegate::make(defaults, recorder.get());
        delegate->store.noteFolder = BenchScratch::folder("stage");
        delegate->applicationDidFinishLaunching();
        delegate->store.tiles.set(std::move(pinned.tiles));
        delegate->store.changed();
        desktop->setPointer({1700, 1000});
        // The panels fade in and the first passes run.
        platform::RunLoop::main().runFor(2);
    }
    ~IdleStage() {
        platform::RunLoop::main().setSettledObserver(nullptr);
        delegate.reset();
        sim::Desktop::install(sim::Desktop::make());
        platform::RunLoop::main().reset();
    }

    Look look(bool drawEveryPanel) {
        auto& shell = desktop->shell();
        Look now{shell.scene(), {}};
        draws += static_cast<double>(now.scene.drawn.size());
        if (drawEveryPanel)
            for (const auto& panel : shell.visiblePanels())
                if (auto content = panel->content(); content && panel->alpha() > 0) {
                    now.panels.push_back(content->draw(panel->frame().size));
                    ++draws;
                }
        // Either way the generations are there; only the stage's way compares them.
        if (drawEveryPanel) now.scene.shown.clear();
        return now;
    }

    std::shared_ptr<sim::Desktop> desktop;
    platform::Defaults defaults;
    std::unique_ptr<Analytics::Recorder> recorder;
    std::shared_ptr<TileAppDelegate> delegate;
    double draws = 0;
};

void BM_IdleStageSecond(benchmark::State& state) {
    const bool drawEveryPanel = state.range(0) != 0;
    IdleStage idle;
    std::optional<Look> last;
    double settles = 0, changes = 0, checkCPU = 0;
    platform::RunLoop::main().setSettledObserver([&] {
        const double start = cpu(CLOCK_THREAD_CPUTIME_ID);
        Look now = idle.look(drawEveryPanel);
        if (!last || !(*last == now)) ++changes;
        last = std::move(now);
        ++settles;
        checkCPU += cpu(CLOCK_THREAD_CPUTIME_ID) - start;
    });
    // The first look sees everything as new.
    platform::RunLoop::main().runFor(0.5);
    settles = changes = checkCPU = idle.draws = 0;
    double processCPU = 0;
    for (auto _ : state) {
        const double start = cpu(CLOCK_PROCESS_CPUTIME_ID);
        platform::RunLoop::main().runFor(1);
        processCPU += cpu(CLOCK_PROCESS_CPUTIME_ID) - start;
    }
    const double seconds = static_cast<double>(state.iterations());
    state.counters["settles"] = settles / seconds;
    state.counters["changes"] = changes / seconds;
    state.counters["panelDraws"] = idle.draws / seconds;
    state.counters["checkCorePercent"] = checkCPU / seconds * 100;
    state.counters["corePercent"] = processCPU / seconds * 100;
}
// 0: generations (the stage's way); 1: drawing every panel.
BENCHMARK(BM_IdleStageSecond)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

// One look at the idle screen, each way.
void BM_IdleStageLook(benchmark::State& state) {
    const bool drawEveryPanel = state.range(0) != 0;
    IdleStage idle;
    for (auto _ : state)
        benchmark::DoNotOptimize(idle.look(drawEveryPanel));
    state.counters["panelDraws"] = idle.draws / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdleStageLook)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
