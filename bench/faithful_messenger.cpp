// Capture with the tab, show and find on a Slack-size messenger (tests/support/LargeMessenger.h:
// about 3,100 elements, the message field last in walk order) at a realistic cost per call
// (4 ms; Chromium and Electron answer one call in about 1 to 50 ms). The virtual clock runs:
// each call's cost and every wait of a run pass on it, and the counters report the virtual
// seconds one run spends and the calls it makes into the messenger. Real time per iteration is
// this machine's work alone.
//
//   BM_LargeCapture/C     Place::current(true), C = cost per call in microseconds
//   BM_LargeShow/C        showTab of a row far down the list (user click), C as above
//   BM_LargeFind/C        Place::find of a saved chat with its field, C as above
//   BM_LargeRefreshFind/B Tabs::find of a row far down the list as a refresh pass runs it, at
//                         4 ms a call, B = the walk budget in milliseconds (0.4 s for an open
//                         chat, 0.15 s for a closed one): the search ends at its budget

#include "places/Place.h"
#include "places/SavedPlace.h"

#include "ax/Tabs.h"
#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "platform/net/HttpTesting.h"
#include "platform/sim/Desktop.h"
#include "support/LargeMessenger.h"
#include "support/MainLoop.h"
#include "support/QuietLog.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

namespace sim = platform::sim;

constexpr platform::Pid slack = 504;

double now() {
    return platform::clock::continuous();
}

// A desktop holding the large messenger in front with its web tree open.
std::shared_ptr<sim::Desktop> messenger(double callCost) {
    quiet().clear();
    platform::net::testing::seal();
    auto& loop = useVirtualMainLoop();
    Tabs::resetOpenCache();
    Tabs::resetProbesAndClicks();
    Place::icons.clear();
    auto d = sim::Desktop::make();
    sim::Desktop::install(d);
    support::LargeMessengerShape shape;
    shape.callCost = callCost;
    d->addApp(support::largeMessenger(shape));
    d->activate(slack);
    (void)platform::ax::Element::application(slack).setAttribute("AXManualAccessibility",
                                                                 platform::ax::Value::boolean(true));
    loop.advance(shape.gateDelay + 0.5);
    return d;
}

void report(benchmark::State& state, const sim::Desktop& d, double virtualSeconds) {
    state.counters["virtual_s"] = benchmark::Counter(virtualSeconds, benchmark::Counter::kAvgIterations);
    state.counters["calls"] =
        benchmark::Counter(static_cast<double>(d.calls(slack)), benchmark::Counter::kAvgIterations);
}

void BM_LargeCapture(benchmark::State& state) {
    auto d = messenger(state.range(0) / 1e6);
    d->resetCalls();
    double spent = 0;
    for (auto _ : state) {
        const double start = now();
        auto place = Place::current(true);
        spent += now() - start;
        if (!place || !place->field) state.SkipWithError("the field was not captured");
        benchmark::DoNotOptimize(place);
    }
    report(state, *d, spent);
}
BENCHMARK(BM_LargeCapture)->Arg(0)->Arg(1000)->Arg(4000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LargeShow(benchmark::State& state) {
    auto d = messenger(state.range(0) / 1e6);
    auto& loop = platform::RunLoop::main();
    const auto window = d->element("big.window");
    d->resetCalls();
    double spent = 0;
    int round = 0;
    for (auto _ : state) {
        // A different row each time, far down the list, so that every run presses one.
        Place place(slack, "Slack", std::string("com.tinyspeck.slackmacgap"), {}, window, "");
        place.tab = "chat-" + std::to_string(250 + round++);
        const double start = now();
        auto task = place.showTab(true);
        while (!task.isDone() && now() - start < 120)
            loop.advance(0.005);
        spent += now() - start;
        if (!task.isDone() || !place.shownVerified) state.SkipWithError("the row was not shown");
    }
    report(state, *d, spent);
}
BENCHMARK(BM_LargeShow)->Arg(0)->Arg(1000)->Arg(4000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LargeFind(benchmark::State& state) {
    auto d = messenger(state.range(0) / 1e6);
    SavedPlace saved("com.tinyspeck.slackmacgap", "Slack", "chat-20 (Channel) - Acme - Slack",
                     "app.slack.com", std::string("chat-20"));
    d->resetCalls();
    double spent = 0;
    for (auto _ : state) {
        const double start = now();
        auto place = Place::find(saved, true);
        spent += now() - start;
        if (!place || !place->field) state.SkipWithError("the place was not found with its field");
        benchmark::DoNotOptimize(place);
    }
    report(state, *d, spent);
}
BENCHMARK(BM_LargeFind)->Arg(0)->Arg(1000)->Arg(4000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LargeRefreshFind(benchmark::State& state) {
    auto d = messenger(0.004);
    const auto window = d->element("big.window");
    const Tabs::BudgetScope budget(state.range(0) / 1e3);
    d->resetCalls();
    double spent = 0;
    for (auto _ : state) {
        const double start = now();
        auto found = Tabs::find("chat-250", window);
        spent += now() - start;
        benchmark::DoNotOptimize(found);
    }
    report(state, *d, spent);
}
BENCHMARK(BM_LargeRefreshFind)->Arg(400)->Arg(150)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
