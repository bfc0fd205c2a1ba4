// Tabs: synthetic clicks that put the pointer back where the user had it.

#include <cstdint>
#include <optional>

#include "ax/TabsDetail.h"
#include "ax/TabsFields.h"
#include "platform/ax/Element.h"
#include "platform/log.h"
#include "platform/loop/Clock.h"
#include "platform/workspace.h"

using platform::Point;
namespace events = platform::events;

namespace {

// A click following the previous one by less than this returns the pointer to
// the previous click's home.
constexpr double homeKeptFor = 0.5;

// The hit test asks the application under the point, which may hang; it waits
// at most this long, as the other cross-process reads of a place do.
constexpr double hitTimeout = 0.25;

// The owner of the frontmost window that holds the point, from the window
// server's list (no application is asked); 0 when no window holds it, nothing
// when the list cannot be read.
std::optional<std::int64_t> windowOwnerAt(Point at) {
    const auto windows = platform::windowList(true);
    if (!windows) return std::nullopt;
    for (const platform::WindowInfo& window : *windows) {
        if (!window.bounds || !window.ownerPid || !window.bounds->contains(at)) continue;
        return *window.ownerPid;
    }
    return 0;
}

// Whether the element that would receive a click at the point belongs to the
// process. The click goes to whatever window lies on top there, so a point over
// another application's window must not be clicked on this process's behalf.
// A hit test through the system-wide element would wait the process-wide
// messaging time-out (about 6 s) on a hung application, and that time-out can
// only be set for every call of the process at once. So the window server
// names the window on top, and the process's own application element, with a
// short time-out of its own, names the element there.
bool pointBelongsTo(Point at, platform::Pid pid) {
    if (windowOwnerAt(at) != pid) return false;
    const auto application = platform::ax::Element::application(pid);
    application.setMessagingTimeout(hitTimeout);
    const auto hit = application.elementAtPosition(at.x, at.y);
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
