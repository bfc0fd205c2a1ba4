// The open-state cache, the element probes, paging a chat list and tab
// notifications on the simulated desktop: time per answer and the calls into
// the other application that each answer costs.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ax/TabEvents.h"
#include "ax/TabsCache.h"
#include "ax/TabsLists.h"
#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "platform/sim/Desktop.h"
#include "support/MainLoop.h"

namespace {

using platform::Pid;
using platform::ax::Element;
namespace sim = platform::sim;

// A messenger: `rows` sidebar rows (drawn `page` at a time when paged), a
// header above the focused field, and `filler` more elements in the message
// pane.
struct Messenger {
    std::shared_ptr<sim::Desktop> desktop;
    Pid pid = 0;
    Element window;
};

Messenger messenger(int rows, int page = 0, int filler = 0) {
    Messenger m;
    m.desktop = sim::Desktop::make();
    sim::Desktop::install(m.desktop);
    auto list = sim::node("AXScrollArea").id("list").frame(0, 50, 250, 900);
    if (page > 0) list.paged(page).child(sim::node("AXScrollBar").id("bar"));
    for (int i = 1; i <= rows; ++i)
        list.child(sim::node("AXButton")
                       .id("chat" + std::to_string(i))
                       .title("Chat " + std::to_string(i))
                       .frame(0, 50 + 40.0 * (i - 1), 250, 40));
    auto pane = sim::node("AXGroup").frame(300, 0, 700, 1000);
    for (int i = 0; i < filler; ++i)
        pane.child(
            sim::node("AXGroup").child(sim::node("AXStaticText").value("line").frame(300, 100, 600, 20)));
    sim::AppDescription app;
    app.name = "Messenger";
    app.focused = "field";
    app.windows.push_back(sim::node("AXWindow")
                              .id("window")
                              .frame(0, 0, 1000, 1000)
                              .child(list)
                              .child(sim::node("AXStaticText").value("Chat 1").frame(300, 20, 600, 30))
                              .child(pane)
                              .child(sim::node("AXTextArea").id("field").frame(300, 900, 600, 40)));
    m.pid = m.desktop->addApp(app);
    m.window = m.desktop->element("window");
    return m;
}

// A cached answer that is not due: the one read is the element's role.
void BM_IsOpenCachedKnown(benchmark::State& state) {
    useVirtualMainLoop();
    Tabs::resetOpenCache();
    auto m = messenger(20, 0, 200);
    auto row = m.desktop->element("chat1");
    Tabs::isOpenCached(row, "Chat 1", m.pid, m.window);
    m.desktop->resetCalls();
    for (auto _ : state)
        benchmark::DoNotOptimize(Tabs::isOpenCached(row, "Chat 1", m.pid, m.window));
    state.counters["calls/answer"] = benchmark::Counter(static_cast<double>(m.desktop->calls(m.pid)) /
                                                        static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IsOpenCachedKnown);

// A key never seen: the open state is computed at once (selection, then the
// header walk above the focused field through a pane of `filler` elements).
void BM_IsOpenCachedFirst(benchmark::State& state) {
    useVirtualMainLoop();
    auto m = messenger(20, 0, static_cast<int>(state.range(0)));
    auto row = m.desktop->element("chat2");
    m.desktop->resetCalls();
    for (auto _ : state) {
        Tabs::resetOpenCache();
        benchmark::DoNotOptimize(Tabs::isOpenCached(row, "Chat 2", m.pid, m.window));
    }
    state.counters["calls/answer"] = benchmark::Counter(static_cast<double>(m.desktop->calls(m.pid)) /
                                                        static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IsOpenCachedFirst)->Arg(200)->Arg(2000);

// A due answer: the selection test and the focused frame on the main thread,
// plus the header walk of the refresh, which runs inline here (on a worker in
// the application), so this is the whole cost of one refresh.
void BM_IsOpenCachedDueRefresh(benchmark::State& state) {
    useVirtualMainLoop();
    Tabs::resetOpenCache();
    auto m = messenger(20, 0, 200);
    auto row = m.desktop->element("chat2");
    auto& loop = platform::RunLoop::main();
    for (auto _ : state) {
        state.PauseTiming();
        Tabs::resetOpenCache();
        Tabs::isOpenCached(row, "Chat 2", m.pid, m.window);
        platform::clock::pass(16);
        state.ResumeTiming();
        benchmark::DoNotOptimize(Tabs::isOpenCached(row, "Chat 2", m.pid, m.window));
        loop.drain();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IsOpenCachedDueRefresh);

// The dialog probe over a window of `range` elements without a dialog: the
// whole walk, up to its bound of 4000 elements.
void BM_DialogOverNoDialog(benchmark::State& state) {
    useVirtualMainLoop();
    auto m = messenger(20, 0, static_cast<int>(state.range(0)) / 3);
    auto field = m.desktop->element("field");
    m.desktop->resetCalls();
    for (auto _ : state)
        benchmark::DoNotOptimize(Tabs::dialogOver(field, m.window));
    state.counters["calls/probe"] = benchmark::Counter(static_cast<double>(m.desktop->calls(m.pid)) /
                                                       static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DialogOverNoDialog)->Arg(300)->Arg(3000)->Arg(12000);

void BM_PressableInside(benchmark::State& state) {
    useVirtualMainLoop();
    auto desktop = sim::Desktop::make();
    sim::Desktop::install(desktop);
    auto row = sim::node("AXRow").id("row");
    for (int i = 0; i < 4; ++i)
        row.child(
            sim::node("AXGroup").child(sim::node("AXImage")).child(sim::node("AXStaticText").value("x")));
    row.child(sim::node("AXGroup").child(sim::node("AXGroup").child(sim::node("AXButton").title("Open"))));
    sim::AppDescription app;
    app.name = "Messenger";
    app.windows.push_back(sim::node("AXWindow").frame(0, 0, 800, 600).child(row));
    desktop->addApp(app);
    auto element = desktop->element("row");
    for (auto _ : state)
        benchmark::DoNotOptimize(Tabs::pressableInside(element));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PressableInside);

// Paging a 300-row list drawn 5 rows at a time to a row on the 20th page; the
// waits pass on the virtual clock, so this is the CPU cost of the passes.
void BM_RevealRowTwentyPages(benchmark::State& state) {
    useVirtualMainLoop();
    auto m = messenger(300, 5);
    auto field = m.desktop->element("field");
    auto& loop = platform::RunLoop::main();
    std::uint64_t calls = 0;
    auto bar = m.desktop->element("bar");
    for (auto _ : state) {
        // From the end of the list, so that every reveal scrolls back up and pages.
        state.PauseTiming();
        bar.setAttribute("AXValue", platform::ax::Value::number(1));
        m.desktop->resetCalls();
        state.ResumeTiming();
        auto task = Tabs::revealRow("Chat 98", field, m.window);
        while (!task.isDone())
            loop.advance(0.12);
        if (!task.result()) state.SkipWithError("the row was not revealed");
        calls += m.desktop->calls(m.pid);
    }
    state.counters["calls/reveal"] =
        benchmark::Counter(static_cast<double>(calls) / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RevealRowTwentyPages);

// A window title change, from the application's notification to the change
// handler, through the filter's role read.
void BM_TabEventsTitleChange(benchmark::State& state) {
    useVirtualMainLoop();
    auto m = messenger(20);
    TabEvents events;
    std::int64_t heard = 0;
    events.onChange = [&](Pid) { ++heard; };
    events.watch({m.pid});
    auto& loop = platform::RunLoop::main();
    auto window = m.desktop->find("window");
    int n = 0;
    for (auto _ : state) {
        m.desktop->rename(window, (++n % 2) ? "Messenger — A" : "Messenger — B");
        loop.drain();
    }
    if (heard != state.iterations()) state.SkipWithError("a notification was lost");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TabEventsTitleChange);

// Bringing the watched set in line when nothing changed (the timers' call).
void BM_TabEventsWatchUnchanged(benchmark::State& state) {
    useVirtualMainLoop();
    auto desktop = sim::Desktop::make();
    sim::Desktop::install(desktop);
    std::set<Pid> pids;
    for (int i = 0; i < 12; ++i) {
        sim::AppDescription app;
        app.name = "App " + std::to_string(i);
        app.windows.push_back(sim::node("AXWindow").frame(0, 0, 800, 600));
        pids.insert(desktop->addApp(app));
    }
    TabEvents events;
    events.watch(pids);
    for (auto _ : state)
        events.watch(pids);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TabEventsWatchUnchanged);

} // namespace
