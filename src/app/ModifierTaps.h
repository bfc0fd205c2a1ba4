#pragma once
// ModifierTaps: recognises a double tap of one modifier key (Shift or Command)
// from the stream of flags-changed events. A tap is the modifier pressed alone
// and released within 0.35 s; a double tap is two clean taps whose releases lie
// less than 0.5 s apart, with no key, click or other modifier in between. After
// a double tap the next tap starts a new pair.
//
// A plain value, fed on the main thread by the event monitors; times are the
// events' own timestamps (seconds since the system started), of which only
// differences are used.

#include <optional>
#include <string>

#include "platform/events.h"

struct ModifierTaps {
    using Flags = platform::events::Flags;

    // The device-independent modifier bits without Caps Lock, the numeric pad
    // and the function key: Caps Lock on or off makes no difference.
    static constexpr Flags relevantMask = 0xFF5E0000;
    // A tap lasts less than this from press to release, in seconds.
    static constexpr double tapLimit = 0.35;
    // The second tap is released less than this after the first, in seconds.
    static constexpr double pairLimit = 0.5;
    // `missed` is written only when the previous release lies less than this back.
    static constexpr double missedWindow = 1.2;

    explicit ModifierTaps(Flags modifier = platform::events::commandFlag) : modifier(modifier) {}

    // Feeds one flags-changed event (its modifier flags and time); true exactly
    // when this event completes a double tap.
    bool note(Flags flags, double at);
    // A key, a click or another modifier came: no tap in progress may count.
    void spoil();

    // The modifier whose lone tap is watched.
    const Flags modifier;
    // The relevant modifiers held after the last event.
    Flags held = 0;
    // When the watched modifier went down alone.
    std::optional<double> down;
    // A key, a click or another modifier came while it was held, or since the last tap.
    bool spoiled = false;
    // Release time of the last clean tap that may start a double tap.
    std::optional<double> lastTap;
    // Release time of the last press that was seen going down.
    std::optional<double> lastRelease;
    // Why the last tap did not complete a double tap (for reading in a debugger).
    std::optional<std::string> missed;
};
