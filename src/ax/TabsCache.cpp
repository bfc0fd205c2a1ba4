// Tabs: the open-state cache of rows and tabs, the chat-switching keys, and
// the background refresh of cached answers.

#include "ax/TabsCache.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "ax/AXRead.h"
#include "ax/TabsNames.h"
#include "ax/TabsWalk.h"
#include "platform/Caches.h"
#include "platform/loop/Clock.h"
#include "platform/loop/Task.h"

using platform::Date;
using platform::Pid;
using platform::ax::Element;

namespace {

// An answer younger than this is never refreshed.
constexpr double freshFor = 1.5;
// An answer this old is refreshed whatever the input.
constexpr double staleAfter = 15.0;
// An input this many seconds before the answer was taken is already in it.
constexpr double inputSettles = 1.0;

std::string openKey(Pid pid, std::string_view label) {
    std::string key = std::to_string(pid);
    key += '|';
    key += label;
    return key;
}

bool pressableRole(const std::optional<std::string>& role) {
    return role == "AXButton" || role == "AXRow" || role == "AXLink" || role == "AXCheckBox";
}

} // namespace

namespace Tabs {
namespace {

// One cached open state and the wall-clock time it was taken.
struct OpenAnswer {
    Date at = 0;
    bool open = false;
};

// Open states per "pid|label", and the keys whose refresh runs. Main thread.
std::unordered_map<std::string, OpenAnswer> openCache;
std::unordered_set<std::string> refreshing;
// The last input noted; none until it is first read or noted.
std::optional<Date> lastInputAt;
// Grows with every reset, so a refresh started before one stores nothing.
std::uint64_t openCacheGeneration = 0;
// The processes whose page switch this process has turned on. Main thread.
std::unordered_set<Pid> pageSwitches;

// The time of the last input that may have switched a chat; the first
// read, when no input was noted, makes it the time of that read.
Date lastInput() {
    if (!lastInputAt) lastInputAt = platform::clock::now();
    return *lastInputAt;
}

} // namespace
} // namespace Tabs

void Tabs::noteInput() {
    lastInputAt = platform::clock::now();
}

bool Tabs::switchesChat(std::int64_t key, bool command, bool control) {
    if (command || control) return true;
    switch (key) {
    case 123: // left arrow
    case 124: // right arrow
    case 125: // down arrow
    case 126: // up arrow
    case 36:  // Return
    case 76:  // keypad Enter
    case 48:  // Tab
    case 53:  // Escape
        return true;
    default:
        return false;
    }
}

Tabs::CacheStep Tabs::cacheStep(std::optional<double> age, bool refreshing, double sinceInput) {
    if (!age) return CacheStep::now;
    // An input that came later than a second before the answer was taken may
    // have switched the chat after it.
    const bool inputAfter = sinceInput - *age < inputSettles;
    if (!refreshing && *age >= freshFor && (*age >= staleAfter || inputAfter))
        return CacheStep::knownAndRefresh;
    return CacheStep::known;
}

bool Tabs::isOpenCached(const Element& element, std::string_view label, Pid pid, const Element& in) {
    Memo memo;
    return isOpenCached(element, label, pid, in, memo);
}

bool Tabs::isOpenCached(const Element& element, std::string_view label, Pid pid, const Element& in,
                        Memo& memo) {
    if (!pressableRole(memo.string(element, "AXRole"))) return false;

    const std::string key = openKey(pid, label);
    const Date now = platform::clock::now();
    const auto cached = openCache.find(key);
    std::optional<double> age;
    if (cached != openCache.end()) age = now - cached->second.at;
    const bool running = refreshing.count(key) > 0;

    switch (cacheStep(age, running, now - lastInput())) {
    case CacheStep::now: {
        const bool open = isOpen(element, pid, in);
        openCache[key] = OpenAnswer{platform::clock::now(), open};
        return open;
    }
    case CacheStep::known:
        return cached->second.open;
    case CacheStep::knownAndRefresh:
        break;
    }

    if (isSelectedWith(element, memo)) {
        openCache[key] = OpenAnswer{platform::clock::now(), true};
        return true;
    }
    const auto name = Tabs::labelWith(element, memo);
    const auto focused = AXRead::element(Element::application(pid), "AXFocusedUIElement");
    const auto box = focused ? frame(*focused) : std::nullopt;
    if (!name || !box || !(box->size.width > 0)) {
        openCache[key] = OpenAnswer{platform::clock::now(), false};
        return false;
    }

    // The header walk runs off the main thread on copies, with the budget in
    // force now; its answer is stored back on the main thread.
    refreshing.insert(key);
    const std::uint64_t generation = openCacheGeneration;
    auto read = [name = *name, box = *box, root = in, budget = Tabs::budget] {
        return headerNames(name, box, root, budget);
    };
    auto store = [key, generation](bool open) {
        if (generation != openCacheGeneration) return;
        openCache[key] = OpenAnswer{platform::clock::now(), open};
        refreshing.erase(key);
    };
    platform::detached(std::move(read), std::move(store));
    return cached->second.open;
}

void Tabs::resetOpenCache() {
    openCache.clear();
    refreshing.clear();
    lastInputAt.reset();
    ++openCacheGeneration;
    pageSwitches.clear();
}

namespace {
[[maybe_unused]] const bool openCacheEnrolled =
    platform::caches::enrol("tabs.openCache", &Tabs::resetOpenCache);
}

bool Tabs::pageSwitchTurned(Pid pid) {
    return pageSwitches.count(pid) != 0;
}

void Tabs::notePageSwitchTurned(Pid pid) {
    pageSwitches.insert(pid);
}

void Tabs::forgetPageSwitch(Pid pid) {
    pageSwitches.erase(pid);
}
