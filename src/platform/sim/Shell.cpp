// The simulated window server: making it, screens and their notifications.

#include "platform/sim/Shell.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/loop/RunLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/ShellState.h"
#include "platform/sim/State.h"

namespace platform::sim {

// Makes a desktop's window server on first use and keeps its list of screens, the first of which
// carries the menu bar. Adding or removing a screen changes the list at once, but observers hear
// of it later, through callbacks posted to the main loop that find each observer again by its
// token. The ui-side screen functions hold nothing themselves: they read and change the Data of
// the current shell. The first entry of the list also fixes the flip between screen and global
// coordinates, so removing that screen can shift converted points.
Shell& Desktop::shell() {
    std::shared_ptr<Shell> made;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->shell) return *state_->shell;
    }
    made = std::make_shared<Shell>(*this);
    std::lock_guard lock(state_->mutex);
    // Another thread may have stored a shell since the first check; that one wins, and the spare
    // is destroyed after the lock is released, because made is declared before it.
    if (!state_->shell) state_->shell = std::move(made);
    return *state_->shell;
}

Shell::Shell(Desktop& desktop) : d_(std::make_shared<Data>(desktop)) {
    // Weak, since a Data that owned itself would never be freed; posted notifications lock it and
    // do nothing once the Data is gone.
    d_->self = d_;
    addScreen(gfx::Rect(0, 0, 1440, 900));
}

Shell::~Shell() {
    auto& loop = RunLoop::main();
    if (d_->tick) loop.cancel(d_->tick);
    for (auto& [id, group] : d_->groups)
        if (group.endTimer) loop.cancel(group.endTimer);
}

Shell& Shell::current() {
    auto desktop = std::dynamic_pointer_cast<Desktop>(events::backend());
    if (!desktop) desktop = Desktop::embedded();
    return desktop->shell();
}

Desktop& Shell::desktop() const {
    return d_->desktop;
}

// --- Data helpers -------------------------------------------------------------------------

std::shared_ptr<ui::Panel> Shell::Data::panel(std::uint32_t number) const {
    for (const auto& w : windows)
        if (auto p = w.lock(); p && p->windowNumber() == number) return p;
    return nullptr;
}

std::vector<std::shared_ptr<ui::Panel>> Shell::Data::ordered() const {
    std::vector<std::shared_ptr<ui::Panel>> out;
    for (const auto& w : windows)
        if (auto p = w.lock(); p && p->isVisible()) out.push_back(p);
    // Stable, so panels of one level keep their order in windows: levels 0, 3, 0 come out as 3,
    // then the first 0, then the second.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a->level() > b->level(); });
    return out;
}

void Shell::Data::notifyPanel(std::uint32_t window, PanelObserver::Kind kind) {
    for (const auto& [token, observer] : panelObservers) {
        if (observer.window != window || observer.kind != kind) continue;
        // Delivered on the main loop, and only while the observer is still there.
        RunLoop::main().post([weak = self, token = token] {
            auto d = weak.lock();
            if (!d) return;
            auto it = d->panelObservers.find(token);
            if (it != d->panelObservers.end() && it->second.fn) {
                // Run from a copy, so a callback that removes its own observer does not destroy
                // the function it is running in.
                auto fn = it->second.fn;
                fn();
            }
        });
    }
}

void Shell::Data::notifyScreens() {
    for (const auto& [token, fn] : screenObservers) {
        RunLoop::main().post([weak = self, token = token] {
            auto d = weak.lock();
            if (!d) return;
            auto it = d->screenObservers.find(token);
            if (it != d->screenObservers.end() && it->second) {
                auto fn = it->second;
                fn();
            }
        });
    }
}

double Shell::Data::firstScreenTop() const {
    return screens.empty() ? 0 : screens.front().frame.maxY();
}

bool Shell::Data::ownAppActive() const {
    return desktop.frontPid() == desktop.ownPid();
}

// --- screens ------------------------------------------------------------------------------

namespace {

ui::Screen makeScreen(std::uint32_t id, gfx::Rect frame, double dock, bool menuBar) {
    ui::Screen s;
    s.displayID = id;
    s.frame = frame.standardized();
    double top = menuBar ? Shell::menuBarHeight : 0;
    // The dock lifts the bottom edge and the menu bar lowers the top: a 1440 by 900 frame at the
    // origin with a dock of 70 gives y 70 and height 900 - 70 - 24 = 806.
    s.visibleFrame = gfx::Rect(s.frame.minX(), s.frame.minY() + dock, s.frame.width(),
                               std::max(0.0, s.frame.height() - dock - top));
    return s;
}

} // namespace

std::uint32_t Shell::addScreen(gfx::Rect frame, double dockHeight) {
    std::uint32_t id = d_->nextDisplay++;
    d_->screens.push_back(makeScreen(id, frame, dockHeight, d_->screens.empty()));
    d_->notifyScreens();
    return id;
}

bool Shell::removeScreen(std::uint32_t displayID) {
    auto& screens = d_->screens;
    auto it =
        std::find_if(screens.begin(), screens.end(), [&](const auto& s) { return s.displayID == displayID; });
    if (it == screens.end()) return false;
    // Read before the erase, which invalidates the iterator.
    bool hadMenuBar = it == screens.begin();
    screens.erase(it);
    if (hadMenuBar && !screens.empty()) {
        // The next screen takes the menu bar.
        auto& first = screens.front();
        // The dock height is not stored, so it is recovered from the gap makeScreen left under the
        // visible frame.
        double dock = first.visibleFrame.minY() - first.frame.minY();
        first = makeScreen(first.displayID, first.frame, dock, true);
    }
    d_->notifyScreens();
    return true;
}

void Shell::setDisplayAsleep(bool asleep) {
    d_->asleep = asleep;
}

} // namespace platform::sim

// --- platform/ui: Screens -------------------------------------------------------------------

namespace platform::ui {

using sim::Shell;

std::vector<Screen> Screens::all() {
    return Shell::current().data().screens;
}

std::optional<Screen> Screens::main() {
    auto& d = Shell::current().data();
    if (d.screens.empty()) return std::nullopt;
    if (auto key = d.key.lock(); key && key->isVisible())
        if (auto s = key->screen()) return s;
    return d.screens.front();
}

std::optional<Screen> Screens::containing(gfx::Point point) {
    for (const auto& s : Shell::current().data().screens)
        if (s.frame.contains(point)) return s;
    return std::nullopt;
}

bool Screens::mainDisplayAsleep() {
    return Shell::current().data().asleep;
}

ObserverToken Screens::observeParameters(std::function<void()> fn) {
    auto& d = Shell::current().data();
    ObserverToken token = d.nextToken++;
    d.screenObservers[token] = std::move(fn);
    return token;
}

void Screens::removeObserver(ObserverToken token) {
    // Also silences a notification already posted, as that looks the token up again when it runs.
    Shell::current().data().screenObservers.erase(token);
}

gfx::Point Screens::fromGlobal(platform::Point global) {
    // With a first screen 900 high at the origin, global y 100 becomes 800; toGlobal does the same
    // subtraction, so it undoes this one.
    return {global.x, Shell::current().data().firstScreenTop() - global.y};
}

platform::Point Screens::toGlobal(gfx::Point screen) {
    return {screen.x, Shell::current().data().firstScreenTop() - screen.y};
}

} // namespace platform::ui
