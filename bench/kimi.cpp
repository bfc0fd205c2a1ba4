// Reading the Kimi desktop application: the hit-test of a window, `current`
// with and without its one-second reuse, the page walk over a large page, and
// a navigation whose window already shows the pinned task. Each reports the
// calls it makes to the application per operation (a real call costs about
// 0.1-1 ms on macOS, so calls are the figure that matters there).

#include <benchmark/benchmark.h>

#include "chat/Kimi.h"
#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "platform/sim/Desktop.h"

namespace {

namespace sim = platform::sim;
constexpr platform::Pid kimiPid = 512;

std::shared_ptr<sim::Desktop> kimi() {
    platform::clock::useVirtual();
    platform::RunLoop::main().adoptCurrentThread();
    auto d = sim::Desktop::load(std::string(TOVIRA_FIXTURES) + "/desktops/kimi.json");
    sim::Desktop::install(d);
    Kimi::forgetSeen();
    return d;
}

void perCall(benchmark::State& state, const sim::Desktop& d) {
    state.counters["calls"] =
        benchmark::Counter(static_cast<double>(d.calls(kimiPid)), benchmark::Counter::kAvgIterations);
}

void BM_KimiHitTest(benchmark::State& state) {
    auto d = kimi();
    auto window = d->element("kimi.window");
    d->resetCalls();
    for (auto _ : state)
        benchmark::DoNotOptimize(Kimi::shown(window, kimiPid));
    perCall(state, *d);
}
BENCHMARK(BM_KimiHitTest);

// `current` on the same window over and over: with reuse only the first call
// reads the application (the virtual clock stands still); fresh reads it every
// time.
void BM_KimiCurrent(benchmark::State& state) {
    auto d = kimi();
    auto window = d->element("kimi.window");
    const bool fresh = state.range(0) != 0;
    const std::optional<platform::ax::Element> kept = d->element("kimi.task.parser");
    d->resetCalls();
    for (auto _ : state)
        benchmark::DoNotOptimize(Kimi::current("work", "Refactor the parser", kept, window, kimiPid, fresh));
    perCall(state, *d);
    state.SetLabel(fresh ? "fresh" : "reused");
}
BENCHMARK(BM_KimiCurrent)->Arg(0)->Arg(1);

// The page walk for the input on a page of `range` texts and the input after
// them: the web area, the texts and the input are visited, two calls each
// (role and children) but the last.
void BM_KimiInputWalk(benchmark::State& state) {
    platform::clock::useVirtual();
    auto d = sim::Desktop::make();
    const int rows = static_cast<int>(state.range(0));
    auto web = sim::node("AXWebArea").id("web").title("Kimi Agent").frame(0, 0, 1000, 800);
    for (int i = 0; i < rows; ++i)
        web.child(sim::node("AXStaticText").value("Step " + std::to_string(i)));
    web.child(sim::node("AXTextArea").id("input"));
    sim::AppDescription app;
    app.pid = kimiPid;
    app.windows.push_back(sim::node("AXWindow").id("window").frame(0, 0, 1000, 800).child(web));
    d->addApp(app);
    sim::Desktop::install(d);
    const Kimi::Shown page{Kimi::Page::work, d->element("web"), std::nullopt, std::nullopt};
    d->resetCalls();
    for (auto _ : state)
        benchmark::DoNotOptimize(Kimi::input(page));
    perCall(state, *d);
    state.SetItemsProcessed(state.iterations() * (rows + 2));
}
BENCHMARK(BM_KimiInputWalk)->Arg(100)->Arg(2998);

// A navigation whose window already shows the task and its input: one
// hit-test, no press, no sleep; the input wait looks for the input on each of
// its passes.
void BM_KimiShowAlreadyThere(benchmark::State& state) {
    auto d = kimi();
    auto window = d->element("kimi.window");
    const std::optional<platform::ax::Element> kept = d->element("kimi.task.parser");
    d->resetCalls();
    for (auto _ : state) {
        auto task = Kimi::show("Refactor the parser", "work", kept, window, kimiPid);
        if (!task.isDone() || !task.result()) state.SkipWithError("the navigation did not answer at once");
    }
    perCall(state, *d);
}
BENCHMARK(BM_KimiShowAlreadyThere);

} // namespace
