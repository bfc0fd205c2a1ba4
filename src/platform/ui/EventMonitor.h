#pragma once
// Event monitors. A global monitor sees copies of the events that go to other
// applications; a local monitor sees the events that come to this application
// before they are dispatched, and answers the event to dispatch (the same, a
// changed one) or none to swallow it. Handlers run on the main thread.

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/ui/Event.h"

namespace platform::ui {

class EventMonitor {
  public:
    using Token = std::uint64_t;
    using GlobalHandler = std::function<void(const Event&)>;
    using LocalHandler = std::function<std::optional<Event>(const Event&)>;

    // None when the system refuses to make the monitor.
    static std::optional<Token> addGlobal(EventMask mask, GlobalHandler handler);
    static std::optional<Token> addLocal(EventMask mask, LocalHandler handler);
    // Unknown tokens are ignored.
    static void remove(Token token);
};

} // namespace platform::ui
