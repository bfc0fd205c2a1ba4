// Tabs: reading the header line that chat and messenger applications show
// above the message input. The static texts and buttons above a rectangle and
// within its horizontal span are collected, the topmost band of them kept, and
// either all of its texts given or the one wide header taken as the chat name.

#include <algorithm>
#include <cmath>
#include <string>

#include "ax/TabsDetail.h"
#include "ax/TabsMemo.h"
#include "ax/TabsNames.h"
#include "ax/TabsWalk.h"
#include "platform/loop/Clock.h"

using platform::ax::Element;
using Tabs::Memo;

namespace {

constexpr int headerElements = 6000;
constexpr int headerWalkDeepestLevel = 59;
// The clock is read at every 50th element only.
constexpr int headerClockEvery = 50;
constexpr double bandHeight = 60;
constexpr double narrowestHeader = 100;

// One header walk: its deadline, the elements counted so far and the entries.
struct HeaderWalk {
    Memo& memo;
    platform::Rect above;
    double deadline = 0;
    int counted = 0;
    bool over = false; // a limit was met: every later visit would stop at the same test
    std::vector<Tabs::HeaderEntry> entries{};

    void visit(const Element& element, int depth) {
        if (over) return;
        if (counted > headerElements - 1) {
            over = true;
            return;
        }
        if (depth > headerWalkDeepestLevel) return;
        if (counted % headerClockEvery == 0 && !(platform::clock::continuous() < deadline)) {
            over = true;
            return;
        }
        ++counted;
        const auto role = memo.string(element, "AXRole");
        if (role == "AXStaticText" || role == "AXButton") consider(element);
        for (const Element& child : memo.children(element))
            visit(child, depth + 1);
    }

    // Makes an entry of a text or button that stands above the rectangle,
    // touching allowed, on the main display and centred within its span.
    void consider(const Element& element) {
        const auto box = memo.frame(element);
        if (!box) return;
        if (!(box->maxY() <= above.minY())) return;
        if (!(box->minY() >= 0)) return;
        const double middle = box->midX();
        if (!(middle >= above.minX() && middle <= above.maxX())) return;
        std::vector<std::string> texts;
        if (auto name = Tabs::detail::label(element, memo); name && !name->empty())
            texts.push_back(std::move(*name));
        if (auto value = memo.string(element, "AXValue"); value && !value->empty())
            texts.push_back(std::move(*value));
        if (texts.empty()) return;
        entries.push_back({box->minY(), box->size.width, std::move(texts)});
    }
};

// The header entries above a rectangle below a root element, in walk order.
std::vector<Tabs::HeaderEntry> headerEntries(const platform::Rect& above, const Element& in, double budget,
                                             Memo& memo) {
    HeaderWalk walk{.memo = memo, .above = above};
    walk.deadline = platform::clock::continuous() + budget;
    walk.visit(in, 0);
    return std::move(walk.entries);
}

} // namespace

std::vector<Tabs::HeaderEntry> Tabs::headerBand(const std::vector<HeaderEntry>& entries) {
    double topmost = INFINITY;
    for (const auto& entry : entries)
        if (entry.top < topmost) topmost = entry.top;
    std::vector<HeaderEntry> band;
    for (const auto& entry : entries)
        if (entry.top <= topmost + bandHeight) band.push_back(entry);
    std::stable_sort(band.begin(), band.end(),
                     [](const HeaderEntry& a, const HeaderEntry& b) { return a.top < b.top; });
    return band;
}

std::optional<std::string> Tabs::headerPick(const std::vector<HeaderEntry>& band) {
    const HeaderEntry* widest = nullptr;
    for (const auto& entry : band)
        if (!widest || entry.width > widest->width) widest = &entry;
    if (!widest || !(widest->width >= narrowestHeader) || widest->texts.empty()) return std::nullopt;
    return base(widest->texts.front());
}

std::vector<std::string> Tabs::detail::headerTexts(const platform::Rect& above, const Element& in,
                                                   double budget, Memo& memo) {
    std::vector<std::string> texts;
    for (auto& entry : headerBand(headerEntries(above, in, budget, memo)))
        for (auto& text : entry.texts)
            texts.push_back(std::move(text));
    return texts;
}

std::optional<std::string> Tabs::headerName(const std::optional<Element>& above, const Element& in) {
    if (!above) return std::nullopt;
    Memo memo;
    const auto field = memo.frame(*above);
    if (!field || !(field->size.width > 0)) return std::nullopt;
    return headerPick(headerBand(headerEntries(*field, in, budget, memo)));
}

bool Tabs::headerNames(std::string_view label, const platform::Rect& above, const Element& in,
                       double budget) {
    Memo memo;
    for (const std::string& text : detail::headerTexts(above, in, budget, memo)) {
        if (base(text) == label) return true;
    }
    return false;
}
