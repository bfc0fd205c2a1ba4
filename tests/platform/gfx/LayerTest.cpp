/*
 * Checks what a layer shows at a given moment: its own model value, or the value sampled from an
 * animation stored under a key. Times are passed in as plain numbers, so the tests need no clock
 * and can probe the exact edges of an interval. Adding an animation leaves the model value alone,
 * which is why the layer falls back to it once the animation is over and removed. The last test
 * follows the same choice through to rendered pixels.
 */
#include "platform/gfx/Layer.h"
#include "platform/gfx/Renderer.h"

#include <gtest/gtest.h>

using namespace platform::gfx;

namespace {

// The circle is 30 across and centred on (x, 16). Circles for different x have the same elements,
// which lets two of them be blended point by point.
Path circleAt(double x) {
    return Path::ellipse({x - 15, 1, 30, 30});
}

KeyframeAnimation flight(std::vector<Path> frames, double begin) {
    KeyframeAnimation a;
    a.keyPath = "path";
    a.paths = std::move(frames);
    a.calculation = KeyframeAnimation::Calculation::discrete;
    // The count is taken from a.paths, as frames has already been moved from. Each frame lasts
    // 1/120 s.
    a.duration = double(a.paths.size()) / 120;
    a.beginTime = begin;
    return a;
}

} // namespace

TEST(Layer, AnimationUnderATakenKeyReplacesTheOlder) {
    ShapeLayer ring;
    ring.add(flight({circleAt(16), circleAt(30)}, 10), "flow");
    KeyframeAnimation breathe;
    breathe.keyPath = "opacity";
    breathe.numbers = {1, 0.5};
    ring.add(breathe, "breathe");
    ring.add(flight({circleAt(42), circleAt(68), circleAt(94)}, 11), "flow");
    // The replacement keeps the place of the animation it replaces, so "flow" still comes before
    // "breathe".
    EXPECT_EQ(ring.animationKeys(), (std::vector<std::string>{"flow", "breathe"}));
    ASSERT_TRUE(ring.animation("flow"));
    EXPECT_EQ(ring.animation("flow")->paths.size(), 3u);
    EXPECT_EQ(ring.animation("flow")->beginTime, 11);
    ring.removeAnimation("breathe");
    EXPECT_EQ(ring.animationKeys(), (std::vector<std::string>{"flow"}));
}

TEST(Layer, DiscreteSamplingShowsTheFrameWhoseIntervalHoldsTheTime) {
    ShapeLayer ring;
    ring.fillColor = std::nullopt;
    ring.path = circleAt(94); // the model value: where the flight ends
    std::vector<Path> frames;
    for (int i = 0; i < 4; ++i)
        frames.push_back(circleAt(16 + 10 * i));
    ring.add(flight(frames, 100), "flow"); // 4 frames of 1/120 s each
    struct Probe {
        double time;
        std::optional<int> frame; // none: the model value
    };
    // A frame's interval includes its start but not its end: 3.999 intervals in, frame 3 still
    // shows, and at exactly 4 the animation is over. Before the begin time the model value shows
    // as well.
    const Probe probes[] = {
        {99.999, std::nullopt}, {100, 0},
        {100 + 0.5 / 120, 0},   {100 + 1.0 / 120, 1},
        {100 + 3.999 / 120, 3}, {100 + 4.0 / 120, std::nullopt}, // ended and removed: the model value
    };
    for (const auto& p : probes)
        EXPECT_EQ(ring.presentedPath(p.time), p.frame ? frames[*p.frame] : circleAt(94)) << p.time;

    KeyframeAnimation kept = flight(frames, 100);
    kept.removedOnCompletion = false;
    ring.add(kept, "flow");
    EXPECT_EQ(ring.presentedPath(101), frames[3]) << "not removed on completion: the last frame stays";
    // Pruning drops an animation only if it is both finished and marked for removal. This one is
    // finished but must stay.
    ring.prune(101);
    EXPECT_TRUE(ring.animation("flow"));
    ring.add(flight(frames, 100), "flow");
    ring.prune(101);
    EXPECT_FALSE(ring.animation("flow")) << "a finished animation removed on completion is pruned";
}

TEST(Layer, RepeatedOpacityFollowsTheWallClockPhase) {
    ShapeLayer pulse;
    KeyframeAnimation breathe;
    breathe.keyPath = "opacity";
    breathe.numbers = {1, 0.16, 1};
    breathe.duration = 1.8;
    breathe.repeatsForever = true;
    breathe.removedOnCompletion = false;
    breathe.timeOffset = 0.9; // half a period in
    breathe.beginTime = 50;
    pulse.add(breathe, "breathe");
    // The offset of 0.9 is half of the 1.8 s period, so at the begin time the middle value shows.
    // At 50.9 the phase reaches 1.8 and wraps to the start, where the value is 1.
    EXPECT_NEAR(pulse.presentedOpacity(50), 0.16, 1e-9);
    EXPECT_NEAR(pulse.presentedOpacity(50.9), 1, 1e-9);
    // The phase is 0.9 + 0.9 + 18 + 0.45 = 20.25, which leaves 0.45 after eleven periods. That is
    // halfway between the first two values: (1 + 0.16) / 2 = 0.58.
    EXPECT_NEAR(pulse.presentedOpacity(50 + 0.9 + 1.8 * 10 + 0.45), 0.58, 1e-9)
        << "ten periods later, a quarter in";
}

TEST(Layer, TransactionsWithAndWithoutImplicitActions) {
    ShapeLayer ring;
    ring.path = circleAt(16);
    // With actions disabled the path changes at once and no animation is stored.
    Transaction(5, /*disableActions*/ true).setPath(ring, circleAt(42));
    EXPECT_TRUE(ring.animationKeys().empty());
    EXPECT_EQ(ring.presentedPath(5), circleAt(42));

    // Without that flag the change also adds an animation under the property's name, fading from
    // the old value 1 to the new 0.
    Transaction(6).setOpacity(ring, 0);
    ASSERT_TRUE(ring.animation("opacity"));
    EXPECT_NEAR(ring.presentedOpacity(6 + Transaction::implicitDuration / 2), 0.5, 1e-9);
    EXPECT_EQ(ring.presentedOpacity(7), 0);

    Transaction(8).setPath(ring, circleAt(68));
    // Halfway between the centres 42 and 68 is 55.
    Path halfway = ring.presentedPath(8 + Transaction::implicitDuration / 2);
    EXPECT_NEAR(halfway.bounds()->midX(), 55, 1e-9) << "same-shaped paths blend";
}

TEST(Layer, DrawsTheModelValueOrTheSampledFrame) {
    ShapeLayer ring;
    ring.frame = {0, 0, 120, 32};
    ring.fillColor = std::nullopt;
    ring.strokeColor = Color::rgb(1, 0, 0);
    ring.lineWidth = 2;
    ring.path = circleAt(94);
    // A single frame lasts 1/120 s, so the flight shows at time 0 and is long over at time 1.
    ring.add(flight({circleAt(16)}, 0), "flow");
    DisplayList list;
    list.size = {120, 32};
    auto redAt = [&](double time, int x, int y) {
        // The node list is replaced on each call, so nothing from an earlier probe remains. At
        // scale 1 a pixel is a point, and places not drawn on read as 0.
        list.nodes = {ring.node(time)};
        auto image = render(list, 1);
        return image->pixel(x, y).r;
    };
    // The top of the ring at x = centre, y = 1 (stroke 0...2).
    EXPECT_GT(redAt(0, 16, 1), 150) << "during the flight, its frame";
    EXPECT_EQ(redAt(0, 94, 1), 0);
    EXPECT_GT(redAt(1, 94, 1), 150) << "after it, the model value";
    EXPECT_EQ(redAt(1, 16, 1), 0);

    ring.hidden = true;
    EXPECT_EQ(redAt(1, 94, 1), 0) << "hidden";
}
