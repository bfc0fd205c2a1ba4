// Costs of usage analytics: one capture into a full queue of 500 records
// (record, trim, encode the whole queue and store it in the user defaults),
// in memory and with the defaults file on disk, and the encoding of one
// upload body of 100 records.

#include "analytics/Analytics.h"

#include "platform/defaults.h"
#include "platform/files.h"
#include "support/MainLoop.h"
#include "support/QuietLog.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

Analytics::Launch benchLaunch() {
    Analytics::Launch l;
    l.appVersion = "1.3";
    l.loginItemStatus = "enabled";
    l.home = "/Users/ann";
    l.programPath = "/Applications/Tovira.app";
    l.crashReports = "/nonexistent/DiagnosticReports";
    l.physicalMemory = 16ull << 30;
    l.osVersion = {15, 1, 0};
    l.osVersionText = "Version 15.1 (Build 24B83)";
    return l;
}

// A started recorder whose queue holds 500 typical records.
void fill(Analytics::Recorder& recorder) {
    recorder.start(benchLaunch());
    while (recorder.queue().size() < Analytics::queueLimit)
        recorder.capture("tile_switched", {{"how", "bubble"}});
}

void runCaptures(benchmark::State& state, platform::Defaults& defaults) {
    useVirtualMainLoop();
    quiet().clear();
    {
        Analytics::Recorder recorder({}, &defaults, HangWatch::Ticks::byCaller);
        fill(recorder);
        for (auto _ : state)
            recorder.capture("tile_switched", {{"how", "bubble"}});
        state.counters["queue_bytes"] = static_cast<double>(defaults.getData(Analytics::queueKey)->size());
    }
    platform::RunLoop::main().reset();
}

void BM_CaptureIntoFullQueueInMemory(benchmark::State& state) {
    platform::Defaults defaults;
    runCaptures(state, defaults);
}
BENCHMARK(BM_CaptureIntoFullQueueInMemory)->Unit(benchmark::kMicrosecond);

void BM_CaptureIntoFullQueueOnDisk(benchmark::State& state) {
    auto dir = platform::files::temporary() / ("tovira-bench-analytics-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        platform::Defaults defaults(dir / "defaults.json");
        runCaptures(state, defaults);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CaptureIntoFullQueueOnDisk)->Unit(benchmark::kMicrosecond);

void BM_EncodeBatchOf100(benchmark::State& state) {
    useVirtualMainLoop();
    quiet().clear();
    platform::Defaults defaults;
    Analytics::Recorder recorder({}, &defaults, HangWatch::Ticks::byCaller);
    fill(recorder);
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto body = Analytics::batchBody("phc_TESTKEY", recorder.queue(), Analytics::batchLimit);
        bytes = body ? body->size() : 0;
        benchmark::DoNotOptimize(body);
    }
    state.counters["body_bytes"] = static_cast<double>(bytes);
    platform::RunLoop::main().reset();
}
BENCHMARK(BM_EncodeBatchOf100)->Unit(benchmark::kMicrosecond);

} // namespace
