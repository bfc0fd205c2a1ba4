// Ring colour arithmetic: a stroke alpha worked out afresh against one answered from the cache, the
// pulse of a ring (a cached alpha and a cosine), a glyph tint, and the twin search of the colour row.

#include "places/Outline.h"
#include "places/Swatches.h"

#include <benchmark/benchmark.h>

// Empties the stroke-alpha cache so every call works the alpha out.
struct OutlineAccess {
    static void forget() { Outline::alphas().clear(); }
};

namespace {

void strokeAlphaUncached(benchmark::State& state) {
    const auto colour = Outline(Outline::claude).color();
    for (auto _ : state) {
        OutlineAccess::forget();
        benchmark::DoNotOptimize(Outline::strokeAlpha(colour, 0.5));
    }
}
BENCHMARK(strokeAlphaUncached);

void strokeAlphaCached(benchmark::State& state) {
    const auto colour = Outline(Outline::claude).color();
    Outline::strokeAlpha(colour, 0.5);
    for (auto _ : state)
        benchmark::DoNotOptimize(Outline::strokeAlpha(colour, 0.5));
}
BENCHMARK(strokeAlphaCached);

void pulseOpacity(benchmark::State& state) {
    const auto colour = Outline(Outline::teal).color();
    double phase = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Outline::pulseOpacity(colour, phase));
        phase += 1.0 / 60;
    }
}
BENCHMARK(pulseOpacity);

void glyphTint(benchmark::State& state) {
    const auto colour = Outline(Outline::purple).color();
    for (auto _ : state)
        benchmark::DoNotOptimize(Outline::glyphTint(colour));
}
BENCHMARK(glyphTint);

// One redraw of the colour row asks for the twin of the tile's standard colour.
void twinOfEveryCase(benchmark::State& state) {
    for (auto _ : state)
        for (Outline outline : Outline::everyCase)
            benchmark::DoNotOptimize(Swatches::twin(outline));
    state.SetItemsProcessed(state.iterations() * Outline::everyCase.size());
}
BENCHMARK(twinOfEveryCase);

} // namespace
