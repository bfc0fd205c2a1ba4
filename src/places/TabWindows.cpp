// Tabs that are windows: the bare name a window title shows, and whether a window shows a tab.

#include "places/TabWindows.h"

#include "ax/TabsNames.h"
#include "ax/TabsWalk.h"
#include "platform/text/Text.h"

namespace {

constexpr std::string_view ellipsis = "\u2026";

} // namespace

std::string TabWindows::bareName(std::string_view wanted) {
    const std::string cleaned = Tabs::base(wanted);
    std::string out;
    out.reserve(cleaned.size());
    for (std::size_t at = 0; at < cleaned.size();) {
        // Compares the whole byte sequence: in UTF-8 it cannot match inside another character, so
        // the bytewise copy below keeps other characters intact.
        if (cleaned.compare(at, ellipsis.size(), ellipsis) == 0) {
            at += ellipsis.size();
            continue;
        }
        out.push_back(cleaned[at++]);
    }
    // Trimmed last, since dropping an ellipsis can expose a blank: "Notes …" becomes "Notes " and
    // then "Notes".
    return std::string(platform::text::trim(out, platform::text::blanks));
}

bool TabWindows::shows(const platform::ax::Element& window, const platform::ax::Element& tab,
                       std::string_view bare, Tabs::Memo& memo) {
    if (Tabs::isSelectedWith(tab, memo)) return true;
    // Every title contains the empty text, so without this test any window would pass.
    if (bare.empty()) return false;
    return platform::text::caseInsensitiveContains(memo.string(window, "AXTitle").value_or(""), bare);
}

bool TabWindows::isWindowTab(const platform::ax::Element& tab, Tabs::Memo& memo) {
    const auto bar = memo.element(tab, "AXParent");
    if (!bar || memo.string(*bar, "AXRole") != "AXTabGroup") return false;
    // Only the bar's direct parent counts: a tab group nested deeper in the window gives false, as
    // does a missing parent.
    const auto window = memo.element(*bar, "AXParent");
    return window && memo.string(*window, "AXRole") == "AXWindow";
}
