// The stored tile list: writing it (every save) and reading it (every start), for a usual handful of
// tiles and for a large list, and reading a list with damaged tiles in it.

#include "places/SavedPlace.h"
#include "platform/log.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Everything except the identifier follows from the index, so the texts are the same for a given
// count and the two sizes differ only in how many tiles they hold.
std::vector<SavedTile> makeTiles(int count) {
    std::vector<SavedTile> tiles;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        SavedTile tile(platform::UUID::make(), i % 3 == 0 ? "claude" : "teal");
        tile.chat = SavedPlace("com.google.Chrome", "Google Chrome", "Claude – chat " + n, "claude.ai",
                               "Refactor the parser " + n, "https://claude.ai/chat/" + n);
        // Only the first digit of the index goes in, which keeps the last group at twelve digits:
        // tiles 1, 10 and 137 all end in 1, so this text repeats across a large list.
        tile.result =
            SavedPlace("com.apple.Terminal", "Terminal", "✳ Fix tests " + n, std::nullopt, "zsh " + n,
                       std::nullopt, "7f9c2b1e-0000-4000-8000-00000000000" + n.substr(0, 1));
        tile.name = "Project " + n;
        tile.hidden = false;
        tile.more =
            std::vector<SavedPlace>{SavedPlace("com.tinyspeck.slackmacgap", "Slack", "general " + n),
                                    SavedPlace("com.moonshot.kimichat", "Kimi", "Kimi", std::nullopt,
                                               std::nullopt, std::nullopt, std::nullopt, "chat:" + n)};
        tile.outlineByHand = i % 2 == 0;
        tiles.push_back(std::move(tile));
    }
    return tiles;
}

void encodeList(benchmark::State& state) {
    const auto tiles = makeTiles(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto data = SavedTile::encodeList(tiles);
        bytes = data.size();
        benchmark::DoNotOptimize(data);
    }
    // The tiles never change inside the loop, so the size from the last pass holds for each pass
    // and can be multiplied by the iteration count.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(encodeList)->Arg(8)->Arg(200);

void decodeList(benchmark::State& state) {
    // Built before the loop, so that only the decoding is timed.
    const std::string data = SavedTile::encodeList(makeTiles(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(SavedTile::decodeList(data));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(decodeList)->Arg(8)->Arg(200);

// Every fourth tile has no identifier; each is skipped with one (captured) log line.
void decodeListWithDamagedTiles(benchmark::State& state) {
    const auto tiles = makeTiles(200);
    // The array is joined by hand because the key has to be erased from a tile's JSON object
    // before it becomes text.
    std::string data = "[";
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        if (i) data += ",";
        auto object = tiles[i].json();
        // Indexes 0, 4, ... 196 lose their identifier: 50 of the 200 tiles.
        if (i % 4 == 0) object.erase("id");
        data += object.dump();
    }
    data += "]";
    platform::CapturedLog log;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SavedTile::decodeList(data));
        // Without this the captured lines would pile up, 50 more with each pass.
        log.clear();
    }
}
BENCHMARK(decodeListWithDamagedTiles);

} // namespace
