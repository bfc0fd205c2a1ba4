/*
 * Finds the smallest convex polygon around a set of points by sorting them and growing two chains,
 * and measures a polygon's area from its corners taken in order.
 */
#include "platform/gfx/Hull.h"

#include <algorithm>
#include <cmath>

namespace platform::gfx {

namespace {

double cross(const Point& o, const Point& a, const Point& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

} // namespace

std::vector<Point> convexHull(std::vector<Point> points) {
    if (points.size() < 3) return {};
    std::sort(points.begin(), points.end(),
              [](const Point& a, const Point& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<Point> lower, upper;
    for (const auto& p : points) {
        // Right turns and straight runs go: (0,0), (1,0), (2,0) give a cross product of 0, so
        // (1,0) is popped.
        while (lower.size() >= 2 && cross(lower[lower.size() - 2], lower.back(), p) <= 0)
            lower.pop_back();
        lower.push_back(p);
    }
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        while (upper.size() >= 2 && cross(upper[upper.size() - 2], upper.back(), *it) <= 0)
            upper.pop_back();
        upper.push_back(*it);
    }
    // Each chain ends on the point the other starts from, so dropping both ends keeps those
    // corners single.
    lower.pop_back();
    upper.pop_back();
    lower.insert(lower.end(), upper.begin(), upper.end());
    return lower;
}

double polygonArea(const std::vector<Point>& polygon) {
    double twice = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point& a = polygon[i];
        // The modulo joins the last corner to the first.
        const Point& b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::abs(twice) / 2;
}

} // namespace platform::gfx
