// Tabs: element primitives, display names, title cleaning and the
// chat-or-page test.

#include "ax/TabsNames.h"

#include "ax/AXRead.h"
#include "ax/TabsDetail.h"
#include "ax/TabsMemo.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"

using platform::ax::Element;
using platform::text::Regex;

namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The text an element shows for itself: its description when that reads as
// text (even empty), else its title, else nothing at all. Raw, not cleaned.
std::string ownText(const Element& element, Tabs::Memo& memo) {
    if (auto description = memo.string(element, "AXDescription")) return std::move(*description);
    if (auto title = memo.string(element, "AXTitle")) return std::move(*title);
    return {};
}

// A modifier-key hint such as "(⌘1)" or "(⌃⇧T)" in a tab's text: the tabs of a
// numbered shortcut strip carry one.
const Regex& shortcutHint() {
    static const Regex pattern{R"(\([⌃⌥⇧⌘]+[^)]{1,3}\))"};
    return pattern;
}

// Keeps the first non-empty line. A line ends at a line feed that is a
// character of its own: a carriage return directly followed by a line feed is
// one character and does not end the line. Without any non-empty line the
// text stays whole.
std::string_view firstLine(std::string_view text) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        if (!end && (text[i] != '\n' || (i > 0 && text[i - 1] == '\r'))) continue;
        if (i > start) return text.substr(start, i - start);
        start = i + 1;
    }
    return text;
}

// One replacement step of the cleaning. `needs` lists texts of which at least
// one must occur for the pattern to have any chance of matching; a step whose
// texts are all absent is skipped without running the pattern (the result is
// the same, only cheaper).
struct Step {
    Regex pattern;
    std::string_view replacement;
    std::vector<std::string_view> needs;
    bool needsAtStart = false;

    void apply(std::string& text) const {
        if (!needs.empty()) {
            bool possible = false;
            for (auto need : needs) {
                if (needsAtStart ? startsWith(text, need) : contains(text, need)) {
                    possible = true;
                    break;
                }
            }
            if (!possible) return;
        }
        text = pattern.replaceAll(text, replacement);
    }
};

struct Cleaning {
    // Leading white space, status glyphs and Braille spinner frames.
    Step leadingGlyphs{Regex{R"(^[\s◐◓◑◒✶✻✽✢·✳✦◇\x{2800}-\x{28FF}]+)"}, "", {}};
    // A trailing "— a ▸ b" segment, as terminals put after a tab's title.
    Step pointerSegment{Regex{R"(\s+[—–-]\s+[^—–-]*\s[◂▸]\s[^—–-]*$)"}, "", {"◂", "▸"}};
    Step blankRuns{Regex{R"(\s{2,})"}, " ", {}};
    Step directMessage{Regex{R"(\s\((?:direct|group) message\).*$)"}, "", {" message)"}};
    // "Open in … window" rows of an assistant's history: first the age, then the prefix.
    Step openInAge{Regex{R"(^(Open in (?:this|a new) window.*?)\s+(?:now|\d+\s?(?:s|m|h|d|w|mo|y))$)"},
                   "$1",
                   {"Open in "},
                   true};
    Step openInPrefix{Regex{R"(^Open in (?:this|a new) window\s*)"}, "", {"Open in "}, true};
    // A leading dash and agent state word, in any case.
    Step stateWord{Regex{R"(^[—–-]\s*(?:running|waiting|idle|done|failed)\s+)", {.caseInsensitive = true}},
                   "",
                   {"—", "–", "-"},
                   true};
    Step unread{Regex{R"(^unread,\s*)"}, "", {"unread,"}, true};
    Step partOfGroup{Regex{R"(\s[-–—]\s*Part of group\s.*$)"}, "", {"Part of group"}};
    Step channel{
        Regex{R"(\s\((?:text|voice|announcement|forum|stage|media) channel\).*$)"}, "", {" channel)"}};
    Step unreadMessages{Regex{R"(\s\(has unread messages?\)$)"}, "", {"(has unread message"}};
    Step editorGroup{Regex{R"(,\s*Editor Group \d+$)"}, "", {"Editor Group "}};
    // An editor tab's ", pinned" or ", preview" (a tab that the next opened file replaces).
    Step pinnedOrPreview{Regex{R"(,\s*(?:pinned|preview)$)"}, "", {"pinned", "preview"}};
    // Trailing "- Permission requested …" and "- (High) memory usage - 1.2 GB" segments.
    Step permissionAndMemory{
        Regex{
            R"((?:\s[-–—]\s*Permission requested[^-–—]*)?(?:\s[-–—]\s*(?:High\s+)?[Mm]emory usage\s*[-–—]\s*[\d.,]+\s*[KMG]B)?$)"},
        "",
        {"Permission requested", "emory usage"}};
    // Chrome's tab states after the title, each after a hyphen or an en dash: " - Pinned", then
    // the crash, network error or the media alert ("Audio playing", "Microphone recording", ...).
    // English only: other languages word them their own way.
    Step tabStates{Regex{R"((?:\s[-–]\s*(?:Pinned|Crashed|Network error|Audio playing|Audio muted|)"
                         R"(Camera and microphone recording|Microphone recording|Camera recording|)"
                         R"(Tab content shared|Desktop content shared))+$)"},
                   "",
                   {"Pinned", "Crashed", "Network error", "Audio ", " recording", "content shared"}};
};

const Cleaning& cleaning() {
    static const Cleaning steps;
    return steps;
}

} // namespace

// --- Element primitives --------------------------------------------------------

std::vector<Element> Tabs::children(const Element& element) {
    const auto value = element.copyAttribute("AXChildren");
    if (!value.ok()) return {};
    auto list = value->asElements();
    if (!list) return {};
    return std::move(*list);
}

std::optional<platform::Rect> Tabs::frame(const Element& of) {
    const auto position = of.copyAttribute("AXPosition");
    if (!position.ok()) return std::nullopt;
    const auto size = of.copyAttribute("AXSize");
    if (!size.ok()) return std::nullopt;
    platform::Rect rect;
    if (auto point = position->asPoint()) rect.origin = *point;
    if (auto extent = size->asSize()) rect.size = *extent;
    return rect;
}

bool Tabs::detail::isTab(const Element& element, std::string_view role, Memo& memo) {
    if (role == "AXTab") return true;
    if (role != "AXRadioButton") return false;
    if (memo.string(element, "AXSubrole") == "AXTabButton") return true;
    const auto parent = memo.element(element, "AXParent");
    return parent && memo.string(*parent, "AXRole") == "AXTabGroup";
}

bool Tabs::isTab(const Element& element) {
    Memo memo;
    return isTabWith(element, memo);
}

bool Tabs::isTabWith(const Element& element, Memo& memo) {
    return detail::isTab(element, memo.string(element, "AXRole").value_or(""), memo);
}

namespace Tabs {
namespace {

// The first static-text value or description below an element, depth
// first in child order, at most four levels down from depth 0.
std::optional<std::string> firstText(const Element& in, int depth, Memo& memo) {
    if (depth > 3) return std::nullopt;
    for (const Element& child : memo.children(in)) {
        if (memo.string(child, "AXRole") == "AXStaticText") {
            if (auto value = memo.string(child, "AXValue"); value && !value->empty()) return value;
        }
        if (auto description = memo.string(child, "AXDescription"); description && !description->empty()) {
            return description;
        }
        if (auto below = firstText(child, depth + 1, memo)) return below;
    }
    return std::nullopt;
}

// Whether the element's own raw text (description, else title) carries a
// shortcut hint such as "(⌘1)".
bool hasShortcut(const Element& element, Memo& memo) {
    return shortcutHint().matchesAnywhere(ownText(element, memo));
}

// Whether any tab among the parent's children shows a shortcut hint.
bool stripHasShortcut(const Element& parent, Memo& memo) {
    for (const Element& sibling : memo.children(parent)) {
        // The cheap tests first: most tabs carry no hint, and their full tab
        // test (subrole, parent) is then not needed.
        const std::string role = memo.string(sibling, "AXRole").value_or("");
        if (role != "AXTab" && role != "AXRadioButton") continue;
        if (hasShortcut(sibling, memo) && detail::isTab(sibling, role, memo)) return true;
    }
    return false;
}

} // namespace
} // namespace Tabs

// --- Names -----------------------------------------------------------------------

std::optional<std::string> Tabs::detail::label(const Element& element, Memo& memo) {
    if (auto description = memo.string(element, "AXDescription"); description && !description->empty()) {
        return base(*description);
    }
    if (auto title = memo.string(element, "AXTitle"); title && !title->empty()) return base(*title);
    if (memo.string(element, "AXRole") != "AXRow") return std::nullopt;
    auto text = firstText(element, 0, memo);
    if (!text) return std::nullopt;
    return base(*text);
}

std::optional<std::string> Tabs::label(const Element& element) {
    Memo memo;
    return detail::label(element, memo);
}

std::optional<std::string> Tabs::labelWith(const Element& element, Memo& memo) {
    return detail::label(element, memo);
}

std::string Tabs::base(std::string_view raw) {
    const Cleaning& steps = cleaning();
    // Titles come from other applications: valid UTF-8 in NFC, so that
    // canonically equivalent titles clean to the same bytes.
    std::string text = platform::text::isNfc(raw) ? std::string(firstLine(raw))
                                                  : std::string(firstLine(platform::text::sanitize(raw)));
    steps.leadingGlyphs.apply(text);
    steps.pointerSegment.apply(text);
    steps.blankRuns.apply(text);
    text = std::string(platform::text::trim(text, platform::text::blanks));
    steps.directMessage.apply(text);
    steps.openInAge.apply(text);
    steps.openInPrefix.apply(text);
    steps.stateWord.apply(text);
    steps.unread.apply(text);
    steps.partOfGroup.apply(text);
    steps.channel.apply(text);
    steps.unreadMessages.apply(text);
    steps.editorGroup.apply(text);
    steps.pinnedOrPreview.apply(text);
    steps.permissionAndMemory.apply(text);
    steps.tabStates.apply(text);
    return text;
}

bool Tabs::isViewName(std::string_view name) {
    for (std::string_view view : viewNames) {
        if (name == view) return true;
        // The comma must be a character of its own, not the base of a combined one.
        if (name.size() > view.size() && startsWith(name, view) && name[view.size()] == ',' &&
            platform::text::isGraphemeBoundary(name, view.size() + 1)) {
            return true;
        }
    }
    return false;
}

bool Tabs::detail::isChatOrPage(const Element& tab, StripHints* strips, Memo& memo) {
    if (auto name = label(tab, memo); name && isViewName(*name)) return false;
    if (auto box = memo.frame(tab); box && box->size.width < 60 && box->size.width < box->size.height)
        return false;
    if (hasShortcut(tab, memo)) return false;
    const auto parent = memo.element(tab, "AXParent");
    if (!parent) return true;
    if (!strips) return !stripHasShortcut(*parent, memo);
    auto known = strips->find(*parent);
    if (known == strips->end()) known = strips->emplace(*parent, stripHasShortcut(*parent, memo)).first;
    return !known->second;
}

bool Tabs::isChatOrPage(const Element& tab) {
    Memo memo;
    return detail::isChatOrPage(tab, nullptr, memo);
}

bool Tabs::isChatOrPage(const Element& tab, StripHints& strips) {
    Memo memo;
    return detail::isChatOrPage(tab, &strips, memo);
}
