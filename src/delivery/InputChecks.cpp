// Checks on another application's input before and after typing: where its
// keyboard focus is, and what the input holds.

#include <algorithm>

#include "ax/AXRead.h"
#include "ax/Tabs.h"
#include "delivery/Delivery.h"
#include "platform/log.h"
#include "platform/loop/Clock.h"
#include "platform/text/Text.h"

using platform::ax::Element;
namespace text = platform::text;

namespace {

constexpr int ancestorSteps = 8;
constexpr int containmentSteps = 7;
constexpr int searchVisits = 3000;
// The window itself is depth 0, so 49 as the deepest level allowed makes 50 levels.
constexpr int searchDepth = 49;
constexpr double searchTime = 0.2;
// Twelve pauses of 0.05 s give a web page at most about 0.6 s to let go of the focus.
constexpr int takesKeysChecks = 12;
constexpr double takesKeysPause = 0.05;
// Twelve readings, each after 0.06 s, wait at least 0.72 s before the words count as not standing
// alone.
constexpr int aloneChecks = 12;
constexpr double alonePause = 0.06;
constexpr std::size_t secondReturnTail = 12;

// The window search counts combo boxes as inputs, while `keysLand` leaves them out when it judges
// the focused element's role.
bool isTextInputRole(const std::optional<std::string>& role, bool comboToo) {
    return role && (*role == "AXTextArea" || *role == "AXTextField" || (comboToo && *role == "AXComboBox"));
}

// The element itself, or a node having it among its nearest ancestors.
bool within(const Element& node, const Element& element) {
    if (node == element) return true;
    Element cur = node;
    // An element more than seven parents up is not found, and the node then counts as lying
    // outside it.
    for (int i = 0; i < containmentSteps; ++i) {
        auto parent = AXRead::element(cur, "AXParent");
        if (!parent) return false;
        if (*parent == element) return true;
        cur = *parent;
    }
    return false;
}

// Depth-first search, parents before children, with one visit count and one deadline shared by the
// whole walk. It keeps a reference to `besides`, so it must not outlive that element.
struct Search {
    const Element& besides;
    double deadline;
    int visits = 0;

    std::optional<Element> visit(const Element& node, int depth) {
        // The limits are tested before anything is read from the node. Running out of visits or
        // time gives the same answer as finding nothing, which `keysLand` takes as no rival input.
        if (visits >= searchVisits || depth > searchDepth || platform::clock::continuous() > deadline)
            return std::nullopt;
        ++visits;
        // The role comes first, so the focus and the parent chain are read only for text inputs. A
        // focused input inside `besides` is passed over and its children are still searched.
        if (isTextInputRole(AXRead::string(node, "AXRole"), true) && AXRead::isTrue(node, "AXFocused") &&
            !within(node, besides))
            return node;
        for (const auto& child : Tabs::children(node))
            if (auto found = visit(child, depth + 1)) return found;
        return std::nullopt;
    }
};

std::optional<Element> focusedOf(platform::Pid pid) {
    return AXRead::element(Element::application(pid), "AXFocusedUIElement");
}

// The UTF-8 length of the first `units` UTF-16 units of a text; none when the
// text is shorter or the count splits a character's units.
std::optional<std::size_t> utf8Prefix(std::string_view value, std::int64_t units) {
    // Accessibility ranges count UTF-16 units while the strings here are UTF-8. For "é😀", 3 units
    // give 6 bytes (2 + 4), but 2 units would cut the emoji's pair: the count jumps from 1 to 3,
    // and the answer is none.
    if (units < 0) return std::nullopt;
    std::size_t offset = 0;
    std::int64_t counted = 0;
    while (counted < units) {
        if (offset >= value.size()) return std::nullopt;
        unsigned char lead = static_cast<unsigned char>(value[offset]);
        std::size_t width = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Only characters of four UTF-8 bytes lie beyond U+FFFF and take two UTF-16 units.
        counted += width == 4 ? 2 : 1;
        offset = std::min(value.size(), offset + width);
    }
    if (counted != units) return std::nullopt;
    return offset;
}

// Whether the text ends with the words, and they start a character there.
bool endsWithWords(std::string_view textPart, std::string_view words) {
    // The size test must come first, as the subtraction would wrap for a shorter text. The
    // boundary test refuses words whose first character has merged with the one before it, where a
    // Backspace could take part of the user's text too.
    return textPart.size() >= words.size() && textPart.substr(textPart.size() - words.size()) == words &&
           text::isGraphemeBoundary(textPart, textPart.size() - words.size());
}

} // namespace

bool Delivery::keysLand(const Element& element, platform::Pid pid) {
    if (auto focused = focusedOf(pid)) {
        if (*focused == element) return true;
        Element cur = *focused;
        for (int i = 0; i < ancestorSteps; ++i) {
            auto parent = AXRead::element(cur, "AXParent");
            if (!parent) break;
            if (*parent == element) return true;
            cur = *parent;
        }
        // Focus on something outside the element blocks the keys only when that is a text area or
        // text field. A focused web page passes here; `pageHolds` is the check for that case.
        return !isTextInputRole(AXRead::string(*focused, "AXRole"), false);
    }
    // From here on the application names no focused element, so the element's own flag is asked,
    // then its window is searched for 0.2 s at most.
    if (AXRead::isTrue(element, "AXFocused")) return true;
    auto window = AXRead::element(element, "AXWindow");
    // With no window to search, nothing speaks against the element and it is taken to receive the
    // keys.
    if (!window) return true;
    return !otherFocusedInput(*window, element, platform::clock::continuous() + searchTime);
}

std::optional<Element> Delivery::otherFocusedInput(const Element& window, const Element& besides,
                                                   double deadline) {
    Search search{besides, deadline};
    return search.visit(window, 0);
}

bool Delivery::pageHolds(const Element& element, platform::Pid pid) {
    auto focused = focusedOf(pid);
    // An application that reports no focus counts as not held by a page.
    if (!focused || *focused == element) return false;
    return AXRead::string(*focused, "AXRole") == "AXWebArea";
}

bool Delivery::pageHoldsKeys(const std::optional<std::string>& focusedRole, bool isField) {
    if (isField || !focusedRole) return false;
    return *focusedRole == "AXWebArea";
}

platform::Task<bool> Delivery::inputTakesKeys(Element element, platform::Pid pid) {
    element.setAttribute("AXFocused", platform::ax::Value::boolean(true));
    // Once the page has let go, the remaining rounds just read the focus again without sleeping.
    for (int i = 0; i < takesKeysChecks; ++i)
        if (pageHolds(element, pid)) co_await platform::sleep(takesKeysPause);
    co_return !pageHolds(element, pid);
}

bool Delivery::typedAlone(const std::optional<std::string>& value, const std::string& words) {
    // Only the value is trimmed, so words with white space at either end never match.
    return value && text::trim(*value, text::whitespacesAndNewlines) == words;
}

platform::Task<bool> Delivery::standsAlone(std::string words, std::optional<Element> field,
                                           platform::Pid pid) {
    std::optional<std::string> last;
    for (int i = 0; i < aloneChecks; ++i) {
        // The sleep comes before each reading because posted keys reach the field some time after
        // they were sent.
        co_await platform::sleep(alonePause);
        last = field ? value(*field) : std::nullopt;
        if (typedAlone(last, words)) co_return true;
    }
    // `last` is the final reading, and the erase count below is worked out from it.
    const bool among = last && last->find(words) != std::string::npos;
    std::string description = last ? std::to_string(text::graphemeCount(*last)) + " characters, the words " +
                                         (among ? "among them" : "not there")
                                   : "nothing readable";
    tileLog.log("deliver: the input does not hold the words alone (%{public}s), nothing sent", description);
    // `last` is set only when there is a field, so past this line `field` can be dereferenced.
    if (!among) co_return false;
    std::optional<platform::Range> caret;
    if (auto r = field->copyAttribute("AXSelectedTextRange"); r.ok()) caret = r->asRange();
    const auto count = eraseCount(words, last, caret);
    if (!count) {
        tileLog.log("deliver: the words are not the last thing in the input, left in place");
        co_return false;
    }
    for (std::size_t i = 0; i < *count; ++i)
        postKey(platform::events::key::deleteKey, 0, pid);
    // False even after erasing: the words did not stand alone, so the caller has nothing to send.
    co_return false;
}

std::optional<std::size_t> Delivery::eraseCount(const std::string& words,
                                                const std::optional<std::string>& value,
                                                const std::optional<platform::Range>& caret) {
    // Empty words would match the end of every value, so they are refused first.
    if (!value || words.empty()) return std::nullopt;
    if (caret) {
        // Backspace removes what stands before the caret: only a caret right
        // after the words erases exactly them.
        if (caret->length != 0) return std::nullopt;
        // With "draft hello" and the words "hello", a caret at 11 gives 5 Backspaces; a caret at 5
        // leaves "draft" before it and gives none.
        auto end = utf8Prefix(*value, caret->location);
        if (!end || !endsWithWords(std::string_view(*value).substr(0, *end), words)) return std::nullopt;
        return text::graphemeCount(words);
    }
    // No caret to read: it is taken to be at the end, where typing leaves it.
    std::string_view trimmed = text::trimTrailing(*value, text::whitespacesAndNewlines);
    if (!endsWithWords(trimmed, words)) return std::nullopt;
    // Blanks after the words stand between them and the assumed caret, so they are erased as well:
    // "hi" in a field holding "hi \n" takes 2 + 2 = 4.
    return text::graphemeCount(words) + text::graphemeCount(std::string_view(*value).substr(trimmed.size()));
}

int Delivery::returnPause(const std::string& words) {
    std::size_t third = text::graphemeCount(words) / 3;
    // 600 characters wait 450 ms. From 1950 on the third reaches 650 and the pause stays at 900;
    // comparing before the cast keeps the conversion small.
    return third < 650 ? 250 + static_cast<int>(third) : 900;
}

bool Delivery::secondReturn(const std::string& words, bool terminal,
                            const std::function<std::optional<std::string>()>& left) {
    std::string_view tail = text::graphemeSuffix(words, secondReturnTail);
    // Decided before `left` is called, so a terminal's input is not read at all.
    if (tail.empty() || terminal) return false;
    auto now = left ? left() : std::nullopt;
    // A value that cannot be read counts as sent, and Return is not pressed again.
    return now && now->find(tail) != std::string::npos;
}
