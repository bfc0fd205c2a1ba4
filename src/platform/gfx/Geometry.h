#pragma once
// Points, sizes and rectangles in points (or pixels where a call says so).
// Drawing coordinates have their origin at the top left, y growing downwards.

#include <algorithm>
#include <cmath>

namespace platform::gfx {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    double width() const { return size.width < 0 ? -size.width : size.width; }
    double height() const { return size.height < 0 ? -size.height : size.height; }
    Point center() const { return {midX(), midY()}; }
    bool isEmpty() const { return size.width == 0 || size.height == 0; }

    // The same rectangle with non-negative width and height.
    Rect standardized() const { return {minX(), minY(), width(), height()}; }
    // Moved inwards by dx on the left and right and dy at the top and bottom.
    Rect insetBy(double dx, double dy) const {
        Rect r = standardized();
        return {r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy};
    }
    Rect offsetBy(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, size.width, size.height};
    }
    // Half-open containment: the left and top edges belong to the rectangle, the right and bottom ones do
    // not.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }

    bool operator==(const Rect&) const = default;
};

// An affine transform: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr Affine translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static constexpr Affine scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Rotation by `radians`, clockwise on screen (y grows downwards).
    static Affine rotation(double radians);
    // This transform applied after `first`.
    constexpr Affine after(const Affine& first) const {
        return {a * first.a + c * first.b,        b * first.a + d * first.b,
                a * first.c + c * first.d,        b * first.c + d * first.d,
                a * first.tx + c * first.ty + tx, b * first.tx + d * first.ty + ty};
    }
    constexpr Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The inverse; the identity when the transform cannot be inverted.
    Affine inverted() const;
    bool isIdentity() const { return *this == Affine{}; }
    bool operator==(const Affine&) const = default;
};

inline Affine Affine::rotation(double radians) {
    double s = std::sin(radians), co = std::cos(radians);
    return {co, s, -s, co, 0, 0};
}

inline Affine Affine::inverted() const {
    double det = a * d - b * c;
    if (det == 0 || std::isnan(det)) return {};
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

} // namespace platform::gfx
