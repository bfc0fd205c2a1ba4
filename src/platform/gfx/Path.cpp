/*
 * Builds vector paths as a flat list of elements and offers copies moved or scaled, and a bounding
 * box. Everything goes through four primitives, move, line, cubic and close, which append an
 * element and keep the current point and the subpath's start up to date. The shape builders and
 * append call these primitives, so those two points stay right whatever was added last. Since a
 * line or curve on an empty path first becomes or adds a move, a non-empty list begins with a
 * move.
 */
#include "platform/gfx/Path.h"

#include <algorithm>

namespace platform::gfx {

namespace {
// The control-point distance that makes a cubic curve a close quarter circle.
constexpr double kappa = 0.5522847498307936;
} // namespace

Path& Path::move(Point p) {
    elements_.push_back({Op::move, {p, {}, {}}});
    current_ = p;
    start_ = p;
    return *this;
}

Path& Path::line(Point p) {
    if (!current_) return move(p);
    elements_.push_back({Op::line, {p, {}, {}}});
    current_ = p;
    return *this;
}

Path& Path::cubic(Point control1, Point control2, Point end) {
    // Without a current point the curve starts at its own first control point.
    if (!current_) move(control1);
    elements_.push_back({Op::cubic, {control1, control2, end}});
    current_ = end;
    return *this;
}

Path& Path::close() {
    if (!current_) return *this;
    elements_.push_back({Op::close, {}});
    // The pen returns to the subpath's start, so a line added next continues from there without a
    // new move.
    current_ = start_;
    return *this;
}

Path& Path::addRect(Rect r) {
    r = r.standardized();
    move({r.minX(), r.minY()});
    line({r.maxX(), r.minY()});
    line({r.maxX(), r.maxY()});
    line({r.minX(), r.maxY()});
    return close();
}

// Four quarter curves, from the rightmost point through the bottom, left and top. With rx = 50 the
// control points lie about 27.6 from the quarter points.
Path& Path::addEllipse(Rect in) {
    Rect r = in.standardized();
    double rx = r.width() / 2, ry = r.height() / 2;
    double cx = r.midX(), cy = r.midY();
    double kx = rx * kappa, ky = ry * kappa;
    move({cx + rx, cy});
    cubic({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
    cubic({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
    cubic({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
    cubic({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
    return close();
}

Path& Path::addRoundedRect(Rect in, double radius) {
    Rect r = in.standardized();
    // A 100 × 40 rectangle asked for radius 30 gets 20, making its short sides half circles.
    double rad = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    if (rad <= 0) return addRect(r);
    double k = rad * kappa;
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    move({x0 + rad, y0});
    line({x1 - rad, y0});
    cubic({x1 - rad + k, y0}, {x1, y0 + rad - k}, {x1, y0 + rad});
    line({x1, y1 - rad});
    cubic({x1, y1 - rad + k}, {x1 - rad + k, y1}, {x1 - rad, y1});
    line({x0 + rad, y1});
    cubic({x0 + rad - k, y1}, {x0, y1 - rad + k}, {x0, y1 - rad});
    line({x0, y0 + rad});
    cubic({x0, y0 + rad - k}, {x0 + rad - k, y0}, {x0 + rad, y0});
    return close();
}

Path& Path::addContinuousRoundedRect(Rect in, double radius) {
    Rect r = in.standardized();
    // Each corner: three cubic curves running from 1.528665 × radius before the corner to as far after it.
    constexpr double reach = 1.52866483, c1 = 1.08849323, c2 = 0.86840689, e1 = 0.63149399, e2 = 0.07491100,
                     m1 = 0.37282392, m2 = 0.16906013;
    // Corners use more edge than their radius, hence the division: for 100 × 40 the limit is 20 /
    // 1.5287, about 13.08, where two corners just meet on the short side.
    double rad = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2 / reach);
    if (rad <= 0) return addRect(r);
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    // A corner drawn in a frame where (cx, cy) is the corner, u the direction we come from along the edge
    // and v the direction we leave in; points are (along u back from the corner, along v from the corner).
    auto corner = [&](double cx, double cy, Point u, Point v) {
        auto at = [&](double a, double b) {
            return Point{cx - u.x * a * rad + v.x * b * rad, cy - u.y * a * rad + v.y * b * rad};
        };
        // Joins the previous corner's end to this one's start; at the top right that start is (x1
        // − reach × rad, y0).
        line(at(reach, 0));
        cubic(at(c1, 0), at(c2, 0), at(e1, e2));
        cubic(at(m1, m2), at(m2, m1), at(e2, e1));
        cubic(at(0, c2), at(0, c1), at(0, reach));
    };
    // The last corner ends at this same point, so close adds no visible edge.
    move({x0 + reach * rad, y0});
    corner(x1, y0, {1, 0}, {0, 1});
    corner(x1, y1, {0, 1}, {-1, 0});
    corner(x0, y1, {-1, 0}, {0, -1});
    corner(x0, y0, {0, -1}, {1, 0});
    return close();
}

Path& Path::append(const Path& other) {
    for (const auto& e : other.elements_) {
        switch (e.op) {
        case Op::move:
            move(e.points[0]);
            break;
        case Op::line:
            line(e.points[0]);
            break;
        case Op::cubic:
            cubic(e.points[0], e.points[1], e.points[2]);
            break;
        case Op::close:
            close();
            break;
        }
    }
    return *this;
}

Path Path::translated(double dx, double dy) const {
    Path out = *this;
    for (auto& e : out.elements_)
        for (auto& p : e.points)
            p = {p.x + dx, p.y + dy};
    // The pen and subpath start move too, or lines added to the copy would continue from the old
    // place.
    if (out.current_) out.current_ = Point{out.current_->x + dx, out.current_->y + dy};
    if (out.start_) out.start_ = Point{out.start_->x + dx, out.start_->y + dy};
    return out;
}

Path Path::scaled(double sx, double sy) const {
    Path out = *this;
    for (auto& e : out.elements_)
        for (auto& p : e.points)
            p = {p.x * sx, p.y * sy};
    if (out.current_) out.current_ = Point{out.current_->x * sx, out.current_->y * sy};
    if (out.start_) out.start_ = Point{out.start_->x * sx, out.start_->y * sy};
    return out;
}

std::optional<Rect> Path::bounds() const {
    std::optional<Rect> out;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto take = [&](Point p) {
        if (!out) {
            x0 = x1 = p.x;
            y0 = y1 = p.y;
            // Only marks that a point was seen; the real rectangle is written after the loop.
            out = Rect{};
        }
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    };
    for (const auto& e : elements_) {
        // Unused point slots are skipped, as their zeros would stretch the box to the origin.
        int n = e.op == Op::cubic ? 3 : e.op == Op::close ? 0 : 1;
        for (int i = 0; i < n; ++i)
            take(e.points[i]);
    }
    if (out) out = Rect{x0, y0, x1 - x0, y1 - y0};
    return out;
}

} // namespace platform::gfx
