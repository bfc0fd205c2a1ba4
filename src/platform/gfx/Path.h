#pragma once
// A vector path: subpaths of straight lines and cubic Bézier curves.

#include "platform/gfx/Geometry.h"

#include <optional>
#include <vector>

namespace platform::gfx {

class Path {
  public:
    enum class Op { move, line, cubic, close };
    struct Element {
        Op op;
        // move and line: points[0]; cubic: control 1, control 2, end point; close: none.
        Point points[3];
        bool operator==(const Element&) const = default;
    };

    Path& move(Point p);
    // A line from the current point; without one it starts a subpath at p.
    Path& line(Point p);
    Path& cubic(Point control1, Point control2, Point end);
    Path& close();
    // Closed subpaths. A rounded rectangle's radius is limited to half the shorter side.
    Path& addRect(Rect r);
    Path& addEllipse(Rect in);
    Path& addRoundedRect(Rect r, double radius);
    // A rounded rectangle with continuous corners: the curvature eases into the straight edges, each
    // corner reaching about 1.53 × radius along its edges. The radius is limited so that the corners of
    // one side do not overlap.
    Path& addContinuousRoundedRect(Rect r, double radius);
    // Adds the subpaths of another path after this one's.
    Path& append(const Path& other);

    static Path rect(Rect r) { return Path().addRect(r); }
    static Path ellipse(Rect in) { return Path().addEllipse(in); }
    static Path roundedRect(Rect r, double radius) { return Path().addRoundedRect(r, radius); }
    static Path continuousRoundedRect(Rect r, double radius) {
        return Path().addContinuousRoundedRect(r, radius);
    }

    // The same path moved by (dx, dy), or scaled about the origin.
    Path translated(double dx, double dy) const;
    Path scaled(double sx, double sy) const;

    const std::vector<Element>& elements() const { return elements_; }
    bool isEmpty() const { return elements_.empty(); }
    // The smallest rectangle holding every point of the path, control points included; none when empty.
    std::optional<Rect> bounds() const;

    bool operator==(const Path&) const = default;

  private:
    std::vector<Element> elements_;
    std::optional<Point> current_;
    std::optional<Point> start_;
};

} // namespace platform::gfx
