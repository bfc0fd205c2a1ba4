// Cost of sizing marks and glyphs: measuring one mark's picture the first time (a 128 px rendering
// and a scan) and answering it from the cache, building a live mark's view as a redraw does, and
// weighing the 102 glyphs of the glyph table (from cold symbols, and with the symbols already drawn)
// and answering their factors from the cache.

#include "brands/BrandIcons.h"
#include "brands/GlyphMass.h"
#include "brands/OpticalMass.h"
#include "places/Place.h"
#include "platform/defaults.h"
#include "platform/gfx/Symbols.h"
#include "store/Glyphs.h"
#include "views/ChatMark.h"

#include <benchmark/benchmark.h>

#include <string>

using platform::gfx::Image;

namespace {

Image claudeMark() {
    platform::Defaults::useInMemoryStandardForTesting();
    return BrandIcons::image("claude").value_or(Image());
}

// Every iteration measures under a key not seen before; the cache is emptied now and then, off the clock.
void markScaleFirstTime(benchmark::State& state) {
    const Image mark = claudeMark();
    OpticalMass::resetForTesting();
    std::vector<std::string> keys;
    for (int i = 0; i < 4096; ++i)
        keys.push_back("sv:mark" + std::to_string(i));
    std::size_t i = 0;
    for (auto _ : state) {
        if (i == keys.size()) {
            state.PauseTiming();
            OpticalMass::resetForTesting();
            i = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(OpticalMass::scale(mark, keys[i++]));
    }
}
BENCHMARK(markScaleFirstTime)->Unit(benchmark::kMicrosecond);

void markScaleCached(benchmark::State& state) {
    const Image mark = claudeMark();
    OpticalMass::resetForTesting();
    OpticalMass::scale(mark, "claude");
    for (auto _ : state)
        benchmark::DoNotOptimize(OpticalMass::scale(mark, "claude"));
}
BENCHMARK(markScaleCached)->Unit(benchmark::kNanosecond);

// A live place's mark rebuilt for a redraw: brand key, picture, correction and cached scale.
void liveMarkBody(benchmark::State& state) {
    claudeMark();
    OpticalMass::resetForTesting();
    const ChatMark mark{
        Place(1, "Claude", std::string("com.anthropic.claudefordesktop"), Image(), {}, "Chat")};
    const Favicons::Images none;
    for (auto _ : state)
        benchmark::DoNotOptimize(mark.body(none));
}
BENCHMARK(liveMarkBody)->Unit(benchmark::kMicrosecond);

// The whole glyph table weighed from nothing: symbol documents read and drawn, then weighed.
void glyphMassesCold(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        platform::gfx::Symbols::forgetDocuments();
        GlyphMass::resetForTesting();
        state.ResumeTiming();
        for (auto name : Glyphs::names)
            benchmark::DoNotOptimize(GlyphMass::factor(name));
    }
}
BENCHMARK(glyphMassesCold)->Unit(benchmark::kMillisecond);

// The weighing alone: the symbols are already drawn (the drawn-image cache answers).
void glyphMassesWeighing(benchmark::State& state) {
    for (auto name : Glyphs::names)
        GlyphMass::factor(name);
    for (auto _ : state) {
        state.PauseTiming();
        GlyphMass::resetForTesting();
        state.ResumeTiming();
        for (auto name : Glyphs::names)
            benchmark::DoNotOptimize(GlyphMass::factor(name));
    }
}
BENCHMARK(glyphMassesWeighing)->Unit(benchmark::kMillisecond);

// Every factor answered from the cache, as the picker's grid asks on a rebuild.
void glyphFactorsCached(benchmark::State& state) {
    for (auto name : Glyphs::names)
        GlyphMass::factor(name);
    for (auto _ : state)
        for (auto name : Glyphs::names)
            benchmark::DoNotOptimize(GlyphMass::factor(name));
}
BENCHMARK(glyphFactorsCached)->Unit(benchmark::kMicrosecond);

} // namespace
