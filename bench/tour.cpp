// The tour and the live window: the wall time of the built-in tour (`ToviraTile --tour`,
// pictures and index.html included), the pictures of the simulated screen drawn per second at
// 1x and 2x (the demo desktop with one tile), the PNG encoding of one such picture at 2x, and the CPU the
// idle live window takes over 10 s on a virtual X server ("cpuPercent": percent of one core; skipped without
// Xvfb).

#include "analytics/Analytics.h"
#include "app/TileAppDelegate.h"
#include "demo/DemoRun.h"
#include "platform/defaults.h"
#include "platform/stage/LiveWindow.h"
#include "platform/stage/Stage.h"
#include "support/BenchScratch.h"
#include "support/MainLoop.h"
#include "support/QuietLog.h"
#include "support/ScopedEnv.h"
#include "support/VirtualDisplay.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <memory>

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The demo desktop with the application launched on it and its first tile shown.
struct Demo {
    Demo() {
        quiet();
        platform::stage::installDesktop(platform::stage::demoDesktop());
        recorder = std::make_unique<Analytics::Recorder>(Analytics::Settings{}, &defaults,
                                                         HangWatch::Ticks::byCaller);
        app = TileAppDelegate::make(defaults, recorder.get());
        app->store.noteFolder = BenchScratch::folder("tour");
        app->applicationDidFinishLaunching();
    }
    ~Demo() {
        app.reset();
        recorder.reset();
        platform::RunLoop::main().reset();
    }
    platform::Defaults defaults;
    std::unique_ptr<Analytics::Recorder> recorder;
    std::shared_ptr<TileAppDelegate> app;
};

void tourWallTime(benchmark::State& state) {
    const auto folder = BenchScratch::folder("tour");
    ScopedEnv home("HOME", nullptr), config("XDG_CONFIG_HOME", nullptr);
    std::size_t steps = 0, shots = 0;
    for (auto _ : state) {
        CommandLine::Options options;
        options.tour = true;
        options.out = (folder / "out").string();
        const auto outcome = DemoRun::tour(options);
        if (outcome.status != 0) {
            state.SkipWithError(outcome.message.c_str());
            return;
        }
        steps = outcome.tour.stepsPlayed;
        shots = outcome.tour.shots.size();
    }
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["pictures"] = static_cast<double>(shots);
}
BENCHMARK(tourWallTime)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void screenFrames(benchmark::State& state) {
    useVirtualMainLoop();
    Demo demo;
    platform::RunLoop::main().advance(1);
    const double scale = static_cast<double>(state.range(0));
    for (auto _ : state) {
        auto picture = platform::stage::picture(scale);
        benchmark::DoNotOptimize(picture);
    }
    state.counters["framesPerSecond"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(screenFrames)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// One picture of the screen at 2x, as a tour shot holds it, encoded as PNG.
void screenPng(benchmark::State& state) {
    useVirtualMainLoop();
    Demo demo;
    platform::RunLoop::main().advance(1);
    const auto picture = platform::stage::picture(2);
    if (!picture) {
        state.SkipWithError("the screen could not be drawn");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto png = picture->pngData();
        bytes = png ? png->size() : 0;
        benchmark::DoNotOptimize(png);
    }
    state.counters["kilobytes"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(screenPng)->Unit(benchmark::kMillisecond)->UseRealTime();

void idleLiveWindowCpu(benchmark::State& state) {
    if (VirtualDisplay::program().empty()) {
        state.SkipWithError("Xvfb is not installed");
        return;
    }
    VirtualDisplay display;
    if (!display.ready()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    useRealMainLoop();
    double percent = 0;
    int frames = 0;
    {
        Demo demo;
        auto window = platform::stage::LiveWindow::open("Tovira benchmark");
        if (!window) {
            state.SkipWithError("the live window did not open");
            return;
        }
        auto& loop = platform::RunLoop::main();
        loop.runFor(1.5); // the first picture and the tile's fade
        for (auto _ : state) {
            const int before = window->framesDrawn();
            const double cpu = cpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            loop.runFor(10);
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            percent = 100 * (cpuSeconds() - cpu) / wall;
            frames = window->framesDrawn() - before;
        }
    }
    platform::clock::useReal();
    state.counters["cpuPercent"] = percent;
    state.counters["framesWhileIdle"] = frames;
}
BENCHMARK(idleLiveWindowCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
