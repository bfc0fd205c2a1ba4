#pragma once
// Tabs: the element primitives (children, frame, the tab test), display names,
// title cleaning and the chat-or-page test.
//
// Threads: `isTab`, `isViewName` and `isChatOrPage` belong to the main thread.
// `children`, `frame`, `label` and `base` keep no state and are also called
// from detached probes while the main thread uses them.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ax/TabsMemo.h"
#include "platform/ax/Element.h"
#include "platform/ax/ScreenGeometry.h"

namespace Tabs {

// --- Element primitives ----------------------------------------------------

// The element's "AXChildren" in the application's order; empty when they
// cannot be read or are not a list of elements.
std::vector<platform::ax::Element> children(const platform::ax::Element& element);

// The element's screen rectangle from "AXPosition" and "AXSize"; nothing
// when either cannot be read. A value of another kind leaves its half zero.
std::optional<platform::Rect> frame(const platform::ax::Element& element);

// Whether the element is a tab: an "AXTab", or an "AXRadioButton" that is a
// tab button or sits directly in an "AXTabGroup".
bool isTab(const platform::ax::Element& element);
// The same, reading through the caller's memo (see ax/TabsMemo.h).
bool isTabWith(const platform::ax::Element& element, Memo& memo);

// --- Names -------------------------------------------------------------------

// The element's cleaned display name: its description, else its title, else
// (for a row) the first text below it; nothing when none of these applies.
// The cleaning may leave the empty text, which is then the name.
std::optional<std::string> label(const platform::ax::Element& element);
// The same, reading through the caller's memo (see ax/TabsMemo.h).
std::optional<std::string> labelWith(const platform::ax::Element& element, Memo& memo);

// A raw tab or window title cleaned of status glyphs, spinners, extra lines
// and the decorations messengers, editors, browsers and agents add, so that the same
// chat keeps one name. Never fails; may give the empty text.
std::string base(std::string_view raw);

// Section names of messengers and workspaces that are never a chat.
inline constexpr std::array<std::string_view, 22> viewNames = {
    "Contacts",   "Calls",     "Chats",         "Settings", "Online",  "All",      "Pending", "Blocked",
    "Add Friend", "Messages",  "Files & links", "Files",    "Canvas",  "Canvases", "Pins",    "Bookmarks",
    "Lists",      "Workflows", "About",         "Members",  "Threads", "Context",
};

// Whether a cleaned label names a view: equal to a view name, or a view name
// followed directly by a comma ("Chats, 3 unread").
bool isViewName(std::string_view name);

// Whether a tab stands for a chat or page rather than a view of the
// application, an icon-only button or one of a strip of shortcut tabs.
bool isChatOrPage(const platform::ax::Element& tab);
// Within one window walk the strip test is the same for every tab of a
// strip: the walk keeps each parent's answer (whether any of its tabs shows
// a shortcut hint) so a strip of n tabs costs n sibling scans less.
using StripHints = std::unordered_map<platform::ax::Element, bool>;
bool isChatOrPage(const platform::ax::Element& tab, StripHints& strips);

} // namespace Tabs
