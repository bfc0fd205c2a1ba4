// Tabs: finding a tab, chat row or any pressable element again by its name, the
// names of a tab strip and the test that tells a renamed tab from a closed one.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ax/TabsDetail.h"
#include "ax/TabsFields.h"
#include "ax/TabsMemo.h"
#include "ax/TabsNames.h"
#include "ax/TabsWalk.h"
#include "platform/log.h"
#include "platform/loop/Clock.h"
#include "platform/text/Text.h"

using platform::ax::Element;
using Tabs::Memo;

namespace {

constexpr int findAnyElements = 6000;
constexpr int findAnyDeepestLevel = 59;

double now() {
    return platform::clock::continuous();
}

bool hasWidth(const Element& element, Memo& memo) {
    const auto box = memo.frame(element);
    return box && box->size.width > 0;
}

} // namespace

std::optional<Element> Tabs::find(std::string_view name, const Element& in) {
    return find(name, in, budget);
}

std::optional<Element> Tabs::find(std::string_view name, const Element& in, double allowance) {
    // Every read of the search, the judging of what the walk gathered included, stops at
    // the deadline; the walk itself stops at its own, `budget` after the start.
    Memo memo(now() + std::max(allowance, budget));
    return find(name, in, memo);
}

std::optional<Element> Tabs::find(std::string_view name, const Element& in, Memo& memo) {
    const std::string wanted = base(name);

    // The walk judges only the tabs of the wanted name.
    std::vector<Element> matches;
    for (const Element& candidate : detail::all(in, memo, &wanted)) {
        const auto named = detail::label(candidate, memo);
        if (named && *named == wanted) matches.push_back(candidate);
    }

    std::optional<Element> firstTab;
    std::vector<Element> rows;
    for (const Element& match : matches) {
        if (detail::isTab(match, memo.string(match, "AXRole").value_or(""), memo)) {
            if (!firstTab) firstTab = match;
        } else {
            rows.push_back(match);
        }
    }

    // Of several rows carrying the name, those that are drawn count; when none
    // is, all of them stay.
    if (rows.size() >= 2) {
        std::vector<Element> visible;
        for (const Element& row : rows)
            if (hasWidth(row, memo)) visible.push_back(row);
        if (!visible.empty()) rows = std::move(visible);
    }

    if (rows.size() >= 2) {
        tileLog.log("tab %{public}s: %{public}ld chats carry this name, none taken", wanted,
                    static_cast<std::int64_t>(rows.size()));
        return firstTab;
    }
    if (firstTab) return firstTab;
    if (!rows.empty()) return rows.front();
    return std::nullopt;
}

std::optional<Element> Tabs::findAny(std::string_view name, const Element& in) {
    struct Search {
        std::string_view name;
        double deadline = 0;
        int counter = 0;
        Memo memo{};

        std::optional<Element> visit(const Element& element, int depth) {
            if (counter >= findAnyElements || depth > findAnyDeepestLevel) return std::nullopt;
            if (!(now() < deadline)) return std::nullopt;
            ++counter;
            const auto role = memo.string(element, "AXRole");
            if (role == "AXLink" || role == "AXButton" || role == "AXRow") {
                const auto named = detail::label(element, memo);
                if (named && *named == name && hasWidth(element, memo)) return element;
            }
            for (const Element& child : memo.children(element))
                if (auto found = visit(child, depth + 1)) return found;
            return std::nullopt;
        }
    };
    // Labels are read in NFC: the wanted name is compared in NFC too.
    const std::string wanted =
        platform::text::isNfc(name) ? std::string(name) : platform::text::sanitize(name);
    Search search{.name = wanted, .deadline = now() + budget};
    return search.visit(in, 0);
}

std::vector<std::string> Tabs::strip(const Element& of) {
    Memo memo;
    return strip(of, memo);
}

const std::vector<std::string>& Tabs::strip(const Element& of, Memo& memo) {
    static const std::vector<std::string> none;
    const auto parent = memo.element(of, "AXParent");
    if (!parent) return none;
    // Worked out once per strip and memo: every tab of the strip asks for the same labels.
    if (const auto* known = memo.strip(*parent)) return *known;
    // The strip's children and role (its tabs' tab test asks it) in one call.
    static constexpr std::array<std::string_view, 2> stripReads = {"AXChildren", "AXRole"};
    memo.readTogether(*parent, stripReads);
    std::vector<std::string> names;
    for (const Element& sibling : memo.children(*parent)) {
        // One call per tab for its tab test and label (none for a tab the memo already read).
        memo.readTogether(sibling, tabAttributes);
        if (!detail::isTab(sibling, memo.string(sibling, "AXRole").value_or(""), memo)) continue;
        if (auto named = detail::label(sibling, memo)) names.push_back(std::move(*named));
    }
    return memo.keepStrip(*parent, std::move(names));
}

bool Tabs::isRename(const std::vector<std::string>& before, const std::vector<std::string>& after,
                    std::string_view oldName, std::string_view newName) {
    if (before.empty() || before.size() != after.size()) return false;
    for (const std::string& name : before)
        if (name == newName) return false;
    std::optional<std::size_t> changed;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i]) continue;
        if (changed) return false;
        changed = i;
    }
    return changed && before[*changed] == oldName && after[*changed] == newName;
}
