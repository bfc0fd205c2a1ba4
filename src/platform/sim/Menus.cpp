// The simulated window server's menus: layout, the nested tracking loop, the
// test driver and the routing of events while a menu is open.

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/log.h"
#include "platform/loop/Clock.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/ShellState.h"
#include "platform/sim/State.h"

namespace platform::sim {

namespace {

// Opens pop-up menus and keeps them modal. Menu::popUp puts a MenuTracking that lives on its own
// stack into the shell's menu list, then runs the main loop in event-tracking mode until the
// record's open flag is cleared. Meanwhile Shell::routeMenu turns events into changes of that
// record (highlight, chosen item, pressed and hovered view), and geometry is worked out afresh
// from the menu's items at each use, so item changes show at once. OpenMenu and the Menu and
// MenuItem queries find the same record through shell::tracking, and they see a menu as closed as
// soon as the flag drops, even before popUp has returned.
constexpr double itemHeight = 22;
constexpr double separatorHeight = 11;
constexpr double stateColumn = 24;
// Modifiers that must agree exactly between a typed key and an item's equivalent. Flags outside
// this mask are ignored in the comparison.
constexpr events::Flags chordMask =
    events::commandFlag | events::shiftFlag | events::alternateFlag | events::controlFlag;

bool shown(const ui::MenuItem& item) {
    return !item.isHidden();
}

} // namespace

// The key-equivalent text shown at the right of a row ("⌘Q").
std::string shell::keyText(const ui::MenuItem& item) {
    // Without a key there is no text at all, even if modifiers are set, and menuSize then reserves
    // no room for it.
    if (item.keyEquivalent().empty()) return {};
    std::string out;
    auto f = item.keyEquivalentModifiers();
    if (f & events::controlFlag) out += "\u2303";
    if (f & events::alternateFlag) out += "\u2325";
    if (f & events::shiftFlag) out += "\u21e7";
    if (f & events::commandFlag) out += "\u2318";
    for (char c : item.keyEquivalent())
        out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return out;
}

// Hidden items have height 0, so sums over all items, such as the one in popUp, need no check of
// their own. The hidden test must come first, because a hidden separator or view would otherwise
// still take up room.
double shell::menuItemHeight(const ui::MenuItem& item) {
    if (!shown(item)) return 0;
    if (item.isSeparator()) return separatorHeight;
    if (item.view()) return item.view()->fittingSize().height;
    return itemHeight;
}

// The width is that of the widest visible row, never under 120; separators add height only. A
// plain row needs 24 for the state column, its title and 24 more, plus 20 and the key text if it
// has one: a title 70.5 wide without a key gives 118.5, so the menu stays at 120.
gfx::Size shell::menuSize(const ui::Menu& menu) {
    double width = 120, height = 2 * menuInset;
    for (const auto& item : menu.items()) {
        if (!shown(*item)) continue;
        height += menuItemHeight(*item);
        if (item->isSeparator()) continue;
        if (item->view()) {
            width = std::max(width, item->view()->fittingSize().width + 2 * menuInset);
            continue;
        }
        double w = stateColumn + textWidth(item->title(), 13) + 24;
        if (auto k = shell::keyText(*item); !k.empty()) w += textWidth(k, 13) + 20;
        width = std::max(width, std::ceil(w));
    }
    return {width, height};
}

// Screen coordinates grow upwards, so the origin is the top left corner lowered by the height: a
// top at y 500 and a height of 120 give a frame from 380 to 500.
gfx::Rect shell::menuFrame(const MenuTracking& t) {
    gfx::Size size = menuSize(*t.menu);
    return gfx::Rect(t.topLeft.x, t.topLeft.y - size.height, size.width, size.height);
}

// Hands out the visible rows from the top down, in screen coordinates. A custom view's row is
// inset and only as wide as the view's fitting size, while other rows span the whole frame, so a
// point beside a narrow view hits no row. Drawing, hit testing and the driver must agree with
// these rectangles.
std::vector<std::pair<std::shared_ptr<ui::MenuItem>, gfx::Rect>> shell::menuLayout(const MenuTracking& t) {
    std::vector<std::pair<std::shared_ptr<ui::MenuItem>, gfx::Rect>> out;
    gfx::Rect frame = menuFrame(t);
    double top = frame.maxY() - menuInset;
    for (const auto& item : t.menu->items()) {
        if (!shown(*item)) continue;
        double h = menuItemHeight(*item);
        if (item->view()) {
            gfx::Size s = item->view()->fittingSize();
            out.push_back({item, gfx::Rect(frame.minX() + menuInset, top - h, s.width, h)});
        } else {
            out.push_back({item, gfx::Rect(frame.minX(), top - h, frame.width(), h)});
        }
        top -= h;
    }
    return out;
}

void shell::moveHighlight(MenuTracking& t, bool down) {
    std::vector<std::shared_ptr<ui::MenuItem>> rows;
    for (const auto& item : t.menu->items())
        if (shown(*item) && !item->isSeparator() && item->isEnabled()) rows.push_back(item);
    // With no row that can be highlighted the old highlight is left as it is.
    if (rows.empty()) return;
    auto at = std::find(rows.begin(), rows.end(), t.highlighted);
    // From no selection Down takes the first row and Up the last; at either end the selection stays.
    if (at == rows.end())
        t.highlighted = down ? rows.front() : rows.back();
    else if (down && at + 1 != rows.end())
        t.highlighted = *(at + 1);
    else if (!down && at != rows.begin())
        t.highlighted = *(at - 1);
}

// The pointer refers to a local of a running popUp, so it must not be kept beyond that call. A
// menu whose flag is already cleared is not found, although its record may still be in the list.
MenuTracking* shell::tracking(const Shell::Data& d, const ui::Menu* menu) {
    for (auto* t : d.menus)
        if (t->menu.get() == menu && t->open) return t;
    return nullptr;
}

// --- routing while a menu is open ---------------------------------------------------------

bool Shell::routeMenu(const events::Event& e, ui::Event& ev) {
    // Only the innermost menu gets the event, and the list must not be empty here. The result is
    // true on every path, so nothing reaches the panels below, not even while the menu is closed
    // but popUp has not yet taken its record off the list.
    auto& d = *d_;
    MenuTracking* t = d.menus.back();
    if (!t->open) return true;
    if (ev.type == ui::EventType::keyDown) {
        if (ev.keyCode == events::key::escape) {
            t->open = false;
            return true;
        }
        // Shift is left out on purpose of the test: Shift with an arrow still moves the highlight,
        // whereas an arrow with Command, Control or Option goes on to the views and key
        // equivalents.
        const bool chord =
            ev.modifierFlags & (events::commandFlag | events::controlFlag | events::alternateFlag);
        if (!chord && (ev.keyCode == events::key::upArrow || ev.keyCode == events::key::downArrow)) {
            shell::moveHighlight(*t, ev.keyCode == events::key::downArrow);
            return true;
        }
        if ((ev.keyCode == events::key::returnKey || ev.keyCode == events::key::enter) && t->highlighted) {
            t->chosen = t->highlighted;
            t->open = false;
            return true;
        }
        // The item whose key equivalent the key is.
        auto equivalent = [&]() -> std::shared_ptr<ui::MenuItem> {
            // Both sides are lowered, so a typed "Q" matches the key "q", and Shift counts only
            // through the flags. An item with "q" and Command is therefore chosen by Command-Q but
            // not by Shift-Command-Q.
            std::string typed;
            for (char c : ev.characters)
                typed.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
            if (typed.empty()) return nullptr;
            for (const auto& item : t->menu->items()) {
                if (item->isSeparator() || !item->isEnabled() || item->keyEquivalent().empty()) continue;
                if (item->isHidden() && !item->allowsKeyEquivalentWhenHidden()) continue;
                std::string key;
                for (char c : item->keyEquivalent())
                    key.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
                if (key != typed) continue;
                if ((ev.modifierFlags & chordMask) != (item->keyEquivalentModifiers() & chordMask)) continue;
                return item;
            }
            return nullptr;
        };
        auto toViews = [&] {
            // Walks a copy of the item list, because a view's key handler may add or remove items
            // and would invalidate iterators into the menu's own list.
            for (const auto& item : std::vector(t->menu->items()))
                if (item->view() && shown(*item)) item->view()->keyDown(ev);
        };
        // A Command chord is a key equivalent first; keys without Command go to the menu's custom views
        // first (a search field in one types).
        const bool command = ev.modifierFlags & events::commandFlag;
        if (!command) toViews();
        // A view's handler may have closed the menu, for instance through cancelTracking; the key
        // must then not choose an item as well.
        if (!t->open) return true;
        if (auto item = equivalent()) {
            t->chosen = item;
            t->open = false;
            return true;
        }
        if (command) toViews();
        return true;
    }
    if (ev.type == ui::EventType::keyUp || ev.type == ui::EventType::flagsChanged) return true;

    {
        // The desktop's state is shared under its mutex. The lock ends with this block, so the
        // view callbacks further down run without it.
        std::lock_guard lock(d.desktop.state_->mutex);
        d.desktop.state_->pointer = e.location();
    }
    gfx::Point at = ev.locationOnScreen;
    gfx::Rect frame = shell::menuFrame(*t);
    std::shared_ptr<ui::MenuItem> under;
    gfx::Rect row;
    for (auto& [item, r] : shell::menuLayout(*t))
        if (r.contains(at)) {
            under = item;
            row = r;
        }
    auto toView = [&](ui::Event& out, const gfx::Rect& r) {
        // Views see a point measured from the lower left corner of their own row and no window.
        // With a row at (100, 200), the screen point (130, 210) becomes (30, 10).
        out.window = nullptr;
        out.locationInWindow = {at.x - r.minX(), at.y - r.minY()};
    };
    switch (ev.type) {
    case ui::EventType::mouseMoved: {
        // Separators, disabled rows and empty space clear the highlight, so Return chooses nothing
        // after the pointer has moved there.
        t->highlighted = under && !under->isSeparator() && under->isEnabled() ? under : nullptr;
        // The view the pointer leaves hears so, as a tracking area would tell it.
        auto over = under && under->view() ? under : nullptr;
        if (auto left = t->hoveredView; left && left != over) {
            // Forgotten before the view is told, so a handler that looks at or changes the menu
            // does not find the old view still hovered. The local pointer keeps the item alive
            // during the call.
            t->hoveredView.reset();
            ui::Event exit = ev;
            exit.type = ui::EventType::mouseExited;
            for (auto& [item, r] : shell::menuLayout(*t))
                if (item == left) toView(exit, r);
            left->view()->mouseExited(exit);
        }
        if (over) {
            t->hoveredView = over;
            toView(ev, row);
            over->view()->mouseMoved(ev);
        }
        break;
    }
    case ui::EventType::leftMouseDown:
    case ui::EventType::rightMouseDown:
        if (!frame.contains(at)) {
            t->open = false; // a click outside closes the menu
            break;
        }
        if (under && under->view()) {
            // Remembered so that drags and the release go to the view that was pressed, wherever
            // the pointer is by then. The point may lie outside its row and have negative
            // coordinates.
            t->pressedView = under;
            toView(ev, row);
            if (ev.type == ui::EventType::leftMouseDown)
                under->view()->mouseDown(ev);
            else
                under->view()->rightMouseDown(ev);
        }
        break;
    case ui::EventType::leftMouseDragged:
        if (auto v = t->pressedView) {
            for (auto& [item, r] : shell::menuLayout(*t))
                if (item == v) toView(ev, r);
            v->view()->mouseDragged(ev);
        }
        break;
    case ui::EventType::leftMouseUp:
    case ui::EventType::rightMouseUp:
        if (auto v = t->pressedView) {
            t->pressedView.reset();
            for (auto& [item, r] : shell::menuLayout(*t))
                if (item == v) toView(ev, r);
            if (ev.type == ui::EventType::leftMouseUp)
                v->view()->mouseUp(ev);
            else
                v->view()->rightMouseUp(ev);
            break;
        }
        // Plain rows act on release, not on press, so a press can slide to another row first. A
        // release over a disabled row, a separator or empty space leaves the menu open.
        if (under && !under->view() && !under->isSeparator() && under->isEnabled()) {
            t->chosen = under;
            t->open = false;
        }
        break;
    default:
        break;
    }
    return true;
}

// --- the driver's handle -------------------------------------------------------------------------

bool OpenMenu::isOpen() const {
    return shell::tracking(shell_.data(), menu_.get()) != nullptr;
}

void OpenMenu::wait(double seconds) {
    RunLoop::main().advance(seconds, Mode::EventTracking);
}

// Clicks the middle of the first visible plain row with this title; rows with a custom view are
// passed over. True means that the row was found and clicked, not that it was chosen, as a
// disabled row ignores the click.
bool OpenMenu::choose(std::string_view title) {
    MenuTracking* t = shell::tracking(shell_.data(), menu_.get());
    if (!t) return false;
    for (auto& [item, r] : shell::menuLayout(*t)) {
        if (item->view() || item->isSeparator() || item->title() != title) continue;
        shell_.click(ui::Screens::toGlobal(r.center()));
        return true;
    }
    return false;
}

void OpenMenu::pressKey(std::string_view key, events::Flags flags) {
    std::optional<std::uint16_t> code;
    if (key == "escape")
        code = events::key::escape;
    else if (key == "return")
        code = events::key::returnKey;
    else if (key == "delete")
        code = events::key::deleteKey;
    else if (key == "up")
        code = events::key::upArrow;
    else if (key == "down")
        code = events::key::downArrow;
    else if (key == "left")
        code = events::key::leftArrow;
    else if (key == "right")
        code = events::key::rightArrow;
    else if (key.size() == 1)
        code = shell::keyCodeFor(key[0]);
    // A name that is not listed and is not a single character has no key code, and nothing is
    // sent.
    if (!code) return;
    shell_.keyDown(*code, flags);
    shell_.keyUp(*code, flags);
}

// Closes without a chosen item, so the waiting popUp returns false.
void OpenMenu::dismiss() {
    if (MenuTracking* t = shell::tracking(shell_.data(), menu_.get())) t->open = false;
}

void Shell::setMenuDriver(std::function<void(OpenMenu&)> driver) {
    d_->menuDriver = std::move(driver);
}

std::vector<std::shared_ptr<ui::Menu>> Shell::openMenus() const {
    std::vector<std::shared_ptr<ui::Menu>> out;
    for (auto* t : d_->menus)
        if (t->open) out.push_back(t->menu);
    return out;
}

} // namespace platform::sim

// --- platform/ui: Menu and MenuItem ------------------------------------------------------------

namespace platform::ui {

using sim::Shell;

std::shared_ptr<MenuItem> MenuItem::make(std::string title, std::function<void()> action,
                                         std::string keyEquivalent) {
    std::shared_ptr<MenuItem> item(new MenuItem());
    item->title_ = std::move(title);
    item->action_ = std::move(action);
    item->key_ = std::move(keyEquivalent);
    return item;
}

std::shared_ptr<MenuItem> MenuItem::separator() {
    std::shared_ptr<MenuItem> item(new MenuItem());
    item->separator_ = true;
    // Being disabled keeps a separator out of the key-equivalent search and the highlight, as a
    // second guard beside the explicit separator tests.
    item->enabled_ = false;
    return item;
}

bool MenuItem::isHighlighted() const {
    auto m = menu();
    auto* t = m ? sim::shell::tracking(Shell::current().data(), m.get()) : nullptr;
    return t && t->highlighted.get() == this;
}

std::optional<gfx::Rect> MenuItem::viewFrameOnScreen() const {
    auto m = menu();
    if (!m || !view_) return std::nullopt;
    auto* t = sim::shell::tracking(Shell::current().data(), m.get());
    if (!t) return std::nullopt;
    for (auto& [item, r] : sim::shell::menuLayout(*t))
        if (item.get() == this) return r;
    return std::nullopt;
}

std::shared_ptr<Menu> Menu::make(std::string title) {
    std::shared_ptr<Menu> menu(new Menu());
    menu->title_ = std::move(title);
    return menu;
}

void Menu::addItem(std::shared_ptr<MenuItem> item) {
    insertItem(std::move(item), items_.size());
}

void Menu::insertItem(std::shared_ptr<MenuItem> item, std::size_t index) {
    if (!item) return;
    // An item belongs to one menu at a time. It has to leave the old one before the new link is
    // set, since removeItem clears the item's menu link. That link is weak, so item and menu do
    // not keep each other alive.
    if (auto old = item->menu(); old && old.get() != this) old->removeItem(item);
    item->menu_ = weak_from_this();
    // An index past the end appends: 10 in a menu of three items becomes 3.
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(index, items_.size())),
                  std::move(item));
}

void Menu::removeItem(const std::shared_ptr<MenuItem>& item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return;
    (*it)->menu_.reset();
    items_.erase(it);
    if (auto* t = sim::shell::tracking(Shell::current().data(), this)) {
        if (t->highlighted == item) t->highlighted.reset();
        if (t->pressedView == item) t->pressedView.reset();
        if (t->hoveredView == item) t->hoveredView.reset();
    }
}

void Menu::removeAllItems() {
    while (!items_.empty())
        removeItem(items_.back());
}

bool Menu::contains(const std::shared_ptr<MenuItem>& item) const {
    return std::find(items_.begin(), items_.end(), item) != items_.end();
}

// Blocks until the menu closes and returns whether an item was chosen, also when that item has no
// action.
bool Menu::popUp(const std::shared_ptr<MenuItem>& positioning, gfx::Point at) {
    auto& shell = Shell::current();
    auto& d = shell.data();
    auto self = shared_from_this();
    if (needsUpdate_) {
        // Called through a copy, so the callback may replace or clear itself while it runs. It
        // runs before any measuring, so the size and position include its changes.
        auto update = needsUpdate_;
        update(*this);
    }

    sim::MenuTracking t;
    t.menu = self;
    t.topLeft = at;
    if (positioning && contains(positioning)) {
        // The positioning item's row is put at the point.
        double above = sim::shell::menuInset;
        for (const auto& item : items_) {
            if (item == positioning) break;
            above += sim::shell::menuItemHeight(*item);
        }
        t.topLeft.y += above;
    }
    // The whole menu stays on the screen it opens on.
    gfx::Size size = sim::shell::menuSize(*this);
    std::optional<Screen> screen = Screens::containing(at);
    if (!screen && !d.screens.empty()) screen = d.screens.front();
    if (screen) {
        gfx::Rect v = screen->visibleFrame;
        // If the menu does not fit, its left and top edges win. In a visible frame from y 0 to
        // 1000, a menu 200 high asked for at 150 is raised to 200 and so ends at 0.
        t.topLeft.x = std::max(v.minX(), std::min(t.topLeft.x, v.maxX() - size.width));
        t.topLeft.y = std::min(v.maxY(), std::max(t.topLeft.y, v.minY() + size.height));
    }

    // The list now holds the address of a local, so every way out from here must pass the erase
    // below.
    d.menus.push_back(&t);
    d.cursor = ui::Cursor::arrow();
    auto& loop = RunLoop::main();
    {
        sim::OpenMenu handle(shell, self);
        loop.drain(Mode::EventTracking);
        // The drain can already close the menu, and then no driver is called. Without a driver,
        // real time waits in slices of 0.05 seconds until something clears the flag; under a
        // virtual clock nothing waits and the menu closes at once.
        if (t.open) {
            if (auto driver = d.menuDriver) {
                driver(handle);
            } else if (!clock::isVirtual()) {
                while (t.open)
                    loop.runFor(0.05, Mode::EventTracking);
            }
        }
    }
    t.open = false;
    std::erase(d.menus, &t);
    // The chosen item acts once the menu is gone.
    auto chosen = t.chosen;
    if (chosen && chosen->action()) {
        // Copied so that the action stays valid if it changes its own item. The record is off the
        // list by now, so an action may open another menu.
        auto action = chosen->action();
        action();
    }
    return chosen != nullptr;
}

bool Menu::popUpContextMenu(const std::shared_ptr<Menu>& menu, const Event& event, Panel& panel) {
    if (!menu) return false;
    gfx::Point at =
        event.window ? event.window->convertToScreen(event.locationInWindow) : event.locationOnScreen;
    return menu->popUp(nullptr, at);
}

void Menu::cancelTracking() {
    if (auto* t = sim::shell::tracking(Shell::current().data(), this)) t->open = false;
}

bool Menu::isOpen() const {
    return sim::shell::tracking(Shell::current().data(), this) != nullptr;
}

std::optional<gfx::Rect> Menu::frameOnScreen() const {
    auto* t = sim::shell::tracking(Shell::current().data(), this);
    if (!t) return std::nullopt;
    return sim::shell::menuFrame(*t);
}

} // namespace platform::ui
