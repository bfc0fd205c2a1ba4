// Tabs: small probes of another application's elements: a busy terminal
// title, a dialog over an input field, the pressable element inside a row.

#include "ax/TabsCache.h"

#include <algorithm>

#include "ax/AXRead.h"
#include "ax/TabsNames.h"
#include "platform/loop/Clock.h"
#include "platform/text/Text.h"

using platform::ax::Element;

namespace {

// Dialogs and sheets smaller than this in either direction are not dialogs
// over a field (badges, popovers drawn as dialogs).
constexpr double dialogLeast = 40;
constexpr int dialogNodes = 4000;
constexpr int dialogDeepest = 49;
constexpr double dialogSeconds = 0.2;
constexpr int dialogClockEvery = 50;
constexpr int fieldAncestors = 60;
constexpr int pressableDeepest = 4;

// The spinner frames and status glyphs agents put in front of a terminal's
// title while they work.
bool busyGlyph(char32_t scalar) {
    switch (scalar) {
    case U'\u25D0':
    case U'\u25D3':
    case U'\u25D1':
    case U'\u25D2':
    case U'\u2736':
    case U'\u273B':
    case U'\u273D':
    case U'\u2722':
    case U'\u00B7':
    case U'\u2726':
        return true;
    default:
        // Braille spinner frames; the blank pattern U+2800 is not one.
        return scalar >= U'\u2801' && scalar <= U'\u28FF';
    }
}

// Whether two rectangles meet; rectangles that share an edge meet.
bool meets(const platform::Rect& a, const platform::Rect& b) {
    return a.minX() <= b.maxX() && b.minX() <= a.maxX() && a.minY() <= b.maxY() && b.minY() <= a.maxY();
}

bool hasPress(const std::optional<std::vector<std::string>>& actions) {
    return actions && std::find(actions->begin(), actions->end(), "AXPress") != actions->end();
}

} // namespace

bool Tabs::terminalWorking(std::string_view title) {
    const auto first = platform::text::firstScalar(platform::text::trim(title, platform::text::blanks));
    return first && busyGlyph(*first);
}

bool Tabs::dialogOver(const std::optional<Element>& field, const Element& in) {
    std::optional<platform::Rect> fieldBox;
    std::vector<Element> holders; // the field's ancestors: a dialog among them holds the field
    if (field) {
        fieldBox = frame(*field);
        auto up = AXRead::element(*field, "AXParent");
        while (up && static_cast<int>(holders.size()) < fieldAncestors) {
            holders.push_back(*up);
            up = AXRead::element(*up, "AXParent");
        }
    }

    const double deadline = platform::clock::continuous() + dialogSeconds;
    int counter = 0;
    bool found = false;
    auto visit = [&](auto& self, const Element& element, int depth) -> void {
        if (found || counter > dialogNodes - 1 || depth > dialogDeepest) return;
        if (counter % dialogClockEvery == 0 && !(platform::clock::continuous() < deadline)) return;
        ++counter;

        const auto subrole = AXRead::string(element, "AXSubrole");
        const bool dialog = subrole == "AXApplicationDialog" || subrole == "AXDialog" ||
                            AXRead::string(element, "AXRole") == "AXSheet";
        if (dialog) {
            const auto box = frame(element);
            if (box && box->size.width > dialogLeast && box->size.height > dialogLeast &&
                (!fieldBox || meets(*box, *fieldBox)) &&
                std::find(holders.begin(), holders.end(), element) == holders.end()) {
                found = true;
                return;
            }
        }
        for (const Element& child : children(element))
            self(self, child, depth + 1);
    };
    visit(visit, in, 0);
    return found;
}

std::optional<Element> Tabs::pressableInside(const Element& element) {
    std::optional<Element> other; // the first pressable element that is no button or link
    std::optional<Element> button;
    auto visit = [&](auto& self, const Element& parent, int depth) -> void {
        for (const Element& child : children(parent)) {
            if (button) return;
            const auto role = AXRead::string(child, "AXRole");
            const auto actions = child.actionNames().optional();
            if (hasPress(actions)) {
                if (role == "AXButton" || role == "AXLink") {
                    button = child;
                    return;
                }
                if (!other) other = child;
            }
            if (depth < pressableDeepest) self(self, child, depth + 1);
        }
    };
    visit(visit, element, 1);
    return button ? button : other;
}
