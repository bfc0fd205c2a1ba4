// Costs of the user-defaults store and the file helpers: a persisted change
// (encode + atomic write with fsync), reads, and reading the tail of a large file.

#include "platform/defaults.h"
#include "platform/files.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::Defaults;

namespace {

fs::path scratchRoot() {
    return platform::files::temporary() / ("tovira-bench-" + std::to_string(::getpid()));
}

// Removes the scratch folders when the program ends.
struct ScratchCleanup {
    ~ScratchCleanup() {
        std::error_code ec;
        fs::remove_all(scratchRoot(), ec);
    }
} scratchCleanup;

fs::path scratch(const std::string& name) {
    fs::path dir = scratchRoot() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A store shaped like the application's: settings, hints, a few tile origins
// and a saved tile list of a few kilobytes.
void fillTypical(Defaults& d) {
    d.setBool("sendAutomatically", true);
    d.setBool("showTitles", true);
    d.setBool("pinHintDone", false);
    d.setString("pinHintTile", "0F5C7E5A-1E8B-4C50-9C27-6D7C2A9A5B11");
    d.setStrings("lessonTiles",
                 {"0F5C7E5A-1E8B-4C50-9C27-6D7C2A9A5B11", "1F5C7E5A-1E8B-4C50-9C27-6D7C2A9A5B11"});
    for (int i = 0; i < 8; ++i)
        d.setString("tileOrigin.tile-" + std::to_string(i), "{1200.5, 640}");
    d.setDouble("menuNudge", -3.5);
    d.setData("savedTiles", std::string(4000, 'x'));
}

void BM_SetBoolPersisted(benchmark::State& state) {
    const fs::path dir = scratch("set-bool");
    Defaults d(dir / "defaults.json");
    fillTypical(d);
    bool flag = false;
    for (auto _ : state)
        d.setBool("showTitles", flag = !flag);
    fs::remove_all(dir);
}
BENCHMARK(BM_SetBoolPersisted)->Unit(benchmark::kMicrosecond);

// The analytics queue: up to 500 records, rewritten on every capture.
void BM_SetLargeDataPersisted(benchmark::State& state) {
    const fs::path dir = scratch("set-data");
    Defaults d(dir / "defaults.json");
    fillTypical(d);
    // Two queues that differ, so every iteration is a change.
    const std::string queues[2] = {std::string(static_cast<std::size_t>(state.range(0)), 'q'),
                                   std::string(static_cast<std::size_t>(state.range(0)), 'r')};
    std::size_t i = 0;
    for (auto _ : state)
        d.setData("analytics.queue", queues[i++ & 1]);
    state.SetBytesProcessed(state.iterations() * state.range(0));
    fs::remove_all(dir);
}
BENCHMARK(BM_SetLargeDataPersisted)->Arg(10'000)->Arg(150'000)->Unit(benchmark::kMicrosecond);

void BM_SetInMemory(benchmark::State& state) {
    Defaults d;
    fillTypical(d);
    bool flag = false;
    for (auto _ : state)
        d.setBool("showTitles", flag = !flag);
}
BENCHMARK(BM_SetInMemory);

// Encoding a typical store into its file form (the CPU part of every write).
void BM_EncodeTypical(benchmark::State& state) {
    Defaults d;
    fillTypical(d);
    platform::DefaultsValue::Dictionary values;
    for (const auto& key : d.keys())
        values.emplace(key, *d.get(key));
    for (auto _ : state)
        benchmark::DoNotOptimize(Defaults::encode(values));
}
BENCHMARK(BM_EncodeTypical);

void BM_GetBool(benchmark::State& state) {
    Defaults d;
    fillTypical(d);
    for (auto _ : state)
        benchmark::DoNotOptimize(d.getBool("reported.access_granted"));
}
BENCHMARK(BM_GetBool);

void BM_GetSavedTiles(benchmark::State& state) {
    Defaults d;
    fillTypical(d);
    for (auto _ : state)
        benchmark::DoNotOptimize(d.getData("savedTiles"));
}
BENCHMARK(BM_GetSavedTiles);

void BM_OpenTypicalFile(benchmark::State& state) {
    const fs::path dir = scratch("open");
    {
        Defaults d(dir / "defaults.json");
        fillTypical(d);
    }
    for (auto _ : state) {
        Defaults d(dir / "defaults.json");
        benchmark::DoNotOptimize(d.getBool("showTitles"));
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_OpenTypicalFile)->Unit(benchmark::kMicrosecond);

// Reading the last 64 KiB of a 16 MiB transcript.
void BM_ReadTail(benchmark::State& state) {
    const fs::path dir = scratch("tail");
    const fs::path path = dir / "transcript.jsonl";
    {
        std::ofstream out(path, std::ios::binary);
        const std::string line(1023, 'l');
        for (int i = 0; i < 16 * 1024; ++i)
            out << line << '\n';
    }
    const std::uint64_t size = *platform::files::size(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::files::readRange(path, size - 65536, 65536));
    state.SetBytesProcessed(state.iterations() * 65536);
    fs::remove_all(dir);
}
BENCHMARK(BM_ReadTail)->Unit(benchmark::kMicrosecond);

} // namespace
