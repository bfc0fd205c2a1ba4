// Costs of the view layer on a tile-panel-sized tree of about 60 views: building it, laying it out,
// drawing it into a display list and rendering that at 2x (a first frame, and later frames through a
// render cache); the glyph picker's first sizing of its glyphs; and the text measurer's cost per call.

#include "brands/GlyphMass.h"
#include "platform/gfx/Renderer.h"
#include "platform/gfx/Symbols.h"
#include "platform/ui/Layout.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/View.h"
#include "store/Glyphs.h"

#include <benchmark/benchmark.h>

using namespace platform::ui;

namespace {

const Color teal = Color::system(Color::System::teal);

View bubble(int i) {
    const char* marks[] = {"star.fill", "bolt.fill", "globe", "terminal.fill", "bubble.left.fill"};
    return zstack({circle().fill(Color::rgb(0.16, 0.16, 0.184)),
                   symbol(marks[i % 5], 13, SymbolWeight::medium).frame(18, 18),
                   circle().strokeInside(teal, 1)})
        .frame(32, 32)
        .id("bubble" + std::to_string(i));
}

// A tile panel: the tile with its glass, wash, glyph, stroke and shadow; a row of eight bubbles, the pin
// hint and three thumbnails; the title under it fading out through a mask.
View panel() {
    std::vector<View> row;
    std::vector<View> bubbles;
    for (int i = 0; i < 8; ++i)
        bubbles.push_back(bubble(i).padding(EdgeInsets{0, i == 0 ? 0.0 : -6.0, 0, 0}));
    row.push_back(hstack(std::move(bubbles)));
    row.push_back(text("⌘ click to unpin", Font::system(11, FontWeight::medium))
                      .fixedSize()
                      .foreground(Color::white(0.72))
                      .shadow(Color::black().withAlpha(0.75), 1, {0, 0.5}));
    for (int i = 0; i < 3; ++i)
        row.push_back(rectangle()
                          .fill(Color::system(i % 2 ? Color::System::orange : Color::System::indigo))
                          .frame(24, 24)
                          .clipShape(Shape::continuousRoundedRect(5))
                          .overlay(roundedRect(5).strokeInside(Color::white(1, 0.7), 1)));
    View tile =
        zstack({material(Material::hudWindow), fill(teal.withAlpha(0.08)),
                symbol("star.fill", 34, SymbolWeight::medium).frame(42, 42).foreground(teal)})
            .frame(88, 88)
            .clipShape(Shape::continuousRoundedRect(30))
            .overlay(roundedRect(30).strokeInside(teal.withAlpha(0.45), 2))
            .shadow(teal.withAlpha(0.45), 7)
            .overlay(
                hstack(std::move(row), 4).shadow(Color::black().withAlpha(0.35), 5, {0, 2}).offset(64, 64),
                Alignment::topLeading);
    LinearGradient fade =
        linearGradient({{Color::white(1), 0}, {Color::white(1), 0.6}, {Color::white(1, 0), 1}});
    View title =
        firstThatFits({text("Release notes for the spring update", Font::system(10, FontWeight::medium))
                           .lineHeight(13)
                           .multilineAlignment(TextAlign::center),
                       text("Release notes for the spring update", Font::system(10, FontWeight::medium))
                           .lineHeight(13)
                           .multilineAlignment(TextAlign::center)
                           .fixedSize(false, true)
                           .frame(std::nullopt, 26, Alignment::top)
                           .clipped()
                           .mask(fade)},
                      Axes::vertical)
            .foreground(Color::white(1, 0.9))
            .padding(6, 2)
            .frame(132, 30, Alignment::top)
            .shadow(Color::black().withAlpha(0.45), 4);
    return vstack({tile, title}, 1).padding(24).padding(EdgeInsets{0, 0, 0, 300});
}

int countViews(const View& v) {
    int n = 1;
    auto add = [&](const std::vector<View>& list) {
        for (const auto& c : list)
            n += countViews(c);
    };
    if (auto* s = std::get_if<StackNode>(&v.node)) add(s->children);
    if (auto* f = std::get_if<FirstFitNode>(&v.node)) add(f->candidates);
    for (const auto& m : v.modifiers) {
        if (auto* o = std::get_if<OverlayMod>(&m)) n += countViews(*o->view);
        if (auto* k = std::get_if<MaskMod>(&m)) n += countViews(*k->view);
    }
    return n;
}

PangoTextMeasurer& measurer() {
    static PangoTextMeasurer m; // one per benchmark process
    return m;
}

const Proposal panelSize{476, 167};

void buildPanel(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(panel());
    state.counters["views"] = countViews(panel());
}
BENCHMARK(buildPanel);

void layoutPanel(benchmark::State& state) {
    auto view = std::make_shared<const View>(panel());
    Layout first = Layout::make(view, panelSize, measurer()); // fills the measurer's cache
    for (auto _ : state)
        benchmark::DoNotOptimize(Layout::make(view, panelSize, measurer()));
    state.counters["elements"] = double(first.elements().size());
}
BENCHMARK(layoutPanel);

void drawPanel(benchmark::State& state) {
    Layout layout = Layout::make(panel(), panelSize, measurer());
    for (auto _ : state)
        benchmark::DoNotOptimize(layout.draw(0));
}
BENCHMARK(drawPanel);

void renderPanel2x(benchmark::State& state) {
    auto list = Layout::make(panel(), panelSize, measurer()).draw(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::gfx::render(list, 2));
}
BENCHMARK(renderPanel2x)->Unit(benchmark::kMicrosecond);

// Frame after frame of the same panel, through a cache the benchmark keeps as a panel's host does:
// the shadow-casting parts are composited from it.
void renderPanel2xCached(benchmark::State& state) {
    auto list = Layout::make(panel(), panelSize, measurer()).draw(0);
    platform::gfx::RenderCache cache;
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::gfx::render(list, 2, std::nullopt, &cache));
    state.counters["cachedKB"] = double(cache.counts().bytes) / 1024;
}
BENCHMARK(renderPanel2xCached)->Unit(benchmark::kMicrosecond);

void renderPanel1x(benchmark::State& state) {
    auto list = Layout::make(panel(), panelSize, measurer()).draw(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::gfx::render(list, 1));
}
BENCHMARK(renderPanel1x)->Unit(benchmark::kMicrosecond);

// The floor under the renders above: a canvas of the panel's size with nothing on it, made, read back
// into an image and freed.
void renderEmptyCanvas2x(benchmark::State& state) {
    platform::gfx::DisplayList list;
    list.size = {*panelSize.width, *panelSize.height};
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::gfx::render(list, 2));
}
BENCHMARK(renderEmptyCanvas2x)->Unit(benchmark::kMicrosecond);

void buildLayoutRenderPanel2x(benchmark::State& state) {
    for (auto _ : state) {
        Layout layout = Layout::make(panel(), panelSize, measurer());
        benchmark::DoNotOptimize(platform::gfx::render(layout.draw(0), 2));
    }
}
BENCHMARK(buildLayoutRenderPanel2x)->Unit(benchmark::kMicrosecond);

// --- glyph sizes

// The glyph picker's first opening: the size factor of every glyph it shows, in a process that has
// sized none yet (no weighing kept, no symbol document read).
void glyphFactorsFirstUse(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        GlyphMass::resetForTesting();
        platform::gfx::Symbols::forgetDocuments();
        state.ResumeTiming();
        double sum = 0;
        for (auto name : Glyphs::names)
            sum += GlyphMass::factor(name);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(glyphFactorsFirstUse)->Unit(benchmark::kMicrosecond);

// --- the text measurer, per call

void measurePangoCached(benchmark::State& state) {
    Font font = Font::system(10, FontWeight::medium);
    for (auto _ : state)
        benchmark::DoNotOptimize(measurer().wrap("Release notes for the spring update", font, 120));
}
BENCHMARK(measurePangoCached);

void measurePangoFresh(benchmark::State& state) {
    platform::gfx::TextLayouter layouter; // no cache: every call lays the text out
    Font font = Font::system(10, FontWeight::medium);
    for (auto _ : state)
        benchmark::DoNotOptimize(layouter.wrap("Release notes for the spring update", font, 120));
}
BENCHMARK(measurePangoFresh)->Unit(benchmark::kMicrosecond);

void measureNaturalWidthFresh(benchmark::State& state) {
    platform::gfx::TextLayouter layouter;
    Font font = Font::system(11, FontWeight::medium);
    for (auto _ : state)
        benchmark::DoNotOptimize(layouter.naturalWidth("⌘ click to unpin", font));
}
BENCHMARK(measureNaturalWidthFresh)->Unit(benchmark::kMicrosecond);

void measureFixed(benchmark::State& state) {
    FixedTextMeasurer fixed;
    Font font = Font::system(10);
    for (auto _ : state)
        benchmark::DoNotOptimize(fixed.wrap("Release notes for the spring update", font, 120));
}
BENCHMARK(measureFixed);

} // namespace
