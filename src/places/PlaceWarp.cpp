// Stepping through a Warp window's tabs. Warp shows no tab elements to
// accessibility, so the walk posts the next-tab chord (Command-Shift-]) and
// reads the window title, which names the tab in front, after each step.

#include <string>
#include <utility>

#include "ax/AXRead.h"
#include "ax/TabsNames.h"
#include "places/Place.h"
#include "platform/events.h"
#include "platform/log.h"
#include "platform/loop/Task.h"

namespace {

constexpr int maxSteps = 12;
constexpr int frontPasses = 20;
constexpr double frontPause = 0.05;
constexpr double stepPause = 0.18;
constexpr platform::events::Flags chordFlags = platform::events::commandFlag | platform::events::shiftFlag;

bool inFront(platform::Pid pid) {
    auto front = platform::Workspace::frontmostApplication();
    return front && front->processIdentifier() == pid;
}

// The window title, cleaned; the empty text cleaned when it cannot be read.
std::string titleOf(const Place& place) {
    return Tabs::base(AXRead::string(place.window, "AXTitle").value_or(std::string()));
}

// One step: key-down and key-up of the right-bracket key with Command and
// Shift, posted at the HID level. An event that cannot be made is skipped.
void step(const std::optional<platform::events::Source>& source) {
    const platform::events::Source* from = source ? &*source : nullptr;
    for (bool down : {true, false}) {
        auto event = platform::events::Event::keyboard(from, platform::events::key::rightBracket, down);
        if (!event) continue;
        event->setFlags(chordFlags);
        platform::events::post(platform::events::TapLocation::hid, *event);
    }
}

platform::Task<bool> walk(Place place, std::string wanted) {
    if (titleOf(place) == wanted) co_return true;

    if (!inFront(place.pid)) place.focus();
    for (int pass = 0; pass < frontPasses; ++pass)
        if (!inFront(place.pid)) co_await platform::sleep(frontPause);
    if (!inFront(place.pid)) co_return false;

    const std::string start = titleOf(place);
    const auto source = platform::events::Source::create(platform::events::SourceState::combinedSession);
    step(source);
    int steps = 1;
    co_await platform::sleep(stepPause);

    for (;;) {
        const std::string now = titleOf(place);
        if (now == wanted) {
            tileLog.log("warp tab %{public}s: found by stepping through tabs", wanted);
            co_return true;
        }
        // Back at the tab the walk started from, or out of steps.
        if (now == start || steps >= maxSteps) break;
        // The chord goes to whichever application is in front: once the user has
        // brought another one forward, stepping would press keys in it.
        if (!inFront(place.pid)) break;
        step(source);
        ++steps;
        co_await platform::sleep(stepPause);
    }
    tileLog.log("warp tab %{public}s: not found among the window's tabs", wanted);
    co_return false;
}

} // namespace

platform::Task<bool> Place::showWarpTab(std::string tab) const {
    return walk(*this, std::move(tab));
}
