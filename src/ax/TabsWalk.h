#pragma once
// Tabs: the walk budget, the bounded tree walks, the window walk that gathers
// every chat tab and sidebar chat row, the selection test, the tab or row that
// holds an input field, and the header above an input field.
//
// Threads: `budget` belongs to the main thread. Probes never read `budget`:
// they receive it as an argument.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ax/TabsMemo.h"
#include "platform/ax/Element.h"
#include "platform/ax/ScreenGeometry.h"
#include "platform/loop/Clock.h"

namespace Tabs {

// --- Walk budget -----------------------------------------------------------

// The seconds allowed to one tree walk: a walk's deadline is its start plus
// the budget in force. Main thread only; change it through `BudgetScope`.
inline double budget = 0.4;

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

// A bounded pre-order walk from `root` (depth 0) that calls `visit` on each
// node and goes on to its children from the last to the first. It visits at
// most `limit` nodes and nothing deeper than 59 levels, and it ends once the
// continuous clock, read every 50 nodes, is no longer before `deadline`.
template <class Node, class Children, class Visit>
void walk(const Node& root, Children&& children, int limit, double deadline, Visit&& visit) {
    constexpr int deepestLevel = 59;
    constexpr int clockEvery = 50;
    int counter = 0;
    bool over = false; // a stop at the counter: every later visit would stop the same way
    auto step = [&](auto& self, const Node& node, int depth) -> void {
        if (over) return;
        if (counter >= limit) {
            over = true;
            return;
        }
        if (depth > deepestLevel) return;
        if (counter % clockEvery == 0 && !(platform::clock::continuous() < deadline)) {
            over = true;
            return;
        }
        ++counter;
        visit(node);
        const auto inside = children(node);
        for (auto it = inside.rbegin(); it != inside.rend(); ++it)
            self(self, *it, depth + 1);
    };
    step(step, root, 0);
}

// A bounded breadth-first walk from `root` that calls `visit` on each node in the order met
// and ends once it answers true. It takes at most `limit` nodes from its queue and ends once
// the continuous clock, read every 50 nodes, is no longer before `deadline`. Children that
// would queue past the limit are left out (they would never be visited), so a window with
// huge child lists does not fill the queue.
template <class Node, class Children, class Visit>
void breadthFirst(const Node& root, Children&& children, int limit, double deadline, Visit&& visit) {
    constexpr int clockEvery = 50;
    std::deque<Node> queue{root};
    for (int count = 0; !queue.empty() && count < limit; ++count) {
        if (count % clockEvery == 0 && !(platform::clock::continuous() < deadline)) return;
        Node node = std::move(queue.front());
        queue.pop_front();
        if (visit(node)) return;
        for (auto& child : children(node)) {
            if (static_cast<std::size_t>(count) + 1 + queue.size() >= static_cast<std::size_t>(limit)) break;
            queue.push_back(std::move(child));
        }
    }
}

// --- The window walk and selection -------------------------------------------

// Every chat tab and every sidebar chat row of a window, in walk order. At
// most 6000 elements and 59 levels below the window are examined, and the
// walk ends when `budget` seconds have passed since it began.
std::vector<platform::ax::Element> all(const platform::ax::Element& in);

// Whether a tab or row is the selected one. Slack rows, Kimi links and
// Discord links are judged by their name in the window title.
bool isSelected(const platform::ax::Element& element);
// The same, reading through the caller's memo (see ax/TabsMemo.h).
bool isSelectedWith(const platform::ax::Element& element, Memo& memo);

// The selected tab or row that holds an input field (or, without a field,
// the one selected tab or row of the window); nothing when none or several
// fit.
std::optional<platform::ax::Element> tab(const std::optional<platform::ax::Element>& containing,
                                         const platform::ax::Element& in);

// Whether a row or tab is open: selected, or named by the header above the
// application's focused element.
bool isOpen(const platform::ax::Element& element, platform::Pid pid, const platform::ax::Element& in);

// --- The header above an input field -------------------------------------------

// A static text or button above a rectangle, as the header walk finds it.
struct HeaderEntry {
    double top = 0;                 // screen y of the element's top edge
    double width = 0;               // the element's width
    std::vector<std::string> texts; // label, then "AXValue", each when present and not empty
    friend bool operator==(const HeaderEntry&, const HeaderEntry&) = default;
};

// The topmost band of header entries: those within 60 points of the
// highest one, ordered by top (entries at the same top keep their order).
std::vector<HeaderEntry> headerBand(const std::vector<HeaderEntry>& entries);

// The chat name a band shows: the widest entry's first text, cleaned, when
// that entry is at least 100 points wide.
std::optional<std::string> headerPick(const std::vector<HeaderEntry>& band);

// The name of the chat whose header stands above an input field in a
// window, within the current `budget`.
std::optional<std::string> headerName(const std::optional<platform::ax::Element>& above,
                                      const platform::ax::Element& in);

// Whether a cleaned label is among the header texts above a rectangle.
bool headerNames(std::string_view label, const platform::Rect& above, const platform::ax::Element& in,
                 double budget);

} // namespace Tabs
