// The window walk over large simulated windows: walks per second and the
// calls into the other application that one walk makes.
//
// The window is shaped like a busy messenger: a tab strip, a sidebar chat list
// and a long message history whose entries each hold an author button, a text
// and a picture. The argument is the number of history entries; past about
// 1400 entries the walk meets its 6000-element limit.

#include "ax/TabsWalk.h"

#include "platform/sim/Desktop.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using platform::sim::Desktop;
using platform::sim::node;
using platform::sim::NodeDescription;

constexpr int sidebarRows = 300;
constexpr int stripTabs = 20;

struct Window {
    std::shared_ptr<Desktop> desktop;
    platform::Pid pid = 0;
    platform::ax::Element window;
    int elements = 0;
};

Window build(int entries) {
    Window w;
    w.desktop = Desktop::make();
    Desktop::install(w.desktop);
    int count = 1;

    NodeDescription strip = node("AXTabGroup").frame(300, 30, 1100, 30);
    for (int i = 0; i < stripTabs; ++i) {
        strip.child(node("AXRadioButton")
                        .title("Tab " + std::to_string(i))
                        .value(i == 0 ? 1.0 : 0.0)
                        .frame(300 + 55 * i, 30, 55, 30));
    }
    count += 1 + stripTabs;

    NodeDescription sidebar = node("AXGroup").frame(0, 60, 260, 840);
    for (int i = 0; i < sidebarRows; ++i) {
        NodeDescription row = node("AXRow").subrole("AXOutlineRow").frame(0, 60 + 28 * i, 260, 28);
        if (i == 0) row.attr("AXARIACurrent", std::string("page"));
        row.child(node("AXImage").description("avatar").frame(8, 64 + 28 * i, 20, 20));
        row.child(node("AXStaticText").value("Chat " + std::to_string(i)).frame(36, 64 + 28 * i, 200, 20));
        sidebar.child(std::move(row));
    }
    count += 1 + 3 * sidebarRows;

    NodeDescription history = node("AXGroup").frame(300, 60, 1100, 700);
    for (int i = 0; i < entries; ++i) {
        history.child(node("AXGroup")
                          .frame(300, 60 + 40 * i, 1100, 40)
                          .child(node("AXButton").title("Author").frame(310, 60 + 40 * i, 80, 20))
                          .child(node("AXStaticText").value("Message " + std::to_string(i)))
                          .child(node("AXImage").description("reaction")));
    }
    count += 1 + 4 * entries;

    NodeDescription window = node("AXWindow").id("window").title("Chat 0").frame(0, 0, 1400, 900);
    window.child(std::move(strip)).child(std::move(sidebar)).child(std::move(history));
    window.child(node("AXTextArea").id("field").frame(300, 780, 1100, 80));
    count += 1;

    platform::sim::AppDescription app;
    app.bundleID = "com.example.chat";
    app.name = "Chat";
    app.windows.push_back(std::move(window));
    w.pid = w.desktop->addApp(std::move(app));
    w.window = w.desktop->element("window");
    w.elements = count;
    return w;
}

void BM_AllOverLargeWindow(benchmark::State& state) {
    Window w = build(static_cast<int>(state.range(0)));
    // Time is not the limit here: the walk ends at its element limit or at the
    // end of the tree.
    Tabs::BudgetScope unlimited(1e9);
    std::size_t found = 0;
    w.desktop->resetCalls();
    for (auto _ : state) {
        auto chats = Tabs::all(w.window);
        found = chats.size();
        benchmark::DoNotOptimize(chats);
    }
    const auto walks = static_cast<double>(state.iterations());
    state.counters["elements"] = w.elements;
    state.counters["found"] = static_cast<double>(found);
    state.counters["calls_per_walk"] = static_cast<double>(w.desktop->calls(w.pid)) / walks;
    state.counters["walks_per_s"] = benchmark::Counter(walks, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AllOverLargeWindow)->Arg(100)->Arg(500)->Arg(1200)->Arg(3000)->Unit(benchmark::kMillisecond);

// One read from the message field of the window, without a time limit, run
// over and over; `counter` is the calls into the application per read.
template <class Read> void readFromField(benchmark::State& state, const char* counter, Read read) {
    Window w = build(static_cast<int>(state.range(0)));
    Tabs::BudgetScope unlimited(1e9);
    const auto field = w.desktop->element("field");
    w.desktop->resetCalls();
    for (auto _ : state)
        benchmark::DoNotOptimize(read(field, w.window));
    state.counters[counter] =
        static_cast<double>(w.desktop->calls(w.pid)) / static_cast<double>(state.iterations());
}

void BM_TabAroundField(benchmark::State& state) {
    readFromField(state, "calls_per_search",
                  [](const auto& field, const auto& window) { return Tabs::tab(field, window); });
}
BENCHMARK(BM_TabAroundField)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_HeaderNameAboveField(benchmark::State& state) {
    readFromField(state, "calls_per_read",
                  [](const auto& field, const auto& window) { return Tabs::headerName(field, window); });
}
BENCHMARK(BM_HeaderNameAboveField)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
