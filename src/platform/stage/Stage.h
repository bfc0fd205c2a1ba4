#pragma once
// Stage: the desktop this application runs on, as a person at the machine
// (or a scripted tour playing one) drives it and sees it. On this platform
// it is the simulated desktop: a description of applications and windows is
// loaded and installed, the person's pointer and keys enter it through the
// same path as hardware events (the key tap, the event monitors, this
// application's panels, then the application under the pointer), and the
// whole screen can be drawn as a picture.
//
// Points are global screen points: origin top-left of the first screen, y
// down, as a picture of the screen at scale 1 has them. Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

namespace platform::stage {

// The built-in demo desktop's description.
std::filesystem::path demoDesktop();

// Reads a desktop description and makes it the desktop the platform uses. On a fault
// nothing is installed and the answer is one line naming it: the file, and the line and
// column of a JSON syntax error or the entry that is not what a description holds (an
// application without a name, a pid that is not a whole number or is given twice, an entry
// the loader would skip).
std::optional<std::string> installDesktop(const std::filesystem::path& file);
// The same checks without installing anything.
std::optional<std::string> checkDesktop(const std::filesystem::path& file);

// --- the person's input -------------------------------------------------------------------
enum class Button { left, right };
void mouseDown(gfx::Point at, Button button = Button::left);
void mouseUp(gfx::Point at, Button button = Button::left);
void moveMouse(gfx::Point to);
// Moves the pointer with the left button held.
void dragMouse(gfx::Point to);
void keyDown(std::uint16_t keyCode, events::Flags flags = 0);
void keyUp(std::uint16_t keyCode, events::Flags flags = 0);
// Presses or lets go of modifier keys so that exactly `flags` are held.
void setModifiers(events::Flags flags);
// Types one character (UTF-8) as the key that makes it, Shift held where the US layout
// needs it; a character no key makes is typed as text of its own.
void typeCharacter(std::string_view character);
// The key code of a key name: a character of the US layout ("v", "7", "/") or one of
// "return", "enter", "tab", "space", "delete", "escape", "left", "right", "up", "down",
// "home", "end", "pageup", "pagedown", "f1" to "f12". None for anything else.
std::optional<std::uint16_t> keyNamed(std::string_view name);
gfx::Point pointer();
// Keys the session's key taps hold and have not answered yet (none once a key call returned,
// unless a tap stopped answering for a minute).
std::size_t keysInFlight();

// --- applications, as the person handles them ------------------------------------------------
// Brings the running application with this name or bundle identifier forward; false when
// there is none.
bool bringForward(std::string_view application);
// Closes the window or tab whose title is `title` (or begins with it) as its close button
// would: a tab closes alone (its window shows the tab beside it) unless it was the window's
// last; false when there is none.
bool closeTitled(std::string_view title);
// The centre of the element titled `title` (or whose title begins with it) on screen: a
// tab, a row, a button, a window only when nothing in it has that title; none when no
// visible element has it.
std::optional<gfx::Point> elementTitled(std::string_view title);
// The centre of this application's status item on screen.
std::optional<gfx::Point> statusItemCentre();
// The centre of an item of the open menu (innermost first) whose title begins with
// `title`; none when no open menu has one.
std::optional<gfx::Point> menuItemCentre(std::string_view title);
// The titles of the items of the open menus, innermost menu first; empty when none is open.
std::vector<std::string> openMenuItems();
// Every row of the open menus as a person reads it, innermost menu first: an item's title, or
// the texts a row's own view draws joined by " · " ("(a row drawn without words)" when it
// draws none: pictures, colours).
std::vector<std::string> openMenuRows();

// Called each time a menu opens, inside the loop that tracks it, so that a script can go
// on while it is open (what it leaves open is dismissed). Empty: a person closes the menu.
void setMenuDriver(std::function<void()> driver);

// --- what the person sees ----------------------------------------------------------------------
gfx::Size screenSize();
// The first screen as a picture, at `scale` pixels per point.
std::optional<gfx::Image> picture(double scale = 1);

// Tells whether the picture would change: it keeps what the screen showed when last asked
// (the windows and their elements, this application's panels as they draw, the menu bar,
// open menus and the pointer) and compares it with what it shows now, without drawing.
class SceneWatch {
  public:
    SceneWatch();
    ~SceneWatch();
    SceneWatch(const SceneWatch&) = delete;
    SceneWatch& operator=(const SceneWatch&) = delete;
    // True the first time and whenever the screen changed since the last call.
    bool changed();

  private:
    struct Last;
    std::unique_ptr<Last> last_;
};

} // namespace platform::stage
