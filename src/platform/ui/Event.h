#pragma once
// The application's view of an input event (what monitors, panels and menus
// receive), and the global input state. Locations are in screen coordinates
// (Screen.h); the location in a window is relative to its bottom-left corner.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ax/ScreenGeometry.h"
#include "platform/events.h"
#include "platform/gfx/Geometry.h"

namespace platform::ui {

class Panel;

// The event types and their masks are the platform's one list (events.h).
using EventType = events::Type;
using events::EventMask;
using events::maskOf;
inline constexpr EventMask flagsChangedMask = maskOf(EventType::flagsChanged);     // 0x1000
inline constexpr EventMask keyDownMask = maskOf(EventType::keyDown);               // 0x400
inline constexpr EventMask leftMouseDownMask = maskOf(EventType::leftMouseDown);   // 0x2
inline constexpr EventMask rightMouseDownMask = maskOf(EventType::rightMouseDown); // 0x8

struct Event {
    EventType type = EventType::mouseMoved;
    // Modifier flags with the platform's bit values (events.h).
    events::Flags modifierFlags = 0;
    std::uint16_t keyCode = 0;
    // The characters a key event types.
    std::string characters;
    // Seconds since the system started.
    double timestamp = 0;
    int clickCount = 0;
    // Screen coordinates.
    gfx::Point locationOnScreen;
    // Relative to the bottom-left corner of `window`; equals the screen
    // location for an event without a window.
    gfx::Point locationInWindow;
    // The panel the event goes to; none for events of other applications.
    Panel* window = nullptr;
    // The source process of the underlying system event; none when the event
    // has no underlying system event.
    std::optional<Pid> sourcePid;

    bool isMouseDown() const {
        return type == EventType::leftMouseDown || type == EventType::rightMouseDown ||
               type == EventType::otherMouseDown;
    }
};

// The pointer in screen coordinates.
gfx::Point mouseLocation();
// The mouse buttons held now: bit 0 left, bit 1 right.
std::uint32_t pressedMouseButtons();
// The modifier keys held now.
events::Flags modifierFlags();

} // namespace platform::ui
