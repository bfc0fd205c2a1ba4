#pragma once
// Posted keyboard and mouse events, the pointer and the modifier state.
//
// Events are posted at the HID level (they reach whatever lies under the
// point, or the focused element of the front application, as the user's own
// would) or to one process. Screen points are global, origin at the top-left
// of the main screen, y down. Main thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ax/ScreenGeometry.h"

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

// The kinds of input event, with the platform's numbers: of posted and tapped events here, and of
// the events the application's panels, menus and monitors receive (ui/Event.h), which share them.
enum class Type : std::uint32_t {
    null = 0,
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    leftMouseDragged = 6,
    rightMouseDragged = 7,
    // The pointer entered or left a tracked area of one of the application's windows.
    mouseEntered = 8,
    mouseExited = 9,
    keyDown = 10,
    keyUp = 11,
    flagsChanged = 12,
    otherMouseDown = 25,
    otherMouseUp = 26,
    // Notices an event tap's callback receives when the system turned the tap off.
    tapDisabledByTimeout = 0xFFFFFFFE,
    tapDisabledByUserInput = 0xFFFFFFFF,
};

enum class MouseButton : std::uint32_t { left = 0, right = 1, center = 2 };

// Where an event enters the event stream.
enum class TapLocation : std::uint32_t { hid = 0, session = 1, annotatedSession = 2 };

// Virtual key codes used by the system.
namespace key {
inline constexpr std::uint16_t a = 0;
inline constexpr std::uint16_t h = 4;
inline constexpr std::uint16_t c = 8;
inline constexpr std::uint16_t v = 9;
inline constexpr std::uint16_t w = 13;
inline constexpr std::uint16_t r = 15;
inline constexpr std::uint16_t rightBracket = 30;
inline constexpr std::uint16_t p = 35;
inline constexpr std::uint16_t returnKey = 36;
inline constexpr std::uint16_t n = 45;
inline constexpr std::uint16_t tab = 48;
inline constexpr std::uint16_t space = 49;
inline constexpr std::uint16_t deleteKey = 51; // Backspace
inline constexpr std::uint16_t escape = 53;
inline constexpr std::uint16_t enter = 76; // keypad Enter
inline constexpr std::uint16_t leftArrow = 123;
inline constexpr std::uint16_t rightArrow = 124;
inline constexpr std::uint16_t downArrow = 125;
inline constexpr std::uint16_t upArrow = 126;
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
    void setTimestamp(std::uint64_t nanos) { timestamp_ = nanos; }
    // The event an event tap's callback receives with a notice type.
    static Event notice(Type type) {
        Event e;
        e.type_ = type;
        return e;
    }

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

// --- event taps ----------------------------------------------------------------
//
// A tap sees events before the applications do and may change or drop them.
// It has a port; the port's run-loop source, added to a thread's own run loop,
// runs the tap's callback on that thread for each event. Events posted to a
// process do not pass the taps.

// Event masks: bit n stands for the event type n; a type numbered 64 or more (the notices that
// a tap was turned off) has no bit.
using EventMask = std::uint64_t;
constexpr EventMask maskOf(Type type) {
    const auto n = static_cast<std::uint32_t>(type);
    return n < 64 ? EventMask{1} << n : EventMask{0};
}
enum class TapPlacement : std::uint32_t { headInsert = 0, tailAppend = 1 };
enum class TapOptions : std::uint32_t { defaultTap = 0, listenOnly = 1 };

struct TapProxy;
// Runs on the tap's thread for each event: returns the event to pass on (the
// given one, possibly changed) or nullptr to drop it. The notices that the
// tap was disabled arrive whatever the mask; what is returned for them is not
// used.
using TapCallback = Event* (*)(TapProxy* proxy, Type type, Event* event, void* user);

// A tap's port. Thread-safe.
class TapPort {
  public:
    TapPort(TapLocation location, TapPlacement placement, TapOptions options, EventMask mask,
            TapCallback callback, void* user);
    TapPort(const TapPort&) = delete;
    TapPort& operator=(const TapPort&) = delete;

    TapLocation location() const { return location_; }
    TapPlacement placement() const { return placement_; }
    TapOptions options() const { return options_; }
    EventMask mask() const { return mask_; }
    bool isEnabled() const;
    void setEnabled(bool enabled);
    bool isValid() const;
    // Ends the port: its run-loop source stops and the thread's run loop
    // returns once it has no source left.
    void invalidate();

    // --- the event stream's side (the platform) --------------------------------
    // An event reaching the tap. When the tap takes it (enabled, valid, the
    // type in its mask) it is queued for the tap's thread and true returned;
    // `pass` then runs on that thread with the event the callback passed on
    // (not at all for a dropped event, and with the event unchanged for a
    // listen-only tap).
    bool offer(const Event& event, std::function<void(const Event&)> pass);
    // The system turns the tap off: it stops taking events and its callback
    // receives the notice.
    void disable(Type notice);
    // Events and notices offered and not yet answered by the callback.
    std::size_t inFlight() const;

    // --- the tap's thread -----------------------------------------------------
    // Waits for the next event and runs the callback on it; false once the
    // port is invalid.
    bool serveOne();

  private:
    struct Queued {
        Event event;
        std::function<void(const Event&)> pass;
        bool sees; // the callback sees it (else it only keeps its place in the stream)
    };
    const TapLocation location_;
    const TapPlacement placement_;
    const TapOptions options_;
    const EventMask mask_;
    const TapCallback callback_;
    void* const user_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Queued> queue_;
    bool enabled_ = true;
    bool valid_ = true;
    std::size_t inFlight_ = 0;
};

// A new tap, enabled as taps are when made: events entering the stream from now on wait in
// its port until its thread serves them. None when the process may not tap events.
std::shared_ptr<TapPort> tapCreate(TapLocation location, TapPlacement placement, TapOptions options,
                                   EventMask mask, TapCallback callback, void* user);
void tapEnable(TapPort& tap, bool enable);
bool tapIsEnabled(const TapPort& tap);

// A run-loop source for a tap's port; none when the port is no longer valid.
class TapSource {
  public:
    explicit TapSource(std::shared_ptr<TapPort> port) : port_(std::move(port)) {}
    const std::shared_ptr<TapPort>& port() const { return port_; }

  private:
    std::shared_ptr<TapPort> port_;
};
std::shared_ptr<TapSource> tapRunLoopSource(const std::shared_ptr<TapPort>& tap);

// The calling thread's own run loop (a thread other than the main one): adds
// a tap's source to it, in the common modes, and runs it until no source of
// it is valid any more. A thread's loop serves one tap.
void addToCurrentRunLoop(const std::shared_ptr<TapSource>& source);
void runCurrentRunLoop();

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
    // Puts a new event tap into the event stream; false when the process may
    // not tap events (it is not trusted for Accessibility).
    virtual bool addTap(const std::shared_ptr<TapPort>& tap) { return false; }
};

std::shared_ptr<Backend> backend();
void setBackend(std::shared_ptr<Backend> backend);
// Provided by the platform's implementation (the simulated desktop here).
std::shared_ptr<Backend> makeDefaultBackend();

} // namespace platform::events
