/*
 * Keeps one set of shape layers per key alive between builds and changes them only when their
 * inputs change. Each body() fetches the kept object, passes it the current values through show(),
 * then sizes it with layout(). PulseRing has a single breathing layer; SlidingRing stacks a masked
 * glow, a ring and a pulse, and moves all three together by playing path frames sampled from
 * DropRing. Both rings breathe through the same helper, which takes its phase from the wall clock,
 * while flights are timed by the media clock.
 */
#include "views/Rings.h"

#include "places/Outline.h"
#include "platform/loop/Clock.h"

#include <cmath>

using platform::gfx::Color;
using platform::gfx::KeyframeAnimation;
using platform::gfx::Path;
using platform::gfx::Rect;
using platform::gfx::ShapeLayer;
using platform::gfx::Size;
using platform::gfx::Transaction;
namespace ui = platform::ui;

namespace rings {

// The negated test also turns a NaN period into 0. fmod keeps the sign of its first argument, so a
// clock set before the reference date gives a negative remainder; adding one period brings it into
// range: −0.5 s with a period of 1.8 becomes 1.3.
double phaseOffset(double period) {
    if (!(period > 0)) return 0;
    const double since = platform::clock::now() - referenceDate;
    const double offset = std::fmod(since, period);
    return offset < 0 ? offset + period : offset;
}

Color towardWhite(Color c, double fraction) {
    // Moves a component the given fraction of its distance to 1: 0.2 at 0.65 becomes 0.2 + 0.8 ×
    // 0.65 = 0.72.
    auto mix = [fraction](double a) { return a + (1 - a) * fraction; };
    return Color::rgb(mix(c.red), mix(c.green), mix(c.blue), mix(c.alpha));
}

std::vector<double> breathValues(const Color& color) {
    std::vector<double> values;
    values.reserve(37);
    // Both ends of the breath are included, phase 0 and phase 1, hence 37 values for 36 steps. The
    // divisor must stay floating point, or every phase but the last would be 0.
    for (int i = 0; i <= 36; ++i)
        values.push_back(Outline::pulseOpacity(color, i / 36.0));
    return values;
}

} // namespace rings

namespace {

// The layer object kept under `key`, made on first use.
template <class T> std::shared_ptr<T> kept(ui::Locals& local, const std::string& key) {
    const ui::LocalKey<std::shared_ptr<T>> typed{key};
    // A new object is made only when the key is unused; otherwise the null default is just a
    // placeholder and the stored one comes back.
    return local.get(typed, local.contains(typed) ? nullptr : std::make_shared<T>());
}

// Replaces the "breathe" animation of `layer` by one breath of `color` repeated for ever, phase-locked
// to the wall clock.
void breathe(ShapeLayer& layer, const Color& color, double period) {
    KeyframeAnimation breath;
    breath.keyPath = "opacity";
    breath.numbers = rings::breathValues(color);
    breath.duration = period;
    breath.repeatsForever = true;
    breath.removedOnCompletion = false;
    // The animation begins now but enters the cycle where the wall clock already is: 4.0 s after
    // the reference date with a period of 1.8, it starts 0.4 s into the breath.
    breath.beginTime = platform::clock::mediaTime();
    breath.timeOffset = rings::phaseOffset(period);
    layer.add(std::move(breath), "breathe");
}

} // namespace

// --- PulseRing --------------------------------------------------------------------------------

PulseRing::PulseView::PulseView() : ring_(std::make_shared<ShapeLayer>()) {
    ring_->fillColor = std::nullopt;
    ring_->lineWidth = 1.5;
}

void PulseRing::PulseView::show(Color color, double period) {
    // show() runs on every build; without this return each build would replace the running
    // animation.
    if (shown_ && shown_->first == color && shown_->second == period) return;
    shown_ = {color, period};
    ring_->strokeColor = color;
    restartBreathing();
}

void PulseRing::PulseView::layout(Size bounds) {
    const Rect frame{0, 0, bounds.width, bounds.height};
    // The path test lets a first layout through even if the new frame equals the layer's initial
    // one.
    if (ring_->frame == frame && !ring_->path.isEmpty()) return;
    ring_->frame = frame;
    // 0.75 is half the line width, so the outer edge of the stroke just touches the bounds: 32 pt
    // gives an ellipse 30.5 pt wide.
    ring_->path = Path::ellipse({0.75, 0.75, bounds.width - 1.5, bounds.height - 1.5});
}

void PulseRing::PulseView::restartBreathing() {
    ring_->removeAnimation("breathe");
    if (!shown_) return;
    breathe(*ring_, shown_->first, shown_->second);
}

ui::View PulseRing::body(ui::Locals& local, const std::string& key, Size size) const {
    auto view = kept<PulseView>(local, key);
    view->show(color.value_or(Color::white(1)), period);
    view->layout(size);
    return ui::layer(view->layer(), size).frame(size).allowsHitTesting(false);
}

// --- SlidingRing ------------------------------------------------------------------------------

double SlidingRing::centreX(int slot) {
    // Slot 2, for example, is centred at 68.
    return 26.0 * slot + 16;
}

SlidingRing::RingView::RingView()
    : root_(std::make_shared<ShapeLayer>()), outside_(std::make_shared<ShapeLayer>()) {
    root_->fillColor = std::nullopt;
    ShapeLayer glow;
    glow.fillColor = std::nullopt;
    glow.shadowRadius = 5;
    glow.shadowOpacity = 0.75;
    glow.shadowOffset = {0, 0};
    // The mask is shared with outside_, so fly() can reshape it through that pointer after the
    // glow has been moved into the root.
    glow.mask = outside_;
    outside_->fillRule = platform::gfx::FillRule::evenOdd;

    ShapeLayer ring;
    ring.fillColor = std::nullopt;
    ring.lineWidth = 2;

    ShapeLayer pulse;
    pulse.fillColor = std::nullopt;
    pulse.lineWidth = 1.5;
    // Agrees with working_ starting as false; show() changes the two together.
    pulse.hidden = true;

    // The order is fixed: glowLayer(), ringLayer() and pulseLayer() find their layers by index 0,
    // 1 and 2.
    root_->sublayers = {std::move(glow), std::move(ring), std::move(pulse)};
}

void SlidingRing::RingView::layout(Size size) {
    const Rect frame{0, 0, size.width, size.height};
    root_->frame = frame;
    for (auto& layer : root_->sublayers)
        layer.frame = frame;
    outside_->frame = frame;
}

namespace {

// The glow's mask for a shadow shape: everything around it within 20 pt, the shape itself cut out by the
// even-odd rule.
Path outsideOf(const Path& shape) {
    // The box comes first, then a copy of the shape inside it. A shape spanning (27, 1) to (57,
    // 31) gets a box from (7, −19) to (77, 51). A shape without bounds adds no box.
    Path mask;
    if (auto box = shape.bounds()) mask.addRect(box->insetBy(-20, -20));
    for (const auto& e : shape.elements())
        switch (e.op) {
        case Path::Op::move:
            mask.move(e.points[0]);
            break;
        case Path::Op::line:
            mask.line(e.points[0]);
            break;
        case Path::Op::cubic:
            mask.cubic(e.points[0], e.points[1], e.points[2]);
            break;
        case Path::Op::close:
            mask.close();
            break;
        }
    return mask;
}

KeyframeAnimation flow(const char* keyPath, std::vector<Path> paths, double now) {
    KeyframeAnimation a;
    a.keyPath = keyPath;
    // Frames are spaced 1/120 s apart, so 60 paths last 0.5 s. The count must be read before the
    // paths are moved out on the next line.
    a.duration = static_cast<double>(paths.size()) / 120.0;
    a.paths = std::move(paths);
    // Each path is shown as it is, with no blending between neighbours.
    a.calculation = KeyframeAnimation::Calculation::discrete;
    a.beginTime = now;
    return a;
}

} // namespace

void SlidingRing::RingView::fly(double x, double now) {
    const double r = SlidingRing::radius, y = SlidingRing::centreY;
    const DropRing rest(x);
    const Path disc = rest.path(r, y, 1);

    // The layers take their resting shapes at the target first; the flow animations added below
    // only play over them, so the ring is already in place when they end.
    Transaction t(now, true);
    t.setShadowPath(glowLayer(), disc);
    t.setPath(*outside_, outsideOf(disc));
    t.setPath(ringLayer(), rest.path(r, y, 0));
    t.setPath(pulseLayer(), rest.path(r, y, 0.25));

    // On the first show slot_ is still empty, so the ring appears in place. The flight is recorded
    // all the same, with start and target equal, to give the next move a starting point.
    if (!slot_ || !flight_) {
        flight_ = Flight{rest, x, now};
        return;
    }
    // A move during a flight starts from the drop as it is at this moment, worked out from the old
    // start, old target and elapsed time, so the ring turns without jumping.
    const DropRing current = flight_->start.after(now - flight_->began, flight_->target);
    flight_ = Flight{current, x, now};
    const std::vector<DropRing> frames = current.frames(x);
    std::vector<Path> glows, masks, rings, pulses;
    glows.reserve(frames.size());
    masks.reserve(frames.size());
    rings.reserve(frames.size());
    pulses.reserve(frames.size());
    // Every list gets one entry per frame, so the four animations have equal durations and stay in
    // step. Each mask is cut from the glow path of its own frame, keeping the hole under the
    // moving ring.
    for (const DropRing& f : frames) {
        glows.push_back(f.path(r, y, 1));
        masks.push_back(outsideOf(glows.back()));
        rings.push_back(f.path(r, y, 0));
        pulses.push_back(f.path(r, y, 0.25));
    }
    glowLayer().add(flow("shadowPath", std::move(glows), now), "flow");
    outside_->add(flow("path", std::move(masks), now), "flow");
    ringLayer().add(flow("path", std::move(rings), now), "flow");
    pulseLayer().add(flow("path", std::move(pulses), now), "flow");
}

void SlidingRing::RingView::show(int slot, Color color, bool working) {
    const double now = platform::clock::mediaTime();
    if (!color_ || !(*color_ == color)) {
        color_ = color;
        glowLayer().shadowColor = color;
        ringLayer().strokeColor = color.withAlpha(Outline::strokeAlpha(color, 0.9));
        pulseLayer().strokeColor = rings::towardWhite(color, 0.65);
        // Deliberately set to the opposite, so that the last block below runs even if the working
        // state is unchanged and rebuilds the breath from the new colour.
        working_ = !working;
    }
    if (!slot_ || *slot_ != slot) {
        // Must come before slot_ is set, because fly() takes an empty slot_ to mean the first
        // show.
        fly(centreX(slot), now);
        slot_ = slot;
    }
    if (working_ != working) {
        working_ = working;
        pulseLayer().hidden = !working;
        restartBreathing();
    }
}

void SlidingRing::RingView::restartBreathing() {
    // Removed before the test, so a ring that stops working also loses its old animation.
    pulseLayer().removeAnimation("breathe");
    if (!working_ || !color_) return;
    breathe(pulseLayer(), rings::towardWhite(*color_, 0.65), SlidingRing::breathPeriod);
}

ui::View SlidingRing::body(ui::Locals& local, const std::string& key, Size size) const {
    auto view = kept<RingView>(local, key);
    view->show(slot, color, working);
    view->layout(size);
    return ui::layer(view->layer(), size).frame(size).allowsHitTesting(false);
}
