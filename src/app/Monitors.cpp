// The event monitors, the application activation observer and the two debounces: they keep
// the store's Command flag, feed and spoil the double taps, note the user's last input for the
// tab readers, give up the held tile focus when the user clicks or switches elsewhere, and
// follow the front window and the pinned chats' tabs.

#include "app/FirstClickHostingView.h"
#include "app/TileAppDelegate.h"
#include "app/TilePlacement.h"
#include "ax/TabsCache.h"
#include "platform/loop/RunLoop.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/EventMonitor.h"

namespace ui = platform::ui;
namespace events = platform::events;

namespace {

constexpr ui::EventMask mouseDownMask = ui::leftMouseDownMask | ui::rightMouseDownMask;

// Waits the debounce time, then runs `then` on the delegate when it is still there. A wait
// cut short is ignored: the rest runs all the same.
platform::Task<> debounce(platform::Lifetime::Weak life, TileAppDelegate& self,
                          void (*then)(TileAppDelegate&)) {
    co_await platform::sleep(0.15);
    if (!life) co_return;
    then(self);
}

bool holdsShiftOrCommand(events::Flags flags) {
    return (flags & (events::shiftFlag | events::commandFlag)) != 0;
}

} // namespace

TileAppDelegate::Installed::~Installed() {
    for (auto token : monitors)
        ui::EventMonitor::remove(token);
    if (activation) platform::Workspace::removeObserver(*activation);
    for (auto id : timers)
        platform::RunLoop::main().cancel(id);
}

void TileAppDelegate::installMonitors() {
    std::weak_ptr<TileAppDelegate> weak = weak_from_this();
    auto keep = [this](std::optional<ui::EventMonitor::Token> token) {
        if (token) installed_.monitors.push_back(*token);
    };

    // Flags changed, global and local: the Command flag of the store, then the double taps.
    auto flags = [weak](const ui::Event& event) {
        auto self = weak.lock();
        if (!self) return;
        const bool command = (event.modifierFlags & events::commandFlag) != 0;
        if (self->store.commandHeld.get() != command) self->store.commandHeld.set(command);
        self->noteTap(event);
    };
    keep(ui::EventMonitor::addGlobal(ui::flagsChangedMask, flags));
    keep(ui::EventMonitor::addLocal(ui::flagsChangedMask, [flags](const ui::Event& event) {
        flags(event);
        return std::optional<ui::Event>(event);
    }));

    // Key-down, global: a key that may switch chats notes the user's input; every key spoils
    // both double taps.
    keep(ui::EventMonitor::addGlobal(ui::keyDownMask, [weak](const ui::Event& event) {
        if (Tabs::switchesChat(event.keyCode, (event.modifierFlags & events::commandFlag) != 0,
                               (event.modifierFlags & events::controlFlag) != 0))
            Tabs::noteInput();
        if (auto self = weak.lock()) self->tapSpoiled();
    }));
    // Key-down, local: every key spoils both double taps.
    keep(ui::EventMonitor::addLocal(ui::keyDownMask, [weak](const ui::Event& event) {
        if (auto self = weak.lock()) self->tapSpoiled();
        return std::optional<ui::Event>(event);
    }));

    // Left- or right-mouse-down, global and local: the user's input; a click with Shift or
    // Command held spoils both double taps.
    auto mouse = [weak](const ui::Event& event) {
        Tabs::noteInput();
        if (!holdsShiftOrCommand(event.modifierFlags)) return;
        if (auto self = weak.lock()) self->tapSpoiled();
    };
    keep(ui::EventMonitor::addGlobal(mouseDownMask, mouse));
    keep(ui::EventMonitor::addLocal(mouseDownMask, [mouse](const ui::Event& event) {
        mouse(event);
        return std::optional<ui::Event>(event);
    }));

    // A second global mouse-down: a click in another application gives up the held focus.
    keep(ui::EventMonitor::addGlobal(mouseDownMask, [weak](const ui::Event& event) {
        if (auto self = weak.lock()) self->clickedElsewhere(event);
    }));
}

void TileAppDelegate::clickedElsewhere(const ui::Event& event) {
    // This process's own clicks (a tab pressed by a synthetic click) are not the user's.
    if (event.sourcePid && *event.sourcePid == platform::Workspace::currentPid()) return;
    if (!store.selected.get() && !store.focusHeld.get()) return;
    store.releaseFocus();
    store.followFront();
}

void TileAppDelegate::observeActivation() {
    std::weak_ptr<TileAppDelegate> weak = weak_from_this();
    installed_.activation = platform::Workspace::addObserver(
        platform::WorkspaceEvent::didActivate, [weak](const platform::RunningApplication& app) {
            auto self = weak.lock();
            if (!self) return;
            std::optional<platform::RunningApplication> activated;
            if (app) activated = app;
            self->applicationActivated(activated);
        });
}

void TileAppDelegate::applicationActivated(const std::optional<platform::RunningApplication>& app) {
    listenToFront();
    frontChanged();
    // The cursor stays a hand over a tile while another application comes forward.
    if (store.hovered.get()) ui::Cursor::pointingHand().set();

    const auto selectedID = store.selected.get();
    if (!selectedID) return;
    if (app && app->processIdentifier() == platform::Workspace::currentPid()) return;
    const auto tile = store.tile(*selectedID);
    if (!tile) return;
    if (app) {
        const auto pid = app->processIdentifier();
        for (const Place& place : tile->places())
            if (place.pid == pid) return;
    }
    store.releaseFocus();
    store.followFront();
}

void TileAppDelegate::listenToFront() {
    std::set<platform::Pid> pids;
    if (auto front = platform::Workspace::frontmostApplication()) {
        const auto pid = front->processIdentifier();
        if (pid != platform::Workspace::currentPid()) pids.insert(pid);
    }
    frontEvents.watch(pids);
}

void TileAppDelegate::frontChanged() {
    if (frontCheck) return;
    frontCheck = debounce(life_.weak(), *this, [](TileAppDelegate& self) {
        self.frontCheck.reset();
        if (checksRunNow()) self.store.followFront();
    });
}

void TileAppDelegate::tabsChanged(platform::Pid pid) {
    store.tabsChanged(pid);
    if (tabCheck) return;
    tabCheck = debounce(life_.weak(), *this, [](TileAppDelegate& self) {
        self.tabCheck.reset();
        if (checksRunNow()) self.store.refreshClosed(!self.heavyChecksRun());
    });
}

bool TileAppDelegate::checksRunNow() {
    return TilePlacement::checksRun(ui::pressedMouseButtons(), TilePlacement::screenAsleep());
}

bool TileAppDelegate::heavyChecksRun() const {
    std::vector<platform::gfx::Rect> rects;
    for (const auto& [id, rect] : tileRects())
        rects.push_back(rect);
    return TilePlacement::heavyChecksRun(ui::pressedMouseButtons(), TilePlacement::screenAsleep(),
                                         ui::mouseLocation(), rects);
}

void TileAppDelegate::refreshTracking() {
    eachPanel([](const TileID&, TilePanel& panel, const Tile* tile) {
        if (auto* view = hostingView(panel)) view->refreshTracking(tile);
    });
}
