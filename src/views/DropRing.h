#pragma once
// DropRing: the motion and the outline of the ring that flies between bubbles.
//
// Two critically damped springs pull the ring towards its target along the bubble row: the head
// (rate 34 per second) arrives first and the tail (rate 17.5 per second) follows, so on the way the
// ring stretches into a drop whose tail end is thinner than its head. Springs are evaluated in
// closed form, so a whole flight is computed at once, one state per frame of 1/120 s, and handed
// to the layers as key frames.
//
//   DropRing start(16);                        // at rest at slot 0
//   auto states = start.frames(68);             // a flight to slot 2, settled at the end
//   Path outline = states[10].path(15, 16, 0);  // the ring's outline on the 11th frame

#include "platform/gfx/Path.h"

#include <vector>

struct DropRing {
    struct Spring {
        double x = 0; // position along the row, in points
        double v = 0; // velocity, in points per second

        // The state `dt` seconds later for a critically damped spring of rate `k` towards `target`.
        Spring after(double dt, double k, double target) const;
        bool operator==(const Spring&) const = default;
    };

    Spring head;
    Spring tail;

    // The frame step of a flight.
    static constexpr double frame = 1.0 / 120;
    static constexpr double headRate = 34;
    static constexpr double tailRate = 17.5;
    // The most frames a flight computes before it appends its settled state.
    static constexpr int maxFrames = 120;

    DropRing() = default;
    // At rest at x.
    explicit DropRing(double x) : head{x, 0}, tail{x, 0} {}

    // Head and tail `dt` seconds later, both pulled towards `target`.
    DropRing after(double dt, double target) const;
    // The states of a flight to `target`, one per frame, each computed from this state in closed form;
    // the flight stops at the first frame where both springs have settled and ends with both at rest on
    // the target. At most `maxFrames` + 1 states.
    std::vector<DropRing> frames(double target) const;
    // The outline: a circle of radius `radius` + `grow` centred on the line at `y` when head and tail
    // (nearly) meet, else a drop from the tail circle to the larger head circle.
    platform::gfx::Path path(double radius, double y, double grow) const;

    bool operator==(const DropRing&) const = default;
};
