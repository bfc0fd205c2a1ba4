// A place's answers about itself: the same window, shown in front, still alive,
// its live names and its brand mark.

#include <array>
#include <string_view>
#include <utility>

#include "ax/AXRead.h"
#include "ax/TabsCache.h"
#include "ax/TabsNames.h"
#include "ax/TabsWalk.h"
#include "brands/BrandIcons.h"
#include "chat/Kimi.h"
#include "places/Place.h"
#include "platform/text/Text.h"

namespace {

using platform::ax::Element;

// What the title refresh asks of a window, read in one call: a browser window's title and
// document, another window's title, and the role of either, which the liveness check of the
// same moment asks next.
constexpr std::array<std::string_view, 3> browserWindowReads = {"AXTitle", "AXDocument", "AXRole"};
constexpr std::array<std::string_view, 2> windowReads = {"AXRole", "AXTitle"};

bool isKimi(const std::optional<std::string>& bundleID) {
    return bundleID && *bundleID == Kimi::bundleID;
}

// The text without its leading characters that are neither letters nor numbers.
std::string_view withoutLeadingSigns(std::string_view text) {
    std::size_t offset = 0;
    for (std::string_view character : platform::text::graphemes(text)) {
        if (platform::text::characterIsLetter(character) || platform::text::characterIsNumber(character))
            break;
        offset += character.size();
    }
    return text.substr(offset);
}

} // namespace

bool Place::sameWindow(const Place& other) const {
    return pid == other.pid && window == other.window;
}

bool Place::isShown(const Place& front, bool fresh) const {
    Tabs::Memo memo;
    return isShown(front, fresh, memo);
}

bool Place::isShown(const Place& front, bool fresh, Tabs::Memo& memo) const {
    if (!sameWindow(front)) return false;
    if (isKimi(bundleID)) return Kimi::current(page, kimiName(), tabElement, window, pid, fresh).has_value();
    if (!tab) return true; // the window itself is the place
    if (BrandIcons::isWarp(bundleID)) return Tabs::base(memo.string(window, "AXTitle").value_or("")) == *tab;
    if (!tabElement) return false;
    if (Tabs::isSelectedWith(*tabElement, memo)) return true;
    if (fresh) {
        const auto role = memo.string(*tabElement, "AXRole");
        if (role != "AXLink" && role != "AXRow" && role != "AXButton") return false;
        return Tabs::isOpen(*tabElement, pid, window);
    }
    return Tabs::isOpenCached(*tabElement, *tab, pid, window, memo);
}

bool Place::windowGone() const {
    Tabs::Memo memo;
    return windowGone(memo);
}

bool Place::windowGone(Tabs::Memo& memo) const {
    auto app = platform::RunningApplication::withProcessIdentifier(pid);
    if (!app || app->isTerminated()) return true;
    // Only the invalid-element code means the window is gone; a stall or any other failure is alive.
    return memo.attribute(window, "AXRole").error() == platform::ax::Error::invalidUIElement;
}

bool Place::refreshTitle() {
    Tabs::Memo memo;
    return refreshTitle(memo);
}

bool Place::refreshTitle(Tabs::Memo& memo) {
    if (isKimi(bundleID)) {
        if (page == Kimi::raw(Kimi::Page::work) && tabElement) {
            if (auto label = Tabs::label(*tabElement); label && tab != label) {
                tab = std::move(label);
                return true;
            }
        }
        auto shown = Kimi::current(page, tab, tabElement, window, pid, false);
        if (!shown || !shown->name) return false;
        if (tab == shown->name) return false;
        tab = shown->name;
        return true;
    }

    std::optional<platform::Url> newURL = pageURL(field, memo);
    const bool browser = BrandIcons::isBrowser(bundleID);
    // Without a page address a browser window's title and document are both asked, and without a
    // field another window's title: in one call, with the role the liveness check asks.
    if (!newURL && browser)
        memo.readTogether(window, browserWindowReads);
    else if (!field && !browser)
        memo.readTogether(window, windowReads);
    const std::string newTitle = titleOf(window, field, memo);
    if (!newURL && browser) {
        // The window's document belongs to whatever tab is in front: only take it while the
        // window title still names the pinned tab.
        if (showsPinned(tab, memo.string(window, "AXTitle").value_or(""))) newURL = documentURL(window, memo);
    }

    bool changed = false;
    if (!newTitle.empty() && newTitle != title) {
        title = newTitle;
        changed = true;
    }
    if (newURL && newURL != url) {
        url = std::move(newURL);
        changed = true;
    }
    return changed;
}

std::string Place::shownTitle() const {
    if (tab) return *tab;
    const std::string_view shown = withoutLeadingSigns(title);
    if (shown.empty()) return appName;
    return std::string(shown);
}

std::optional<std::string> Place::kimiName() const {
    if (page == Kimi::raw(Kimi::Page::work) && tabElement)
        if (auto label = Tabs::label(*tabElement)) return label;
    return tab;
}

std::optional<std::string> Place::brandKey() const {
    if (sessionID && !BrandIcons::isBrowser(bundleID)) return "claudecode";
    if (pinnedMark) return pinnedMark;
    auto keyOf = [&] { return BrandIcons::key(appName, bundleID, tab ? title + " " + *tab : title); };
    if (!brandMemo_) return keyOf(); // a place moved from
    BrandMemo& memo = *brandMemo_;
    if (!memo.known || memo.appName != appName || memo.bundleID != bundleID || memo.title != title ||
        memo.tab != tab)
        memo = BrandMemo{true, appName, bundleID, title, tab, keyOf()};
    return memo.key;
}

bool Place::showsPinned(const std::optional<std::string>& tab, std::string_view windowTitle) {
    if (!tab) return true;
    return platform::text::caseInsensitiveContains(windowTitle, *tab);
}

bool Place::takesOnlyWindow(const std::optional<std::string>& bundleID) {
    return !BrandIcons::isBrowser(bundleID);
}

std::string Place::normalized(std::string_view text) {
    return platform::text::lowercased(withoutLeadingSigns(text));
}
