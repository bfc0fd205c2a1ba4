// Capturing the front window as a place, and the readers it is made of: the
// title rule, the page and document addresses and the lowest text input.

#include <array>
#include <string_view>
#include <utility>

#include "ax/AXRead.h"
#include "ax/TabsFields.h"
#include "ax/TabsNames.h"
#include "ax/TabsWalk.h"
#include "brands/BrandIcons.h"
#include "brands/Favicons.h"
#include "chat/Kimi.h"
#include "places/Place.h"
#include "places/RowRole.h"
#include "platform/ax/Value.h"
#include "platform/loop/Clock.h"
#include "platform/text/Text.h"

namespace {

using platform::Url;
using platform::ax::Element;

// Messages to the application element of a capture wait at most this long.
constexpr double applicationTimeout = 0.25;
// What a capture asks of the application, and of a browser window without a page address: each
// in one call.
constexpr std::array<std::string_view, 2> frontReads = {"AXFocusedWindow", "AXFocusedUIElement"};
constexpr std::array<std::string_view, 2> browserWindowReads = {"AXTitle", "AXDocument"};
// The tab search may take longer than an everyday walk: the user waits for the pin.
constexpr double tabSearchBudget = 1.2;
// Elements looked at by the title walk and the address walk, the field included.
constexpr int titleWalkLimit = 40;
constexpr int addressWalkLimit = 20;
// The lowest-text-input walk: elements taken from its queue.
constexpr int lowestWalkLimit = 3000;

// An address read from another application, kept without its user name and
// password; nothing when it cannot be kept without them.
std::optional<Url> withoutCredentials(const Url& url) {
    if (!url.user() && !url.password()) return url;
    auto bare = SavedPlace::address(url);
    if (!bare) return std::nullopt;
    return Url::parse(*bare);
}

std::optional<Url> parsedAddress(std::string_view text) {
    auto url = Url::parse(text);
    if (!url) return std::nullopt;
    return withoutCredentials(*url);
}

// The scheme as the address writes it (the parser's accessor lowercases it).
std::string_view writtenScheme(const Url& url) {
    std::string_view text = url.absoluteString();
    const auto colon = text.find(':');
    return colon == std::string_view::npos ? std::string_view() : text.substr(0, colon);
}

// Calls `visit` on the element and its ancestors through "AXParent", at most
// `limit` elements, until `visit` answers true.
template <class Visit> void climb(const Element& from, int limit, Tabs::Memo& memo, Visit&& visit) {
    std::optional<Element> at = from;
    for (int seen = 0; at && seen < limit; ++seen) {
        if (visit(*at)) return;
        at = memo.element(*at, "AXParent");
    }
}

} // namespace

// --- readers ---------------------------------------------------------------------------

std::string Place::titleOf(const Element& window, const std::optional<Element>& field) {
    Tabs::Memo memo;
    return titleOf(window, field, memo);
}

std::string Place::titleOf(const Element& window, const std::optional<Element>& field, Tabs::Memo& memo) {
    std::optional<std::string> pageTitle;
    if (field) {
        climb(*field, titleWalkLimit, memo, [&](const Element& element) {
            if (memo.string(element, "AXRole") != "AXWebArea") return false;
            auto title = memo.string(element, "AXTitle");
            if (!title || title->empty()) return false; // an untitled web area lets the walk go on
            pageTitle = std::move(title);
            return true;
        });
    }
    if (pageTitle) return *pageTitle;
    return memo.string(window, "AXTitle").value_or("");
}

std::optional<Url> Place::pageURL(const std::optional<Element>& field) {
    Tabs::Memo memo;
    return pageURL(field, memo);
}

std::optional<Url> Place::pageURL(const std::optional<Element>& field, Tabs::Memo& memo) {
    if (!field) return std::nullopt;
    std::optional<Url> address;
    climb(*field, addressWalkLimit, memo, [&](const Element& element) {
        if (memo.string(element, "AXRole") != "AXWebArea") return false;
        // The first web area ends the walk, whatever its address reads as.
        if (const auto& value = memo.attribute(element, "AXURL")) {
            if (auto url = value->asUrl())
                address = parsedAddress(platform::text::sanitize(*url));
            else if (auto text = value->asText())
                address = parsedAddress(platform::text::sanitize(*text));
        }
        return true;
    });
    return address;
}

std::optional<std::string> Place::pageHost(const std::optional<Element>& field) {
    auto url = pageURL(field);
    if (!url) return std::nullopt;
    return url->host();
}

std::optional<Url> Place::documentURL(const Element& window) {
    Tabs::Memo memo;
    return documentURL(window, memo);
}

std::optional<Url> Place::documentURL(const Element& window, Tabs::Memo& memo) {
    auto text = memo.string(window, "AXDocument");
    if (!text) return std::nullopt;
    auto url = parsedAddress(*text);
    if (!url) return std::nullopt;
    const std::string_view scheme = writtenScheme(*url);
    if (scheme != "http" && scheme != "https" && scheme != "file") return std::nullopt;
    return url;
}

std::optional<Element> Place::lowestTextArea(const Element& in, bool inPageOnly) {
    std::optional<Element> best;
    double bestY = 0;
    Tabs::breadthFirst(
        in, [](const Element& element) { return Tabs::children(element); }, lowestWalkLimit,
        platform::clock::continuous() + Tabs::budget,
        [&](const Element& element) {
            if (!Tabs::isTextInput(AXRead::string(element, "AXRole"))) return false;
            double y = 0;
            if (auto position = element.copyAttribute("AXPosition"))
                if (auto point = position->asPoint()) y = point->y;
            if ((!best || y > bestY) && (!inPageOnly || Tabs::inPage(element))) {
                best = element;
                bestY = y;
            }
            return false;
        });
    return best;
}

// --- capture ---------------------------------------------------------------------------

std::optional<Place> Place::current(bool withTab, const std::optional<platform::RunningApplication>& of) {
    std::optional<platform::RunningApplication> app = of ? of : platform::Workspace::frontmostApplication();
    if (!app || !*app) return std::nullopt;
    const platform::Pid pid = app->processIdentifier();
    if (pid == platform::Workspace::currentPid()) return std::nullopt; // never capture ourselves

    const Element application = Element::application(pid);
    application.setMessagingTimeout(applicationTimeout);

    const auto fronts = application.copyAttributes(frontReads);
    std::optional<Element> window = AXRead::element(fronts[0]);
    if (!window) window = AXRead::element(application, "AXMainWindow");
    if (!window) return std::nullopt;

    const std::string appName = app->localizedName().value_or("App");
    const std::optional<std::string> bundleID = app->bundleIdentifier();
    // A browser's field is an input of its page: words typed into its address bar would leave
    // as a search. Its own inputs in this window count as no focused element.
    const bool browser = BrandIcons::isBrowser(bundleID);

    // The field: the focused element when it belongs to this window; else the lowest text input.
    std::optional<Element> field;
    if (const auto focused = AXRead::element(fronts[1])) {
        auto focusedWindow = AXRead::element(*focused, "AXWindow");
        if (focusedWindow && *focusedWindow != *window) {
            field = lowestTextArea(*window, browser);
        } else if (browser && !Tabs::inPage(*focused)) {
            if (withTab) field = lowestTextArea(*window, browser);
        } else {
            field = focused;
            // The page itself has focus, not an input: look for the message input below it.
            if (withTab && AXRead::string(*focused, "AXRole") == "AXWebArea")
                if (auto lowest = lowestTextArea(*window, browser)) field = std::move(lowest);
        }
    } else if (withTab) {
        field = lowestTextArea(*window, browser);
    }

    // A pin takes the field: a Chromium browser is asked to open its page when it shows none.
    const auto setManualAccessibility = [&] {
        (void)openAccessibility(application, bundleID);
        openPageOf(application, pid, bundleID, *window);
    };

    if (withTab && bundleID && *bundleID == Kimi::bundleID) {
        setManualAccessibility();
        if (auto shown = Kimi::shown(*window, pid)) {
            std::optional<Element> tabElement;
            if (shown->page == Kimi::Page::work)
                tabElement = Kimi::openRow(*shown);
            else if (shown->name)
                tabElement = Kimi::row(shown->name, shown->key(), *shown);
            std::string title = AXRead::string(*window, "AXTitle").value_or(appName);
            return Place(true, pid, appName, bundleID, iconOf(*app), std::nullopt, *window,
                         Kimi::input(*shown), std::move(title), shown->name, std::move(tabElement),
                         shown->key(), std::nullopt, std::nullopt, std::nullopt);
        }
    }

    // General capture.
    Tabs::Memo memo;
    std::optional<Url> url = pageURL(field, memo);
    if (!url && browser) memo.readTogether(*window, browserWindowReads);
    std::string title = titleOf(*window, field, memo);
    if (!url && browser) url = documentURL(*window, memo);
    std::optional<std::string> host = url ? url->host() : std::nullopt;

    if (withTab) setManualAccessibility();

    std::optional<Element> tabElement;
    std::optional<std::string> tabName;
    {
        // The raised budget holds for the tab search alone and is put back on every path.
        Tabs::BudgetScope scope(withTab ? tabSearchBudget : Tabs::budget);
        if (withTab) {
            const std::string role = field ? AXRead::string(*field, "AXRole").value_or("") : std::string();
            const bool fieldIsRow = RowRole::isRow(role);
            const std::optional<Element> containing = fieldIsRow ? std::nullopt : field;
            tabElement = Tabs::tab(containing, *window);
            // A focused page or other element may sit outside every tab: then the window's one
            // selected tab. A text input without a tab keeps none. (Asking again is only worth it
            // when the first search went by a field.)
            if (!tabElement && !fieldIsRow && !Tabs::isTextInput(role) && containing)
                tabElement = Tabs::tab(std::nullopt, *window);
            if (tabElement) tabName = Tabs::label(*tabElement);
        }
    }

    if (withTab && !tabName) {
        const std::string windowTitle = AXRead::string(*window, "AXTitle").value_or("");
        tabName = BrandIcons::chatInTitle(windowTitle, bundleID);
        if (!tabName) tabName = BrandIcons::chatInTitle(title, bundleID);
        if (!tabName && BrandIcons::isMessenger(bundleID)) tabName = Tabs::headerName(field, *window);
    }

    if (host) Favicons::shared().load(*host); // once per host and run; a failure stays unseen

    std::optional<std::string> tab = tabName;
    if (withTab && !tab && BrandIcons::isWarp(bundleID)) {
        if (auto windowTitle = AXRead::string(*window, "AXTitle")) tab = Tabs::base(*windowTitle);
    }

    Place place(true, pid, appName, bundleID, iconOf(*app), std::move(host), *window, std::move(field), title,
                std::move(tab), std::move(tabElement), std::nullopt, std::move(url), std::nullopt,
                std::nullopt);

    // A terminal's mark comes from the title and the tab found above, not from the Warp name.
    if (withTab && BrandIcons::isTerminal(bundleID))
        place.pinnedMark = BrandIcons::key(appName, bundleID, title + " " + tabName.value_or(""));
    return place;
}
