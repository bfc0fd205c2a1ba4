// TabEvents: observers of the watched processes and the filters of their
// notifications.

#include "ax/TabEvents.h"

#include <iterator>

#include "ax/AXRead.h"

using platform::Pid;
using platform::ax::Element;
using platform::ax::Error;
using platform::ax::Observer;

namespace {

// The observer callback. `context` is the TabEvents object the observer
// belongs to; the observer holds no reference to it, and the object removes
// its observers before it goes, so a callback never meets a dead object.
void tabEventArrived(const Element& element, const std::string& name, void* context) {
    if (!context) return;
    auto* events = static_cast<TabEvents*>(context);
    // Only a title change needs the role (a window's title, not a tab's).
    std::optional<std::string> role;
    if (name == "AXTitleChanged") role = AXRead::string(element, "AXRole");
    if (!events->tells(name, role)) return;
    Pid pid = element.pid().optional().value_or(0);
    // The handler may replace itself or end the object: call a copy, and touch
    // nothing of the object afterwards.
    auto handler = events->onChange;
    if (handler) handler(pid);
}

} // namespace

TabEvents::TabEvents(std::vector<std::string> notes, Tells tells)
    : notes(std::move(notes)), tells(std::move(tells)) {}

TabEvents::~TabEvents() {
    while (!observers.empty())
        unwatch(observers.begin());
}

bool TabEvents::concerns(std::string_view name, const std::optional<std::string>& role) {
    if (name == "AXSelectedChildrenChanged") return true;
    return name == "AXTitleChanged" && role == "AXWindow";
}

bool TabEvents::frontConcerns(std::string_view name, const std::optional<std::string>& role) {
    if (concerns(name, role)) return true;
    return name == "AXFocusedWindowChanged" || name == "AXMainWindowChanged" ||
           name == "AXFocusedUIElementChanged";
}

void TabEvents::unwatch(std::map<Pid, Watch>::iterator it) {
    it->second.observer.removeRunLoopSource();
    observers.erase(it);
}

std::vector<Pid> TabEvents::watched() const {
    std::vector<Pid> out;
    out.reserve(observers.size());
    for (const auto& entry : observers)
        out.push_back(entry.first);
    return out;
}

void TabEvents::watch(const std::set<Pid>& pids) {
    // Processes left out lose their observers first.
    for (auto it = observers.begin(); it != observers.end();) {
        auto next = std::next(it);
        if (!pids.count(it->first)) unwatch(it);
        it = next;
    }

    for (Pid pid : pids) {
        if (auto it = observers.find(pid); it != observers.end()) {
            // The process the observer was made for has ended; its pid may
            // name a new process now, which the old observer does not hear.
            if (!it->second.app || !it->second.app->isTerminated()) continue;
            unwatch(it);
        }

        // The launch watched, so that a later call can tell when it ended.
        auto launch = platform::RunningApplication::withProcessIdentifier(pid);
        auto made = Observer::create(pid, [this](const Element& element, const std::string& name) {
            tabEventArrived(element, name, this);
        });
        if (!made) continue;
        Observer observer = std::move(made).value();

        Element app = Element::application(pid);
        bool any = false;
        for (const auto& note : notes) {
            Error added = observer.addNotification(app, note);
            if (added == Error::success || added == Error::notificationAlreadyRegistered) any = true;
        }
        // Nothing subscribed: the observer goes, and the next call tries again.
        if (!any) continue;

        observer.addRunLoopSource(platform::Mode::Common);
        observers.emplace(pid, Watch{std::move(observer), std::move(launch)});
    }
}
