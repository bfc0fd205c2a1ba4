#pragma once
// The convex hull of a set of points and the area of a polygon, for weighing
// the ink of pictures and glyphs.

#include "platform/gfx/Geometry.h"

#include <vector>

namespace platform::gfx {

// The convex hull by the monotone chain, counter-clockwise in y-up terms, collinear points dropped;
// empty for fewer than three points.
std::vector<Point> convexHull(std::vector<Point> points);

// The area a polygon encloses (the shoelace formula), whichever way round it goes.
double polygonArea(const std::vector<Point>& polygon);

} // namespace platform::gfx
