// The simulated window server's panels: ordering, key status, frames, screens,
// window drags and their notifications (the platform/ui Panel).

#include <algorithm>

#include "platform/sim/Desktop.h"
#include "platform/sim/ShellState.h"

namespace platform::ui {

using sim::Shell;

namespace {

// Keeps the panels' state in one server record: a list of weak references with the front panel
// first, the key panel, the hovered panel and the observers. Panel::make registers a panel under a
// fresh window number, and observers are tied to that number rather than to the object. Panel
// methods change the state first and notify afterwards, so a callback sees the new frame or key
// panel. The Shell part reads the same record for hit testing and for the window list that other
// programs would see, turning upward screen coordinates into downward ones.
Shell::Data& server() {
    return Shell::current().data();
}

// Frames that only touch have no overlap. Spans of 0 to 100 and 80 to 180 over a shared height of
// 50 give 20 * 50 = 1000.
double overlap(gfx::Rect a, gfx::Rect b) {
    double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return w > 0 && h > 0 ? w * h : 0;
}

} // namespace

// Needs the finished shared pointer, so it cannot run in the constructor. New panels join at the
// back; references to destroyed ones are swept out here and in orderFrontRegardless.
void registerPanel(const std::shared_ptr<Panel>& panel) {
    auto& d = server();
    PanelAccess::setNumber(*panel, d.nextWindow++);
    std::erase_if(d.windows, [](const auto& w) { return w.expired(); });
    d.windows.push_back(panel);
}

std::shared_ptr<Panel> Panel::make(gfx::Rect contentRect, StyleMask styleMask) {
    std::shared_ptr<Panel> panel(new Panel(contentRect, styleMask));
    registerPanel(panel);
    return panel;
}

Panel::Panel(gfx::Rect contentRect, StyleMask styleMask)
    : style_(styleMask), frame_(contentRect.standardized()) {}

// The content is told first, so it does not keep a pointer to a dead panel. Observers are dropped
// by window number, which spares their owners from removing them.
Panel::~Panel() {
    if (content_) content_->movedToPanel(nullptr);
    auto& d = server();
    std::uint32_t number = number_;
    std::erase_if(d.panelObservers, [&](const auto& entry) { return entry.second.window == number; });
}

bool Panel::canBecomeKey() const {
    return (style_ & style::titled) != 0;
}

void Panel::setFrame(gfx::Rect frame, bool) {
    frame = frame.standardized();
    // The two changes are judged apart: going from (0, 0, 100, 50) to (0, 0, 200, 50) only resizes
    // the content, and a new origin alone only sends didMove.
    bool moved = frame.origin != frame_.origin;
    bool resized = frame.size != frame_.size;
    frame_ = frame;
    if (resized && content_) content_->resized(frame.size);
    if (moved) server().notifyPanel(number_, sim::PanelObserver::Kind::didMove);
}

void Panel::setFrameOrigin(gfx::Point origin) {
    setFrame(gfx::Rect(origin, frame_.size));
}

void Panel::setLevel(int level) {
    level_ = level;
}

void Panel::setAlpha(double alpha) {
    alpha_ = std::clamp(alpha, 0.0, 1.0);
}

void Panel::orderFrontRegardless() {
    auto& d = server();
    auto self = shared_from_this();
    // Taken out before it is put in front, so a panel is listed once. Key status does not change.
    std::erase_if(d.windows, [&](const auto& w) {
        auto p = w.lock();
        return !p || p.get() == this;
    });
    d.windows.insert(d.windows.begin(), self);
    visible_ = true;
}

void Panel::orderOut() {
    if (!visible_) return;
    // Cleared before the key status is given up, so resign observers already find the panel
    // hidden. It keeps its place in the list.
    visible_ = false;
    if (isKey()) resignKey();
    auto& d = server();
    if (d.hovered.lock().get() == this) d.hovered.reset();
}

void Panel::makeKey() {
    if (!canBecomeKey()) return;
    auto& d = server();
    auto old = d.key.lock();
    if (old.get() == this) return;
    // Replaced before the old panel's observers run, so they can see which panel took over. Making
    // the key panel key again returns above and notifies no one.
    d.key = shared_from_this();
    if (old) d.notifyPanel(old->windowNumber(), sim::PanelObserver::Kind::didResignKey);
}

void Panel::resignKey() {
    auto& d = server();
    if (d.key.lock().get() != this) return;
    d.key.reset();
    d.notifyPanel(number_, sim::PanelObserver::Kind::didResignKey);
}

bool Panel::isKey() const {
    return server().key.lock().get() == this;
}

std::optional<Screen> Panel::screen() const {
    std::optional<Screen> best;
    double bestArea = 0;
    for (const auto& s : server().screens) {
        double a = overlap(s.frame, frame_);
        // Strictly greater, so on a tie the earlier screen wins, and a panel that overlaps no
        // screen has none.
        if (a > bestArea) {
            bestArea = a;
            best = s;
        }
    }
    return best;
}

gfx::Point Panel::convertToScreen(gfx::Point p) const {
    return {frame_.minX() + p.x, frame_.minY() + p.y};
}

gfx::Point Panel::convertFromScreen(gfx::Point p) const {
    return {p.x - frame_.minX(), p.y - frame_.minY()};
}

gfx::Point Panel::contentPoint(gfx::Point inWindow) const {
    // Window points grow upwards and content points downwards: in a panel 300 high, y 290 becomes
    // 10.
    return {inWindow.x, frame_.height() - inWindow.y};
}

void Panel::performDrag(const Event& mouseDown) {
    auto& d = server();
    d.dragging = shared_from_this();
    d.dragFrom = mouseDown.locationOnScreen;
}

void Panel::setContent(std::shared_ptr<PanelContent> content) {
    // Setting the same content again must not detach and attach it.
    if (content_ == content) return;
    if (content_) content_->movedToPanel(nullptr);
    content_ = std::move(content);
    if (content_) content_->movedToPanel(this);
}

ObserverToken Panel::observeDidMove(std::function<void()> fn) {
    auto& d = server();
    // Both kinds of observer draw from one counter, so a token alone is enough to remove either.
    ObserverToken token = d.nextToken++;
    d.panelObservers[token] = {number_, sim::PanelObserver::Kind::didMove, std::move(fn)};
    return token;
}

ObserverToken Panel::observeDidResignKey(std::function<void()> fn) {
    auto& d = server();
    ObserverToken token = d.nextToken++;
    d.panelObservers[token] = {number_, sim::PanelObserver::Kind::didResignKey, std::move(fn)};
    return token;
}

void Panel::removeObserver(ObserverToken token) {
    server().panelObservers.erase(token);
}

} // namespace platform::ui

namespace platform::sim {

std::vector<std::shared_ptr<ui::Panel>> Shell::visiblePanels() const {
    return d_->ordered();
}

std::shared_ptr<ui::Panel> Shell::keyPanel() const {
    return d_->key.lock();
}

std::shared_ptr<ui::Panel> Shell::panelAt(gfx::Point p) const {
    for (auto& panel : d_->ordered()) {
        if (panel->ignoresMouseEvents() || panel->alpha() <= 0) continue;
        if (panel->frame().contains(p)) return panel;
    }
    return nullptr;
}

} // namespace platform::sim

namespace platform::sim {

std::vector<WindowInfo> Shell::windowEntries() const {
    auto& d = *d_;
    std::vector<WindowInfo> out;
    Pid own = d.desktop.ownPid();
    auto entry = [&](std::int64_t number, int layer, gfx::Rect screenRect, std::string name) {
        WindowInfo w;
        w.number = number;
        w.ownerPid = own;
        w.ownerName = "Tovira";
        w.layer = layer;
        // The list measures from the top of the first screen: with that top at 900, a rectangle
        // whose upper edge is at 880 starts at 20.
        Point topLeft = {screenRect.minX(), d.firstScreenTop() - screenRect.maxY()};
        w.bounds = Rect{topLeft, {screenRect.width(), screenRect.height()}};
        if (!name.empty()) w.name = std::move(name);
        w.onScreen = true;
        out.push_back(std::move(w));
    };
    constexpr std::int64_t base = 1'000'000'000; // apart from the applications' window numbers
    // Newest menu first, then status items, then panels. Each group has its own number range, so
    // panel 7 becomes 1000000007 and the newest menu, if open, 1000900000.
    for (auto it = d.menus.rbegin(); it != d.menus.rend(); ++it)
        if ((*it)->open)
            entry(base + 900'000 + (it - d.menus.rbegin()), ui::level::popUpMenu, shell::menuFrame(**it), {});
    std::int64_t n = 0;
    for (auto* item : d.statusItems)
        if (auto f = shell::statusButtonFrame(d, item))
            entry(base + 800'000 + n++, ui::level::statusBar, *f, "Item-0");
    for (const auto& p : d.ordered())
        entry(base + p->windowNumber(), p->level(), p->frame(), {});
    return out;
}

} // namespace platform::sim
