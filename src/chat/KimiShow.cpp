// Kimi: the navigation that brings a pinned task or chat onto its window.
//
// Every wait is a fixed number of passes: a pass whose condition calls for
// waiting sleeps for the wait's interval and hit-tests the window again; a pass
// whose condition is met ends at once, and the next pass looks again. A sleep
// cut short by cancellation counts as done, so a cancelled navigation still
// runs every pass and answers from its final check.

#include "chat/Kimi.h"

#include "platform/log.h"

using platform::ax::Element;

namespace {

constexpr int pagePasses = 8;
constexpr double pageInterval = 0.15;
constexpr int passes = 15;
constexpr double interval = 0.1;

} // namespace

platform::Task<std::optional<Kimi::Shown>> Kimi::show(std::optional<std::string> name,
                                                      std::optional<std::string> key,
                                                      std::optional<Element> kept, Element in,
                                                      platform::Pid pid) {
    // Readings from before the presses below must not answer for the window.
    forgetSeen();

    const std::optional<Page> wanted = pageOfKey(key);
    if (!wanted) co_return std::nullopt;

    std::optional<Shown> shown = Kimi::shown(in, pid);

    // A page may still be loading.
    for (int pass = 0; pass < pagePasses; ++pass) {
        if (shown) continue;
        co_await platform::sleep(pageInterval);
        shown = Kimi::shown(in, pid);
    }
    if (!shown) {
        tileLog.log("Kimi: neither page found in its window");
        co_return std::nullopt;
    }

    // From here on a hit-test that finds no page keeps the last record.
    auto look = [&shown, &in, pid] {
        if (auto found = Kimi::shown(in, pid)) shown = std::move(found);
    };

    if (shown->page != *wanted) {
        auto choice = modeSwitch(*wanted, *shown);
        if (!choice) co_return std::nullopt;
        choice->performAction("AXPress");
        for (int pass = 0; pass < passes; ++pass) {
            if (shown->page == *wanted) continue;
            co_await platform::sleep(interval);
            look();
        }
    }

    const std::optional<Element> keptRow = alive(kept, wanted);
    // Whether the pinned task or chat is what the window shows now.
    auto there = [&shown, &key, &name, &keptRow] {
        return shown->matches(key, name) && (!keptRow || isOpen(*keptRow));
    };

    if (shown->page == *wanted && name && !there()) {
        std::optional<Element> target = keptRow ? keptRow : row(name, key, *shown);
        if (!target) co_return std::nullopt;
        target->performAction("AXPress");
        for (int pass = 0; pass < passes; ++pass) {
            if (there()) continue;
            co_await platform::sleep(interval);
            look();
        }
    }

    for (int pass = 0; pass < passes; ++pass) {
        if (!there() || input(*shown)) continue;
        co_await platform::sleep(interval);
        look();
    }

    if (there() && input(*shown)) co_return shown;
    co_return std::nullopt;
}
