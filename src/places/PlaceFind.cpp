// Binding a saved place to a live window again, the window check, and finding a
// place's input field again after its application rebuilt the view.

#include <utility>
#include <vector>

#include "ax/AppKinds.h"
#include "ax/AXRead.h"
#include "ax/TabsFields.h"
#include "ax/TabsNames.h"
#include "chat/Kimi.h"
#include "places/Place.h"
#include "places/TabWindows.h"
#include "platform/ax/Value.h"
#include "platform/log.h"

namespace {

using platform::ax::Element;

// Messages to the application element of a binding wait at most this long.
constexpr double applicationTimeout = 0.25;

// The windows an application element lists; none when "AXWindows" cannot be read or holds
// something other than a list of elements.
std::optional<std::vector<Element>> windowsOf(const Element& application) {
    auto value = application.copyAttribute("AXWindows");
    if (!value) return std::nullopt;
    return value->asElements();
}

bool isKimi(std::string_view bundleID) {
    return bundleID == Kimi::bundleID;
}

} // namespace

std::optional<Place> Place::find(const SavedPlace& saved, bool needsField) {
    const auto running = platform::RunningApplication::withBundleIdentifier(saved.bundleID);
    if (running.empty()) return std::nullopt;
    const platform::RunningApplication& app = running.front();
    const platform::Pid pid = app.processIdentifier();

    const Element application = Element::application(pid);
    application.setMessagingTimeout(applicationTimeout);
    (void)openAccessibility(application, saved.bundleID);

    const auto windows = windowsOf(application);
    if (!windows || windows->empty()) return std::nullopt;

    const std::optional<std::string> bundleID = saved.bundleID;
    const bool kimi = isKimi(saved.bundleID);
    const bool browser = BrandIcons::isBrowser(bundleID);
    const bool searchesTab = !kimi && saved.tab.has_value();
    const std::string target = normalized(saved.title);
    const auto normalizedTitle = [](const Element& window) {
        return normalized(AXRead::string(window, "AXTitle").value_or(""));
    };

    // The tab search runs first; a window showing the saved address still wins over it. The tab
    // searches and the field search below read through one memo: a binding asks each attribute
    // of each element at most once.
    //
    // A tab proves its window when it is the window's selected tab or the window's title names
    // it: every window of a native tab group (Terminal's tabs) shows the whole tab bar, so the
    // first window listing the tab may be another tab's. Only when no window proves the tab is
    // the first window listing it taken (a browser tab behind another tab of its window). A
    // sidebar row is not a tab: its window holds the one input of every chat.
    Tabs::Memo reads;
    const std::string bare = searchesTab ? TabWindows::bareName(*saved.tab) : std::string();
    const auto proves = [&](const Element& window, const Element& found) {
        return !Tabs::isTabWith(found, reads) || TabWindows::shows(window, found, bare, reads);
    };
    std::optional<Element> byTab, tabInWindow;
    if (searchesTab) {
        std::optional<Element> listing, listed;
        for (const auto& window : *windows) {
            auto tab = Tabs::find(*saved.tab, window, reads);
            if (!tab) continue;
            if (proves(window, *tab)) {
                byTab = window;
                tabInWindow = std::move(tab);
                break;
            }
            if (!listing) {
                listing = window;
                listed = std::move(tab);
            }
        }
        if (!byTab && listing) {
            byTab = std::move(listing);
            tabInWindow = std::move(listed);
        }
    }
    std::optional<Element> byAddress;
    if (browser && saved.url) {
        for (const auto& window : *windows) {
            const auto document = documentURL(window);
            if (document && document->absoluteString() == *saved.url) {
                byAddress = window;
                break;
            }
        }
    }

    std::optional<Element> chosen = byAddress ? byAddress : byTab;
    if (!chosen) {
        for (const auto& window : *windows) {
            if (normalizedTitle(window) == target) {
                chosen = window;
                break;
            }
        }
    }
    if (!chosen && !target.empty()) {
        for (const auto& window : *windows) {
            if (normalizedTitle(window).find(target) != std::string::npos) {
                chosen = window;
                break;
            }
        }
    }
    if (!chosen && windows->size() == 1 && !browser) chosen = windows->front();
    if (!chosen) return std::nullopt;

    // The tab element in the chosen window (the tab search's find when it chose the window);
    // the field below it. A window that does not show the saved tab gives no field: its input
    // belongs to the tab it shows.
    std::optional<Element> tabElement;
    if (searchesTab) tabElement = chosen == byTab ? tabInWindow : Tabs::find(*saved.tab, *chosen, reads);
    // A browser's field is an input of its page, never of the browser itself; a Chromium browser
    // is asked to open its page when it shows none.
    std::optional<Element> field;
    if (needsField && !kimi && !(tabElement && !proves(*chosen, *tabElement))) {
        openPageOf(application, pid, bundleID, *chosen);
        if (tabElement) field = Tabs::field(*tabElement, std::nullopt, *chosen, reads, browser);
        if (!field) field = lowestTextArea(*chosen, browser);
    }

    std::optional<platform::Url> url;
    if (saved.url) url = platform::Url::parse(*saved.url);
    std::string title = AXRead::string(*chosen, "AXTitle").value_or(saved.title);
    std::string appName = app.localizedName().value_or(saved.appName);
    std::optional<std::string> sessionID = browser ? std::nullopt : saved.session;

    return Place(true, pid, std::move(appName), bundleID, iconOf(app), saved.host, *chosen, std::move(field),
                 std::move(title), saved.tab, std::move(tabElement), saved.page, std::move(url),
                 std::move(sessionID), std::nullopt);
}

bool Place::hasWindow(std::string_view bundleID) {
    const auto running = platform::RunningApplication::withBundleIdentifier(bundleID);
    if (running.empty()) return false;
    const auto windows = windowsOf(Element::application(running.front().processIdentifier()));
    return windows && !windows->empty();
}

void Place::reviveField() {
    if (bundleID && isKimi(*bundleID)) {
        const auto shown = Kimi::shown(window, pid);
        if (!shown) return; // nothing recognisable: keep what there is
        field = shown->matches(page, tab) ? Kimi::input(*shown) : std::nullopt;
        return;
    }
    // A browser's field is an input of its page: its address bar or find bar never is.
    const bool browser = BrandIcons::isBrowser(bundleID);
    if (field && Tabs::isTextInput(AXRead::string(*field, "AXRole")) && (!browser || Tabs::inPage(*field)))
        return;

    const auto found = [&](std::optional<Element> input) {
        field = std::move(input);
        tileLog.log("field of %{public}s was gone, found again: %{bool,public}d", appName, field.has_value());
    };
    if (tabElement && Tabs::isTab(*tabElement)) {
        // A tab the window does not show (behind the selected tab, or listed in the tab bar
        // another tab's window shares) has no input there: the window's input is the other tab's.
        Tabs::Memo reads;
        if (!TabWindows::shows(window, *tabElement, TabWindows::bareName(tab.value_or("")), reads))
            return found(std::nullopt);
        return found(Tabs::field(*tabElement, std::nullopt, window, browser));
    }

    const Element application = Element::application(pid);
    if (auto focused = AXRead::element(application, "AXFocusedUIElement")) {
        if (Tabs::isTextInput(AXRead::string(*focused, "AXRole")) && (!browser || Tabs::inPage(*focused))) {
            const auto focusedWindow = AXRead::element(*focused, "AXWindow");
            if (focusedWindow && *focusedWindow == window) return found(focused);
        }
    }
    found(lowestTextArea(window, browser));
}
