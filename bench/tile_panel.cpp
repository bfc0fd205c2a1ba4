// One tile panel after one observed change: the pointer comes onto the tile (which lights it and
// fades its title in) or leaves it, the host rebuilds the panel from the store, lays it out, draws
// it and renders it at 2x. The tile holds a working chat, a result and two waiting places, a long
// name and three queued pictures; text is measured with pango, as on screen. The host keeps the
// shadow-casting parts of the panel between renders; the same frames rendered from scratch are
// measured too. Also the rebuild alone (build, layout and display list, no pixels).

#include "platform/defaults.h"
#include "platform/gfx/DisplayList.h"
#include "platform/gfx/Renderer.h"
#include "platform/loop/RunLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/ui/Host.h"
#include "platform/ui/TextMeasure.h"
#include "store/TileLayout.h"
#include "store/TileStore.h"
#include "views/TilePanelView.h"

#include <benchmark/benchmark.h>

namespace ui = platform::ui;
using platform::gfx::Color;

namespace {

platform::gfx::Image solid(double w, double h, Color colour) {
    platform::gfx::DisplayList list;
    list.size = {w, h};
    platform::gfx::Paint paint;
    paint.fill = colour;
    list.add(platform::gfx::Node::rect({0, 0, w, h}, paint));
    return *platform::gfx::render(list, 1);
}

Place place(const std::string& app, const std::string& title) {
    return Place(true, 7, app, "com.example." + app, solid(32, 32, Color::rgb(0.3, 0.5, 0.9)), std::nullopt,
                 {}, {}, title, {}, {}, {}, {}, {}, {});
}

struct Panel {
    platform::Defaults memory;
    std::unique_ptr<TileStore> store;
    TileStore::TileID id = platform::UUID::make();
    ui::PangoTextMeasurer measurer;
    std::unique_ptr<ui::Host> host;

    Panel() {
        platform::sim::Desktop::install(platform::sim::Desktop::make());
        store = std::make_unique<TileStore>(memory);
        id = store->tiles->front().id;
        store->changeTile(id, [](Tile& t) {
            t.chat = place("Claude", "Refactor the parser");
            t.result = place("Docs", "Parser notes");
            t.pendingMore = {SavedPlace("com.example.Mail", "Mail", "Inbox"),
                             SavedPlace("com.example.Notes", "Notes", "Plan")};
            t.working = {0};
            t.frontIndex = 1;
            t.customName = "Plan the release of the new parser and the notes that go with it";
            t.queuedImages = {solid(64, 40, Color::rgb(0.9, 0.3, 0.3)),
                              solid(40, 64, Color::rgb(0.3, 0.8, 0.4)),
                              solid(48, 48, Color::rgb(0.3, 0.4, 0.9))};
        });
        const Tile tile = *store->tile(id);
        host = std::make_unique<ui::Host>(
            [this](ui::Locals& local) {
                return TileWindowContent{*store, id, {}}.body(local);
            },
            platform::gfx::Size{132 + 2 * rowPadding + trailingRoom(tile, false), panelHeight}, measurer);
        host->update();
    }
    // One observed change: the pointer onto the tile or off it.
    void toggleHover(long round) { store->hovered.set(round % 2 ? std::optional(id) : std::nullopt); }
};

void rebuildAndRender(benchmark::State& state) {
    Panel panel;
    long round = 0;
    int builds = panel.host->buildCount();
    for (auto _ : state) {
        panel.toggleHover(++round);
        panel.host->update();
        // At the end of the title's fade, so that the picture is the settled one.
        auto image = panel.host->render(2, 1e6);
        benchmark::DoNotOptimize(image);
        platform::RunLoop::main().drain();
    }
    state.counters["builds/change"] =
        static_cast<double>(panel.host->buildCount() - builds) / static_cast<double>(state.iterations());
    state.counters["cachedKB"] = double(panel.host->renderCache().counts().bytes) / 1024;
}
BENCHMARK(rebuildAndRender)->Unit(benchmark::kMicrosecond);

// The same, each frame rendered from scratch (no cache): what every frame cost before the host kept
// its shadow-casting parts.
void rebuildAndRenderUncached(benchmark::State& state) {
    Panel panel;
    long round = 0;
    for (auto _ : state) {
        panel.toggleHover(++round);
        panel.host->update();
        auto image = platform::gfx::render(panel.host->displayList(1e6), 2);
        benchmark::DoNotOptimize(image);
        platform::RunLoop::main().drain();
    }
}
BENCHMARK(rebuildAndRenderUncached)->Unit(benchmark::kMicrosecond);

void rebuildOnly(benchmark::State& state) {
    Panel panel;
    long round = 0;
    for (auto _ : state) {
        panel.toggleHover(++round);
        panel.host->update();
        auto list = panel.host->displayList(1e6);
        benchmark::DoNotOptimize(list);
        platform::RunLoop::main().drain();
    }
}
BENCHMARK(rebuildOnly)->Unit(benchmark::kMicrosecond);

} // namespace
