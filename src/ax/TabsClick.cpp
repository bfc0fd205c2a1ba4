// Tabs: synthetic clicks that put the pointer back where the user had it.

#include "ax/TabsDetail.h"
#include "ax/TabsFields.h"
#include "platform/log.h"
#include "platform/loop/Clock.h"

using platform::Point;
namespace events = platform::events;

namespace {

// A click following the previous one by less than this returns the pointer to
// the previous click's home.
constexpr double homeKeptFor = 0.5;

// Whether the element that would receive a click at the point belongs to the
// process. The click goes to whatever window lies on top there, so a point over
// another application's window must not be clicked on this process's behalf.
bool pointBelongsTo(Point at, platform::Pid pid) {
    const auto hit = platform::ax::Element::systemWide().elementAtPosition(at.x, at.y);
    if (!hit.ok()) return false;
    const auto owner = hit->pid();
    return owner.ok() && *owner == pid;
}

} // namespace

std::vector<Tabs::ClickEvent> Tabs::clickEvents(Point at, Point home) {
    return {
        {events::Type::leftMouseDown, at},
        {events::Type::leftMouseUp, at},
        {events::Type::mouseMoved, home},
    };
}

Point Tabs::pointerHome(Point current, const std::optional<Home>& last, platform::Date now) {
    if (last && now - last->when < homeKeptFor) return last->at;
    return current;
}

void Tabs::click(Point at, platform::Pid pid) {
    if (!pointBelongsTo(at, pid)) {
        tileLog.log(
            "click at (%{public}.1f, %{public}.1f) not posted: no element of pid %{public}d lies there", at.x,
            at.y, pid);
        return;
    }

    const auto source = events::Source::create(events::SourceState::combinedSession);
    const events::Source* from = source ? &*source : nullptr;

    Point home = at;
    const auto current = events::Event::create(from);
    if (current) {
        const platform::Date now = platform::clock::now();
        home = pointerHome(current->location(), lastHome, now);
        lastHome = Home{home, now};
    } else {
        lastHome.reset();
    }

    for (const ClickEvent& step : clickEvents(at, home)) {
        if (auto event = events::Event::mouse(from, step.type, step.at, events::MouseButton::left))
            events::post(events::TapLocation::hid, *event);
    }

    if (current) events::warpCursor(home);
}
