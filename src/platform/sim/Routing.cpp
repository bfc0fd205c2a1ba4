// The simulated window server's event routing: the hot key, open menus, this
// application's panels and status item, the local and global event monitors,
// and the user's own input. Also the platform/ui global input state.

#include <unicode/unistr.h>

#include <cctype>
#include <cmath>

#include "platform/loop/Clock.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/ShellState.h"
#include "platform/sim/State.h"

namespace platform::sim {

namespace {

// Routing treats an event as a mouse event unless its type is listed here, so a new key-like type
// must be added to this list or route() hands it to routeMouse().
bool isMouse(events::Type t) {
    switch (t) {
    case events::Type::keyDown:
    case events::Type::keyUp:
    case events::Type::flagsChanged:
    case events::Type::null:
        return false;
    default:
        return true;
    }
}

// Translates the modifier bits a hot key was registered with into event flags, so that route() can
// compare them with a key press. Bits other than these four are dropped.
events::Flags hotKeyFlags(std::uint32_t modifiers) {
    events::Flags f = 0;
    if (modifiers & ui::hotKeyModifier::command) f |= events::commandFlag;
    if (modifiers & ui::hotKeyModifier::shift) f |= events::shiftFlag;
    if (modifiers & ui::hotKeyModifier::option) f |= events::alternateFlag;
    if (modifiers & ui::hotKeyModifier::control) f |= events::controlFlag;
    return f;
}

// The flags that count when a chord is compared. Others are masked out of the pressed key first,
// so an extra flag outside these four does not stop a hot key from matching.
constexpr events::Flags chordMask =
    events::commandFlag | events::shiftFlag | events::alternateFlag | events::controlFlag;

} // namespace

namespace {
// Searched linearly in both directions. Each code and each character occurs once, which makes the
// two lookups below inverses of each other.
constexpr struct {
    std::uint16_t code;
    char c;
} layoutKeys[] = {{0, 'a'},  {1, 's'},  {2, 'd'},  {3, 'f'},  {4, 'h'},  {5, 'g'},  {6, 'z'},  {7, 'x'},
                  {8, 'c'},  {9, 'v'},  {11, 'b'}, {12, 'q'}, {13, 'w'}, {14, 'e'}, {15, 'r'}, {16, 'y'},
                  {17, 't'}, {18, '1'}, {19, '2'}, {20, '3'}, {21, '4'}, {22, '6'}, {23, '5'}, {25, '9'},
                  {26, '7'}, {28, '8'}, {29, '0'}, {31, 'o'}, {32, 'u'}, {34, 'i'}, {35, 'p'}, {37, 'l'},
                  {38, 'j'}, {40, 'k'}, {45, 'n'}, {46, 'm'}, {49, ' '}};
} // namespace

char shell::layoutCharacter(std::uint16_t code) {
    for (const auto& k : layoutKeys)
        if (k.code == code) return k.c;
    // Zero means that the key has no character here. It cannot be confused with a result, since no
    // entry holds a zero character.
    return 0;
}

// The result is optional because 0 is a valid code, the one for 'a'. Upper case finds the same key
// as lower case: 'A' gives 0 too.
std::optional<std::uint16_t> shell::keyCodeFor(char c) {
    // The cast matters: tolower is undefined for negative values, which a plain char can hold.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& k : layoutKeys)
        if (k.c == c) return k.code;
    return std::nullopt;
}

// Builds the event that monitors and panel contents see. The window is not filled in here; route()
// and routeMouse() set it once they know the receiver.
ui::Event shell::uiEvent(const Shell::Data& d, const events::Event& e, std::optional<Pid> source) {
    ui::Event ev;
    ev.type = e.type();
    ev.modifierFlags = e.flags();
    ev.keyCode = e.keyCode();
    // Nanoseconds become seconds: 1500000000 gives 1.5. The click counting in routeMouse() relies
    // on seconds.
    ev.timestamp = static_cast<double>(e.timestamp()) / 1e9;
    // Events measure y downwards from the top, the ui side upwards. With a first screen top of
    // 900, an event at y 100 lies at 800 on screen.
    ev.locationOnScreen = {e.location().x, d.firstScreenTop() - e.location().y};
    // Holds for events without a window; routeMouse() replaces it with panel coordinates once a
    // panel is to receive the event.
    ev.locationInWindow = ev.locationOnScreen;
    ev.sourcePid = source;
    if (e.type() == events::Type::keyDown || e.type() == events::Type::keyUp) {
        // Text carried by the event wins over the key code, so typed text need not exist in the
        // layout table. Without either, characters stays empty.
        if (!e.unicodeString().empty()) {
            const std::u16string& units = e.unicodeString();
            icu::UnicodeString text(reinterpret_cast<const UChar*>(units.data()),
                                    static_cast<int32_t>(units.size()));
            text.toUTF8String(ev.characters);
        } else if (char c = shell::layoutCharacter(e.keyCode())) {
            ev.characters.push_back((e.flags() & events::shiftFlag) ? static_cast<char>(std::toupper(c)) : c);
        }
    }
    return ev;
}

// The second half of delivery, for events that route() answered with false. Mouse events go to the
// desktop to be delivered, keys to the front process.
void Shell::onward(const events::Event& e) {
    auto& desktop = d_->desktop;
    if (isMouse(e.type()))
        desktop.deliverMouse(e);
    else
        desktop.deliverKey(desktop.frontPid(), e);
}

namespace {

// Runs the global monitors that want the event.
void globalMonitors(Shell::Data& d, const ui::Event& ev) {
    auto monitors = d.monitors; // a handler may add or remove monitors
    for (const auto& m : monitors) {
        if (!m.global || !(m.mask & ui::maskOf(ev.type)) || !m.globalHandler) continue;
        m.globalHandler(ev);
    }
}

// Runs the local monitors in turn; none when one swallowed the event.
std::optional<ui::Event> localMonitors(Shell::Data& d, ui::Event ev) {
    // Iterates over a copy for the same reason as above: a handler that adds or removes monitors
    // would otherwise invalidate the loop.
    auto monitors = d.monitors;
    for (const auto& m : monitors) {
        if (m.global || !(m.mask & ui::maskOf(ev.type)) || !m.localHandler) continue;
        auto out = m.localHandler(ev);
        if (!out) return std::nullopt;
        // The next monitor gets what this one returned, so a changed event is passed along, and
        // its mask is tested against the new type.
        ev = *out;
    }
    return ev;
}

} // namespace

namespace {
// Hands a mouse event to a panel's content.
void dispatch(ui::PanelContent& content, const ui::Event& event, bool active);
} // namespace

// Returns true when the event ends here and false when the caller must pass it to onward(). The
// order of the checks is the priority: hot key, open menu, mouse, then keys.
bool Shell::route(const events::Event& e, std::optional<Pid> source) {
    auto& loop = RunLoop::main();
    if (!loop.isMainThread()) {
        // The window server hands events to the application's main thread.
        auto desktop = d_->desktop.shared_from_this();
        // The desktop pointer is captured by value to keep the desktop alive until the task runs.
        // The task calls onward() itself, because the caller has already been told true.
        loop.post([desktop, e, source] {
            auto& shell = desktop->shell();
            if (!shell.route(e, source)) shell.onward(e);
        });
        return true;
    }
    auto& d = *d_;
    ui::Event ev = shell::uiEvent(d, e, source);

    // Done before any return below, so the held modifiers stay right even while a menu takes the
    // events.
    if (e.type() == events::Type::flagsChanged) d.desktop.setHeldFlags(e.flags() & events::modifierMask);

    if (e.type() == events::Type::keyDown) {
        // A match needs exactly the registered chord: one for command and shift does not fire when
        // option is held as well. The press is consumed even when no handler is installed.
        for (const auto& [ref, hk] : d.hotKeys) {
            if (hk.keyCode != e.keyCode() || (e.flags() & chordMask) != hotKeyFlags(hk.modifiers)) continue;
            // The chord is the hot key's: it reaches this application only.
            if (auto handler = d.hotKeyHandler) handler(ui::HotKeyEvent(hk.id));
            return true;
        }
    }
    // While a menu is open it decides about every event that was no hot key, so neither panels nor
    // monitors are reached from here.
    if (!d.menus.empty()) {
        // A menu being tracked shows the arrow.
        if (e.type() == events::Type::mouseMoved) d.cursor = ui::Cursor::arrow();
        return routeMenu(e, ev);
    }
    if (isMouse(e.type())) return routeMouse(e, ev);

    // Keys: this application's when one of its panels is key or it is active.
    auto key = d.key.lock();
    // A panel can be hidden while still recorded as key; it must not collect the keys then.
    if (key && !key->isVisible()) key.reset();
    if (key || d.ownAppActive()) {
        ev.window = key.get();
        // Local monitors see all key events, but only key presses go on to the panel's content. A
        // swallowed event still returns true, so it does not reach another application.
        auto out = localMonitors(d, ev);
        if (out && key && out->type == ui::EventType::keyDown)
            if (auto content = key->content()) content->keyDown(*out);
        return true;
    }
    // Global monitors only watch: the event belongs to another application, and false sends it
    // there whatever they do.
    globalMonitors(d, ev);
    return false;
}

// Expects to run on the main thread with no menu open, as route() ensures. It works in stages:
// input state, click count, a running window drag, the target under the pointer, then delivery.
// Each stage may end the event.
bool Shell::routeMouse(const events::Event& e, ui::Event& ev) {
    auto& d = *d_;
    {
        // The pointer and the buttons, as the hardware state has them.
        std::lock_guard lock(d.desktop.state_->mutex);
        // The mutex is held for this block only. Monitors and contents called further down run
        // without it, so they can query the desktop.
        auto& st = *d.desktop.state_;
        st.pointer = e.location();
        // One bit per button, with everything but left and right sharing 4. Left and right
        // together give 3; releasing left leaves 2.
        std::uint32_t bit = e.button() == events::MouseButton::left    ? 1
                            : e.button() == events::MouseButton::right ? 2
                                                                       : 4;
        if (ev.isMouseDown()) st.buttons |= bit;
        if (ev.type == ui::EventType::leftMouseUp || ev.type == ui::EventType::rightMouseUp ||
            ev.type == ui::EventType::otherMouseUp)
            st.buttons &= ~bit;
    }
    gfx::Point at = ev.locationOnScreen;
    if (ev.isMouseDown()) {
        // Compares with the previous press, not the first of the series: presses at 10.0, 10.4 and
        // 10.8 seconds in one place count 1, 2 and 3, and one at 11.5 starts again at 1. A
        // negative time stands for no earlier press.
        bool again = d.lastDownTime >= 0 && ev.timestamp - d.lastDownTime <= 0.5 &&
                     ev.type == d.lastDownType && std::abs(at.x - d.lastDownAt.x) <= 4 &&
                     std::abs(at.y - d.lastDownAt.y) <= 4;
        d.clickCount = again ? d.clickCount + 1 : 1;
        d.lastDownTime = ev.timestamp;
        d.lastDownAt = at;
        d.lastDownType = ev.type;
    }
    // A left or right release repeats the count of the last press, so the second release of a
    // double click also reads 2. Moves and drags carry 0.
    ev.clickCount =
        (ev.isMouseDown() || ev.type == ui::EventType::leftMouseUp || ev.type == ui::EventType::rightMouseUp)
            ? d.clickCount
            : 0;

    // A window drag moves its panel until the button is released.
    if (auto dragged = d.dragging.lock()) {
        // The panel moves by the step since the last event: from (100, 100) to (110, 95), an
        // origin of (40, 40) becomes (50, 35). These events return before monitors or content see
        // them.
        if (ev.type == ui::EventType::leftMouseDragged) {
            gfx::Rect f = dragged->frame();
            dragged->setFrameOrigin({f.minX() + at.x - d.dragFrom.x, f.minY() + at.y - d.dragFrom.y});
            d.dragFrom = at;
            return true;
        }
        if (ev.type == ui::EventType::leftMouseUp) {
            d.dragging.reset();
            d.mouseTarget.reset();
            return true;
        }
        // Any other mouse event ends the drag and is then routed in the usual way.
        d.dragging.reset(); // the button went up unseen
    }

    // What lies under the point: the status button (menu bar level), else the
    // top-most panel that takes the mouse there; a press, once it went to a
    // window, keeps it until its release.
    bool pressContinues = ev.type == ui::EventType::leftMouseUp || ev.type == ui::EventType::rightMouseUp ||
                          ev.type == ui::EventType::leftMouseDragged ||
                          ev.type == ui::EventType::rightMouseDragged;
    // Holding the panel strongly keeps it alive through the handlers below, even if one of them
    // closes it or the press target is cleared.
    std::shared_ptr<ui::Panel> panel;
    ui::StatusItem* status = nullptr;
    // The position is ignored here. If the press went to no window, or its panel is gone, panel
    // stays empty and the event is treated as another application's.
    if (pressContinues) {
        panel = d.mouseTarget.lock();
        // The press began on a status item, so its drags and its release are consumed without
        // further effect; otherwise they would reach whatever lies beneath.
        if (!panel && d.statusTarget) {
            if (ev.type == ui::EventType::leftMouseUp || ev.type == ui::EventType::rightMouseUp)
                d.statusTarget = false;
            return true;
        }
    } else {
        for (auto* item : d.statusItems)
            if (auto f = shell::statusButtonFrame(d, item); f && f->contains(at)) status = item;
        if (!status) panel = panelAt(at);
    }

    // Only moves update the hover, so a drag across panels causes no enter or exit. Over a status
    // button panel is empty, which counts as leaving the old panel.
    if (ev.type == ui::EventType::mouseMoved) {
        auto old = d.hovered.lock();
        if (old != panel) {
            // Stored before the callbacks, so the new state already stands when they run. The old
            // panel's exit comes before the new one's enter.
            d.hovered = panel;
            if (old && old->content()) {
                // A copy is changed, because the event itself must still go on as a move.
                ui::Event exit = ev;
                exit.type = ui::EventType::mouseExited;
                exit.window = old.get();
                exit.locationInWindow = old->convertFromScreen(at);
                old->content()->mouseExited(exit);
            }
            if (panel && panel->content()) {
                ui::Event enter = ev;
                enter.type = ui::EventType::mouseEntered;
                enter.window = panel.get();
                enter.locationInWindow = panel->convertFromScreen(at);
                panel->content()->mouseEntered(enter);
            }
        }
        // Over the menu bar, the desktop or another application's window, the cursor
        // rectangles there give the arrow; over this application's panels their own give
        // theirs (the content sets it as the pointer moves).
        if (!panel) d.cursor = ui::Cursor::arrow();
    }

    if (status) {
        ev.window = nullptr;
        auto out = localMonitors(d, ev);
        // Set even when a monitor swallowed the press, so that the matching release is absorbed
        // too.
        if (ev.isMouseDown()) d.statusTarget = true;
        // The action fires on the press, and only if the button asks for that type in its mask.
        if (out && out->isMouseDown()) {
            ui::StatusButton* button = status->button();
            if (button && (button->sendsActionOn() & ui::maskOf(out->type)))
                ui::StatusItemAccess::send(*button);
        }
        return true;
    }
    if (!panel) {
        // The key panel gives up the keys before the global monitors run, so they already find the
        // state after the click.
        if (ev.isMouseDown())
            if (auto key = d.key.lock()) key->resignKey(); // another application takes the click
        globalMonitors(d, ev);
        return false;
    }

    if (ev.isMouseDown()) {
        // Remembered before monitors and content run, so the release follows this press even if a
        // monitor swallows the press itself.
        d.mouseTarget = panel;
        // A click makes a panel that may become key the key window, unless it
        // becomes key only when a view needs the keys.
        if (ev.type == ui::EventType::leftMouseDown && panel->canBecomeKey() &&
            !panel->becomesKeyOnlyIfNeeded())
            panel->makeKey();
    }
    if (ev.type == ui::EventType::leftMouseUp || ev.type == ui::EventType::rightMouseUp)
        d.mouseTarget.reset();
    ev.window = panel.get();
    // Converted only now, since the panel had to be chosen first. The local monitors therefore see
    // panel coordinates.
    ev.locationInWindow = panel->convertFromScreen(at);
    auto out = localMonitors(d, ev);
    // Swallowing stops the content and the background drag, but the key window and the press
    // target have already changed.
    if (!out) return true;
    // The hit test is skipped while a press continues: a drag or release must reach the content
    // even after the pointer has left it.
    if (auto content = panel->content();
        content && (pressContinues || content->hitTest(panel->contentPoint(out->locationInWindow))))
        dispatch(*content, *out, d.ownAppActive());
    // A panel movable by its background follows a press that started no other drag.
    if (out->type == ui::EventType::leftMouseDown && panel->isMovableByWindowBackground() &&
        panel->isVisible() && !d.dragging.lock()) {
        // Reached after the content had its turn, so a drag it began itself is kept, and a panel
        // that the press closed is not dragged.
        d.dragging = panel;
        d.dragFrom = at;
    }
    return true;
}

namespace {

// A left press into an inactive application reaches the content only if it accepts the first
// click. Types without a case end here.
void dispatch(ui::PanelContent& content, const ui::Event& event, bool active) {
    switch (event.type) {
    case ui::EventType::leftMouseDown:
        if (content.acceptsFirstMouse(event) || active) content.mouseDown(event);
        break;
    case ui::EventType::leftMouseUp:
        content.mouseUp(event);
        break;
    case ui::EventType::leftMouseDragged:
        content.mouseDragged(event);
        break;
    case ui::EventType::rightMouseDown:
        content.rightMouseDown(event);
        break;
    case ui::EventType::rightMouseUp:
        content.rightMouseUp(event);
        break;
    case ui::EventType::mouseMoved:
        content.mouseMoved(event);
        break;
    default:
        break;
    }
}

} // namespace

// --- the user's input ----------------------------------------------------------------------

void Shell::input(const events::Event& event) {
    if (!route(event, std::nullopt)) onward(event);
}

namespace {

events::Type downType(events::MouseButton b) {
    return b == events::MouseButton::left    ? events::Type::leftMouseDown
           : b == events::MouseButton::right ? events::Type::rightMouseDown
                                             : events::Type::otherMouseDown;
}

events::Type upType(events::MouseButton b) {
    return b == events::MouseButton::left    ? events::Type::leftMouseUp
           : b == events::MouseButton::right ? events::Type::rightMouseUp
                                             : events::Type::otherMouseUp;
}

} // namespace

// The position is measured from the top, as uiEvent() expects. The flags come from the desktop's
// state, so modifiers need not be passed. If no event can be made, nothing happens.
void Shell::mouseDown(Point at, events::MouseButton button) {
    if (auto e = events::Event::mouse(nullptr, downType(button), at, button)) {
        e->setFlags(d_->desktop.flagsState(events::SourceState::hidSystem));
        input(*e);
    }
}

void Shell::mouseUp(Point at, events::MouseButton button) {
    if (auto e = events::Event::mouse(nullptr, upType(button), at, button)) {
        e->setFlags(d_->desktop.flagsState(events::SourceState::hidSystem));
        input(*e);
    }
}

// Two calls in one place count as a double click when their presses are at most half a second
// apart.
void Shell::click(Point at, events::MouseButton button) {
    mouseDown(at, button);
    mouseUp(at, button);
}

// The left button is only a required argument here: a move neither sets nor clears a button bit.
void Shell::moveMouse(Point to) {
    if (auto e = events::Event::mouse(nullptr, events::Type::mouseMoved, to, events::MouseButton::left)) {
        e->setFlags(d_->desktop.flagsState(events::SourceState::hidSystem));
        input(*e);
    }
}

// Needs an earlier mouseDown() to have a target; without one the drag goes on to the global
// monitors and the desktop.
void Shell::dragMouse(Point to) {
    if (auto e =
            events::Event::mouse(nullptr, events::Type::leftMouseDragged, to, events::MouseButton::left)) {
        e->setFlags(d_->desktop.flagsState(events::SourceState::hidSystem));
        input(*e);
    }
}

// The flags describe this event alone. The held modifiers stay as they are, since route() updates
// them only for a flags change.
void Shell::keyDown(std::uint16_t keyCode, events::Flags flags) {
    if (auto e = events::Event::keyboard(nullptr, keyCode, true)) {
        e->setFlags(flags);
        input(*e);
    }
}

void Shell::keyUp(std::uint16_t keyCode, events::Flags flags) {
    if (auto e = events::Event::keyboard(nullptr, keyCode, false)) {
        e->setFlags(flags);
        input(*e);
    }
}

// Changes the held modifiers by way of route(), as a real key would, so monitors are told as well.
void Shell::setModifiers(events::Flags flags) {
    if (auto e = events::Event::create()) {
        e->setType(events::Type::flagsChanged);
        e->setFlags(flags);
        input(*e);
    }
}

// --- monitors and the hot key -------------------------------------------------------------------

void Shell::setMonitorsRefused(bool refused) {
    // Affects later registrations only; monitors already added keep running.
    d_->monitorsRefused = refused;
}

void Shell::setSecureInput(bool on) {
    d_->secureInput = on;
}

std::size_t Shell::hotKeyCount() const {
    return d_->hotKeys.size();
}

} // namespace platform::sim

namespace platform::ui {

using sim::Shell;

// No token is returned when monitors are refused or the handler is empty. Tokens come from one
// counter shared with the local monitors, so remove() needs no kind.
std::optional<EventMonitor::Token> EventMonitor::addGlobal(EventMask mask, GlobalHandler handler) {
    auto& d = Shell::current().data();
    if (d.monitorsRefused || !handler) return std::nullopt;
    sim::Monitor m;
    m.token = d.nextMonitor++;
    m.mask = mask;
    m.global = true;
    m.globalHandler = std::move(handler);
    d.monitors.push_back(std::move(m));
    return d.monitors.back().token;
}

std::optional<EventMonitor::Token> EventMonitor::addLocal(EventMask mask, LocalHandler handler) {
    auto& d = Shell::current().data();
    if (d.monitorsRefused || !handler) return std::nullopt;
    sim::Monitor m;
    m.token = d.nextMonitor++;
    m.mask = mask;
    m.global = false;
    m.localHandler = std::move(handler);
    d.monitors.push_back(std::move(m));
    return d.monitors.back().token;
}

void EventMonitor::remove(Token token) {
    // An unknown token does nothing. A monitor removed by a handler can still be called once in
    // the same pass, because the passes work on copies.
    std::erase_if(Shell::current().data().monitors, [&](const auto& m) { return m.token == token; });
}

// The same flip as in uiEvent(), so the result can be compared with an event's locationOnScreen.
gfx::Point mouseLocation() {
    auto& shell = Shell::current();
    Point p = shell.desktop().pointer();
    return {p.x, shell.data().firstScreenTop() - p.y};
}

std::uint32_t pressedMouseButtons() {
    return Shell::current().desktop().pressedButtons();
}

events::Flags modifierFlags() {
    return Shell::current().desktop().flagsState(events::SourceState::combinedSession);
}

// One handler serves all hot keys and replaces the earlier one; it tells them apart by the id in
// the event.
int HotKeys::installHandler(Handler handler) {
    Shell::current().data().hotKeyHandler = std::move(handler);
    return noErr;
}

std::optional<HotKeys::Ref> HotKeys::registerHotKey(std::uint16_t keyCode, std::uint32_t modifiers,
                                                    HotKeyID id) {
    auto& d = Shell::current().data();
    // Only the key and the modifiers decide whether a chord is taken; the id is not compared, so
    // two hot keys may share one.
    for (const auto& [ref, hk] : d.hotKeys)
        if (hk.keyCode == keyCode && hk.modifiers == modifiers) return std::nullopt; // taken
    HotKeys::Ref ref = d.nextHotKey++;
    d.hotKeys[ref] = {keyCode, modifiers, id};
    return ref;
}

// May be called from the hot key handler itself: route() leaves its loop right after the call.
void HotKeys::unregisterHotKey(Ref ref) {
    Shell::current().data().hotKeys.erase(ref);
}

bool isSecureEventInputEnabled() {
    return Shell::current().data().secureInput;
}

} // namespace platform::ui
