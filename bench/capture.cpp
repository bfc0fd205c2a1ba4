// Capturing the front window and the place's identity checks on the typical applications:
// time per capture and accessibility calls per capture (the real cost on a desktop is about
// 0.1-1 ms per call), and the lowest-text-input walk on windows of growing size.

#include <benchmark/benchmark.h>

#include <string>

#include "ax/TabsWalk.h"
#include "places/Place.h"
#include "platform/net/HttpTesting.h"
#include "platform/sim/Desktop.h"

namespace {

namespace sim = platform::sim;

// Captures ask for the site icons of their hosts: the client is sealed so that no request leaves
// this machine (a host without a test route is refused before any lookup).
void sealNetwork() {
    platform::net::testing::seal();
}

std::shared_ptr<sim::Desktop> fixture(const std::string& name) {
    sealNetwork();
    auto d = sim::Desktop::load(std::string(TOVIRA_FIXTURES) + "/desktops/" + name);
    sim::Desktop::install(d);
    return d;
}

const char* const fixtures[] = {"chromium.json", "safari.json", "messenger.json",
                                "terminal.json", "warp.json",   "kimi.json"};

// Arguments: the fixture's index, and whether the tab is asked for.
void BM_Capture(benchmark::State& state) {
    const std::string name = fixtures[state.range(0)];
    const bool withTab = state.range(1) != 0;
    auto d = fixture(name);
    (void)Place::current(true); // opens an Electron-style tree once, as the first pin does
    const auto pid = d->frontPid();
    d->resetCalls();
    for (auto _ : state) {
        auto place = Place::current(withTab);
        if (!place) state.SkipWithError("nothing captured");
        benchmark::DoNotOptimize(place);
    }
    state.counters["calls"] =
        benchmark::Counter(static_cast<double>(d->calls(pid)), benchmark::Counter::kAvgIterations);
    state.SetLabel(name + (withTab ? " with tab" : " window"));
}
BENCHMARK(BM_Capture)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}});

// A window with `rows` rows of a static text and a text area each, in groups of ten.
void BM_LowestTextArea(benchmark::State& state) {
    sealNetwork();
    auto d = sim::Desktop::make();
    sim::Desktop::install(d);
    const int rows = static_cast<int>(state.range(0));
    auto window = sim::node("AXWindow").id("w").frame(0, 0, 800, 20.0 * rows);
    for (int g = 0; g < rows / 10; ++g) {
        auto group = sim::node("AXGroup");
        for (int i = 0; i < 10; ++i) {
            const double y = 20.0 * (g * 10 + i);
            group.child(sim::node("AXStaticText").value("line").frame(0, y, 100, 20));
            group.child(sim::node("AXTextArea").frame(100, y, 600, 20));
        }
        window.child(std::move(group));
    }
    sim::AppDescription app;
    app.name = "Editor";
    app.bundleID = "com.example.editor";
    app.windows.push_back(std::move(window));
    // The focus sits in another window: the capture walks the front one for its lowest input.
    app.windows.push_back(sim::node("AXWindow").child(sim::node("AXTextField").id("elsewhere")));
    const auto pid = d->addApp(std::move(app));
    d->activate(pid);
    d->focus(d->find("elsewhere"));
    (void)d->element("w").performAction("AXRaise");
    d->resetCalls();
    Tabs::budget = 1e6; // the element count bounds the walk, not the clock
    for (auto _ : state) {
        auto place = Place::current(false);
        if (!place || !place->field) state.SkipWithError("no field");
        benchmark::DoNotOptimize(place);
    }
    Tabs::budget = 0.4;
    state.counters["calls"] =
        benchmark::Counter(static_cast<double>(d->calls(pid)), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LowestTextArea)->Arg(100)->Arg(1000)->Arg(10000);

void BM_IsShownSelectedTab(benchmark::State& state) {
    auto d = fixture("chromium.json");
    const auto pinned = Place::current(true);
    const auto front = Place::current(false);
    const bool fresh = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(pinned->isShown(*front, fresh));
}
BENCHMARK(BM_IsShownSelectedTab)->Arg(0)->Arg(1);

void BM_RefreshTitle(benchmark::State& state) {
    auto d = fixture("chromium.json");
    auto place = Place::current(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(place->refreshTitle());
}
BENCHMARK(BM_RefreshTitle);

void BM_WindowGone(benchmark::State& state) {
    auto d = fixture("terminal.json");
    const auto place = Place::current(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(place->windowGone());
}
BENCHMARK(BM_WindowGone);

} // namespace
