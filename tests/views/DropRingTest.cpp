#include "views/DropRing.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::gfx::Path;
using platform::gfx::Point;
using platform::gfx::Rect;

namespace {

// x'' = −2k x' − k² (x − T), integrated with classic Runge-Kutta steps of `step` seconds.
DropRing::Spring integrate(DropRing::Spring s, double k, double target, double seconds, double step) {
    auto accel = [&](double x, double v) { return -2 * k * v - k * k * (x - target); };
    const int steps = static_cast<int>(std::ceil(seconds / step));
    step = seconds / steps;
    for (int i = 0; i < steps; ++i) {
        const double k1x = s.v, k1v = accel(s.x, s.v);
        const double k2x = s.v + step / 2 * k1v, k2v = accel(s.x + step / 2 * k1x, s.v + step / 2 * k1v);
        const double k3x = s.v + step / 2 * k2v, k3v = accel(s.x + step / 2 * k2x, s.v + step / 2 * k2v);
        const double k4x = s.v + step * k3v, k4v = accel(s.x + step * k3x, s.v + step * k3v);
        s.x += step / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
        s.v += step / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    }
    return s;
}

Point endOf(const Path::Element& e) {
    return e.op == Path::Op::cubic ? e.points[2] : e.points[0];
}

} // namespace

TEST(DropRing, ClosedFormSpringMatchesNumericIntegration) {
    struct Case {
        DropRing::Spring start;
        double k, target;
    };
    const Case cases[] = {
        {{16, 0}, DropRing::headRate, 68},    // a flight from slot 0 to 2, head
        {{16, 0}, DropRing::tailRate, 68},    // and tail
        {{68, -240}, DropRing::headRate, 16}, // moving fast away from the target
        {{40, 500}, DropRing::tailRate, 40},  // on target with speed
        {{94, 0}, DropRing::headRate, 94},    // at rest on target
    };
    for (const auto& c : cases)
        for (double t : {1.0 / 120, 0.05, 0.2, 0.5, 1.0}) {
            const auto closed = c.start.after(t, c.k, c.target);
            const auto numeric = integrate(c.start, c.k, c.target, t, 1e-5);
            EXPECT_NEAR(closed.x, numeric.x, 1e-6) << "k " << c.k << " t " << t;
            EXPECT_NEAR(closed.v, numeric.v, 1e-5) << "k " << c.k << " t " << t;
        }
    // The whole ring: head at rate 34, tail at 17.5.
    const DropRing ring = DropRing(16).after(0.1, 68);
    EXPECT_DOUBLE_EQ(ring.head.x, (DropRing::Spring{16, 0}.after(0.1, 34, 68).x));
    EXPECT_DOUBLE_EQ(ring.tail.x, (DropRing::Spring{16, 0}.after(0.1, 17.5, 68).x));
    EXPECT_GT(ring.head.x, ring.tail.x); // the head arrives first
}

TEST(DropRing, FlightFromSlotZeroToTwoEndsAsACircleAtSixtyEight) {
    const auto frames = DropRing(16).frames(68);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_LE(frames.size(), 121u);
    EXPECT_EQ(frames.back(), DropRing(68));
    EXPECT_EQ(frames.back().path(15, 16, 0), Path::ellipse({53, 1, 30, 30}));

    // Frames are consecutive states of the springs, no jumps, and the head leads all the way.
    for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
        EXPECT_EQ(frames[i], DropRing(16).after((i + 1) / 120.0, 68)) << i;
        EXPECT_GE(frames[i].head.x, frames[i].tail.x) << i;
        EXPECT_LT(std::abs(frames[i + 1].tail.x - frames[i].tail.x), 6) << i;
    }
    // The last computed frame had not settled; the next one would have.
    const auto& last = frames[frames.size() - 2];
    const bool lastSettled = std::abs(last.head.v) < 4 && std::abs(last.head.x - 68) < 0.1 &&
                             std::abs(last.tail.v) < 4 && std::abs(last.tail.x - 68) < 0.1;
    EXPECT_FALSE(lastSettled);

    // A flight from rest to where it already is: only the settled state.
    EXPECT_EQ(DropRing(94).frames(94), std::vector<DropRing>{DropRing(94)});
}

TEST(DropRing, OutlineIsADropWithAThinnerTail) {
    // Early in a flight to the right and, mirrored, to the left.
    for (double dir : {1.0, -1.0}) {
        const double from = dir > 0 ? 16 : 68, to = dir > 0 ? 68 : 16;
        const DropRing state = DropRing(from).after(0.06, to);
        const double h = std::abs(state.head.x - state.tail.x);
        ASSERT_GT(h, 5);
        const Path path = state.path(15, 16, 0);
        const auto& el = path.elements();
        // move, the side curve, two head arcs, the other side, two tail arcs, close.
        ASSERT_EQ(el.size(), 8u);
        EXPECT_EQ(el[0].op, Path::Op::move);
        EXPECT_EQ(el[7].op, Path::Op::close);
        // The head's far point lies on the axis, the head radius beyond the head's centre.
        const Point far = endOf(el[2]);
        EXPECT_NEAR(far.y, 16, 1e-9);
        const double rh = dir * (far.x - state.head.x);
        // The tail's far point, likewise behind the tail.
        const Point back = endOf(el[5]);
        EXPECT_NEAR(back.y, 16, 1e-9);
        const double rt = dir * (state.tail.x - back.x);
        EXPECT_GT(rh, rt);
        EXPECT_LT(rh, 15);
        EXPECT_GT(rt, 5);
        // The outline is closed where it began, and symmetric about the axis.
        EXPECT_NEAR(endOf(el[6]).x, el[0].points[0].x, 1e-9);
        EXPECT_NEAR(endOf(el[6]).y, el[0].points[0].y, 1e-9);
        EXPECT_NEAR(endOf(el[1]).y - 16, 16 - endOf(el[3]).y, 1e-9);
        EXPECT_NEAR(endOf(el[1]).x, endOf(el[3]).x, 1e-9);
        // Every joint of the outline: the side curves meet the circles at their distances.
        EXPECT_NEAR(std::hypot(el[0].points[0].x - state.tail.x, el[0].points[0].y - 16), rt, 1e-9);
        EXPECT_NEAR(std::hypot(endOf(el[1]).x - state.head.x, endOf(el[1]).y - 16), rh, 1e-9);
    }
}

TEST(DropRing, HeadAndTailCloserThanATwentiethAreACircleBetweenThem) {
    DropRing close;
    close.head = {50.04, 3};
    close.tail = {50, -2};
    EXPECT_EQ(close.path(15, 16, 1), Path::ellipse({(50.04 + 50) / 2 - 16, 0, 32, 32}));
    close.head.x = 50.06;
    EXPECT_NE(close.path(15, 16, 1).elements().size(), Path::ellipse({0, 0, 1, 1}).elements().size());
}
