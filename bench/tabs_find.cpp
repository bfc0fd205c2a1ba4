// Finding a tab or row by name, any element by name, the message input below
// a tab strip, the stop-button probe and its cached answer, and a synthetic
// click, on a simulated messenger window. Each benchmark also reports the
// cross-process calls one operation makes ("calls").

#include <benchmark/benchmark.h>

#include <string>

#include "ax/TabsFields.h"
#include "platform/loop/RunLoop.h"
#include "platform/sim/Desktop.h"

namespace {

using platform::ax::Element;
namespace sim = platform::sim;

// A messenger window: a strip of 12 tabs, a sidebar of `rows` chat rows, and a
// chat pane of `messages` messages (a group with two texts and a button each)
// above a text area.
std::shared_ptr<sim::Desktop> messenger(int rows, int messages) {
    auto d = sim::Desktop::make();
    auto strip = sim::node("AXTabGroup").id("strip").frame(300, 0, 1100, 30);
    for (int i = 0; i < 12; ++i) {
        auto tab = sim::node("AXRadioButton").title("Space " + std::to_string(i)).value(i == 0 ? 1.0 : 0.0);
        tab.frame(300 + 90.0 * i, 0, 90, 30);
        if (i == 0) tab.id("anchor");
        strip.child(tab);
    }
    auto list = sim::node("AXGroup").frame(0, 40, 280, 30.0 * rows);
    for (int i = 0; i < rows; ++i)
        list.child(sim::node("AXRow")
                       .subrole("AXOutlineRow")
                       .attr("AXSelected", i == 0)
                       .frame(0, 40 + 30.0 * i, 280, 28)
                       .child(sim::node("AXStaticText").value("Chat " + std::to_string(i))));
    auto pane = sim::node("AXGroup").frame(300, 40, 1100, 800);
    for (int i = 0; i < messages; ++i)
        pane.child(sim::node("AXGroup")
                       .frame(320, 40 + 20.0 * i, 1000, 20)
                       .child(sim::node("AXStaticText").value("Someone"))
                       .child(sim::node("AXStaticText").value("Message " + std::to_string(i)))
                       .child(sim::node("AXButton").description("Reply")));
    pane.child(sim::node("AXTextArea").id("input").frame(320, 820, 1000, 60));
    sim::AppDescription app;
    app.name = "Messenger";
    app.bundleID = "com.example.messenger";
    app.windows.push_back(sim::node("AXWindow")
                              .id("window")
                              .frame(0, 0, 1400, 900)
                              .child(sim::node("AXGroup").child(strip).child(list).child(pane)));
    d->addApp(app);
    sim::Desktop::install(d);
    return d;
}

void reportCalls(benchmark::State& state, sim::Desktop& d, std::uint64_t before) {
    const auto pid = d.frontPid();
    state.counters["calls"] = benchmark::Counter(static_cast<double>(d.calls(pid) - before) /
                                                 static_cast<double>(state.iterations()));
}

// The last row of the sidebar, found by name.
void BM_FindRow(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    auto d = messenger(rows, 50);
    const auto window = d->element("window");
    const std::string name = "Chat " + std::to_string(rows - 1);
    const auto before = d->calls(d->frontPid());
    for (auto _ : state)
        benchmark::DoNotOptimize(Tabs::find(name, window));
    reportCalls(state, *d, before);
}
BENCHMARK(BM_FindRow)->Arg(50)->Arg(400)->Unit(benchmark::kMicrosecond);

// A name that only frameless buttons carry: the search goes through the whole
// window, its worst case.
void BM_FindAny(benchmark::State& state) {
    auto d = messenger(static_cast<int>(state.range(0)), 200);
    const auto window = d->element("window");
    const auto before = d->calls(d->frontPid());
    for (auto _ : state)
        benchmark::DoNotOptimize(Tabs::findAny("Reply", window));
    reportCalls(state, *d, before);
}
BENCHMARK(BM_FindAny)->Arg(50)->Arg(400)->Unit(benchmark::kMicrosecond);

// The message input below the tab strip: a walk of the whole window.
void BM_Field(benchmark::State& state) {
    auto d = messenger(100, static_cast<int>(state.range(0)));
    const auto window = d->element("window");
    const auto anchor = d->element("anchor");
    const auto before = d->calls(d->frontPid());
    for (auto _ : state)
        benchmark::DoNotOptimize(Tabs::field(anchor, std::nullopt, window));
    reportCalls(state, *d, before);
}
BENCHMARK(BM_Field)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The stop-button probe of a window without one: it looks at everything up to
// its limits.
void BM_HasStopButton(benchmark::State& state) {
    auto d = messenger(100, static_cast<int>(state.range(0)));
    const auto window = d->element("window");
    const auto before = d->calls(d->frontPid());
    for (auto _ : state)
        benchmark::DoNotOptimize(Tabs::hasStopButton(window));
    reportCalls(state, *d, before);
}
BENCHMARK(BM_HasStopButton)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond);

// What tile upkeep's timer pays on the main thread for one cached stop answer
// while the probe runs on a worker thread.
void BM_ShowsStopCached(benchmark::State& state) {
    auto d = messenger(100, 200);
    auto& loop = platform::RunLoop::main();
    loop.adoptCurrentThread();
    loop.setBackgroundInline(false);
    Tabs::resetProbesAndClicks();
    const auto window = d->element("window");
    for (auto _ : state)
        benchmark::DoNotOptimize(Tabs::showsStop(window));
    state.SetItemsProcessed(state.iterations());
    loop.reset();
    Tabs::resetProbesAndClicks();
}
BENCHMARK(BM_ShowsStopCached);

// One synthetic click: the hit-test, three posted events and the warp home.
void BM_Click(benchmark::State& state) {
    auto d = messenger(100, 50);
    const auto pid = d->frontPid();
    const auto before = d->calls(pid);
    for (auto _ : state) {
        d->setPointer({700, 500});
        Tabs::click({100, 55}, pid);
    }
    reportCalls(state, *d, before);
    Tabs::resetProbesAndClicks();
}
BENCHMARK(BM_Click)->Unit(benchmark::kMicrosecond);

} // namespace
