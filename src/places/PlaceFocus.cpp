// Focusing a place: bringing its application and window forward and the
// keyboard focus into its field, then asking again while the application
// does not come forward.

#include <array>
#include <cstdint>
#include <utility>

#include "places/Place.h"
#include "platform/ax/Value.h"
#include "platform/log.h"
#include "platform/loop/Task.h"
#include "platform/ShowDesktop.h"

namespace {

// The pauses before each repeated request, in seconds.
constexpr std::array<double, 3> reaskDelays = {0.120, 0.250, 0.400};

std::string nameOf(const platform::RunningApplication& app) {
    return app.localizedName().value_or("app");
}

// The requests that bring a window and its application forward: raise the
// window, make it main, make the application frontmost, activate it. Every
// answer is ignored (a window that is gone simply refuses).
void bringForward(const platform::RunningApplication& app, const platform::ax::Element& window) {
    window.performAction("AXRaise");
    window.setAttribute("AXMain", platform::ax::Value::boolean(true));
    platform::ax::Element::application(app.processIdentifier())
        .setAttribute("AXFrontmost", platform::ax::Value::boolean(true));
    app.activate(0);
}

bool inFront(platform::Pid pid) {
    auto front = platform::Workspace::frontmostApplication();
    return front && front->processIdentifier() == pid;
}

// Asks again after each pause while this is still the latest focus request and
// the application has not come forward. The place is the caller's copy.
platform::Task<> reask(std::int64_t generation, platform::Pid pid, platform::RunningApplication app,
                       Place place) {
    for (double delay : reaskDelays) {
        co_await platform::sleep(delay);
        if (Place::focusGeneration != generation) co_return;
        if (inFront(pid)) co_return;
        tileLog.log("focus: %{public}s not in front yet, asked again", nameOf(app));
        bringForward(app, place.window);
    }
}

} // namespace

void Place::focus() const {
    auto app = platform::RunningApplication::withProcessIdentifier(pid);
    if (!app || app->isTerminated()) return;

    Desktop::leaveShowDesktop();
    if (app->isHidden()) app->unhide();
    window.setAttribute("AXMinimized", platform::ax::Value::boolean(false));

    // An application that runs without any window is opened again, which makes
    // it show one. A list that cannot be read tells nothing and is passed over.
    auto windows = platform::ax::Element::application(pid).copyAttribute("AXWindows");
    if (windows) {
        auto list = windows->asElements();
        auto bundle = app->bundleURL();
        if (list && list->empty() && bundle) {
            tileLog.log("focus: %{public}s has no open window, reopening it", nameOf(*app));
            platform::OpenConfiguration configuration;
            configuration.activates = true;
            platform::Workspace::openApplication(*bundle, configuration);
        }
    }

    bringForward(*app, window);
    if (field) field->setAttribute("AXFocused", platform::ax::Value::boolean(true));

    const std::int64_t generation = ++focusGeneration;
    // The task runs on by itself; dropping its handle does not stop it.
    reask(generation, pid, *app, *this);
}
