// Costs of the menus: filtering the glyph table for one keystroke of a search (a query of one to four
// letters, a word match, a query that matches nothing), and building and laying out the whole glyph
// picker after a keystroke.

#include "platform/ui/Host.h"
#include "platform/ui/TextMeasure.h"
#include "support/MainLoop.h"
#include "views/GlyphPicker.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Each keystroke of typing `word` refilters the 102 names once.
void typing(benchmark::State& state, std::string word) {
    std::size_t shown = 0;
    for (auto _ : state) {
        for (std::size_t n = 1; n <= word.size(); ++n) {
            auto names = GlyphPicker::matching(std::string_view(word).substr(0, n));
            shown += names.size();
            benchmark::DoNotOptimize(names.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * word.size()));
    state.counters["shown"] = static_cast<double>(shown) / static_cast<double>(state.iterations());
}

void BM_FilterKeystroke_Names(benchmark::State& state) {
    typing(state, "fill");
}
void BM_FilterKeystroke_Words(benchmark::State& state) {
    typing(state, "music");
}
void BM_FilterKeystroke_Nothing(benchmark::State& state) {
    typing(state, "qqqq");
}
void BM_FilterEmpty(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(GlyphPicker::matching("").data());
    state.SetItemsProcessed(state.iterations());
}

// A keystroke in the open picker: the query changes, the picker is rebuilt and laid out.
void BM_PickerKeystroke(benchmark::State& state) {
    useVirtualMainLoop();
    const platform::ui::FixedTextMeasurer measurer;
    GlyphPicker picker{"doc.on.doc.fill", std::nullopt, {}};
    platform::ui::Host host([&picker](platform::ui::Locals& local) { return picker.body(local); },
                            {GlyphPicker::width, GlyphPicker::height}, measurer);
    host.update();
    const std::string queries[] = {"m", "mu", "", "a"};
    std::size_t i = 0;
    for (auto _ : state) {
        host.locals().set(GlyphPicker::queryKey, queries[i++ % 4]);
        host.update();
        benchmark::DoNotOptimize(host.layout().size());
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_FilterKeystroke_Names);
BENCHMARK(BM_FilterKeystroke_Words);
BENCHMARK(BM_FilterKeystroke_Nothing);
BENCHMARK(BM_FilterEmpty);
BENCHMARK(BM_PickerKeystroke);
BENCHMARK_MAIN();
