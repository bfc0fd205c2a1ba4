#pragma once
// Animation groups: property changes made through an `Animator` move from
// their present value to the new one over the group's duration along its
// timing curve, driven by the main loop's clock (common modes, so they go on
// while a menu is tracked). The completion runs on the main loop once every
// animation of the group has ended, or has been taken over by a newer
// animation of the same property. Main thread only.

#include <functional>
#include <memory>

#include "platform/gfx/Geometry.h"

namespace platform::ui {

class Panel;

enum class Timing { defaultTiming, linear, easeIn, easeOut, easeInEaseOut };

// The progress (0...1) of a timing curve at time fraction t (0...1).
double timingProgress(Timing timing, double t);

class Animator {
  public:
    virtual ~Animator() = default;
    virtual void setAlpha(Panel& panel, double alpha) = 0;
    virtual void setFrame(Panel& panel, gfx::Rect frame, bool display = true) = 0;
};

struct AnimationGroup {
    double duration = 0.25;
    Timing timing = Timing::defaultTiming;
};

// Runs `changes`, animating what it sets through the animator; a duration of
// 0 or less sets the values at once. `completion` may be empty.
void animate(const AnimationGroup& group, const std::function<void(Animator&)>& changes,
             std::function<void()> completion = {});

// Commits the property changes made so far to the screen at once (before a
// nested tracking loop starts, so the user sees the new state during it).
void flushTransaction();

} // namespace platform::ui
