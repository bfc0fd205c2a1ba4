/*
 * Checks the ring that slides between slots and the separate pulse ring by reading layer
 * properties and key frames; nothing is drawn. `show` takes a slot, a colour and whether work is
 * going on. It sets the layers' final values at once, while a "flow" animation carries the flight
 * and a "breathe" animation the pulse's opacity. The view remembers its flight, so a later `show`
 * starts from the state reached by then. Time is virtual and moves when a test passes it, which
 * lets the frames be compared exactly with those DropRing computes.
 */
#include "views/Rings.h"

#include "places/Outline.h"
#include "platform/loop/Clock.h"
#include "support/VirtualLoopTest.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::gfx::Color;
using platform::gfx::KeyframeAnimation;
using platform::gfx::Path;
using platform::gfx::ShapeLayer;
namespace vclock = platform::clock;

namespace {

const Color orange = *Outline(Outline::orange).color();

// The ring at rest around `x`. Slot n is centred at 16 + 26 × n, so slots 0, 2, 3 and 4 lie at 16,
// 68, 94 and 120. The layers differ in `grow`: 0 for the ring, 0.25 for the pulse and 1 for the
// glow.
Path circleAt(double x, double grow = 0) {
    return DropRing(x).path(15, 16, grow);
}

// The phase (in whole breaths) a breathing animation shows at media time `time`.
double phaseAt(const KeyframeAnimation& a, double time) {
    // Time since the animation began, moved on by its offset. Dropping the whole periods leaves a
    // phase from 0 up to 1, as long as `time` is not before the beginning.
    const double local = time - a.beginTime + a.timeOffset;
    return std::fmod(local, a.duration) / a.duration;
}

class Rings : public VirtualLoopTest {};

} // namespace

// A first show has no earlier place to fly from, so the ring stands at its slot without a "flow"
// animation.
TEST_F(Rings, FirstShowAtSlotThreeDrawsTheRingThereAtOnce) {
    SlidingRing::RingView view;
    view.show(3, orange, false);
    EXPECT_EQ(view.slot(), 3);
    EXPECT_EQ(view.ring().path, circleAt(94));
    EXPECT_EQ(view.pulse().path, circleAt(94, 0.25));
    EXPECT_EQ(view.glow().shadowPath, circleAt(94, 1));
    for (const ShapeLayer* layer : {&view.glow(), &view.ring(), &view.pulse(), &view.outside()})
        EXPECT_EQ(layer->animation("flow"), nullptr);
    // A flight is kept even so, with start and target the same; it is the state the next slot
    // change sets out from.
    ASSERT_TRUE(view.flight());
    EXPECT_EQ(view.flight()->start, DropRing(94));
    EXPECT_EQ(view.flight()->target, 94);
    EXPECT_TRUE(view.pulse().hidden);
    // The glow draws only its shadow, outside the disc: the mask holds the disc's box grown by 20 and
    // the disc, filled by the even-odd rule.
    EXPECT_TRUE(view.glow().path.isEmpty());
    EXPECT_EQ(view.glow().mask.get(), &view.outside());
    EXPECT_EQ(view.outside().fillRule, platform::gfx::FillRule::evenOdd);
    // The disc's box is 32 wide from 94 - 16 = 78. Grown by 20 on each side it starts at 58 and is
    // 72 wide.
    EXPECT_EQ(*view.outside().path.bounds(), platform::gfx::Rect(94 - 16 - 20, -20, 72, 72));
    // Colours: the shadow in the colour, the ring at the stroke alpha of base 0.9, the pulse 65 % white.
    EXPECT_EQ(view.glow().shadowColor, orange);
    EXPECT_EQ(view.ring().strokeColor, orange.withAlpha(Outline::strokeAlpha(orange, 0.9)));
    EXPECT_EQ(view.pulse().strokeColor, rings::towardWhite(orange, 0.65));
    EXPECT_EQ(view.ring().lineWidth, 2);
    EXPECT_EQ(view.pulse().lineWidth, 1.5);
}

TEST_F(Rings, SlotChangeFliesWithDiscreteKeyFrames) {
    SlidingRing::RingView view;
    view.show(0, orange, false);
    // Moves the clock off the first show, so a flight dated from that show instead of the second
    // would be noticed.
    vclock::pass(2);
    const double now = vclock::mediaTime();
    view.show(2, orange, false);

    // The same flight computed directly, from slot 0 at 16 to slot 2 at 68. At 120 frames a second
    // the limit of 121 keeps a flight to about one second.
    const auto frames = DropRing(16).frames(68);
    ASSERT_LE(frames.size(), 121u);
    struct Layer {
        const ShapeLayer* layer;
        const char* keyPath;
        double grow;
    };
    for (const Layer& l : {Layer{&view.glow(), "shadowPath", 1}, Layer{&view.ring(), "path", 0},
                           Layer{&view.pulse(), "path", 0.25}, Layer{&view.outside(), "path", 1}}) {
        const KeyframeAnimation* flow = l.layer->animation("flow");
        ASSERT_NE(flow, nullptr) << l.keyPath;
        EXPECT_EQ(flow->keyPath, l.keyPath);
        EXPECT_EQ(flow->calculation, KeyframeAnimation::Calculation::discrete);
        EXPECT_EQ(flow->paths.size(), frames.size());
        EXPECT_DOUBLE_EQ(flow->duration, frames.size() / 120.0);
        EXPECT_EQ(flow->beginTime, now);
        // The mask's path also holds the surrounding box, so it is not equal to the bare ring
        // shape; its timing and frame count are still checked.
        if (l.layer != &view.outside()) {
            EXPECT_EQ(flow->paths[5], frames[5].path(15, 16, l.grow)) << l.keyPath;
        }
    }
    // The model values are the circle at slot 2, shown once the flight has ended.
    EXPECT_EQ(view.ring().path, circleAt(68));
    const double end = now + frames.size() / 120.0;
    EXPECT_EQ(view.ring().presentedPath(end + 0.01), circleAt(68));
    EXPECT_NE(view.ring().presentedPath(now + 0.054), circleAt(68));
    // 0.054 × 120 = 6.48, and discrete frames hold their value until the next, so frame 6 is
    // shown.
    EXPECT_EQ(view.ring().presentedPath(now + 0.054), frames[6].path(15, 16, 0));
    EXPECT_EQ(view.glow().presentedShadowPath(end + 0.01), circleAt(68, 1));
}

TEST_F(Rings, RetargetMidFlightStartsFromTheCurrentState) {
    SlidingRing::RingView view;
    view.show(0, orange, false);
    view.show(2, orange, false);
    const double began = vclock::mediaTime();
    // Leaves the ring between the slots, so the next show meets it in motion.
    vclock::pass(0.1);
    view.show(4, orange, false);

    // The state the first flight has reached after 0.1 seconds, with its speed, computed from its
    // start at 16 and its target at 68.
    const DropRing current = DropRing(16).after(vclock::mediaTime() - began, 68);
    ASSERT_TRUE(view.flight());
    EXPECT_EQ(view.flight()->start, current);
    EXPECT_EQ(view.flight()->target, 120);
    EXPECT_GT(current.head.v, 0); // still moving: the new flight keeps the speed
    const KeyframeAnimation* flow = view.ring().animation("flow");
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->beginTime, vclock::mediaTime());
    // The first frame is one step of 1/120 second into the new flight, not its starting state.
    EXPECT_EQ(flow->paths.front(), current.after(1.0 / 120, 120).path(15, 16, 0));
    // No jump: the first new frame's head lies within one frame's travel of where the old one was.
    EXPECT_NEAR(current.after(1.0 / 120, 120).head.x, current.head.x, std::abs(current.head.v) / 60 + 1);
    EXPECT_EQ(flow->paths.back(), circleAt(120));
}

TEST_F(Rings, RepeatedShowChangesNothing) {
    SlidingRing::RingView view;
    view.show(0, orange, true);
    view.show(1, orange, true);
    const auto flight = view.flight();
    const auto* breath = view.pulse().animation("breathe");
    ASSERT_NE(breath, nullptr);
    // Kept as a number, so the later comparison does not depend on the animation object still
    // being the same one.
    const double breathBegan = breath->beginTime;
    // Time must pass here: with the clock standing still, a restart would have the same beginning
    // and go unnoticed.
    vclock::pass(0.3);
    view.show(1, orange, true);
    EXPECT_EQ(view.flight()->began, flight->began);
    EXPECT_EQ(view.pulse().animation("breathe")->beginTime, breathBegan);
}

TEST_F(Rings, WorkingFrontBreathesLockedToTheWallClock) {
    SlidingRing::RingView view;
    view.show(1, orange, false);
    EXPECT_TRUE(view.pulse().hidden);
    EXPECT_EQ(view.pulse().animation("breathe"), nullptr);
    // Switches the breathing on at an odd moment, so its phase has to come from the clock and not
    // from the time of the call.
    vclock::pass(0.77);
    view.show(1, orange, true);
    EXPECT_FALSE(view.pulse().hidden);
    const KeyframeAnimation* breath = view.pulse().animation("breathe");
    ASSERT_NE(breath, nullptr);
    EXPECT_EQ(breath->keyPath, "opacity");
    // 36 steps of 0.05 seconds make up 1.8 seconds, and the last value repeats the first so that
    // the loop has no jump. Value 18 is the middle of the breath, where the opacity is down to
    // 0.16 of its start.
    ASSERT_EQ(breath->numbers.size(), 37u);
    EXPECT_EQ(breath->duration, 1.8);
    EXPECT_TRUE(breath->repeatsForever);
    EXPECT_FALSE(breath->removedOnCompletion);
    EXPECT_NEAR(breath->timeOffset, std::fmod(vclock::now() - 978307200, 1.8), 1e-9);
    const Color pulse = rings::towardWhite(orange, 0.65);
    EXPECT_DOUBLE_EQ(breath->numbers[0], Outline::pulseOpacity(pulse, 0));
    EXPECT_DOUBLE_EQ(breath->numbers[36], breath->numbers[0]);
    EXPECT_NEAR(breath->numbers[18], 0.16 * breath->numbers[0], 1e-9);
    EXPECT_LT(breath->numbers[9], breath->numbers[0]);

    // A pulse ring made later breathes in step.
    vclock::pass(1.234);
    // Started 1.234 seconds after the first. The phases agree because both offsets come from the
    // wall clock, not from when each view was shown.
    PulseRing::PulseView bubble;
    bubble.show(pulse, 1.8);
    const KeyframeAnimation* other = bubble.ring().animation("breathe");
    ASSERT_NE(other, nullptr);
    // 3.1 seconds is more than one period, so the agreement is also checked after a wrap.
    for (double later : {0.0, 0.4, 3.1})
        EXPECT_NEAR(phaseAt(*other, vclock::mediaTime() + later),
                    phaseAt(*breath, vclock::mediaTime() + later), 1e-6);
    EXPECT_EQ(other->numbers, breath->numbers);

    // Working off: hidden, no breathing.
    view.show(1, orange, false);
    EXPECT_TRUE(view.pulse().hidden);
    EXPECT_EQ(view.pulse().animation("breathe"), nullptr);
}

TEST_F(Rings, ColourChangeWhileWorkingRecoloursTheBreath) {
    SlidingRing::RingView view;
    view.show(0, orange, true);
    const Color teal = *Outline(Outline::teal).color();
    view.show(0, teal, true);
    EXPECT_EQ(view.pulse().strokeColor, rings::towardWhite(teal, 0.65));
    EXPECT_EQ(view.ring().strokeColor, teal.withAlpha(Outline::strokeAlpha(teal, 0.9)));
    const KeyframeAnimation* breath = view.pulse().animation("breathe");
    ASSERT_NE(breath, nullptr);
    // The breath's values depend on the pulse colour, so a new stroke colour alone is not enough.
    // The next check makes sure the two colours really give different values.
    EXPECT_EQ(breath->numbers, rings::breathValues(rings::towardWhite(teal, 0.65)));
    EXPECT_NE(breath->numbers, rings::breathValues(rings::towardWhite(orange, 0.65)));
    EXPECT_FALSE(view.pulse().hidden);
}

TEST_F(Rings, PulseRingWithoutAColourIsWhite) {
    platform::ui::Locals local;
    (void)PulseRing{std::nullopt, 1.8}.body(local, "pulse");
    // The view lives in `local` under the key given to `body`, so building again with the same
    // locals reuses it; this is what lets a breath go on across builds.
    auto view = local.get(platform::ui::LocalKey<std::shared_ptr<PulseRing::PulseView>>{"pulse"});
    ASSERT_TRUE(view);
    EXPECT_EQ(view->ring().strokeColor, Color::white(1));
    EXPECT_EQ(view->ring().lineWidth, 1.5);
    EXPECT_FALSE(view->ring().fillColor);
    // Inset by half the line width of 1.5: from 0.75 to 31.25, so the outer edge of the stroke
    // just fills a box of 32.
    EXPECT_EQ(view->ring().path, Path::ellipse({0.75, 0.75, 30.5, 30.5}));
    const auto* breath = view->ring().animation("breathe");
    ASSERT_NE(breath, nullptr);
    EXPECT_EQ(breath->numbers, rings::breathValues(Color::white(1)));
    // The same colour and period again: nothing restarts; a new period restarts.
    vclock::pass(0.5);
    (void)PulseRing{std::nullopt, 1.8}.body(local, "pulse");
    EXPECT_EQ(view->ring().animation("breathe")->beginTime, breath->beginTime);
    (void)PulseRing{std::nullopt, 2.4}.body(local, "pulse");
    EXPECT_EQ(view->ring().animation("breathe")->duration, 2.4);
}
