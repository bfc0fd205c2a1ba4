#pragma once
// Tabs: the readers that find, name and judge tabs and sidebar chat rows in
// other applications' accessibility trees.
//
// This header grows with every reader of tabs and rows; the members are
// spread over several .cpp files named after what they hold (TabsNames.cpp:
// the walk budget, the element primitives, display names, title cleaning and
// the chat-or-page test).
//
// Threads: `budget`, `isTab`, `isViewName`, `hasShortcut` and `isChatOrPage`
// belong to the main thread. `children`, `frame`, `label`, `firstText` and
// `base` keep no state and are also called from detached probes while the
// main thread uses them. Probes never read `budget`: they receive it as an
// argument.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ax/Element.h"
#include "platform/ax/Geometry.h"

class Tabs {
  public:
    Tabs() = delete;

    // --- Walk budget -----------------------------------------------------------

    // The seconds allowed to one tree walk: a walk's deadline is its start plus
    // the budget in force. Main thread only; change it through `BudgetScope`.
    static inline double budget = 0.4;

    // Sets `Tabs::budget` for the length of one operation and puts the previous
    // value back when it goes out of scope, on every path.
    class BudgetScope {
      public:
        explicit BudgetScope(double seconds) : previous_(budget) { budget = seconds; }
        ~BudgetScope() { budget = previous_; }
        BudgetScope(const BudgetScope&) = delete;
        BudgetScope& operator=(const BudgetScope&) = delete;
        // The value that was in force before and comes back at the end.
        double previous() const { return previous_; }

      private:
        double previous_;
    };

    // --- Element primitives ----------------------------------------------------

    // The element's "AXChildren" in the application's order; empty when they
    // cannot be read or are not a list of elements.
    static std::vector<platform::ax::Element> children(const platform::ax::Element& element);

    // The element's screen rectangle from "AXPosition" and "AXSize"; nothing
    // when either cannot be read. A value of another kind leaves its half zero.
    static std::optional<platform::Rect> frame(const platform::ax::Element& element);

    // Whether the element is a tab: an "AXTab", or an "AXRadioButton" that is a
    // tab button or sits directly in an "AXTabGroup".
    static bool isTab(const platform::ax::Element& element);

    // --- Names -------------------------------------------------------------------

    // The element's cleaned display name: its description, else its title, else
    // (for a row) the first text below it; nothing when none of these applies.
    // The cleaning may leave the empty text, which is then the name.
    static std::optional<std::string> label(const platform::ax::Element& element);

    // A raw tab or window title cleaned of status glyphs, spinners, extra lines
    // and the decorations messengers, editors and agents add, so that the same
    // chat keeps one name. Never fails; may give the empty text.
    static std::string base(std::string_view raw);

    // Section names of messengers and workspaces that are never a chat.
    static constexpr std::array<std::string_view, 22> viewNames = {
        "Contacts",   "Calls",     "Chats",         "Settings", "Online",  "All",      "Pending", "Blocked",
        "Add Friend", "Messages",  "Files & links", "Files",    "Canvas",  "Canvases", "Pins",    "Bookmarks",
        "Lists",      "Workflows", "About",         "Members",  "Threads", "Context",
    };

    // Whether a cleaned label names a view: equal to a view name, or a view name
    // followed directly by a comma ("Chats, 3 unread").
    static bool isViewName(std::string_view name);

    // Whether a tab stands for a chat or page rather than a view of the
    // application, an icon-only button or one of a strip of shortcut tabs.
    static bool isChatOrPage(const platform::ax::Element& tab);

    // --- Sidebar chat lists, the window walk, selection, headers -----------------
    // (TabsLists.cpp, TabsWalk.cpp, TabsHeader.cpp)

    // The rows of a sidebar chat list when the element's children form one (a
    // column of wide buttons, rows, links or check boxes that marks a selected
    // one); nothing otherwise. Judged on the children's shape alone.
    static std::optional<std::vector<platform::ax::Element>> listItems(const platform::ax::Element& in);

    // Whether the element is one of the rows that `listItems` gives for its
    // parent, grandparent or great-grandparent.
    static bool isListItem(const platform::ax::Element& element);

    // Every chat tab and every sidebar chat row of a window, in walk order. At
    // most 6000 elements and 59 levels below the window are examined, and the
    // walk ends when `budget` seconds have passed since it began.
    static std::vector<platform::ax::Element> all(const platform::ax::Element& in);

    // Whether a tab or row is the selected one. Slack rows, Kimi links and
    // Discord links are judged by their name in the window title.
    static bool isSelected(const platform::ax::Element& element);

    // The selected tab or row that holds an input field (or, without a field,
    // the one selected tab or row of the window); nothing when none or several
    // fit.
    static std::optional<platform::ax::Element> tab(const std::optional<platform::ax::Element>& containing,
                                                    const platform::ax::Element& in);

    // Whether a row or tab is open: selected, or named by the header above the
    // application's focused element.
    static bool isOpen(const platform::ax::Element& element, platform::Pid pid, const platform::ax::Element& in);

    // A static text or button above a rectangle, as the header walk finds it.
    struct HeaderEntry {
        double top = 0;                 // screen y of the element's top edge
        double width = 0;               // the element's width
        std::vector<std::string> texts; // label, then "AXValue", each when present and not empty
        friend bool operator==(const HeaderEntry&, const HeaderEntry&) = default;
    };

    // The topmost band of header entries: those within 60 points of the
    // highest one, ordered by top (entries at the same top keep their order).
    static std::vector<HeaderEntry> headerBand(const std::vector<HeaderEntry>& entries);

    // The chat name a band shows: the widest entry's first text, cleaned, when
    // that entry is at least 100 points wide.
    static std::optional<std::string> headerPick(const std::vector<HeaderEntry>& band);

    // The name of the chat whose header stands above an input field in a
    // window, within the current `budget`.
    static std::optional<std::string> headerName(const std::optional<platform::ax::Element>& above,
                                                 const platform::ax::Element& in);

    // Whether a cleaned label is among the header texts above a rectangle.
    static bool headerNames(std::string_view label, const platform::Rect& above, const platform::ax::Element& in,
                            double budget);

  private:
    // The header entries above a rectangle below a root element, in walk order.
    static std::vector<HeaderEntry> headerEntries(const platform::Rect& above, const platform::ax::Element& in,
                                                  double budget);

    // Every text of the header band above a rectangle, label before value.
    static std::vector<std::string> headerTexts(const platform::Rect& above, const platform::ax::Element& in,
                                                double budget);

    // `listItems` of an element whose role (the empty text when unreadable) and
    // children the caller has already read.
    static std::optional<std::vector<platform::ax::Element>>
    listItems(const platform::ax::Element& in, std::string_view role,
              const std::vector<platform::ax::Element>& children);

    // One of the candidates: the only one, or the one whose strip ends
    // nearest above the field's middle.
    static std::optional<platform::ax::Element> tab(const std::vector<platform::ax::Element>& among,
                                                    const std::optional<platform::Rect>& fieldBox);

    // The sidebar row left of a field that the header above the field names.
    static std::optional<platform::ax::Element> itemNamedAbove(const platform::Rect& fieldBox,
                                                               const platform::ax::Element& in);

    // --- (end of the lists, walk and header block) -------------------------------

    // The first static-text value or description below an element, depth
    // first in child order, at most four levels down from depth 0.
    static std::optional<std::string> firstText(const platform::ax::Element& in, int depth);

    // Whether the element's own raw text (description, else title) carries a
    // shortcut hint such as "(⌘1)".
    static bool hasShortcut(const platform::ax::Element& element);
};
