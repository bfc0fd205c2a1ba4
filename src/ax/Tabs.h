#pragma once
// Tabs: the readers that find, name and judge tabs and sidebar chat rows in
// other applications' accessibility trees.
//
// The members are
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
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/ax/Element.h"
#include "platform/ax/Geometry.h"
#include "platform/events.h"
#include "platform/loop/Clock.h"
#include "platform/loop/Task.h"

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
    // Within one window walk the strip test is the same for every tab of a
    // strip: the walk keeps each parent's answer (whether any of its tabs shows
    // a shortcut hint) so a strip of n tabs costs n sibling scans less.
    using StripHints = std::unordered_map<platform::ax::Element, bool>;
    static bool isChatOrPage(const platform::ax::Element& tab, StripHints& strips);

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
    // The chat-or-page test, keeping strip answers in `strips` when given.
    static bool chatOrPage(const platform::ax::Element& tab, StripHints* strips);
    static bool stripHasShortcut(const platform::ax::Element& parent);

    // --- Finding by name, input fields, stop buttons, synthetic clicks -----------
    // (TabsFind.cpp, TabsFields.cpp, TabsClick.cpp)
  public:
    // The tab or sidebar chat row of a window that carries a name (cleaned with
    // `base` first). A tab is preferred; a row is taken only when it is the one
    // row, or the one visible row, carrying the name.
    static std::optional<platform::ax::Element> find(std::string_view name, const platform::ax::Element& in);

    // The first link, button or row, depth first, whose label equals the name as
    // given and whose frame is wider than 0.
    static std::optional<platform::ax::Element> findAny(std::string_view name, const platform::ax::Element& in);

    // The labels of the tabs beside a tab (itself included), in strip order;
    // tabs without a label are left out.
    static std::vector<std::string> strip(const platform::ax::Element& of);

    // Whether a name change in a tab strip is a rename in place: the strips are
    // as long as each other, exactly one position changed, from the old name to
    // the new one, and the new name was not in the strip before.
    static bool isRename(const std::vector<std::string>& before, const std::vector<std::string>& after,
                         std::string_view oldName, std::string_view newName);

    // The stored value while its label still equals the cleaned wanted name;
    // otherwise what `search` finds when `mayLook`, else nothing. `label` maps a
    // value to an optional text; `search` takes nothing and gives an optional
    // value; it is called at most once.
    template <class Value, class Label, class Search>
    static std::optional<Value> stillOpen(const std::optional<Value>& stored, Label&& label,
                                          std::string_view wanted, bool mayLook, Search&& search) {
        if (stored) {
            const std::optional<std::string> named = label(*stored);
            if (named && *named == base(wanted)) return stored;
        }
        if (!mayLook) return std::nullopt;
        return search();
    }

    // What kind of text input a chat's message field is: its role ("AXTextArea"
    // or "AXTextField") and, when known, the description it must carry.
    struct InputKind {
        std::string role;
        std::optional<std::string> description;
        friend bool operator==(const InputKind&, const InputKind&) = default;
    };

    // Whether a role is one of the text input roles.
    static bool isTextInput(const std::optional<std::string>& role);

    // The kind of a known field: its own role and description when it is a text
    // input, else a text area of any description.
    static InputKind inputKind(const std::optional<std::string>& role, const std::optional<std::string>& description);

    // A bounded pre-order walk from `root` (depth 0) that calls `visit` on each
    // node and goes on to its children from the last to the first. It visits at
    // most `limit` nodes and nothing deeper than 59 levels, and it ends once the
    // continuous clock, read every 50 nodes, is no longer before `deadline`.
    template <class Node, class Children, class Visit>
    static void walk(const Node& root, Children&& children, int limit, double deadline, Visit&& visit) {
        int counter = 0;
        bool over = false; // a stop at the counter: every later visit would stop the same way
        auto step = [&](auto& self, const Node& node, int depth) -> void {
            if (over) return;
            if (counter >= limit) {
                over = true;
                return;
            }
            if (depth > walkDeepestLevel) return;
            if (counter % clockEvery == 0 && !(platform::clock::continuous() < deadline)) {
                over = true;
                return;
            }
            ++counter;
            visit(node);
            const auto inside = children(node);
            for (auto it = inside.rbegin(); it != inside.rend(); ++it) self(self, *it, depth + 1);
        };
        step(step, root, 0);
    }

    // The message input below a tab or row: the lowest text input of the kind of
    // `like` (a text area when no sample is given) whose top edge lies at or
    // below the bottom of the anchor's parent (1 point of tolerance) and whose
    // centre lies within the parent's width. Walks the window within `budget`.
    static std::optional<platform::ax::Element> field(const platform::ax::Element& under,
                                                      const std::optional<platform::ax::Element>& like,
                                                      const platform::ax::Element& in);

    // Whether a window or web area shows a stop button (an assistant still
    // answering). Looks at most 4000 elements, 59 levels and 0.15 seconds deep.
    // Safe off the main thread.
    static bool hasStopButton(const platform::ax::Element& in);

    // The answer of the last finished stop-button probe of the element (false
    // before the first one has finished). Starts a probe off the main thread
    // unless one runs for the element; never waits for it.
    static bool showsStop(const platform::ax::Element& in);

    // Where the pointer was before a synthetic click, and when it was posted.
    struct Home {
        platform::Point at;
        platform::Date when = 0;
        friend bool operator==(const Home&, const Home&) = default;
    };

    // One event of a click plan.
    struct ClickEvent {
        platform::events::Type type = platform::events::Type::null;
        platform::Point at;
        friend bool operator==(const ClickEvent&, const ClickEvent&) = default;
    };

    // Left mouse down and up at the point, then a move to the home point.
    static std::vector<ClickEvent> clickEvents(platform::Point at, platform::Point home);

    // Where the pointer goes back to after a click: the last click's home when
    // that click came less than 0.5 seconds before now, else the current pointer
    // position.
    static platform::Point pointerHome(platform::Point current, const std::optional<Home>& last, platform::Date now);

    // Posts a left click at a screen point and puts the pointer back where the
    // user had it. The click is posted only when the element under the point
    // belongs to the process `pid`; otherwise nothing is posted and one line is
    // logged.
    static void click(platform::Point at, platform::Pid pid);

    // Forgets every stop-button answer and running probe and the last click's
    // home (tests start each case from the state of a fresh process).
    static void resetProbesAndClicks();

  private:
    static constexpr int walkDeepestLevel = 59;
    static constexpr int clockEvery = 50;

    // The last finished stop-button probe's answer per element hash, and the
    // hashes whose probe runs now. Main thread only.
    static inline std::unordered_map<std::size_t, bool> stopKnown;
    static inline std::unordered_set<std::size_t> stopReading;
    // The home the last synthetic click returned the pointer to. Main thread only.
    static inline std::optional<Home> lastHome;

    // --- (end of the finding, fields and clicks block) ---------------------------

    // --- Open-state cache, element probes, paging a chat list ------------------
    // (TabsCache.cpp, TabsProbes.cpp, TabsPaging.cpp)
  public:
    // What the open-state cache does with a key: no answer yet, compute it now;
    // use the cached answer; use it and refresh it in the background.
    enum class CacheStep { now, known, knownAndRefresh };

    // Notes an input that may have switched the chat in another application:
    // answers taken before it become due for a refresh sooner. Main thread.
    static void noteInput();

    // Whether a key press may switch chats: the arrow keys, Return, keypad
    // Enter, Tab, Escape, or any key with Command or Control held.
    static bool switchesChat(std::int64_t key, bool command, bool control);

    // The cache rule: `age` of the cached answer (none when there is none),
    // whether a refresh runs for the key, and the seconds since the last input.
    static CacheStep cacheStep(std::optional<double> age, bool refreshing, double sinceInput);

    // Whether a row or tab is the open one, from a cache kept per process and
    // label (the caller's name for it). A key never seen is computed with
    // `isOpen` at once; an answer that is due is refreshed off the main thread
    // while the cached answer is returned. Main thread.
    static bool isOpenCached(const platform::ax::Element& element, std::string_view label, platform::Pid pid,
                             const platform::ax::Element& in);

    // Whether a terminal's title shows its agent busy: after leading blanks it
    // begins with a spinner or status glyph, or a Braille pattern other than
    // the blank one.
    static bool terminalWorking(std::string_view title);

    // Whether a dialog or sheet larger than 40 by 40 points covers the field
    // (any such dialog of the window when there is no field), leaving out
    // dialogs that hold the field. Looks at most 4000 elements, 49 levels and
    // 0.2 seconds deep.
    static bool dialogOver(const std::optional<platform::ax::Element>& field, const platform::ax::Element& in);

    // The element inside a row or tab to press: the first pressable button or
    // link within 4 levels below it, else the first other pressable element.
    static std::optional<platform::ax::Element> pressableInside(const platform::ax::Element& element);

    // Finds the scrolling chat list left of the message field, scrolls it to
    // the top and pages it down until a row labelled `name` is drawn; gives
    // that row, or nothing when the list ends or 40 pages went by without it.
    // Runs on the main thread and suspends between pages.
    static platform::Task<std::optional<platform::ax::Element>>
    revealRow(std::string name, std::optional<platform::ax::Element> field, platform::ax::Element in);

    // Forgets every cached open state, running refresh and the last input
    // (tests start each case from the state of a fresh process).
    static void resetOpenCache();

  private:
    // One cached open state and the wall-clock time it was taken.
    struct OpenAnswer {
        platform::Date at = 0;
        bool open = false;
    };

    // Open states per "pid|label", and the keys whose refresh runs. Main thread.
    static inline std::unordered_map<std::string, OpenAnswer> openCache;
    static inline std::unordered_set<std::string> refreshing;
    // The last input noted; none until it is first read or noted.
    static inline std::optional<platform::Date> lastInputAt;
    // Grows with every reset, so a refresh started before one stores nothing.
    static inline std::uint64_t openCacheGeneration = 0;

    // The time of the last input that may have switched a chat; the first
    // read, when no input was noted, makes it the time of that read.
    static platform::Date lastInput();

    // --- (end of the open-state cache, probes and paging block) ------------------
};
