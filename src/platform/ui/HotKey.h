#pragma once
// A global hot key: a key chord that reaches this application whichever
// application is in front, and no other application. Handlers run on the main
// thread and answer a status (0: handled, so the event goes no further).

#include <cstdint>
#include <functional>
#include <optional>

namespace platform::ui {

// Carbon-style modifier bits of a hot key.
namespace hotKeyModifier {
inline constexpr std::uint32_t command = 0x0100;
inline constexpr std::uint32_t shift = 0x0200;
inline constexpr std::uint32_t option = 0x0800;
inline constexpr std::uint32_t control = 0x1000;
} // namespace hotKeyModifier

inline constexpr std::uint32_t fourCharCode(const char (&code)[5]) {
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

struct HotKeyID {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;
    friend bool operator==(const HotKeyID&, const HotKeyID&) = default;
};

// Status codes.
inline constexpr int noErr = 0;
inline constexpr int eventNotHandledErr = -9874;
inline constexpr int eventParameterNotFoundErr = -9870;

// The hot-key-pressed event as the handler sees it.
class HotKeyEvent {
  public:
    explicit HotKeyEvent(std::optional<HotKeyID> id) : id_(id) {}
    // Reads the identifier of the pressed hot key (the event's direct object);
    // a status other than noErr leaves `out` alone.
    int identifier(HotKeyID& out) const {
        if (!id_) return eventParameterNotFoundErr;
        out = *id_;
        return noErr;
    }

  private:
    std::optional<HotKeyID> id_;
};

class HotKeys {
  public:
    using Handler = std::function<int(const HotKeyEvent&)>;
    using Ref = std::uint64_t;

    // Installs the application's handler for hot-key-pressed events; answers a status.
    static int installHandler(Handler handler);
    // Registers a chord (a virtual key code and hotKeyModifier bits); none when
    // the chord is taken or cannot be registered.
    static std::optional<Ref> registerHotKey(std::uint16_t keyCode, std::uint32_t modifiers, HotKeyID id);
    static void unregisterHotKey(Ref ref);
};

// Whether secure event input is on (a password field has the keyboard).
bool isSecureEventInputEnabled();

} // namespace platform::ui
