#pragma once
// Tabs: finding a tab, row or pressable element again by its name, the names
// of a tab strip, the message input below a tab or row, the stop-button probe,
// and synthetic clicks that put the pointer back where the user had it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ax/TabsMemo.h"
#include "ax/TabsNames.h"
#include "platform/ax/Element.h"
#include "platform/ax/ScreenGeometry.h"
#include "platform/events.h"
#include "platform/loop/Clock.h"

namespace Tabs {

// --- Finding by name -------------------------------------------------------------

// The tab or sidebar chat row of a window that carries a name (cleaned with
// `base` first). A tab is preferred; a row is taken only when it is the one
// row, or the one visible row, carrying the name.
// Every read stops once `budget` seconds have passed since the call began.
std::optional<platform::ax::Element> find(std::string_view name, const platform::ax::Element& in);
// The same with `allowance` seconds (at least `budget`) for the reads of the whole
// search: the walk still stops at `budget`, and the rows it gathered are judged
// within the allowance. For a user's request in a window whose list takes longer
// to judge than one walk budget.
std::optional<platform::ax::Element> find(std::string_view name, const platform::ax::Element& in,
                                          double allowance);
// The same, reading through the caller's memo (see ax/TabsMemo.h) and bounded by it.
std::optional<platform::ax::Element> find(std::string_view name, const platform::ax::Element& in, Memo& memo);

// The first link, button or row, depth first, whose label equals the name as
// given and whose frame is wider than 0.
std::optional<platform::ax::Element> findAny(std::string_view name, const platform::ax::Element& in);

// The labels of the tabs beside a tab (itself included), in strip order;
// tabs without a label are left out.
std::vector<std::string> strip(const platform::ax::Element& of);
// The same, reading through the caller's memo: the tabs of one strip read once serve every
// tab of that strip asked with the same memo, and the labels stay in the memo.
const std::vector<std::string>& strip(const platform::ax::Element& of, Memo& memo);

// Whether a name change in a tab strip is a rename in place: the strips are
// as long as each other, exactly one position changed, from the old name to
// the new one, and the new name was not in the strip before.
bool isRename(const std::vector<std::string>& before, const std::vector<std::string>& after,
              std::string_view oldName, std::string_view newName);

// The stored value while its label still equals the cleaned wanted name;
// otherwise what `search` finds when `mayLook`, else nothing. `label` maps a
// value to an optional text; `search` takes nothing and gives an optional
// value; it is called at most once.
template <class Value, class Label, class Search>
std::optional<Value> stillOpen(const std::optional<Value>& stored, Label&& label, std::string_view wanted,
                               bool mayLook, Search&& search) {
    if (stored) {
        const std::optional<std::string> named = label(*stored);
        if (named && *named == base(wanted)) return stored;
    }
    if (!mayLook) return std::nullopt;
    return search();
}

// --- Input fields ------------------------------------------------------------------

// What kind of text input a chat's message field is: its role ("AXTextArea"
// or "AXTextField") and, when known, the description it must carry.
struct InputKind {
    std::string role;
    std::optional<std::string> description;
    friend bool operator==(const InputKind&, const InputKind&) = default;
};

// Whether a role is one of the text input roles.
bool isTextInput(const std::optional<std::string>& role);

// The kind of a known field: its own role and description when it is a text
// input, else a text area of any description.
InputKind inputKind(const std::optional<std::string>& role, const std::optional<std::string>& description);

// Whether an element belongs to a web page: it or one of its ancestors
// through "AXParent", at most 40 elements in all, is an "AXWebArea". A
// browser's own inputs (its address bar, its find bar) never do.
bool inPage(const platform::ax::Element& element);
bool inPage(const platform::ax::Element& element, Memo& memo);

// Whether a window shows a web page: an "AXWebArea" among its elements,
// breadth first, within 3000 elements and `budget`.
bool showsPage(const platform::ax::Element& window);

// The message input below a tab or row: the lowest text input of the kind of
// `like` (a text area when no sample is given) whose top edge lies at or
// below the bottom of the anchor's parent (1 point of tolerance) and whose
// centre lies within the parent's width; with `inPageOnly`, only an input
// that belongs to a web page (`inPage`). Walks the window within `budget`.
std::optional<platform::ax::Element> field(const platform::ax::Element& under,
                                           const std::optional<platform::ax::Element>& like,
                                           const platform::ax::Element& in, bool inPageOnly = false);
// The same, reading through the caller's memo (see ax/TabsMemo.h).
std::optional<platform::ax::Element> field(const platform::ax::Element& under,
                                           const std::optional<platform::ax::Element>& like,
                                           const platform::ax::Element& in, Memo& memo,
                                           bool inPageOnly = false);

// --- The stop-button probe ---------------------------------------------------------

// Whether a window or web area shows a stop button (an assistant still
// answering). Looks at most 4000 elements, 59 levels and 0.15 seconds deep.
// Safe off the main thread.
bool hasStopButton(const platform::ax::Element& in);

// The answer of the last finished stop-button probe of the element (false
// before the first one has finished). Starts a probe off the main thread
// unless one runs for the element; never waits for it.
bool showsStop(const platform::ax::Element& in);

// --- Synthetic clicks --------------------------------------------------------------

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
std::vector<ClickEvent> clickEvents(platform::Point at, platform::Point home);

// Where the pointer goes back to after a click: the last click's home when
// that click came less than 0.5 seconds before now, else the current pointer
// position.
platform::Point pointerHome(platform::Point current, const std::optional<Home>& last, platform::Date now);

// Posts a left click at a screen point and puts the pointer back where the
// user had it. The click is posted only when the element under the point
// belongs to the process `pid`; otherwise nothing is posted and one line is
// logged.
void click(platform::Point at, platform::Pid pid);

// Forgets every stop-button answer and running probe and the last click's
// home (tests start each case from the state of a fresh process).
void resetProbesAndClicks();

} // namespace Tabs
