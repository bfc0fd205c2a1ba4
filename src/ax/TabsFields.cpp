// Tabs: the message input below a tab strip or chat row, and the stop-button
// probe with its cache.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "ax/AXRead.h"
#include "ax/TabsDetail.h"
#include "ax/TabsFields.h"
#include "ax/TabsMemo.h"
#include "ax/TabsNames.h"
#include "ax/TabsWalk.h"
#include "platform/Caches.h"
#include "platform/loop/Clock.h"
#include "platform/loop/Task.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"

using platform::ax::Element;

namespace {

constexpr std::string_view textArea = "AXTextArea";
constexpr std::string_view textField = "AXTextField";

constexpr int fieldWalkElements = 6000;
constexpr double edgeTolerance = 1;

// Elements looked at on the way up from an input to its web page, the input included.
constexpr int pageWalkLimit = 40;
// The search of a window for a web page.
constexpr int pageSearchElements = 3000;
constexpr std::string_view webArea = "AXWebArea";

constexpr int stopElements = 4000;
constexpr int stopDeepestLevel = 59;
constexpr int stopClockEvery = 50;
constexpr double stopSeconds = 0.15;

double now() {
    return platform::clock::continuous();
}

// Whether a button's lowercased description, title and help (those present,
// joined by one space) make it a stop button: the word "stop" opens the text,
// or the text begins with a terminal assistant's "cancel (⌃c)".
bool isStopText(std::string_view joined) {
    static constexpr std::string_view cancel = "cancel (⌃c)";
    if (joined.substr(0, cancel.size()) == cancel) return true;
    static const platform::text::Regex stopWord{R"((^|\s)stop\b)"};
    const auto match = stopWord.firstMatch(joined);
    return match && platform::text::consistsOf(joined.substr(0, match->begin()),
                                               platform::text::whitespacesAndNewlines);
}

// One probe for a stop button: its deadline and the elements counted so far.
struct StopProbe {
    double deadline = 0;
    int counter = 0;

    bool visit(const Element& element, int depth) {
        if (counter >= stopElements || depth > stopDeepestLevel) return false;
        if (counter % stopClockEvery == 0 && !(now() < deadline)) return false;
        ++counter;
        if (AXRead::string(element, "AXRole") == "AXButton") {
            std::string joined;
            bool first = true;
            for (std::string_view attribute : {"AXDescription", "AXTitle", "AXHelp"}) {
                const auto text = AXRead::string(element, attribute);
                if (!text) continue;
                if (!first) joined += ' ';
                joined += platform::text::lowercased(*text);
                first = false;
            }
            if (isStopText(joined)) return true;
        }
        const auto inside = Tabs::children(element);
        for (auto it = inside.rbegin(); it != inside.rend(); ++it)
            if (visit(*it, depth + 1)) return true;
        return false;
    }
};

} // namespace

namespace Tabs {
namespace {

// The last finished stop-button probe's answer per element hash, and the
// hashes whose probe runs now. Main thread only.
std::unordered_map<std::size_t, bool> stopKnown;
std::unordered_set<std::size_t> stopReading;

} // namespace
} // namespace Tabs

bool Tabs::isTextInput(const std::optional<std::string>& role) {
    return role && (*role == textArea || *role == textField);
}

Tabs::InputKind Tabs::inputKind(const std::optional<std::string>& role,
                                const std::optional<std::string>& description) {
    if (isTextInput(role)) return InputKind{*role, description};
    return InputKind{std::string(textArea), std::nullopt};
}

bool Tabs::inPage(const Element& element) {
    Memo memo;
    return inPage(element, memo);
}

bool Tabs::inPage(const Element& element, Memo& memo) {
    std::optional<Element> at = element;
    for (int seen = 0; at && seen < pageWalkLimit; ++seen) {
        if (memo.string(*at, "AXRole") == webArea) return true;
        at = memo.element(*at, "AXParent");
    }
    return false;
}

bool Tabs::showsPage(const Element& window) {
    bool shows = false;
    breadthFirst(
        window, [](const Element& element) { return children(element); }, pageSearchElements, now() + budget,
        [&shows](const Element& element) {
            shows = AXRead::string(element, "AXRole") == webArea;
            return shows;
        });
    return shows;
}

std::optional<Element> Tabs::field(const Element& under, const std::optional<Element>& like,
                                   const Element& in, bool inPageOnly) {
    Memo memo;
    return field(under, like, in, memo, inPageOnly);
}

std::optional<Element> Tabs::field(const Element& under, const std::optional<Element>& like,
                                   const Element& in, Memo& memo, bool inPageOnly) {
    InputKind kind = like ? inputKind(memo.string(*like, "AXRole"), memo.string(*like, "AXDescription"))
                          : inputKind(std::nullopt, std::nullopt);

    const auto parent = memo.element(under, "AXParent");
    if (!parent) return std::nullopt;
    const auto strip = memo.frame(*parent);
    if (!strip) return std::nullopt;

    std::optional<Element> best;
    double bestDistance = 0;
    auto consider = [&](const Element& element) {
        if (memo.string(element, "AXRole") != kind.role) return;
        if (kind.description && memo.string(element, "AXDescription") != kind.description) return;
        const auto box = memo.frame(element);
        if (!box || !(box->size.width > 0) || !(box->size.height > 0)) return;
        const double centre = box->midX();
        if (!(centre >= strip->minX() && centre <= strip->maxX())) return;
        if (!(box->minY() >= strip->maxY() - edgeTolerance)) return;
        const double distance = box->minY() - strip->maxY();
        // The lowest field wins; of equally low ones the first met.
        if (best && !(distance > bestDistance)) return;
        if (inPageOnly && !inPage(element, memo)) return;
        best = element;
        bestDistance = distance;
    };
    walk(
        in, [&memo](const Element& element) { return memo.children(element); }, fieldWalkElements,
        now() + budget, consider);
    return best;
}

bool Tabs::hasStopButton(const Element& in) {
    StopProbe probe;
    probe.deadline = now() + stopSeconds;
    return probe.visit(in, 0);
}

bool Tabs::showsStop(const Element& in) {
    const std::size_t key = in.hash();
    if (stopReading.insert(key).second) {
        Element probed = in;
        platform::detached([probed] { return hasStopButton(probed); },
                           [key](bool answer) {
                               stopKnown[key] = answer;
                               stopReading.erase(key);
                           });
    }
    const auto known = stopKnown.find(key);
    return known != stopKnown.end() && known->second;
}

void Tabs::resetProbesAndClicks() {
    stopKnown.clear();
    stopReading.clear();
    lastHome.reset();
}

namespace {
[[maybe_unused]] const bool probesEnrolled =
    platform::caches::enrol("tabs.probesAndClicks", &Tabs::resetProbesAndClicks);
}
