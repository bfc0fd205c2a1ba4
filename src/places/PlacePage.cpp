// A browser's page and the accessibility switches: Electron builds its tree when asked through
// "AXManualAccessibility"; a Chromium browser does not know that switch and opens its page
// content on a read of its application element's role (basic content) or on
// "AXEnhancedUserInterface" (the whole tree, 2 s after the last set).

#include "ax/AppKinds.h"
#include "ax/AXRead.h"
#include "ax/TabsCache.h"
#include "ax/TabsFields.h"
#include "places/Place.h"
#include "platform/ax/Value.h"
#include "platform/log.h"
#include "platform/loop/Task.h"

namespace {

using platform::ax::Element;
using platform::ax::Value;

// Looking for the page again after the switch: the browser opens it 2 s after the set.
constexpr int pageLooks = 6;
constexpr double pageLookPause = 0.5;

constexpr std::string_view enhancedSwitch = "AXEnhancedUserInterface";

} // namespace

platform::ax::Error Place::openAccessibility(const Element& application,
                                             const std::optional<std::string>& bundleID) {
    const auto answer = application.setAttribute("AXManualAccessibility", Value::boolean(true));
    if (BrandIcons::isChromium(bundleID)) (void)AXRead::string(application, "AXRole");
    return answer;
}

void Place::openPageOf(const Element& application, platform::Pid pid,
                       const std::optional<std::string>& bundleID, const Element& window) {
    if (!BrandIcons::isChromium(bundleID) || Tabs::pageSwitchTurned(pid)) return;
    if (Tabs::showsPage(window) || AXRead::isTrue(application, enhancedSwitch)) return;
    // Every set restarts the browser's wait, so it is made once; a window manager that turns the
    // switch off around its moves turns it on again itself.
    Tabs::notePageSwitchTurned(pid);
    const auto turned = application.setAttribute(enhancedSwitch, Value::boolean(true));
    tileLog.log("page of %{public}s closed to accessibility: interface switch set %{bool,public}d",
                bundleID.value_or("-"), turned == platform::ax::Error::success);
}

platform::Task<bool> Place::openPage() const {
    // The place may change while this waits: what it needs is copied first.
    const platform::Pid at = pid;
    const std::optional<std::string> app = bundleID;
    const Element in = window;
    const std::string name = appName;
    if (!BrandIcons::isChromium(app) || Tabs::showsPage(in)) co_return true;
    if (!AXRead::string(in, "AXRole")) co_return true; // a window gone is found again elsewhere

    const Element application = Element::application(at);
    (void)openAccessibility(application, app);
    openPageOf(application, at, app, in);
    for (int look = 0; look < pageLooks; ++look) {
        co_await platform::sleep(pageLookPause);
        if (Tabs::showsPage(in)) co_return true;
    }
    tileLog.log("page of %{public}s stays closed to accessibility: no input in it", name);
    co_return false;
}
