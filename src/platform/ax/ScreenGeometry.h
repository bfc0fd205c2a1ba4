#pragma once
// Screen geometry shared by accessibility and posted events: points, origin at
// the top-left of the main screen, y growing downwards (the coordinates the
// accessibility API and the HID event services use).

#include <cstdint>

namespace platform {

// A process identifier.
using Pid = std::int32_t;

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    // Whether the point lies inside, the far edges excluded (as CGRectContainsPoint).
    bool contains(Point p) const {
        return size.width > 0 && size.height > 0 && p.x >= minX() && p.x < maxX() && p.y >= minY() &&
               p.y < maxY();
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A text range (location and length), as the accessibility range values carry.
struct Range {
    std::int64_t location = 0;
    std::int64_t length = 0;
    friend bool operator==(const Range&, const Range&) = default;
};

} // namespace platform
