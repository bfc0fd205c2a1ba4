// Focusing a place, stepping through Warp tabs and reopening a closed chat on
// the simulated desktop: time per operation on this machine and the calls
// into the other application that one operation makes (each costs about
// 0.1-1 ms on a real desktop). Time waited on the virtual clock (the re-asks,
// the pauses between steps and looks) is not part of the measured time.

#include "places/Place.h"

#include "chat/SessionCache.h"
#include "platform/events.h"
#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "platform/sim/Desktop.h"
#include "support/MainLoop.h"
#include "support/QuietLog.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

struct PlaceStepAccess {
    static platform::Task<bool> showWarpTab(const Place& place, std::string tab) {
        return place.showWarpTab(std::move(tab));
    }
    static platform::Task<std::optional<platform::ax::Element>> reopen(const Place& place, std::string tab) {
        return place.reopen(std::move(tab));
    }
};

namespace {

using platform::sim::AppDescription;
using platform::sim::Desktop;
using platform::sim::node;
using platform::sim::NodeDescription;

void useVirtualLoop() {
    quiet().clear();
    useVirtualMainLoop();
}

// A window with `fields` text areas, so that the application is not trivially small.
std::shared_ptr<Desktop> mailDesktop(platform::sim::Activation activation) {
    auto d = Desktop::make();
    Desktop::install(d);
    AppDescription other;
    other.pid = 400;
    other.name = "Finder";
    other.windows.push_back(node("AXWindow").id("finder").frame(0, 0, 100, 100));
    d->addApp(other);
    AppDescription mail;
    mail.pid = 501;
    mail.name = "Mail";
    mail.bundleURL = "file:///Applications/Mail.app/";
    mail.activation = activation;
    mail.windows.push_back(node("AXWindow")
                               .id("w")
                               .frame(0, 0, 800, 600)
                               .child(node("AXTextArea").id("f").frame(0, 500, 800, 100)));
    d->addApp(mail);
    return d;
}

// One focus and its re-asks: in front at once (0) or never (1).
void BM_Focus(benchmark::State& state) {
    useVirtualLoop();
    const bool refused = state.range(0) == 1;
    auto d = mailDesktop(refused ? platform::sim::Activation::refused : platform::sim::Activation::immediate);
    Place place(501, "Mail", std::nullopt, {}, d->element("w"), "Inbox");
    place.field = d->element("f");
    d->resetCalls();
    std::int64_t focuses = 0;
    for (auto _ : state) {
        d->activate(400);
        place.focus();
        platform::RunLoop::main().advance(1.0);
        ++focuses;
    }
    state.counters["calls/focus"] = double(d->calls(501)) / double(focuses);
    state.SetLabel(refused ? "activation refused: three re-asks" : "in front at once");
    platform::RunLoop::main().reset();
}
BENCHMARK(BM_Focus)->Arg(0)->Arg(1);

// A walk over a Warp window of `tabs` tabs to the last one it can reach (at most 12 steps).
void BM_WarpWalk(benchmark::State& state) {
    useVirtualLoop();
    const int tabs = static_cast<int>(state.range(0));
    auto d = Desktop::make();
    Desktop::install(d);
    std::vector<std::string> titles;
    for (int i = 0; i < tabs; ++i)
        titles.push_back("tab " + std::to_string(i));
    AppDescription warp;
    warp.pid = 521;
    warp.bundleID = "dev.warp.Warp-Stable";
    warp.name = "Warp";
    warp.keyBindings.push_back({platform::events::key::rightBracket,
                                platform::events::commandFlag | platform::events::shiftFlag,
                                {0, {platform::sim::Effect::cycle("w", "AXTitle", titles)}}});
    warp.windows.push_back(node("AXWindow").id("w").title("tab 0").frame(0, 0, 800, 600));
    d->addApp(warp);
    Place place(521, "Warp", std::string("dev.warp.Warp-Stable"), {}, d->element("w"), "tab 0");
    const std::string wanted = "tab " + std::to_string(std::min(tabs - 1, 12));
    d->resetCalls();
    std::int64_t walks = 0;
    for (auto _ : state) {
        d->set(d->find("w"), "AXTitle", std::string("tab 0"));
        auto walk = PlaceStepAccess::showWarpTab(place, wanted);
        platform::RunLoop::main().advance(3.0);
        benchmark::DoNotOptimize(walk.isDone());
        ++walks;
    }
    state.counters["calls/walk"] = double(d->calls(521)) / double(walks);
    state.counters["events/walk"] = double(d->postedEvents().size()) / double(walks);
    platform::RunLoop::main().reset();
}
BENCHMARK(BM_WarpWalk)->Arg(3)->Arg(13);

// Reopening a chat whose tab shows one second after the link, in an editor window
// with `tabs` other editor tabs: five looks over the window.
void BM_Reopen(benchmark::State& state) {
    useVirtualLoop();
    const int tabs = static_cast<int>(state.range(0));
    auto d = Desktop::make();
    Desktop::install(d);
    const std::string id = "7f9c2b1e-0000-4000-8000-000000000001";
    NodeDescription strip = node("AXTabGroup").id("strip").frame(0, 30, 1200, 30);
    for (int i = 0; i < tabs; ++i)
        strip.child(node("AXRadioButton")
                        .title("file" + std::to_string(i) + ".cpp")
                        .description("file" + std::to_string(i) + ".cpp, Editor Group 1")
                        .value(i == 0 ? 1.0 : 0.0)
                        .frame(120.0 * i, 30, 120, 30));
    AppDescription code;
    code.pid = 531;
    code.bundleID = "com.microsoft.VSCode";
    code.name = "Code";
    code.bundleURL = "file:///Applications/Code.app/";
    code.info = platform::BundleInfo{{{"Code", {"vscode"}}}};
    code.windows.push_back(node("AXWindow").id("w").frame(0, 0, 1200, 800).child(strip));
    platform::sim::NodeId added = 0;
    code.onOpenURL = {1.0, {platform::sim::Effect::call([&added](Desktop& desk, platform::sim::NodeId) {
                          added =
                              desk.addChild(desk.find("strip"), node("AXRadioButton")
                                                                    .title("Login bug")
                                                                    .description("Login bug, Editor Group 1")
                                                                    .value(0.0)
                                                                    .frame(0, 30, 160, 30));
                      })}};
    d->addApp(code);
    SessionCache::remember(ChatHistory::Session{id, {"Login bug"}, 0, ""}, "Login bug");
    Place place(531, "Code", std::string("com.microsoft.VSCode"), {}, d->element("w"), "Code");
    d->resetCalls();
    std::int64_t reopens = 0, found = 0;
    for (auto _ : state) {
        auto reopen = PlaceStepAccess::reopen(place, "Login bug");
        platform::RunLoop::main().advance(3.5);
        if (reopen.isDone() && reopen.result()) ++found;
        ++reopens;
        state.PauseTiming();
        if (added) d->remove(added); // closed again for the next round
        added = 0;
        state.ResumeTiming();
    }
    state.counters["calls/reopen"] = double(d->calls(531)) / double(reopens);
    state.counters["found"] = double(found) / double(reopens);
    platform::RunLoop::main().reset();
    SessionCache::resetForTesting();
}
BENCHMARK(BM_Reopen)->Arg(10)->Arg(60);

} // namespace

BENCHMARK_MAIN();
