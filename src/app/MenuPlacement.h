#pragma once
// MenuPlacement: where the status menu is popped up so that the eye column of
// its first row lies under the status icon, and how the learned correction for
// the menu's inner inset is updated after measuring. Pure.

namespace MenuPlacement {

// The screen x at which the menu is popped up.
constexpr double left(double pinCenter, double eyeCenter, double nudge) {
    return pinCenter - eyeCenter + nudge;
}

// The corrected nudge after the first row's eye was measured on screen.
constexpr double nudge(double old, double eyeOnScreen, double pinOnScreen) {
    return old - (eyeOnScreen - pinOnScreen);
}

} // namespace MenuPlacement
