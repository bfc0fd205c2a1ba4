/*
 * Derives presses and releases by comparing each event's modifiers with those held before, then
 * pairs clean taps by their release times. `note` must therefore see every change, even when its
 * result is ignored. `spoil` may come between events and cancels both the tap in progress and the
 * first half of a pair.
 */
#include "app/ModifierTaps.h"

#include <fmt/format.h>

bool ModifierTaps::note(Flags flags, double at) {
    const Flags now = flags & relevantMask;
    const Flags before = held;
    held = now;

    if (now == modifier) {
        if (before == 0) {
            // The press.
            down = at;
            // A fresh press may be clean again, but a broken pair stays broken because `spoil`
            // also cleared `lastTap`.
            spoiled = false;
        } else if (before != now) {
            // The modifier is left over from a chord.
            spoil();
        }
        return false;
    }
    if (now != 0) {
        // Another modifier, alone or with the watched one.
        spoil();
        return false;
    }

    // Everything released.
    if (!down) {
        // A release without a seen press never counts.
        spoil();
        return false;
    }
    const double pressed = *down;
    down.reset();
    std::optional<double> gap;
    if (lastRelease) gap = at - *lastRelease;
    lastRelease = at;
    const double heldFor = at - pressed;
    const bool nearMiss = gap && *gap < missedWindow;

    if (spoiled || heldFor >= tapLimit) {
        lastTap.reset();
        if (nearMiss)
            missed =
                spoiled ? std::string("a key or click came with it") : fmt::format("held {:.2f} s", heldFor);
        return false;
    }
    // Releases at 10.0 and 10.4 make a pair; at 10.0 and 10.5 they do not, and the second becomes
    // a new first tap.
    if (lastTap && at - *lastTap < pairLimit) {
        lastTap.reset();
        return true;
    }
    if (nearMiss)
        missed =
            !lastTap ? std::string("a key or click came between") : fmt::format("taps {:.2f} s apart", *gap);
    lastTap = at;
    return false;
}

void ModifierTaps::spoil() {
    spoiled = true;
    lastTap.reset();
}
