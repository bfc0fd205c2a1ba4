// One click on a tile body that brings its place forward while another application is in front:
// the front read, the click rules, focusing the application and window, and the task that shows
// the pinned tab or chat and writes the place back, run to its end. One benchmark per kind of
// place on the typical desktops (a Chrome tab, a Slack channel row, a Terminal tab). The virtual
// clock carries the task's waits, so the time is the work of the click alone. "calls" are the
// accessibility calls made to the clicked application; "click_ms" the simulated time the click
// call itself spends in accessibility calls before it returns (5 ms a call for Chrome and Slack,
// 0.5 ms for Terminal).

#include "store/TileStore.h"

#include "ax/Tabs.h"
#include "platform/files.h"
#include "platform/sim/Desktop.h"
#include "support/MainLoop.h"
#include "support/MergedDesktop.h"
#include "support/QuietLog.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace sim = platform::sim;

// The clicked application, its pinned tab or row, the one the user moved to, and what one
// accessibility call costs it (Chromium and Electron build answers from the renderer's tree).
struct Kind {
    platform::Pid pid;
    std::string pinned, leaveFor;
    double callCost;
};
const std::vector<Kind> kinds = {
    {501, "chrome.tab.pulls", "chrome.tab.gmail", 0.005},
    {504, "slack.row.design", "slack.row.random", 0.005},
    {503, "term.tab.zsh", "term.tab.claude", 0.0005},
};

void settle(platform::RunLoop& loop, double seconds) {
    for (double t = 0; t < seconds; t += 0.01)
        loop.advance(0.01);
}

void clickBringsForward(benchmark::State& state) {
    const Kind& kind = kinds[static_cast<std::size_t>(state.range(0))];
    quiet().clear();
    auto& loop = useVirtualMainLoop();
    Tabs::resetOpenCache();
    Tabs::resetProbesAndClicks();
    auto desktop = merged::desktop({"chromium", "messenger", "terminal"});
    sim::Desktop::install(desktop);
    desktop->setCallCost(kind.pid, kind.callCost);

    std::string pattern = (std::filesystem::temp_directory_path() / "tovira-bench-XXXXXX").string();
    const std::filesystem::path folder = ::mkdtemp(pattern.data());
    platform::files::setTemporaryForTesting(folder);
    platform::Defaults memory;
    Analytics::Recorder recorder(Analytics::Settings{}, &memory, HangWatch::Ticks::byCaller);
    {
        TileStore store(memory);
        store.analytics = &recorder;
        const auto id = store.tiles->front().id;
        desktop->activate(kind.pid);
        desktop->press(desktop->find(kind.pinned));
        settle(loop, 0.5);
        store.click(id, 1); // an empty tile pins the front window
        settle(loop, 0.5);
        if (!store.tile(id) || !store.tile(id)->chat) {
            state.SkipWithError("nothing was pinned");
            return;
        }

        double clickSeconds = 0;
        std::uint64_t calls = 0;
        for (auto _ : state) {
            state.PauseTiming();
            desktop->press(desktop->find(kind.leaveFor));
            desktop->activate(merged::finder);
            settle(loop, 2.0); // the hold of the last click ends
            quiet().clear();
            const auto before = desktop->calls(kind.pid);
            const double started = platform::clock::continuous();
            state.ResumeTiming();

            store.click(id, 1);
            clickSeconds += platform::clock::continuous() - started;
            settle(loop, 3.0);

            state.PauseTiming();
            calls += desktop->calls(kind.pid) - before;
            if (desktop->frontPid() != kind.pid || !Tabs::isSelected(desktop->element(kind.pinned)))
                state.SkipWithError("the place did not come forward");
            state.ResumeTiming();
        }
        const auto n = static_cast<double>(state.iterations());
        state.counters["calls"] = static_cast<double>(calls) / n;
        state.counters["click_ms"] = clickSeconds * 1000 / n;
    }
    platform::files::setTemporaryForTesting(std::nullopt);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(clickBringsForward)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
