#pragma once
// Tabs that are windows. AppKit's native window tabs (Terminal's tabs, Finder's, TextEdit's) are
// each a window of their own, and every window of one tab group shows the same tab bar: a tab
// listed in a window's bar does not say that the window shows it, nor that the window's input
// belongs to it. These tests tell whether a window shows a wanted tab.

#include <string>
#include <string_view>

#include "ax/TabsMemo.h"
#include "platform/ax/Element.h"

namespace TabWindows {

// The wanted name as a window title shows it: cleaned (`Tabs::base`), without any "…", trimmed
// of blanks (not of line breaks).
std::string bareName(std::string_view wanted);

// Whether a window shows a tab found in it: the tab is selected in its bar, or the window's title
// contains the bare name (caseless; an empty bare name proves nothing).
bool shows(const platform::ax::Element& window, const platform::ax::Element& tab, std::string_view bare,
           Tabs::Memo& memo);

// Whether a tab is a button of a native tab group: its "AXTabGroup" is a direct child of a window.
bool isWindowTab(const platform::ax::Element& tab, Tabs::Memo& memo);

} // namespace TabWindows
