#pragma once
// Posted keyboard and mouse events, the pointer and the modifier state.
//
// Events are posted at the HID level (they reach whatever lies under the
// point, or the focused element of the front application, as the user's own
// would) or to one process. Screen points are global, origin at the top-left
// of the main screen, y down. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ax/Geometry.h"

namespace platform::events {

// Event flags (modifier masks).
using Flags = std::uint64_t;
inline constexpr Flags alphaShiftFlag = 0x10000;
inline constexpr Flags shiftFlag = 0x20000;
inline constexpr Flags controlFlag = 0x40000;
inline constexpr Flags alternateFlag = 0x80000;
inline constexpr Flags commandFlag = 0x100000;
inline constexpr Flags numericPadFlag = 0x200000;
inline constexpr Flags secondaryFnFlag = 0x800000;
inline constexpr Flags modifierMask =
    alphaShiftFlag | shiftFlag | controlFlag | alternateFlag | commandFlag | numericPadFlag | secondaryFnFlag;

enum class SourceState : std::int32_t { privateState = -1, combinedSession = 0, hidSystem = 1 };

enum class Type : std::uint32_t {
    null = 0,
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    leftMouseDragged = 6,
    rightMouseDragged = 7,
    keyDown = 10,
    keyUp = 11,
    flagsChanged = 12,
    otherMouseDown = 25,
    otherMouseUp = 26,
};

enum class MouseButton : std::uint32_t { left = 0, right = 1, center = 2 };

// Where an event enters the event stream.
enum class TapLocation : std::uint32_t { hid = 0, session = 1, annotatedSession = 2 };

// Virtual key codes used by the system.
namespace key {
inline constexpr std::uint16_t a = 0;
inline constexpr std::uint16_t v = 9;
inline constexpr std::uint16_t rightBracket = 30;
inline constexpr std::uint16_t returnKey = 36;
inline constexpr std::uint16_t tab = 48;
inline constexpr std::uint16_t space = 49;
inline constexpr std::uint16_t deleteKey = 51; // Backspace
inline constexpr std::uint16_t escape = 53;
inline constexpr std::uint16_t enter = 76; // keypad Enter
} // namespace key

// An event source: the state its events carry.
class Source {
  public:
    // None when the platform cannot make one.
    static std::optional<Source> create(SourceState state);
    SourceState state() const { return state_; }

  private:
    explicit Source(SourceState state) : state_(state) {}
    SourceState state_;
};

// One event (a value). Creation may fail; posting a copy posts the same event.
class Event {
  public:
    // An empty event; its location is the pointer's position.
    static std::optional<Event> create(const Source* source = nullptr);
    static std::optional<Event> mouse(const Source* source, Type type, Point at, MouseButton button);
    static std::optional<Event> keyboard(const Source* source, std::uint16_t keyCode, bool keyDown);

    Type type() const { return type_; }
    // Changes the event's type (a flags-changed event is made from an empty one).
    void setType(Type type) { type_ = type; }
    Point location() const { return location_; }
    void setLocation(Point p) { location_ = p; }
    MouseButton button() const { return button_; }
    std::uint16_t keyCode() const { return keyCode_; }
    Flags flags() const { return flags_; }
    void setFlags(Flags flags) { flags_ = flags; }
    // The text a keyboard event types (UTF-16 units); empty for none.
    const std::u16string& unicodeString() const { return unicode_; }
    void setUnicodeString(std::u16string text) { unicode_ = std::move(text); }
    std::optional<SourceState> sourceState() const { return source_; }
    // Raw uptime in nanoseconds at creation.
    std::uint64_t timestamp() const { return timestamp_; }

  private:
    Event() = default;
    Type type_ = Type::null;
    Point location_;
    MouseButton button_ = MouseButton::left;
    std::uint16_t keyCode_ = 0;
    Flags flags_ = 0;
    std::u16string unicode_;
    std::optional<SourceState> source_;
    std::uint64_t timestamp_ = 0;
};

// Posts an event into the event stream at a tap location.
void post(TapLocation location, const Event& event);
// Posts an event to one process (it need not be in front).
void postToPid(Pid pid, const Event& event);

// The pointer's position, read through a new empty event; none when that
// event cannot be made.
std::optional<Point> pointerLocation();
// Moves the pointer without posting a mouse event. False when refused.
bool warpCursor(Point at);
// The mouse buttons held now: bit 0 left, bit 1 right, bit 2 middle.
std::uint32_t pressedMouseButtons();
// The modifier flags of a source state (the HID state is the keys held now).
Flags flagsState(SourceState state);
// The modifier flags held now.
inline Flags modifierFlags() {
    return flagsState(SourceState::combinedSession);
}

// --- backend seam -------------------------------------------------------------

class Backend {
  public:
    virtual ~Backend() = default;
    virtual bool canCreateEvents() = 0;
    // Whether an empty event (the one that reads the pointer's position) can
    // be made now; a platform may refuse it while other events can be made.
    virtual bool canReadPointer() { return canCreateEvents(); }
    virtual Point pointer() = 0;
    virtual void post(TapLocation location, const Event& event) = 0;
    virtual void postToPid(Pid pid, const Event& event) = 0;
    virtual bool warp(Point at) = 0;
    virtual std::uint32_t pressedButtons() = 0;
    virtual Flags flagsState(SourceState state) = 0;
};

std::shared_ptr<Backend> backend();
void setBackend(std::shared_ptr<Backend> backend);
// Provided by the platform's implementation (the simulated desktop here).
std::shared_ptr<Backend> makeDefaultBackend();

} // namespace platform::events
