#pragma once
// The private state of the simulated window server (Shell), shared by its
// implementation files. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/CairoBridge.h"
#include "platform/loop/RunLoop.h"
#include "platform/sim/Shell.h"
#include "platform/ui/Animation.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/HotKey.h"
#include "platform/ui/StatusItem.h"

namespace platform::sim {

struct PanelObserver {
    std::uint32_t window = 0;
    enum class Kind { didMove, didResignKey } kind = Kind::didMove;
    std::function<void()> fn;
};

struct Monitor {
    ui::EventMonitor::Token token = 0;
    ui::EventMask mask = 0;
    bool global = true;
    ui::EventMonitor::GlobalHandler globalHandler;
    ui::EventMonitor::LocalHandler localHandler;
};

struct HotKeyEntry {
    std::uint16_t keyCode = 0;
    std::uint32_t modifiers = 0;
    ui::HotKeyID id;
};

// One open menu.
struct MenuTracking {
    std::shared_ptr<ui::Menu> menu;
    gfx::Point topLeft; // of the menu's frame, screen coordinates
    bool open = true;
    std::shared_ptr<ui::MenuItem> chosen;
    std::shared_ptr<ui::MenuItem>
        highlighted; // the selected row: under the pointer, or moved to by the arrows
    std::shared_ptr<ui::MenuItem> pressedView; // the custom view item a mouse-down went to
    std::shared_ptr<ui::MenuItem> hoveredView; // the custom view item the pointer is over
};

// One property animation of a panel.
struct Animation {
    std::uint64_t group = 0;
    std::weak_ptr<ui::Panel> panel;
    bool frame = false; // else alpha
    double fromAlpha = 0, toAlpha = 0;
    gfx::Rect fromFrame, toFrame;
    double start = 0;
    double duration = 0;
    ui::Timing timing = ui::Timing::defaultTiming;
};

struct AnimationGroupState {
    int running = 0;
    std::function<void()> completion;
    RunLoop::TimerId endTimer = 0;
};

struct Shell::Data {
    explicit Data(Desktop& d) : desktop(d) {}
    Desktop& desktop;
    std::weak_ptr<Data> self;

    // Screens.
    std::vector<ui::Screen> screens;
    std::uint32_t nextDisplay = 1;
    bool asleep = false;
    std::map<ui::ObserverToken, std::function<void()>> screenObservers;

    // Panels, front to back within the order they were brought in (visible or not).
    std::vector<std::weak_ptr<ui::Panel>> windows;
    std::uint32_t nextWindow = 1;
    std::weak_ptr<ui::Panel> key;
    std::map<ui::ObserverToken, PanelObserver> panelObservers;
    ui::ObserverToken nextToken = 1;

    // The pointer as this application's windows see it.
    std::weak_ptr<ui::Panel> mouseTarget; // the panel a mouse-down went to, until the button is up
    bool statusTarget = false;            // ... or the status button
    std::weak_ptr<ui::Panel> hovered;
    std::weak_ptr<ui::Panel> dragging; // a window drag in progress
    gfx::Point dragFrom;
    double lastDownTime = -1;
    gfx::Point lastDownAt;
    ui::EventType lastDownType = ui::EventType::leftMouseDown;
    int clickCount = 0;

    // Monitors and the hot key.
    std::vector<Monitor> monitors;
    ui::EventMonitor::Token nextMonitor = 1;
    bool monitorsRefused = false;
    ui::HotKeys::Handler hotKeyHandler;
    std::map<ui::HotKeys::Ref, HotKeyEntry> hotKeys;
    ui::HotKeys::Ref nextHotKey = 1;
    bool secureInput = false;

    // Menus.
    std::vector<MenuTracking*> menus; // open, innermost last
    std::function<void(OpenMenu&)> menuDriver;

    // Status items, left to right in the order they were made (newest left).
    std::vector<ui::StatusItem*> statusItems;

    // Cursors.
    ui::Cursor cursor = ui::Cursor::arrow();
    bool cursorReadable = true;
    bool backgroundCursor = false;

    // The screen picture's desktop background at the pixel size it was last drawn at (its
    // gradient is the dearest part of a picture, and it never changes).
    gfx::cairo::SurfacePtr wallpaper;

    // Animations.
    std::vector<Animation> animations;
    std::map<std::uint64_t, AnimationGroupState> groups;
    std::uint64_t nextGroup = 1;
    RunLoop::TimerId tick = 0;
    int transactionFlushes = 0;

    // Services.
    ui::LoginService::Status loginStatus = ui::LoginService::Status::notRegistered;
    ui::LoginService::Status loginOnRegister = ui::LoginService::Status::enabled;
    bool loginRefused = false;
    int loginRegistrations = 0;
    std::optional<std::string> offeredUpdate;
    std::optional<std::int64_t> updateFailCode;
    std::string updateArchive;
    std::optional<std::string> updateSignature;
    int updateChecks = 0;
    std::vector<std::string> installedUpdates;
    std::vector<std::string> sounds;
    bool privateServices = true;

    // --- helpers ---
    std::shared_ptr<ui::Panel> panel(std::uint32_t number) const;
    // Visible panels front to back: higher levels first, then the order brought in.
    std::vector<std::shared_ptr<ui::Panel>> ordered() const;
    void notifyPanel(std::uint32_t window, PanelObserver::Kind kind);
    void notifyScreens();
    double firstScreenTop() const;
    bool ownAppActive() const;
};

} // namespace platform::sim

namespace platform::ui {

// Sets a panel's private fields (the window server's side of a panel).
class PanelAccess {
  public:
    static void setVisible(ui::Panel& p, bool visible) { p.visible_ = visible; }
    static void setNumber(ui::Panel& p, std::uint32_t number) { p.number_ = number; }
    static void setFrameQuietly(ui::Panel& p, gfx::Rect frame) { p.frame_ = frame; }
};

class StatusItemAccess {
  public:
    static void setHasButton(ui::StatusItem& item, bool has) { item.hasButton_ = has; }
    static ui::StatusItem* item(const ui::StatusButton& button) { return button.item_; }
    static void send(ui::StatusButton& button) {
        if (button.action_) button.action_();
    }
};

} // namespace platform::ui

namespace platform::sim {

namespace shell {
// The text width of a line in the system font at a size (points).
double textWidth(const std::string& text, double size, bool bold = false);
// The frame of a status item's button on screen; none when it has no place.
std::optional<gfx::Rect> statusButtonFrame(const Shell::Data& d, const ui::StatusItem* item);
// Menu layout: the height of an item, and the menu's size.
double menuItemHeight(const ui::MenuItem& item);
gfx::Size menuSize(const ui::Menu& menu);
gfx::Rect menuFrame(const MenuTracking& tracking);
// The key equivalent as a row shows it ("⌘Q"); empty for none.
std::string keyText(const ui::MenuItem& item);
// The visible items of an open menu with their rows on screen; a custom
// view's row is the view's own frame.
std::vector<std::pair<std::shared_ptr<ui::MenuItem>, gfx::Rect>> menuLayout(const MenuTracking& tracking);
// Moves an open menu's selection one enabled row down or up, as the arrow keys do.
void moveHighlight(MenuTracking& tracking, bool down);
// The open tracking of a menu; none when it is not open.
MenuTracking* tracking(const Shell::Data& d, const ui::Menu* menu);
// The US-layout key code that types a character; none for other characters.
std::optional<std::uint16_t> keyCodeFor(char c);
char layoutCharacter(std::uint16_t keyCode);
inline constexpr double menuInset = 5; // the menu's inner margin above, below and left of its items
// Moves events into the application's view of them.
ui::Event uiEvent(const Shell::Data& d, const events::Event& event, std::optional<Pid> source);
} // namespace shell

} // namespace platform::sim
