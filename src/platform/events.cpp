/*
 * Builds input events and passes them, along with pointer and modifier queries, to the current
 * backend. Each creator first asks the backend whether the event can be made, then stamps it with
 * the uptime and, when a source is given, that source's state. A created event has no effect until
 * it goes to post or postToPid.
 */
#include "platform/events.h"

#include "platform/BackendSlot.h"
#include "platform/loop/Clock.h"

namespace platform::events {

namespace {

using Slot = BackendSlot<Backend, makeDefaultBackend>;

} // namespace

std::shared_ptr<Backend> backend() {
    return Slot::get();
}

void setBackend(std::shared_ptr<Backend> b) {
    Slot::set(std::move(b));
}

std::optional<Source> Source::create(SourceState state) {
    if (!backend()->canCreateEvents()) return std::nullopt;
    return Source(state);
}

std::optional<Event> Event::create(const Source* source) {
    auto b = backend();
    // Asks canReadPointer, not canCreateEvents, so this can fail while mouse() and keyboard()
    // still succeed.
    if (!b->canReadPointer()) return std::nullopt;
    Event e;
    e.location_ = b->pointer();
    if (source) e.source_ = source->state();
    e.timestamp_ = clock::uptimeNanos();
    return e;
}

std::optional<Event> Event::mouse(const Source* source, Type type, Point at, MouseButton button) {
    if (!backend()->canCreateEvents()) return std::nullopt;
    Event e;
    e.type_ = type;
    e.location_ = at;
    e.button_ = button;
    if (source) e.source_ = source->state();
    e.timestamp_ = clock::uptimeNanos();
    return e;
}

// The flags stay 0 whatever modifiers are held, so a key combination needs setFlags before
// posting.
std::optional<Event> Event::keyboard(const Source* source, std::uint16_t keyCode, bool keyDown) {
    auto b = backend();
    if (!b->canCreateEvents()) return std::nullopt;
    Event e;
    e.type_ = keyDown ? Type::keyDown : Type::keyUp;
    e.keyCode_ = keyCode;
    e.location_ = b->pointer();
    if (source) e.source_ = source->state();
    e.timestamp_ = clock::uptimeNanos();
    return e;
}

void post(TapLocation location, const Event& event) {
    backend()->post(location, event);
}

void postToPid(Pid pid, const Event& event) {
    backend()->postToPid(pid, event);
}

std::optional<Point> pointerLocation() {
    // Goes through an empty event, so a refused read comes back as nullopt and can't be mistaken
    // for a real position.
    auto e = Event::create();
    if (!e) return std::nullopt;
    return e->location();
}

bool warpCursor(Point at) {
    return backend()->warp(at);
}

std::uint32_t pressedMouseButtons() {
    return backend()->pressedButtons();
}

Flags flagsState(SourceState state) {
    return backend()->flagsState(state);
}

} // namespace platform::events
