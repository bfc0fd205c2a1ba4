// Binding a saved place to a live window again, on a simulated browser or editor with
// `windows` windows of 30 tabs each, the fitting window listed last (the worst case of each
// rule): by address, by tab (with and without the field), by title. Also the window check and
// reviving a field that is still there. Each benchmark reports the cross-process calls one
// operation makes ("calls").

#include <benchmark/benchmark.h>

#include <string>

#include "places/Place.h"
#include "platform/sim/Desktop.h"

namespace {

namespace sim = platform::sim;

constexpr int tabsPerWindow = 30;

// An application with `windows` windows; window i is titled "Window i", shows
// "https://example.com/i" and holds tabs "Tab i.0" ... with a page and an input below them.
std::shared_ptr<sim::Desktop> desktop(const std::string& bundleID, int windows) {
    auto d = sim::Desktop::make();
    sim::AppDescription app;
    app.name = "App";
    app.bundleID = bundleID;
    for (int w = 0; w < windows; ++w) {
        const std::string n = std::to_string(w);
        auto strip = sim::node("AXTabGroup").frame(0, 30, 1500, 40);
        for (int t = 0; t < tabsPerWindow; ++t)
            strip.child(sim::node("AXRadioButton")
                            .title("Tab " + n + "." + std::to_string(t))
                            .frame(50.0 * t, 30, 50, 40)
                            .child(sim::node("AXButton").description("Close")));
        auto page = sim::node("AXWebArea").frame(0, 80, 1500, 800);
        for (int p = 0; p < 40; ++p)
            page.child(sim::node("AXStaticText").value("Paragraph " + std::to_string(p)));
        page.child(sim::node("AXTextArea").frame(0, 800, 1500, 60));
        app.windows.push_back(sim::node("AXWindow")
                                  .title("Window " + n)
                                  .attr("AXDocument", "https://example.com/" + n)
                                  .frame(0, 0, 1500, 900)
                                  .child(strip)
                                  .child(page));
    }
    d->addApp(app);
    sim::Desktop::install(d);
    return d;
}

void report(benchmark::State& state, sim::Desktop& d, std::uint64_t before) {
    state.counters["calls"] = benchmark::Counter(static_cast<double>(d.calls(d.frontPid()) - before) /
                                                 static_cast<double>(state.iterations()));
}

void bind(benchmark::State& state, const std::string& bundleID, const SavedPlace& saved, bool needsField) {
    auto d = desktop(bundleID, static_cast<int>(state.range(0)));
    const auto before = d->calls(d->frontPid());
    for (auto _ : state) {
        auto place = Place::find(saved, needsField);
        if (!place) state.SkipWithError("not bound");
        benchmark::DoNotOptimize(place);
    }
    report(state, *d, before);
}

std::string last(benchmark::State& state) {
    return std::to_string(state.range(0) - 1);
}

// A browser place whose address the last window shows; its tab is searched in every window first.
void BM_FindByAddress(benchmark::State& state) {
    const std::string n = last(state);
    bind(state, "com.google.Chrome",
         SavedPlace("com.google.Chrome", "Chrome", "Gone", std::nullopt, "Tab " + n + ".29",
                    "https://example.com/" + n),
         false);
}
BENCHMARK(BM_FindByAddress)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// An editor place whose tab (the last of the strip) is in the last window.
void BM_FindByTab(benchmark::State& state) {
    const std::string n = last(state);
    bind(state, "com.example.editor",
         SavedPlace("com.example.editor", "Editor", "Gone", std::nullopt, "Tab " + n + ".29"), false);
}
BENCHMARK(BM_FindByTab)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// The same with the input field under the tab.
void BM_FindByTabWithField(benchmark::State& state) {
    const std::string n = last(state);
    bind(state, "com.example.editor",
         SavedPlace("com.example.editor", "Editor", "Gone", std::nullopt, "Tab " + n + ".29"), true);
}
BENCHMARK(BM_FindByTabWithField)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// An editor place without a tab whose title the last window carries.
void BM_FindByTitle(benchmark::State& state) {
    bind(state, "com.example.editor", SavedPlace("com.example.editor", "Editor", "✳ window " + last(state)),
         false);
}
BENCHMARK(BM_FindByTitle)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_HasWindow(benchmark::State& state) {
    auto d = desktop("com.example.editor", static_cast<int>(state.range(0)));
    const auto before = d->calls(d->frontPid());
    for (auto _ : state)
        benchmark::DoNotOptimize(Place::hasWindow("com.example.editor"));
    report(state, *d, before);
}
BENCHMARK(BM_HasWindow)->Arg(1)->Arg(32);

// Before every delivery: a field that is still a text input costs one role read.
void BM_ReviveFieldKept(benchmark::State& state) {
    auto d = desktop("com.example.editor", 1);
    auto place =
        Place::find(SavedPlace("com.example.editor", "Editor", "Window 0", std::nullopt, "Tab 0.3"), true);
    if (!place || !place->field) {
        state.SkipWithError("no field");
        return;
    }
    const auto before = d->calls(d->frontPid());
    for (auto _ : state) {
        place->reviveField();
        benchmark::DoNotOptimize(place->field);
    }
    report(state, *d, before);
}
BENCHMARK(BM_ReviveFieldKept);

} // namespace
