#pragma once
// Screens: the displays the desktop spans, in the window system's screen
// coordinates (points, origin at the bottom-left corner of the first screen,
// y growing upwards), as windows, panels and the pointer's screen location use
// them. Accessibility and posted events use global coordinates instead (origin
// top-left of that screen, y down); `toGlobal` and `fromGlobal` convert.
// Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/ax/ScreenGeometry.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/Notifications.h"

namespace platform::ui {

struct Screen {
    std::uint32_t displayID = 0;
    gfx::Rect frame;
    // The frame less the menu bar and the Dock.
    gfx::Rect visibleFrame;
    double backingScale = 2;
    friend bool operator==(const Screen&, const Screen&) = default;
};

class Screens {
  public:
    // Every screen, the one with the menu bar first.
    static std::vector<Screen> all();
    // The screen of the key window, else the first; none without screens.
    static std::optional<Screen> main();
    // The first screen whose frame holds the point; none when no screen does.
    static std::optional<Screen> containing(gfx::Point point);

    // Whether the main display sleeps.
    static bool mainDisplayAsleep();

    // Runs `fn` on the main loop after every change of the screen arrangement
    // (a screen added, removed, moved or resized).
    static ObserverToken observeParameters(std::function<void()> fn);
    static void removeObserver(ObserverToken token);

    // Global (y down from the first screen's top) to screen coordinates and back.
    static gfx::Point fromGlobal(platform::Point global);
    static platform::Point toGlobal(gfx::Point screen);
};

} // namespace platform::ui
