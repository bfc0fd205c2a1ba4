/*
 * Draws a thin thumb over a scroll area and shows it around activity. The body builds from the
 * metrics last stored in the host's locals, and thumb turns them into a height and a shift. The
 * scroll area reports back through State::measure, which stores new metrics under the same key
 * and, on a real move, calls noteActivity, as hovering does. That shows the thumb and replaces the
 * pending fade, so the latest activity decides when it hides.
 */
#include "views/ThinScrollView.h"

#include <algorithm>
#include <cmath>

using namespace platform::ui;

namespace {

// Hides the thumb once the view has been idle for `delay`, unless cancelled by newer activity.
platform::Task<> fadeWhenIdle(std::weak_ptr<ThinScrollView::State> weak, double delay) {
    co_await platform::sleep(delay);
    if (platform::currentTaskCancelled()) co_return;
    if (auto state = weak.lock()) state->local->set(state->visibleKey, false);
}

} // namespace

std::optional<ThinScrollView::Thumb> ThinScrollView::thumb(double viewport, double contentHeight,
                                                           double offset) {
    // The negated tests also reject NaN. Content exactly as tall as the viewport gets no thumb, so
    // the divisors below are positive.
    if (!(contentHeight > viewport) || !(viewport > 0)) return std::nullopt;
    const double track = viewport - 2 * inset;
    Thumb t;
    // With a viewport of 200, content of 800 and offset 300, the track is 194, the height 48.5 and
    // the travel 145.5; progress is 300 / 600, so the thumb moves 72.75.
    t.height = std::max(thumbMinHeight, track * viewport / contentHeight);
    t.travel = std::max(0.0, track - t.height);
    double progress = offset / (contentHeight - viewport);
    if (!(progress > 0)) progress = 0; // negative or not a number
    progress = std::min(progress, 1.0);
    t.moved = t.travel * progress;
    return t;
}

void ThinScrollView::State::noteActivity() {
    local->set(visibleKey, true);
    if (fadeTask) fadeTask->cancel();
    // The state is kept alive by the host's locals; the task holds it weakly and does nothing once
    // the view has left the screen.
    fadeTask = fadeWhenIdle(local->get(stateKey), idleDelay);
}

void ThinScrollView::State::measure(const ScrollMetrics& now) {
    // Must come before metrics is overwritten. Since it compares with the previous measurement,
    // scrolling in steps of 0.4 does not count as activity.
    const bool moved = std::abs(metrics.offset - now.offset) > stillness;
    metrics = now;
    measured = true;
    local->set(metricsKey, now);
    if (moved) noteActivity();
}

View ThinScrollView::body(Locals& local) const {
    const LocalKey<bool> visible = visibleKey();
    const LocalKey<std::shared_ptr<State>> stateKey{visible.name + ".state"};
    auto state = local.get(stateKey, std::make_shared<State>());
    // The callbacks reach the locals through this pointer after the build has returned, so each
    // build renews it.
    state->local = &local;
    state->visibleKey = visible;
    state->metricsKey = {visible.name + ".metrics"};
    state->stateKey = stateKey;
    const bool shown = local.get(visible);
    const ScrollMetrics metrics = local.get(state->metricsKey);

    View area =
        scroll(content.frame(FlexFrameMod{.minHeight = metrics.viewport, .alignment = Alignment::top}),
               startAt, [state](const ScrollMetrics& now) { state->measure(now); })
            .id(key);

    View overlay = empty();
    if (const auto t = thumb(metrics.viewport, metrics.contentHeight, metrics.offset))
        overlay = capsule()
                      .fill(Label::quaternary)
                      .frame(thumbWidth, t->height)
                      .id(visible.name + ".bar")
                      .offset(0, t->moved)
                      .padding(inset)
                      .opacity(shown ? 1 : 0)
                      .animation(Curve::easeOut(), shown ? fadeIn : fadeOut, shown ? "1" : "0")
                      .allowsHitTesting(false)
                      .id(visible.name);
    return area.overlay(overlay, Alignment::topTrailing)
        .contentShape(Shape::rectangle())
        .onHover([state](bool inside) {
            if (inside) state->noteActivity();
        });
}
