// The four refresh timers of the pinned places, in the run loop's default mode (they pause
// while a menu is tracked). Nothing runs while the left button is down or the display sleeps;
// with the pointer resting on a tile only the cheap lost-tab check and the watching of tab
// notifications go on, so that hovering and dragging stay smooth.

#include "app/TileAppDelegate.h"
#include "platform/log.h"
#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "platform/ui/Cursor.h"

namespace {

constexpr double frontInterval = 0.5;
constexpr double closedInterval = 3;
constexpr double titlesInterval = 4;
constexpr double contextsInterval = 20;
// A 3 s pass this long or longer is logged, in milliseconds.
constexpr std::int64_t slowRefreshMs = 51;

// Whole milliseconds, truncated toward zero.
std::int64_t wholeMs(double seconds) {
    return static_cast<std::int64_t>(seconds * 1000);
}

} // namespace

void TileAppDelegate::startTimers() {
    std::weak_ptr<TileAppDelegate> weak = weak_from_this();
    auto every = [this, weak](double interval, void (TileAppDelegate::*body)()) {
        installed_.timers.push_back(platform::RunLoop::main().addTimer(
            interval, true,
            [weak, body] {
                if (auto self = weak.lock()) ((*self).*body)();
            },
            platform::Mode::Default));
    };
    every(titlesInterval, &TileAppDelegate::titlesTimerFired);
    tabEvents.onChange = [weak](platform::Pid pid) {
        if (auto self = weak.lock()) self->tabsChanged(pid);
    };
    every(closedInterval, &TileAppDelegate::closedTimerFired);
    every(contextsInterval, &TileAppDelegate::contextsTimerFired);
    frontEvents.onChange = [weak](platform::Pid) {
        if (auto self = weak.lock()) self->frontChanged();
    };
    every(frontInterval, &TileAppDelegate::frontTimerFired);
}

void TileAppDelegate::frontTimerFired() {
    if (!checksRunNow()) return;
    ++frontTick;
    listenToFront();
    if (TileStore::fullFrontDue(frontTick))
        store.followFront();
    else
        store.renewNote();
    refreshTracking();
    if (store.hovered.get()) platform::ui::Cursor::pointingHand().set();
}

void TileAppDelegate::closedTimerFired() {
    ++closedTick;
    tabEvents.watch(store.tabPids());
    if (!heavyChecksRun()) {
        if (checksRunNow()) store.refreshClosed(true);
        return;
    }
    const double start = platform::clock::continuous();
    // One memo for both passes: a chat's tab, read once for its working state, answers the
    // closed check too; so does a window the title pass of this moment read just before.
    Tabs::Memo& memo = passMemo.begin();
    store.refreshWorking(memo);
    const std::int64_t working = wholeMs(platform::clock::continuous() - start);
    store.refreshClosed(!TileStore::fullCheckDue(closedTick), memo);
    passMemo.end(true);
    const std::int64_t total = wholeMs(platform::clock::continuous() - start);
    if (total >= slowRefreshMs)
        tileLog.log("slow refresh: working %{public}ld ms, closed %{public}ld ms", working, total - working);
}

void TileAppDelegate::titlesTimerFired() {
    if (!heavyChecksRun()) return;
    passMemo.end(store.refreshTitles(passMemo.begin()));
}

void TileAppDelegate::contextsTimerFired() {
    if (heavyChecksRun()) store.refreshContexts();
}
