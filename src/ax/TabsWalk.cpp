// Tabs: the window walk that gathers every chat tab and sidebar chat row, the
// selection test, the tab or row that holds an input field, and whether a row
// is open in the main pane.

#include <cmath>
#include <map>
#include <string>
#include <string_view>

#include "ax/AppKinds.h"
#include "ax/AXRead.h"
#include "ax/TabsDetail.h"
#include "ax/TabsMemo.h"
#include "ax/TabsNames.h"
#include "ax/TabsWalk.h"
#include "platform/loop/Clock.h"

using platform::ax::Element;
using Tabs::Memo;

namespace {

constexpr int windowWalkElements = 6000;
constexpr int windowWalkDeepestLevel = 59;
constexpr int kimiLookUp = 40;
constexpr double edgeTolerance = 1;

constexpr std::string_view kimiTitle = "Kimi";
constexpr std::string_view conversationPrefix = "Conversation: ";

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

// The clock every deadline of the walks is set and checked on.
double now() {
    return platform::clock::continuous();
}

// Whether an "AXARIACurrent" marks the current item: any text but the empty
// one and "false".
bool marksCurrent(const std::optional<std::string>& current) {
    return current && !current->empty() && *current != "false";
}

// Whether an attribute reads as a number whose integer value is 1 (a boolean
// true reads as 1).
bool readsOne(const Element& element, std::string_view attribute, Memo& memo) {
    const auto& value = memo.attribute(element, attribute);
    if (!value.ok()) return false;
    const auto number = value->asNumber();
    return number && std::isfinite(*number) && std::trunc(*number) == 1;
}

// Whether a Slack window title names the chat: the title begins with the name
// followed by " (" (a channel's kind) or " - " (the workspace).
bool slackTitleNames(std::string_view title, std::string_view name) {
    if (!startsWith(title, name)) return false;
    const std::string_view rest = title.substr(name.size());
    return startsWith(rest, " (") || startsWith(rest, " - ");
}

// The title of the element's window when it can be read.
std::optional<std::string> windowTitle(const Element& element, Memo& memo) {
    const auto window = memo.element(element, "AXWindow");
    if (!window) return std::nullopt;
    return memo.string(*window, "AXTitle");
}

} // namespace

std::vector<Element> Tabs::detail::all(const Element& in, Memo& memo, const std::string* named) {
    // One window walk: its deadline, the elements examined so far and what it
    // found.
    struct Walk {
        Memo& memo;
        const std::string* named = nullptr;
        double deadline = 0;
        int examined = 0;
        bool over = false; // a limit was met: every later visit would return at once
        std::vector<Element> found{};
        Tabs::StripHints strips{};

        // Whether the element is a chat tab (of the wanted name, when one is).
        bool chatTab(const Element& element, std::string_view role) {
            if (role != "AXTab" && role != "AXRadioButton") return false;
            if (named && detail::label(element, memo) != *named) return false;
            return detail::isTab(element, role, memo) && detail::isChatOrPage(element, &strips, memo);
        }

        void visit(const Element& element, int level) {
            if (over) return;
            if (examined >= windowWalkElements) {
                over = true;
                return;
            }
            if (level > windowWalkDeepestLevel) return;
            if (!(now() < deadline)) {
                over = true;
                return;
            }
            ++examined;
            const std::string role = memo.string(element, "AXRole").value_or("");
            if (chatTab(element, role)) found.push_back(element);
            // Texts and pictures hold no chats.
            if (role == "AXStaticText" || role == "AXImage") return;
            const auto inside = memo.children(element);
            if (auto rows = detail::listItems(element, role, inside, memo))
                found.insert(found.end(), rows->begin(), rows->end());
            for (const Element& child : inside)
                visit(child, level + 1);
        }
    };

    Walk walk{.memo = memo, .named = named};
    walk.deadline = now() + budget;
    walk.visit(in, 0);
    return std::move(walk.found);
}

std::vector<Element> Tabs::all(const Element& in) {
    // Every read of the walk, the row lists' included, stops at the walk's deadline.
    Memo memo(now() + budget);
    return detail::all(in, memo);
}

bool Tabs::detail::isSelected(const Element& element, Memo& memo) {
    const std::string role = memo.string(element, "AXRole").value_or("");

    // A Slack row is the open chat only when it marks itself current and the
    // window title names it too; nothing else about the row counts.
    if (role == "AXRow") {
        if (auto title = windowTitle(element, memo);
            title && endsWith(*title, BrandIcons::slackTitleEnding)) {
            if (!marksCurrent(memo.string(element, "AXARIACurrent"))) return false;
            const auto name = label(element, memo);
            return name && slackTitleNames(*title, *name);
        }
    }

    if (readsOne(element, "AXValue", memo)) return true;
    if (readsOne(element, "AXSelected", memo)) return true;

    if (marksCurrent(memo.string(element, "AXARIACurrent"))) {
        const auto title = windowTitle(element, memo);
        if (!title || !endsWith(*title, BrandIcons::slackTitleEnding)) return true;
        const auto name = label(element, memo);
        if (!name) return true;
        return slackTitleNames(*title, *name);
    }

    // Links of web-based messengers and assistants carry no selection of their
    // own: the page or window title names the open chat.
    if (role != "AXLink") return false;
    const auto name = label(element, memo);
    if (!name) return false;
    const auto title = windowTitle(element, memo);
    if (!title) return false;

    if (*title == kimiTitle || endsWith(*title, BrandIcons::kimiTitleEnding)) {
        const std::string named = *name + std::string(BrandIcons::kimiTitleEnding);
        std::optional<Element> at = element;
        for (int looked = 0; at && looked < kimiLookUp; ++looked) {
            if (memo.string(*at, "AXRole") == "AXWebArea") {
                if (auto page = memo.string(*at, "AXTitle")) return *page == named;
            }
            at = memo.element(*at, "AXParent");
        }
        return *title == named;
    }

    if (endsWith(*title, BrandIcons::discordTitleEnding)) {
        const std::string_view chat =
            std::string_view(*title).substr(0, title->size() - BrandIcons::discordTitleEnding.size());
        return chat == *name || (startsWith(chat, "@") && chat.substr(1) == *name);
    }
    return false;
}

bool Tabs::isSelected(const Element& element) {
    Memo memo;
    return detail::isSelected(element, memo);
}

bool Tabs::isSelectedWith(const Element& element, Memo& memo) {
    return detail::isSelected(element, memo);
}

namespace Tabs {
namespace {

// Whether the element is a tab, its role read through the memo.
bool isATab(const Element& element, Memo& memo) {
    return detail::isTab(element, memo.string(element, "AXRole").value_or(""), memo);
}

// One of the candidates: the only one, or the one whose strip ends
// nearest above the field's middle.
std::optional<Element> tab(const std::vector<Element>& among, const std::optional<platform::Rect>& fieldBox,
                           Memo& memo) {
    if (among.empty()) return std::nullopt;
    if (among.size() == 1) return among.front();
    if (!fieldBox) return std::nullopt;

    // The strip that spans the field's middle and ends nearest above it.
    const platform::Point middle{fieldBox->midX(), fieldBox->midY()};
    std::optional<Element> best;
    double bestDistance = 0;
    for (const Element& candidate : among) {
        const auto parent = memo.element(candidate, "AXParent");
        if (!parent) continue;
        const auto strip = memo.frame(*parent);
        if (!strip || !(strip->size.width > 0)) continue;
        if (!(middle.x >= strip->minX() - edgeTolerance && middle.x <= strip->maxX() + edgeTolerance))
            continue;
        if (!(strip->maxY() <= middle.y + edgeTolerance)) continue;
        const double distance = middle.y - strip->maxY();
        if (!best || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

// The sidebar row left of a field that the header above the field names.
std::optional<Element> itemNamedAbove(const platform::Rect& fieldBox, const Element& in, Memo& memo) {
    bool kept = false;
    std::map<std::string, std::vector<Element>> byName;
    for (const Element& element : detail::all(in, memo)) {
        if (isATab(element, memo)) continue;
        const auto box = memo.frame(element);
        if (!box || !(box->maxX() <= fieldBox.minX() + edgeTolerance)) continue;
        kept = true;
        if (auto name = detail::label(element, memo)) byName[*name].push_back(element);
    }
    if (!kept) return std::nullopt;

    for (std::string_view text : detail::headerTexts(fieldBox, in, budget, memo)) {
        if (startsWith(text, conversationPrefix)) text.remove_prefix(conversationPrefix.size());
        const auto group = byName.find(base(text));
        if (group == byName.end()) continue;
        // Two rows of the same name: the header cannot tell which one is open.
        if (group->second.size() != 1) return std::nullopt;
        return group->second.front();
    }
    return std::nullopt;
}

} // namespace
} // namespace Tabs

std::optional<Element> Tabs::tab(const std::optional<Element>& containing, const Element& in) {
    // One deadline for the whole search: the walk, the judging of what it found, the second
    // walk of the row named above the field and its header read all stop asking once the
    // budget has passed, and what was not read by then counts as unreadable.
    Memo memo(now() + budget);
    std::optional<platform::Rect> fieldBox;
    if (containing) fieldBox = memo.frame(*containing);

    struct Candidate {
        Element element;
        std::string name;
        bool tab;
        bool current;
    };
    std::vector<Candidate> candidates;
    for (const Element& element : detail::all(in, memo)) {
        if (!detail::isSelected(element, memo)) continue;
        auto name = detail::label(element, memo);
        if (!name) continue;
        const bool tabbed = isATab(element, memo);
        const auto current = memo.string(element, "AXARIACurrent");
        if (!tabbed) {
            // A selected row counts when it stands left of the field, or, without
            // a field, when it is a link or marks itself as the current item.
            const auto box = memo.frame(element);
            if (!box) continue;
            if (fieldBox) {
                if (!(box->maxX() <= fieldBox->minX() + edgeTolerance)) continue;
            } else if (memo.string(element, "AXRole") != "AXLink" && !(current && !current->empty())) {
                continue;
            }
        }
        candidates.push_back({element, std::move(*name), tabbed, marksCurrent(current)});
    }

    // Of several selected items, those that mark themselves current win.
    std::size_t currentCount = 0;
    for (const auto& c : candidates)
        currentCount += c.current ? 1 : 0;
    if (currentCount > 0 && currentCount < candidates.size()) {
        std::erase_if(candidates, [](const Candidate& c) { return !c.current; });
    }

    if (candidates.empty()) {
        if (fieldBox) return itemNamedAbove(*fieldBox, in, memo);
        return std::nullopt;
    }

    // A window whose tab strip holds a single tab shows the chat in a sidebar:
    // the row named like that tab is the chat.
    for (const auto& c : candidates) {
        if (!c.tab) continue;
        const auto parent = memo.element(c.element, "AXParent");
        if (!parent) continue;
        int tabs = 0;
        for (const Element& sibling : memo.children(*parent))
            tabs += isATab(sibling, memo) ? 1 : 0;
        if (tabs != 1) continue;
        for (const auto& row : candidates) {
            if (!row.tab && row.name == c.name) return row.element;
        }
        break;
    }

    std::size_t tabCount = 0;
    for (const auto& c : candidates)
        tabCount += c.tab ? 1 : 0;
    if (tabCount > 0 && tabCount < candidates.size()) {
        std::erase_if(candidates, [](const Candidate& c) { return !c.tab; });
    }

    std::vector<Element> remaining;
    remaining.reserve(candidates.size());
    for (auto& c : candidates)
        remaining.push_back(std::move(c.element));
    return tab(remaining, fieldBox, memo);
}

bool Tabs::isOpen(const Element& element, platform::Pid pid, const Element& in) {
    Memo memo;
    if (detail::isSelected(element, memo)) return true;
    const auto name = detail::label(element, memo);
    if (!name) return false;
    const auto focused = AXRead::element(Element::application(pid), "AXFocusedUIElement");
    if (!focused) return false;
    const auto box = memo.frame(*focused);
    if (!box || !(box->size.width > 0)) return false;
    for (const std::string& text : detail::headerTexts(*box, in, budget, memo)) {
        if (base(text) == *name) return true;
    }
    return false;
}
