// Showing a place's tab or chat on the simulated desktop: time per run on this
// machine and the calls into the other application one run makes (each costs
// about 0.1-1 ms on a real desktop). The waits of a run (press loops, the
// click's waits, the field pause) pass on the virtual clock and are not part
// of the measured time.
//
//   BM_ShowSelectedTab/N   the pinned tab of N is selected and named by the window title
//   BM_ShowPressedTab/N    the pinned tab of N is pressed and opens at once
//   BM_ShowRow/N           a sidebar row of N is pressed and opens at once, then the field is read
//   BM_ShowRowNeverOpens/N a row of N that never opens: press loops, click, 2.5 s of polling

#include "places/Place.h"

#include "ax/TabsCache.h"
#include "ax/TabsFields.h"
#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "platform/sim/Desktop.h"
#include "support/MainLoop.h"
#include "support/QuietLog.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

namespace sim = platform::sim;

constexpr platform::Pid pid = 501;

void useVirtualLoop() {
    quiet().clear();
    useVirtualMainLoop();
    Tabs::resetOpenCache();
    Tabs::resetProbesAndClicks();
}

// A browser window with `tabs` tabs "Tab 0" ...; pressing a tab selects it and
// names it in the window title at once. A page with an input below the strip.
std::shared_ptr<sim::Desktop> browser(int tabs) {
    auto d = sim::Desktop::make();
    sim::Desktop::install(d);
    auto strip = sim::node("AXTabGroup").frame(0, 30, 1500, 40);
    for (int t = 0; t < tabs; ++t) {
        const std::string name = "Tab " + std::to_string(t);
        strip.child(
            sim::node("AXRadioButton")
                .id("tab" + std::to_string(t))
                .title(name)
                .value(t == 0 ? 1.0 : 0.0)
                .frame(1500.0 * t / tabs, 30, 1500.0 / tabs, 40)
                .action("AXPress",
                        sim::Behaviour{0,
                                       {sim::Effect::select(),
                                        sim::Effect::set("window", {{"AXTitle", name + " - Browser"}})}})
                .child(sim::node("AXButton").description("Close")));
    }
    auto page = sim::node("AXWebArea").frame(0, 80, 1500, 800);
    for (int p = 0; p < 40; ++p)
        page.child(sim::node("AXStaticText").value("Paragraph " + std::to_string(p)));
    page.child(sim::node("AXTextArea").frame(0, 800, 1500, 60));
    sim::AppDescription app;
    app.pid = pid;
    app.name = "Browser";
    app.bundleID = "com.google.Chrome";
    app.windows.push_back(sim::node("AXWindow")
                              .id("window")
                              .title("Tab 0 - Browser")
                              .frame(0, 0, 1500, 900)
                              .child(strip)
                              .child(page));
    d->addApp(app);
    d->activate(pid);
    return d;
}

// A chat application with a sidebar of `rows` rows "Chat 0" ...; a pressed row
// is selected at once, except with `stuck`, where no row ever opens.
std::shared_ptr<sim::Desktop> chat(int rows, bool stuck) {
    auto d = sim::Desktop::make();
    sim::Desktop::install(d);
    auto sidebar = sim::node("AXGroup").frame(0, 40, 260, 28.0 * rows);
    for (int r = 0; r < rows; ++r) {
        const std::string name = "Chat " + std::to_string(r);
        auto row = sim::node("AXRow")
                       .id("row" + std::to_string(r))
                       .attr("AXSelected", r == 0)
                       .frame(0, 40 + 28.0 * r, 260, 28)
                       .child(sim::node("AXStaticText").value(name).frame(20, 45 + 28.0 * r, 120, 18));
        if (stuck)
            row.action("AXPress");
        else
            row.action("AXPress", sim::Behaviour{0, {sim::Effect::select()}});
        sidebar.child(row);
    }
    sim::AppDescription app;
    app.pid = pid;
    app.name = "Chat";
    app.bundleID = "com.example.Chat";
    app.focused = "field";
    app.windows.push_back(sim::node("AXWindow")
                              .id("window")
                              .title("Chat")
                              .frame(0, 0, 1000, 40 + 28.0 * rows + 100)
                              .child(sidebar)
                              .child(sim::node("AXTextArea").id("field").frame(300, 28.0 * rows, 600, 60)));
    d->addApp(app);
    d->activate(pid);
    return d;
}

// Runs one show to its end on the virtual clock.
bool show(Place& place) {
    auto task = place.showTab(false);
    auto& loop = platform::RunLoop::main();
    while (!task.isDone())
        loop.advance(0.05);
    return task.result();
}

// Shows the places in turn, one show per iteration, and reports the calls into
// the application per show.
void measureShows(benchmark::State& state, sim::Desktop& d, std::vector<Place> places) {
    const auto before = d.calls(pid);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(show(places[next]));
        next = (next + 1) % places.size();
        quiet().clear();
    }
    state.counters["calls"] = benchmark::Counter(static_cast<double>(d.calls(pid) - before) /
                                                 static_cast<double>(state.iterations()));
}

void BM_ShowSelectedTab(benchmark::State& state) {
    useVirtualLoop();
    const int tabs = static_cast<int>(state.range(0));
    auto d = browser(tabs);
    Place place(pid, "Browser", std::string("com.google.Chrome"), {}, d->element("window"),
                "Tab 0 - Browser");
    place.tab = "Tab 0";
    measureShows(state, *d, {place});
}
BENCHMARK(BM_ShowSelectedTab)->Arg(10)->Arg(100);

void BM_ShowPressedTab(benchmark::State& state) {
    useVirtualLoop();
    const int tabs = static_cast<int>(state.range(0));
    auto d = browser(tabs);
    Place first(pid, "Browser", std::string("com.google.Chrome"), {}, d->element("window"),
                "Tab 0 - Browser");
    first.tab = "Tab " + std::to_string(tabs - 1);
    Place second = first;
    second.tab = "Tab 0";
    measureShows(state, *d, {first, second});
}
BENCHMARK(BM_ShowPressedTab)->Arg(10)->Arg(100);

void BM_ShowRow(benchmark::State& state) {
    useVirtualLoop();
    const int rows = static_cast<int>(state.range(0));
    auto d = chat(rows, false);
    Place first(pid, "Chat", std::string("com.example.Chat"), {}, d->element("window"), "Chat");
    first.tab = "Chat " + std::to_string(rows - 1);
    Place second = first;
    second.tab = "Chat 0";
    measureShows(state, *d, {first, second});
}
BENCHMARK(BM_ShowRow)->Arg(10)->Arg(100);

void BM_ShowRowNeverOpens(benchmark::State& state) {
    useVirtualLoop();
    const int rows = static_cast<int>(state.range(0));
    auto d = chat(rows, true);
    Place place(pid, "Chat", std::string("com.example.Chat"), {}, d->element("window"), "Chat");
    place.tab = "Chat " + std::to_string(rows - 1);
    measureShows(state, *d, {place});
}
BENCHMARK(BM_ShowRowNeverOpens)->Arg(10)->Arg(100);

} // namespace

BENCHMARK_MAIN();
