// Animation groups of panels on the main loop's clock (the platform/ui Animation).

#include <cmath>

#include "platform/loop/Clock.h"
#include "platform/sim/ShellState.h"

namespace platform::ui {

namespace {

// A cubic Bézier timing curve through (0, 0), (x1, y1), (x2, y2), (1, 1): the
// curve's y where its x is t.
double bezier(double x1, double y1, double x2, double y2, double t) {
    // One coordinate of the curve at parameter s, from its two inner control values; the ends 0
    // and 1 are built in, so the first term of the full formula drops out.
    auto at = [](double a, double b, double s) {
        double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    // Halving finds the parameter whose x is t. It works because both inner x values lie in 0...1,
    // so x never falls as s grows. For easeInEaseOut at t = 0.5, s settles at 0.5: x = 0.375 *
    // 0.42 + 0.375 * 0.58 + 0.125 = 0.5, and y = 0.375 + 0.125 = 0.5.
    double lo = 0, hi = 1, s = t;
    for (int i = 0; i < 60; ++i) {
        s = (lo + hi) / 2;
        if (at(x1, x2, s) < t)
            lo = s;
        else
            hi = s;
    }
    return at(y1, y2, s);
}

double lerp(double a, double b, double p) {
    return a + (b - a) * p;
}

} // namespace

double timingProgress(Timing timing, double t) {
    // Written as a negation so that NaN gives 0 too.
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    switch (timing) {
    case Timing::linear:
        return t;
    case Timing::easeIn:
        return bezier(0.42, 0, 1, 1, t);
    case Timing::easeOut:
        return bezier(0, 0, 0.58, 1, t);
    case Timing::easeInEaseOut:
        return bezier(0.42, 0, 0.58, 1, t);
    case Timing::defaultTiming:
        return bezier(0.25, 0.1, 0.25, 1, t);
    }
    return t;
}

namespace {

using sim::Shell;

void finishGroup(Shell::Data& d, std::uint64_t group) {
    auto it = d.groups.find(group);
    if (it == d.groups.end()) return;
    // The completion is moved out before the group is erased, then posted, so it runs from the
    // loop and not inside the caller. A second call for the same group finds nothing and returns.
    auto completion = std::move(it->second.completion);
    if (it->second.endTimer) RunLoop::main().cancel(it->second.endTimer);
    d.groups.erase(it);
    if (completion) RunLoop::main().post(std::move(completion));
}

// One animation ended or was taken over: its group ends with its last one.
void release(Shell::Data& d, std::uint64_t group) {
    auto it = d.groups.find(group);
    if (it == d.groups.end()) return;
    if (--it->second.running <= 0) finishGroup(d, group);
}

void apply(const sim::Animation& a, double p) {
    // An animation does not keep its panel alive; once the panel is gone the steps do nothing, but
    // the animation still counts in its group until the group ends.
    auto panel = a.panel.lock();
    if (!panel) return;
    if (a.frame) {
        gfx::Rect f(lerp(a.fromFrame.minX(), a.toFrame.minX(), p),
                    lerp(a.fromFrame.minY(), a.toFrame.minY(), p),
                    lerp(a.fromFrame.width(), a.toFrame.width(), p),
                    lerp(a.fromFrame.height(), a.toFrame.height(), p));
        panel->setFrame(f);
    } else {
        panel->setAlpha(lerp(a.fromAlpha, a.toAlpha, p));
    }
}

void stopTickWhenIdle(Shell::Data& d) {
    if (d.animations.empty() && d.tick) {
        RunLoop::main().cancel(d.tick);
        d.tick = 0;
    }
}

void tick(const std::weak_ptr<Shell::Data>& weak) {
    auto d = weak.lock();
    if (!d) return;
    // A tick only moves panels. An animation past its duration stays at progress 1 until its
    // group's end timer removes it.
    double now = clock::mediaTime();
    for (const auto& a : d->animations)
        apply(a, timingProgress(a.timing, a.duration > 0 ? (now - a.start) / a.duration : 1));
}

// Ends a group's animations at their targets.
void end(const std::weak_ptr<Shell::Data>& weak, std::uint64_t group) {
    auto d = weak.lock();
    if (!d) return;
    auto it = d->groups.find(group);
    // The one-shot timer has just fired; zero keeps finishGroup from cancelling it.
    if (it != d->groups.end()) it->second.endTimer = 0;
    std::vector<sim::Animation> done;
    std::erase_if(d->animations, [&](const sim::Animation& a) {
        if (a.group != group) return false;
        done.push_back(a);
        return true;
    });
    // The targets are applied from copies, after the list has been cut, so nothing a panel does in
    // response can disturb the walk over the list.
    for (const auto& a : done)
        apply(a, 1);
    finishGroup(*d, group);
    stopTickWhenIdle(*d);
}

class GroupAnimator final : public Animator {
  public:
    GroupAnimator(Shell::Data& d, std::uint64_t group, const AnimationGroup& animation)
        : d_(d), group_(group), animation_(animation) {}

    void setAlpha(Panel& panel, double alpha) override {
        sim::Animation a = base(panel, false);
        a.fromAlpha = panel.alpha();
        a.toAlpha = std::clamp(alpha, 0.0, 1.0);
        add(std::move(a));
    }

    void setFrame(Panel& panel, gfx::Rect frame, bool) override {
        sim::Animation a = base(panel, true);
        a.fromFrame = panel.frame();
        a.toFrame = frame.standardized();
        add(std::move(a));
    }

  private:
    sim::Animation base(Panel& panel, bool frame) {
        sim::Animation a;
        a.group = group_;
        a.panel = panel.weak_from_this();
        a.frame = frame;
        a.start = clock::mediaTime();
        a.duration = animation_.duration;
        a.timing = animation_.timing;
        return a;
    }

    void add(sim::Animation a) {
        auto panel = a.panel.lock();
        if (!panel) return;
        // A newer animation of the same property takes over from the present value.
        std::vector<std::uint64_t> released;
        std::erase_if(d_.animations, [&](const sim::Animation& old) {
            if (old.frame != a.frame || old.panel.lock() != panel) return false;
            released.push_back(old.group);
            return true;
        });
        for (auto g : released) {
            // Calling release here could bring the count to 0 and finish the group while its
            // changes are still being made. Setting alpha twice on one panel takes the count 1, 0,
            // 1 instead, and the completion waits for the second animation.
            if (g == group_)
                --d_.groups[group_].running; // the group is still being made
            else
                release(d_, g);
        }
        // Without a positive duration the target is set at once and nothing is counted as running.
        if (!(a.duration > 0)) {
            apply(a, 1);
            return;
        }
        d_.animations.push_back(std::move(a));
        ++d_.groups[group_].running;
    }

    Shell::Data& d_;
    std::uint64_t group_;
    AnimationGroup animation_;
};

} // namespace

void animate(const AnimationGroup& group, const std::function<void(Animator&)>& changes,
             std::function<void()> completion) {
    auto& shell = Shell::current();
    auto& d = shell.data();
    std::uint64_t id = d.nextGroup++;
    d.groups[id].completion = std::move(completion);
    {
        GroupAnimator animator(d, id, group);
        if (changes) changes(animator);
    }
    auto& state = d.groups[id];
    // No animation was left running (no changes, no duration, or no live panel): the group ends
    // now, and its completion is still posted.
    if (state.running <= 0) {
        finishGroup(d, id);
        return;
    }
    auto& loop = RunLoop::main();
    auto weak = shell.weakData();
    state.endTimer = loop.addTimer(
        group.duration, false, [weak, id] { end(weak, id); }, Mode::Common);
    // One repeating timer serves the animations of all groups; it is started only when none is
    // running, and stopTickWhenIdle clears the handle.
    if (!d.tick)
        d.tick = loop.addTimer(
            1.0 / 60, true, [weak] { tick(weak); }, Mode::Common);
}

void flushTransaction() {
    // The simulated screen draws from the panels' present state whenever it is
    // looked at, so a flush only needs recording.
    ++Shell::current().data().transactionFlushes;
}

} // namespace platform::ui
