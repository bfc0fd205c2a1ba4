// Tabs: sidebar chat lists. Messengers and assistant applications show their
// chats as a column of rows (buttons, rows, links or check boxes) rather than
// as tabs; this tells such a column from every other container by the shape of
// its children alone, without reading any text.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "ax/TabsDetail.h"
#include "ax/TabsLists.h"
#include "ax/TabsMemo.h"
#include "ax/TabsNames.h"

using platform::ax::Element;
using Tabs::Memo;

namespace {

constexpr std::array<std::string_view, 4> rowRoles = {"AXButton", "AXRow", "AXLink", "AXCheckBox"};
constexpr std::array<std::string_view, 4> rowSubroles = {"", "AXOutlineRow", "AXTableRow", "AXToggleButton"};

constexpr std::size_t fewestChildren = 3;
constexpr std::size_t mostChildren = 400;
constexpr std::size_t probedChildren = 6;
constexpr int unwrapLevels = 4;
constexpr std::size_t fewestRows = 3;
constexpr std::size_t measuredRows = 200;
constexpr double narrowestWidestRow = 150;
constexpr std::int64_t columnBucket = 4;
constexpr std::size_t fewestColumnRows = 3;

// The position of a role among the row roles; -1 when it is none of them.
int rowRoleIndex(std::string_view role) {
    for (std::size_t i = 0; i < rowRoles.size(); ++i)
        if (rowRoles[i] == role) return static_cast<int>(i);
    return -1;
}

bool isRowSubrole(std::string_view subrole) {
    return std::find(rowSubroles.begin(), rowSubroles.end(), subrole) != rowSubroles.end();
}

std::string roleOf(const Element& element, Memo& memo) {
    return memo.string(element, "AXRole").value_or("");
}

std::string subroleOf(const Element& element, Memo& memo) {
    return memo.string(element, "AXSubrole").value_or("");
}

// The element that stands for a child in the list, with its role as read on
// the way (a failed read is nothing). A group that only wraps one element, or
// that holds exactly one element of a row role among others (a row beside its
// icons), stands for that element. Wrappers are looked through at most four
// levels deep; the role of an element reached at that depth is not read here.
struct Unwrapped {
    Element element;
    std::optional<std::string> role;
    bool roleRead = false;
};

Unwrapped unwrap(const Element& element, int depth, Memo& memo) {
    if (depth >= unwrapLevels) return {element, std::nullopt, false};
    auto role = memo.string(element, "AXRole");
    if (role != "AXGroup") return {element, std::move(role), true};
    const auto inside = memo.children(element);
    if (inside.size() == 1) return unwrap(inside.front(), depth + 1, memo);
    const Element* only = nullptr;
    std::optional<std::string> onlyRole;
    for (const Element& child : inside) {
        auto childRole = memo.string(child, "AXRole");
        if (rowRoleIndex(childRole.value_or("")) < 0) continue;
        if (only) return {element, std::move(role), true};
        only = &child;
        onlyRole = std::move(childRole);
    }
    if (only) return {*only, std::move(onlyRole), true};
    return {element, std::move(role), true};
}

// The unwrapped element's role, read now when unwrapping did not read it.
std::optional<std::string> roleOf(const Unwrapped& unwrapped, Memo& memo) {
    if (unwrapped.roleRead) return unwrapped.role;
    return memo.string(unwrapped.element, "AXRole");
}

// One candidate row: the unwrapped child with its role and subrole, each read
// once (a failed read counts as the empty text).
struct Item {
    Element element;
    std::optional<std::string> role;
    std::string subrole;
};

// The left edge of a frame to the nearest whole number (halves away from
// zero); nothing for an edge that is not finite or too large to count with.
std::optional<std::int64_t> wholeLeftEdge(double x) {
    if (!std::isfinite(x) || std::fabs(x) > 1e15) return std::nullopt;
    return static_cast<std::int64_t>(std::round(x));
}

} // namespace

std::optional<std::vector<Element>> Tabs::detail::listItems(const Element& in, std::string_view role,
                                                            const std::vector<Element>& children,
                                                            Memo& memo) {
    if (role == "AXWindow") return std::nullopt;
    if (children.size() < fewestChildren) return std::nullopt;
    if (children.size() > mostChildren) return std::nullopt;

    // Every test below can only say "no list"; the cheapest come first, so a
    // container that is plainly no list costs few reads.

    // The first few children must show a row somewhere; the unwrapped ones are
    // kept for the items below.
    const std::size_t probed = std::min(probedChildren, children.size());
    std::vector<Unwrapped> unwrapped;
    bool rowSeen = false;
    for (std::size_t i = 0; i < probed; ++i) {
        unwrapped.push_back(unwrap(children[i], 0, memo));
        unwrapped.back().role = roleOf(unwrapped.back(), memo);
        unwrapped.back().roleRead = true;
        if (rowRoleIndex(unwrapped.back().role.value_or("")) >= 0) rowSeen = true;
    }
    if (!rowSeen) return std::nullopt;

    // A strip with a close button is a tab bar or a dialog, never a chat list.
    std::vector<std::string> childSubroles;
    childSubroles.reserve(children.size());
    for (const Element& child : children) {
        childSubroles.push_back(subroleOf(child, memo));
        if (childSubroles.back() == "AXCloseButton") return std::nullopt;
    }

    std::vector<Item> items;
    items.reserve(children.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (childSubroles[i] == "AXEmptyGroup") continue;
        Unwrapped standing = i < probed ? std::move(unwrapped[i]) : unwrap(children[i], 0, memo);
        auto itemRole = roleOf(standing, memo);
        Element element = std::move(standing.element);
        // A child that stands for itself keeps the subrole already read.
        std::string subrole = element.sameObject(children[i]) ? childSubroles[i] : subroleOf(element, memo);
        items.push_back({std::move(element), std::move(itemRole), std::move(subrole)});
    }

    // The dominant row role; ties go to the role listed first.
    std::array<std::size_t, rowRoles.size()> counts{};
    for (const Item& item : items) {
        if (!item.role) continue;
        if (int index = rowRoleIndex(*item.role); index >= 0) ++counts[static_cast<std::size_t>(index)];
    }
    std::size_t dominant = 0;
    for (std::size_t i = 1; i < counts.size(); ++i)
        if (counts[i] > counts[dominant]) dominant = i;
    if (counts[dominant] == 0) return std::nullopt;
    const std::string_view dominantRole = rowRoles[dominant];
    const bool links = dominantRole == "AXLink";

    std::vector<Element> rows;
    std::size_t content = 0;
    for (const Item& item : items) {
        const std::string_view itemRole = item.role ? std::string_view(*item.role) : std::string_view();
        if (itemRole == dominantRole && isRowSubrole(item.subrole)) rows.push_back(item.element);
        // Section headings, captions and, beside links, the new-chat and
        // settings buttons are not list content.
        if (itemRole == "AXHeading" || itemRole == "AXStaticText") continue;
        if (item.subrole == "AXEmptyGroup") continue;
        if (links && itemRole == "AXButton") continue;
        ++content;
    }
    if (rows.size() < fewestRows) return std::nullopt;
    // Rows must make at least 0.8 of the content (whole numbers: 4 · content ≤ 5 · rows).
    if (4 * content > 5 * rows.size()) return std::nullopt;

    // Wide rows standing in one column.
    const std::size_t measured = std::min(measuredRows, rows.size());
    std::vector<platform::Rect> frames;
    frames.reserve(measured);
    for (std::size_t i = 0; i < measured; ++i)
        if (auto box = memo.frame(rows[i])) frames.push_back(*box);
    if (frames.empty()) return std::nullopt;
    double widest = -INFINITY;
    for (const auto& box : frames)
        if (box.size.width > widest) widest = box.size.width;
    if (!(widest >= narrowestWidestRow)) return std::nullopt;

    std::map<std::int64_t, std::size_t> buckets;
    std::size_t positions = 0;
    for (const auto& box : frames) {
        if (!(box.size.width > 0)) continue;
        auto left = wholeLeftEdge(box.origin.x);
        if (!left) continue;
        ++positions;
        ++buckets[*left / columnBucket];
    }
    if (positions >= fewestColumnRows) {
        std::size_t largest = 0;
        for (const auto& [bucket, count] : buckets)
            largest = std::max(largest, count);
        // The largest column must hold at least 0.7 of the rows (10 · largest ≥ 7 · positions).
        if (7 * positions > 10 * largest) return std::nullopt;
    }

    // A chat list marks its open chat: links are marked by the page itself,
    // other rows by "AXSelected" or an "AXARIACurrent" of any value.
    if (links) return rows;
    if (auto names = memo.attributeNames(rows.front()); names.ok()) {
        if (std::find(names->begin(), names->end(), "AXSelected") != names->end()) return rows;
    }
    for (const Element& row : rows) {
        if (auto current = memo.string(row, "AXARIACurrent"); current && !current->empty()) return rows;
    }
    return std::nullopt;
}

std::optional<std::vector<Element>> Tabs::listItems(const Element& in) {
    Memo memo;
    return detail::listItems(in, roleOf(in, memo), memo.children(in), memo);
}

bool Tabs::isListItem(const Element& element) {
    Memo memo;
    auto ancestor = memo.element(element, "AXParent");
    for (int level = 0; level < 3 && ancestor; ++level) {
        if (auto rows =
                detail::listItems(*ancestor, roleOf(*ancestor, memo), memo.children(*ancestor), memo)) {
            if (std::find(rows->begin(), rows->end(), element) != rows->end()) return true;
        }
        ancestor = memo.element(*ancestor, "AXParent");
    }
    return false;
}
