#pragma once
// The simulated desktop's window server and user interface: screens, this
// application's panels, menus, status item, event monitors, cursors, the hot
// key and the system services around them (login item, updates, sounds,
// private window-server calls), plus the user's own input and a picture of the
// whole screen. It is the Linux implementation of the headers in platform/ui.
//
// Tests reach it through `Desktop::shell()` (or `Shell::current()` for the
// installed desktop) to play the user (clicks, keys, modifier presses), to
// drive open menus, to change screens and to read what happened. Everything
// here belongs to the main thread; events posted from other threads are
// handed to the main loop first.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ax/ScreenGeometry.h"
#include "platform/events.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/LoginService.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Screen.h"
#include "platform/workspace.h"

namespace platform::sim {

class Desktop;
class Shell;

// The open menu as a test driver sees it (Shell::setMenuDriver).
class OpenMenu {
  public:
    ui::Menu& menu() const { return *menu_; }
    bool isOpen() const;
    // Lets `seconds` of loop time pass while the menu stays open (the loop
    // runs in the event-tracking mode).
    void wait(double seconds);
    // Clicks the visible item with this title (its action runs once the menu
    // has closed); false when there is none.
    bool choose(std::string_view title);
    // Types a key chord while the menu is open: the item with that key
    // equivalent (hidden ones that allow it included) is chosen; Escape closes.
    // Keys are one character, or "escape", "return", "delete", "up", "down", "left", "right".
    void pressKey(std::string_view key, events::Flags flags = events::commandFlag);
    void dismiss();

  private:
    friend class Shell;
    friend class ui::Menu;
    OpenMenu(Shell& shell, std::shared_ptr<ui::Menu> menu) : shell_(shell), menu_(std::move(menu)) {}
    Shell& shell_;
    std::shared_ptr<ui::Menu> menu_;
};

class Shell {
  public:
    explicit Shell(Desktop& desktop);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // The shell of the desktop the platform uses now.
    static Shell& current();
    Desktop& desktop() const;

    // --- screens -------------------------------------------------------------------
    // Adds a screen with this frame (screen coordinates); the first screen
    // carries the menu bar (24 pt). Returns its display id.
    std::uint32_t addScreen(gfx::Rect frame, double dockHeight = 0);
    // Removes a screen; false when there is none with the id. The menu bar
    // moves to the next screen when its own goes.
    bool removeScreen(std::uint32_t displayID);
    void setDisplayAsleep(bool asleep);
    static constexpr double menuBarHeight = 24;

    // --- the user's input (events with no source process) ---------------------------------
    // Points are global (origin top-left of the first screen, y down).
    void input(const events::Event& event);
    void mouseDown(Point at, events::MouseButton button = events::MouseButton::left);
    void mouseUp(Point at, events::MouseButton button = events::MouseButton::left);
    void click(Point at, events::MouseButton button = events::MouseButton::left);
    void moveMouse(Point to);
    // Moves the pointer with the left button held.
    void dragMouse(Point to);
    void keyDown(std::uint16_t keyCode, events::Flags flags = 0);
    void keyUp(std::uint16_t keyCode, events::Flags flags = 0);
    // Presses and releases the modifier keys so that `flags` are held.
    void setModifiers(events::Flags flags);

    // --- this application's windows --------------------------------------------------------
    // The visible panels, front to back (levels first).
    std::vector<std::shared_ptr<ui::Panel>> visiblePanels() const;
    std::shared_ptr<ui::Panel> keyPanel() const;
    // The panel that takes the mouse at a screen point; none when no panel does.
    std::shared_ptr<ui::Panel> panelAt(gfx::Point onScreen) const;

    // --- menus --------------------------------------------------------------------------
    // Called each time a menu opens, inside its nested loop; what the driver
    // leaves open afterwards is dismissed. Without a driver a menu on the
    // virtual clock is dismissed at once; on the real clock it stays open
    // until it is dismissed.
    void setMenuDriver(std::function<void(OpenMenu&)> driver);
    // The menus open now, the innermost last.
    std::vector<std::shared_ptr<ui::Menu>> openMenus() const;

    // --- cursors, monitors, hot key ---------------------------------------------------------
    // Another application sets the cursor (it shows whatever this one set before).
    void setForeignCursor(const ui::Cursor& cursor);
    void setCursorReadable(bool readable);
    // Whether this application may set the cursor while in the background.
    bool setsCursorInBackground() const;
    void setMonitorsRefused(bool refused);
    void setSecureInput(bool on);
    // How many hot keys are registered.
    std::size_t hotKeyCount() const;

    // --- services ------------------------------------------------------------------------
    // The login-item state; registering moves notRegistered to `onRegister`.
    void setLoginStatus(ui::LoginService::Status status);
    void setLoginRegistration(ui::LoginService::Status onRegister, bool refused = false);
    int loginRegistrations() const;
    // The simulated update feed: the next checks find this version (none: no
    // update); a failure code makes the next download fail.
    void offerUpdate(std::optional<std::string> version, std::optional<std::int64_t> failCode = {});
    // The bytes a download gives and the feed's signature of them (base64 Ed25519; none: the
    // feed carries no signature). Nothing is signed at first.
    void setUpdateArchive(std::string archive, std::optional<std::string> signature);
    int updateChecks() const;
    std::vector<std::string> installedUpdates() const;
    std::vector<std::string> soundsPlayed() const;
    void setPrivateServicesAvailable(bool available);
    // Blocks the main loop for `seconds` (on the virtual clock the time passes
    // inside one posted piece of work), as a hang would.
    void stallMainThread(double seconds);

    // How many times the application flushed its drawing transaction.
    int transactionFlushes() const;

    // --- picture ------------------------------------------------------------------------
    // The whole first screen as a user sees it: desktop, application windows
    // from their accessibility trees, this application's panels, the menu bar
    // with the status items, open menus and the cursor.
    std::optional<gfx::Image> picture(double scale = 1);
    bool writePNG(const std::string& path, double scale = 1);

    // --- the scene (sim/Scene.cpp) --------------------------------------------------------------
    // What the picture of the screen shows, in short: equal scenes draw the same picture. A
    // digest of the windows with their elements, the menu bar, the status items, open menus,
    // the cursor and the minute the clock shows, and for each visible panel and custom menu
    // row its content and the generation it reports (what it draws where it reports none).
    // Made without drawing anything but contents that report no generation.
    struct Scene {
        // A content by identity (held weakly: its address is not taken by another while the
        // scene is kept) and its generation.
        struct Shown {
            std::weak_ptr<ui::PanelContent> content;
            std::uint64_t generation = 0;
        };
        std::uint64_t digest = 0;
        std::vector<gfx::Node> drawn;
        std::vector<Shown> shown;
        friend bool operator==(const Scene& a, const Scene& b);
    };
    Scene scene();
    // The first element on screen (front window first, in tree order) whose title,
    // description or value begins with `title` (only windows and tabs when asked), a window
    // only when nothing inside it has such a title: its node and its frame in global points.
    std::optional<std::pair<std::uint64_t, gfx::Rect>> elementTitled(std::string_view title,
                                                                     bool windowsAndTabs = false);

    // --- used by the platform/ui implementation -------------------------------------------
    struct Data;
    Data& data() { return *d_; }
    std::weak_ptr<Data> weakData() { return d_; }
    // Routes an event posted by a process (`source`) or the user (none):
    // true when it went to this application or the hot key and must go no
    // further.
    bool route(const events::Event& event, std::optional<Pid> source);
    // This application's visible windows as the window list shows them, front
    // to back: open menus, the status bar's items, then the panels.
    std::vector<WindowInfo> windowEntries() const;

  private:
    friend class OpenMenu;
    // Hands an event that is not this application's on to the other applications.
    void onward(const events::Event& event);
    bool routeMouse(const events::Event& event, ui::Event& ev);
    bool routeMenu(const events::Event& event, ui::Event& ev);
    std::shared_ptr<Data> d_;
};

} // namespace platform::sim
