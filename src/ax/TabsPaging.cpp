// Tabs: paging a lazily drawn chat list until a wanted row is drawn.
//
// Some messengers draw only the rows of their sidebar that are scrolled into
// view, so a chat far down the list has no element until the list is scrolled
// to it. The list is scrolled to the top and paged down one page at a time.

#include "ax/TabsLists.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "ax/AXRead.h"
#include "ax/TabsNames.h"

using platform::ax::Element;

namespace {

constexpr int listNodes = 3000;
constexpr int listDeepest = 29;
constexpr int listLeastButtons = 3;
constexpr int pagesAtMost = 40;
constexpr double pageWait = 0.12;
// A scroll bar at or past this value stands at the end of its range.
constexpr double scrolledToEnd = 0.999;

// A number written as a decimal text ("0.9995", "1", "1e0"), finite.
std::optional<double> decimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Whether a scroll bar reports the end of its range.
bool atEnd(const Element& bar) {
    auto read = bar.copyAttribute("AXValue");
    if (!read) return false;
    const platform::ax::Value& value = *read;
    if (auto number = value.asNumber()) return *number >= scrolledToEnd;
    if (auto text = value.asText()) {
        if (auto number = decimal(*text)) return *number >= scrolledToEnd;
    }
    return false;
}

} // namespace

// The first scrolling list left of `leftEdge` (1 point of tolerance) with at
// least three buttons among its direct children, in pre-order.
static std::optional<Element> chatListLeftOf(double leftEdge, const Element& in) {
    int counter = 0;
    std::optional<Element> found;
    auto visit = [&](auto& self, const Element& element, int depth) -> void {
        if (found || counter > listNodes - 1 || depth > listDeepest) return;
        ++counter;
        if (AXRead::string(element, "AXRole") == "AXScrollArea") {
            const auto box = Tabs::frame(element);
            if (box && box->maxX() <= leftEdge + 1) {
                int buttons = 0;
                for (const Element& child : Tabs::children(element))
                    if (AXRead::string(child, "AXRole") == "AXButton") ++buttons;
                if (buttons >= listLeastButtons) {
                    found = element;
                    return;
                }
            }
        }
        for (const Element& child : Tabs::children(element))
            self(self, child, depth + 1);
    };
    visit(visit, in, 0);
    return found;
}

// The first direct child of the list labelled `name` that is drawn (wider than 0).
static std::optional<Element> drawnRow(const Element& list, std::string_view name) {
    for (const Element& child : Tabs::children(list)) {
        if (Tabs::label(child) != name) continue;
        const auto box = Tabs::frame(child);
        if (box && box->size.width > 0) return child;
    }
    return std::nullopt;
}

// The label of the first direct child of the list that has one.
static std::optional<std::string> firstLabel(const Element& list) {
    for (const Element& child : Tabs::children(list))
        if (auto name = Tabs::label(child)) return name;
    return std::nullopt;
}

platform::Task<std::optional<Element>> Tabs::revealRow(std::string name, std::optional<Element> field,
                                                       Element in) {
    double leftEdge = std::numeric_limits<double>::max();
    if (field) {
        if (auto box = frame(*field)) leftEdge = box->minX();
    }
    const auto list = chatListLeftOf(leftEdge, in);
    if (!list) co_return std::nullopt;
    if (auto row = drawnRow(*list, name)) co_return row;

    // To the top first, so that paging down passes every row once.
    const auto bar = AXRead::element(*list, "AXVerticalScrollBar");
    if (bar) bar->setAttribute("AXValue", platform::ax::Value::number(0));

    for (int pass = 0; pass < pagesAtMost; ++pass) {
        co_await platform::sleep(pageWait);
        if (auto row = drawnRow(*list, name)) co_return row;
        const auto before = firstLabel(*list);
        list->performAction("AXScrollDownByPage");
        co_await platform::sleep(pageWait);
        // The list stopped moving at the end of its range.
        if (bar && firstLabel(*list) == before && !drawnRow(*list, name) && atEnd(*bar)) break;
    }
    co_return drawnRow(*list, name);
}
