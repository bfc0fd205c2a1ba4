// Calls per second of the simulated desktop: attribute reads, children lists,
// hit-tests and whole-window walks over the Chromium-style fixture.

#include <benchmark/benchmark.h>

#include <functional>

#include "platform/ax/Element.h"
#include "platform/sim/Desktop.h"

namespace {

using platform::ax::Element;
namespace sim = platform::sim;

// Loaded and installed on the first call, then shared by the benchmarks that use the fixture.
// Initialisation of a function-local static is thread-safe, so the threads of BM_CopyTextAttribute
// can call this at once and the file is still loaded only once.
std::shared_ptr<sim::Desktop>& chromium() {
    static std::shared_ptr<sim::Desktop> desktop = [] {
        auto d = sim::Desktop::load(std::string(TOVIRA_FIXTURES) + "/desktops/chromium.json");
        sim::Desktop::install(d);
        return d;
    }();
    return desktop;
}

// A sidebar of `rows` rows, each with a label inside.
std::shared_ptr<sim::Desktop> sidebar(int rows) {
    auto d = sim::Desktop::make();
    // As tall as its rows stacked without gaps: 400 rows of 30 make 12000.
    auto list = sim::node("AXGroup").id("list").frame(0, 0, 300, 30.0 * rows);
    for (int i = 0; i < rows; ++i)
        list.child(sim::node("AXRow")
                       .frame(0, 30.0 * i, 300, 30)
                       .child(sim::node("AXStaticText")
                                  .value("Chat " + std::to_string(i))
                                  .frame(10, 30.0 * i + 5, 200, 20)));
    sim::AppDescription app;
    app.name = "Messenger";
    app.windows.push_back(sim::node("AXWindow").id("window").frame(0, 0, 800, 30.0 * rows).child(list));
    d->addApp(app);
    return d;
}

void BM_CopyTextAttribute(benchmark::State& state) {
    auto& d = chromium();
    // chromium() installs its desktop only while loading it, and other benchmarks install
    // sidebars, so it is installed again here.
    sim::Desktop::install(d);
    auto tab = d->element("chrome.tab.gmail");
    for (auto _ : state)
        benchmark::DoNotOptimize(tab.copyAttribute("AXTitle"));
    state.SetItemsProcessed(state.iterations());
}
// Runs with 1, 2 and 4 threads. Wall-clock time makes the rate the combined throughput of the
// threads.
BENCHMARK(BM_CopyTextAttribute)->ThreadRange(1, 4)->UseRealTime();

void BM_CopyChildren(benchmark::State& state) {
    auto d = sidebar(static_cast<int>(state.range(0)));
    sim::Desktop::install(d);
    auto list = d->element("list");
    // One iteration copies the whole list, so an item is one call whatever the number of rows.
    for (auto _ : state)
        benchmark::DoNotOptimize(list.copyAttribute("AXChildren"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyChildren)->Arg(20)->Arg(400);

void BM_HitTest(benchmark::State& state) {
    auto d = sidebar(400);
    sim::Desktop::install(d);
    auto app = Element::application(d->frontPid());
    double y = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(app.elementAtPosition(50, y));
        // Moves the probe down one row at a time: 0, 30, up to 12000, then back to 0. Each y is a
        // multiple of 30, above the label, which starts 5 below its row's top.
        y = y >= 11990 ? 0 : y + 30;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HitTest);

// A depth-first walk reading each element's role and children, as the window
// walks of the tab readers do; reports the calls one walk makes.
void BM_WalkWindow(benchmark::State& state) {
    // Argument 0 picks the Chromium fixture; another value is the number of sidebar rows.
    auto d = state.range(0) == 0 ? chromium() : sidebar(static_cast<int>(state.range(0)));
    sim::Desktop::install(d);
    auto window = d->element(state.range(0) == 0 ? "chrome.window" : "window");
    auto pid = window.pid().value();
    // Read after the window and pid lookups, so that only calls from here on are counted.
    std::uint64_t before = d->calls(pid), walks = 0;
    std::function<void(const Element&)> visit = [&](const Element& e) {
        benchmark::DoNotOptimize(e.copyAttribute("AXRole"));
        auto kids = e.copyAttribute("AXChildren");
        // An element whose children can't be read ends its branch.
        if (!kids.ok()) return;
        auto list = kids->asElements();
        for (const auto& k : *list)
            visit(k);
    };
    for (auto _ : state) {
        visit(window);
        ++walks;
    }
    // With 400 rows a walk visits 802 elements (window, list, 400 rows, 400 labels), with two
    // copyAttribute calls each: 1604.
    state.counters["calls/walk"] = double(d->calls(pid) - before) / double(walks);
    // Items are calls here, not walks, so the rate compares with the single-call benchmarks.
    state.SetItemsProcessed(std::int64_t(d->calls(pid) - before));
}
BENCHMARK(BM_WalkWindow)->Arg(0)->Arg(400);

} // namespace
