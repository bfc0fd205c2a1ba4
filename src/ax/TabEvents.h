#pragma once
// TabEvents: accessibility notifications of the watched processes, reduced to
// one call of a change handler per notification that matters.
//
// One observer per watched process, subscribed on the process's application
// element to a fixed list of notifications. A notification that passes the
// filter calls `onChange` with the pid of the element that posted it. The
// application shell keeps two of these for the life of the process: one for
// tab changes in the applications of pinned places (the default notes and
// filter) and one for the front application (`frontNotes`, `frontConcerns`).
//
// Main thread only. Callbacks arrive on the main run loop in the common modes,
// so they also arrive while a menu is open or the user drags.
//
// Lifetime: an object is neither copied nor moved (its observers point at it).
// Destroying it removes every observer's run-loop source and drops the
// observers first, so no notification reaches an object that is gone.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ax/Observer.h"
#include "platform/ax/ScreenGeometry.h"
#include "platform/workspace.h"

class TabEvents {
  public:
    // The filter: a notification name and the posting element's role (read
    // only for "AXTitleChanged"); true lets the notification through.
    using Tells = std::function<bool(std::string_view name, const std::optional<std::string>& role)>;
    using Handler = std::function<void(platform::Pid pid)>;

    // The notifications of tab changes.
    static inline const std::vector<std::string> tabNotes = {"AXSelectedChildrenChanged", "AXTitleChanged"};
    // Tab changes and the moves of the focus between windows and elements.
    static inline const std::vector<std::string> frontNotes = {
        "AXSelectedChildrenChanged", "AXTitleChanged", "AXFocusedWindowChanged", "AXMainWindowChanged",
        "AXFocusedUIElementChanged",
    };

    explicit TabEvents(std::vector<std::string> notes = tabNotes, Tells tells = &TabEvents::concerns);
    ~TabEvents();
    TabEvents(const TabEvents&) = delete;
    TabEvents& operator=(const TabEvents&) = delete;
    TabEvents(TabEvents&&) = delete;
    TabEvents& operator=(TabEvents&&) = delete;

    // The notification names each observer subscribes to, fixed at creation.
    const std::vector<std::string> notes;
    // The filter, fixed at creation.
    const Tells tells;
    // Called with the pid of the posting element (0 when it cannot be read)
    // for each notification that passes the filter. Does nothing until the
    // owner replaces it.
    Handler onChange = [](platform::Pid) {};

    // Brings the watched processes in line with `pids`: processes left out
    // lose their observer; processes without one get one. A process whose
    // observer could subscribe to nothing stays unwatched and is tried again
    // at the next call. A watched process keeps its observer, unless the
    // process it was made for has ended (its pid may now name another).
    void watch(const std::set<platform::Pid>& pids);

    // The processes watched now, in pid order.
    std::vector<platform::Pid> watched() const;

    // Tab filter: "AXSelectedChildrenChanged" from any element, and
    // "AXTitleChanged" of a window.
    static bool concerns(std::string_view name, const std::optional<std::string>& role);
    // Front filter: the tab filter, and the moves of focus between windows and
    // elements.
    static bool frontConcerns(std::string_view name, const std::optional<std::string>& role);

  private:
    struct Watch {
        platform::ax::Observer observer;
        // The launch the observer was made for; none when the workspace did
        // not know the pid.
        std::optional<platform::RunningApplication> app;
    };

    // Removes the observer's run-loop source, then drops the observer.
    void unwatch(std::map<platform::Pid, Watch>::iterator it);

    std::map<platform::Pid, Watch> observers;
};
