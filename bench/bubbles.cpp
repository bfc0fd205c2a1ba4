// Costs of the bubble row: building and laying out the row of a tile with six live places (the first
// build, which makes the front ring, and the rebuilds after it, which find their rings unchanged), and
// one flight of the front ring: the spring states alone, their outlines for the four layers, and a
// ring view's whole slot change.

#include "platform/defaults.h"
#include "platform/ui/Layout.h"
#include "platform/ui/TextMeasure.h"
#include "views/BubbleRow.h"
#include "views/Rings.h"

#include <benchmark/benchmark.h>

namespace ui = platform::ui;
using platform::gfx::Color;

namespace {

ui::FixedTextMeasurer measurer;

Tile sixPlaces() {
    auto icon = *platform::gfx::Image::bitmap(32, 32);
    auto place = [&](int i) {
        return Place(true, 7, "App" + std::to_string(i), "com.example.app" + std::to_string(i), icon,
                     std::nullopt, {}, {}, "Window", {}, {}, {}, {}, {}, {});
    };
    std::vector<Place> more;
    for (int i = 2; i < 6; ++i)
        more.push_back(place(i));
    return Tile(platform::UUID::make(), place(0), place(1), std::nullopt, std::nullopt, Outline::teal, more,
                {}, 3, {1, 3});
}

BubbleRow rowOf(Tile tile) {
    return BubbleRow{std::move(tile),
                     Color::rgb(0.16, 0.16, 0.184),
                     Color::white(1, 0.45),
                     2,
                     true,
                     std::nullopt,
                     std::nullopt,
                     std::nullopt};
}

void BM_BubbleRowFirstBuild(benchmark::State& state) {
    platform::Defaults::useInMemoryStandardForTesting();
    const BubbleRow row = rowOf(sixPlaces());
    for (auto _ : state) {
        ui::Locals local;
        auto layout = ui::Layout::make(row.body(local), ui::Proposal::unspecified(), measurer);
        benchmark::DoNotOptimize(layout.size());
    }
}
BENCHMARK(BM_BubbleRowFirstBuild);

void BM_BubbleRowRebuild(benchmark::State& state) {
    platform::Defaults::useInMemoryStandardForTesting();
    const BubbleRow row = rowOf(sixPlaces());
    ui::Locals local;
    (void)row.body(local);
    for (auto _ : state) {
        auto layout = ui::Layout::make(row.body(local), ui::Proposal::unspecified(), measurer);
        benchmark::DoNotOptimize(layout.size());
    }
}
BENCHMARK(BM_BubbleRowRebuild);

void BM_FlightStates(benchmark::State& state) {
    for (auto _ : state) {
        auto frames = DropRing(16).frames(68);
        benchmark::DoNotOptimize(frames.data());
    }
}
BENCHMARK(BM_FlightStates);

void BM_FlightOutlines(benchmark::State& state) {
    std::size_t count = 0;
    for (auto _ : state) {
        const auto frames = DropRing(16).frames(68);
        count = frames.size();
        for (const auto& f : frames)
            for (double grow : {1.0, 1.0, 0.0, 0.25}) {
                auto path = f.path(15, 16, grow);
                benchmark::DoNotOptimize(path.elements().data());
            }
    }
    state.counters["frames"] = static_cast<double>(count);
}
BENCHMARK(BM_FlightOutlines);

void BM_RingViewSlotChange(benchmark::State& state) {
    SlidingRing::RingView view;
    const Color colour = *Outline(Outline::teal).color();
    view.show(0, colour, true);
    int slot = 0;
    for (auto _ : state) {
        slot = slot == 0 ? 2 : 0;
        view.show(slot, colour, true);
        benchmark::DoNotOptimize(view.ring().animation("flow"));
    }
}
BENCHMARK(BM_RingViewSlotChange);

} // namespace
