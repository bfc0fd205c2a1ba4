#include "views/DropRing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using platform::gfx::Path;
using platform::gfx::Point;

DropRing::Spring DropRing::Spring::after(double dt, double k, double target) const {
    const double e = std::exp(-k * dt);
    const double d = x - target;
    const double c = v + k * d;
    return {target + e * (d + c * dt), e * (v - k * c * dt)};
}

DropRing DropRing::after(double dt, double target) const {
    DropRing next;
    next.head = head.after(dt, headRate, target);
    next.tail = tail.after(dt, tailRate, target);
    return next;
}

std::vector<DropRing> DropRing::frames(double target) const {
    std::vector<DropRing> states;
    states.reserve(maxFrames + 1);
    for (int i = 1; i <= maxFrames; ++i) {
        const DropRing state = after(i / 120.0, target);
        const bool settled = std::abs(state.head.v) < 4 && std::abs(state.head.x - target) < 0.1 &&
                             std::abs(state.tail.v) < 4 && std::abs(state.tail.x - target) < 0.1;
        if (settled) break;
        states.push_back(state);
    }
    states.push_back(DropRing(target));
    return states;
}

namespace {

// Points of the drop in its own frame: u along the axis from the tail's centre towards the head's,
// v upwards; mapped into the layer (y downwards, mirrored when the head lies left of the tail).
struct Frame {
    double tx, y, dir;
    Point at(double u, double v) const { return {tx + dir * u, y - v}; }
};

struct UV {
    double u, v;
};

UV onCircle(UV centre, double radius, double angle) {
    return {centre.u + radius * std::cos(angle), centre.v + radius * std::sin(angle)};
}

// A circular arc from angle a0 to a1 (one cubic): control points on the end tangents,
// radius × 4/3 × tan(sweep / 4) from the ends.
void arc(Path& path, const Frame& f, UV centre, double radius, double a0, double a1) {
    const double l = radius * 4.0 / 3.0 * std::tan((a1 - a0) / 4);
    const UV p0 = onCircle(centre, radius, a0), p3 = onCircle(centre, radius, a1);
    const UV c1{p0.u - l * std::sin(a0), p0.v + l * std::cos(a0)};
    const UV c2{p3.u + l * std::sin(a1), p3.v - l * std::cos(a1)};
    path.cubic(f.at(c1.u, c1.v), f.at(c2.u, c2.v), f.at(p3.u, p3.v));
}

} // namespace

Path DropRing::path(double radius, double y, double grow) const {
    const double hx = head.x, tx = tail.x;
    const double d = hx - tx, h = std::abs(d);
    const double r = radius + grow;
    if (h < 0.05) {
        const double cx = (hx + tx) / 2;
        return Path::ellipse({cx - r, y - r, 2 * r, 2 * r});
    }
    const double s = std::tanh(h / 22);
    const double rh = r - 0.12 * 22 * s;
    const double rt = r - 0.32 * 22 * s;
    const double theta = std::acos(std::clamp((rt - rh) / h, -1.0, 1.0));
    const double u = std::min(h / 24, 1.0);
    const double o = 0.3 * u * u * (3 - 2 * u);
    const double alpha = theta - o, beta = theta + o;

    const Frame f{tx, y, d < 0 ? -1.0 : 1.0};
    const UV tailCentre{0, 0}, headCentre{h, 0};
    const UV tPlus = onCircle(tailCentre, rt, alpha), hPlus = onCircle(headCentre, rh, beta);
    const double k = std::hypot(hPlus.u - tPlus.u, hPlus.v - tPlus.v) / 3;
    const UV c1{tPlus.u + k * std::sin(alpha), tPlus.v - k * std::cos(alpha)};
    const UV c2{hPlus.u - k * std::sin(beta), hPlus.v + k * std::cos(beta)};
    const UV tMinus = onCircle(tailCentre, rt, -alpha);

    Path p;
    p.move(f.at(tPlus.u, tPlus.v));
    p.cubic(f.at(c1.u, c1.v), f.at(c2.u, c2.v), f.at(hPlus.u, hPlus.v));
    // Around the head, the side away from the tail: β → 0 → −β.
    arc(p, f, headCentre, rh, beta, 0);
    arc(p, f, headCentre, rh, 0, -beta);
    // Back to the tail along the mirrored side.
    p.cubic(f.at(c2.u, -c2.v), f.at(c1.u, -c1.v), f.at(tMinus.u, tMinus.v));
    // Around the tail, the side away from the head: −α → −π → α − 2π.
    const double half = -(std::numbers::pi - alpha);
    arc(p, f, tailCentre, rt, -alpha, -alpha + half);
    arc(p, f, tailCentre, rt, -alpha + half, -alpha + 2 * half);
    p.close();
    return p;
}
