/*
 * Tests whether a picture is a badge with a logo cut out of it and, if so, returns the cut-out
 * part in a chosen colour. glyph() draws the picture on a square raster, floods the clear area
 * from the border inwards, and treats whatever the flood did not reach as the badge, holes
 * included. Shares measured on row spans with hullArea() then decide, and a failed test returns
 * none before the output is made. An accepted picture is inverted so that the holes become ink,
 * loses its rim and goes through trimmed().
 */
#include "brands/Knockout.h"

#include "platform/gfx/Hull.h"
#include "platform/gfx/Renderer.h"

#include <algorithm>
#include <cmath>

using platform::gfx::Color;
using platform::gfx::Image;

namespace {

constexpr int n = Knockout::side;

// The value is limited before the cast, since anything beyond 255 would wrap in 8 bits.
std::uint8_t channel(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

} // namespace

// x1 is inclusive, so the far edge lies at x1 + 1: one span from column 2 to 5 makes a 4 × 1
// rectangle of area 4. Only an empty list has fewer than 3 points, and the floor of 1 lets glyph()
// divide by the result.
double Knockout::hullArea(const std::vector<Span>& spans) {
    std::vector<platform::gfx::Point> pts;
    pts.reserve(spans.size() * 4);
    for (const auto& s : spans) {
        pts.push_back({double(s.x0), double(s.y)});
        pts.push_back({double(s.x1 + 1), double(s.y)});
        pts.push_back({double(s.x0), double(s.y + 1)});
        pts.push_back({double(s.x1 + 1), double(s.y + 1)});
    }
    if (pts.size() < 3) return 1;
    return std::max(platform::gfx::polygonArea(platform::gfx::convexHull(std::move(pts))), 1.0);
}

Image Knockout::trimmed(const Image& bitmap) {
    if (bitmap.pixelWidth() != n || bitmap.pixelHeight() != n) return bitmap;
    // The box starts inverted, so the first matching pixel sets all four sides, and x1 stays -1
    // when there is none.
    int x0 = n, y0 = n, x1 = -1, y1 = -1;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (bitmap.pixel(x, y).a > 20) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 < 0) return bitmap;
    int c = std::min(std::max(x1 - x0, y1 - y0) + 1, n);
    int e = n - c;
    // The start is held between 0 and e to keep the crop on the raster. With ink from column 0 to
    // 255, c is 256, e is 0 and the raw start 127 - 128 = -1 becomes 0.
    int left = std::max((x0 + x1) / 2 - c / 2, 0);
    int top = std::max((y0 + y1) / 2 - c / 2, 0);
    auto crop = bitmap.cropped(std::min(left, e), std::min(top, e), c, c);
    if (!crop) return bitmap;
    return crop->withSize({64, 64});
}

std::optional<Image> Knockout::glyph(const Image& picture, const Color& colour) {
    // 1. The picture fitted and centred in the square.
    double w = picture.size().width, h = picture.size().height;
    if (!(w > 0) || !(h > 0) || picture.isEmpty()) return std::nullopt;
    // The smaller ratio fits both sides: 512 × 256 gives 0.5 and is drawn at 256 × 128, starting
    // 64 pixels down.
    double f = std::min(n / w, n / h);
    platform::gfx::DisplayList list;
    list.size = {double(n), double(n)};
    list.add(platform::gfx::Node::image({(n - w * f) / 2, (n - h * f) / 2, w * f, h * f}, picture));
    auto canvas = platform::gfx::render(list, 1);
    if (!canvas) return std::nullopt;

    // 2. Coverage.
    std::vector<double> a(std::size_t(n) * n);
    const std::uint8_t* px = canvas->data();
    for (std::size_t k = 0; k < a.size(); ++k)
        a[k] = px[4 * k + 3] / 255.0;

    // 3. Outside: what a flood from the border's clear pixels reaches through clear pixels.
    std::vector<char> outside(a.size(), 0);
    std::vector<int> stack;
    // A pixel is marked as it is pushed, so it enters the stack once at most and the flood must
    // end.
    auto seed = [&](int x, int y) {
        int k = y * n + x;
        if (!outside[k] && a[k] < 0.5) {
            outside[k] = 1;
            stack.push_back(k);
        }
    };
    for (int i = 0; i < n; ++i) {
        seed(i, 0), seed(i, n - 1), seed(0, i), seed(n - 1, i);
    }
    while (!stack.empty()) {
        int k = stack.back();
        stack.pop_back();
        int x = k % n, y = k / n;
        // There are no diagonal moves, so the flood cannot slip between two solid pixels that
        // touch at a corner. The bounds tests keep a sideways step from landing on a neighbouring
        // row.
        if (x > 0) seed(x - 1, y);
        if (x < n - 1) seed(x + 1, y);
        if (y > 0) seed(x, y - 1);
        if (y < n - 1) seed(x, y + 1);
    }

    // 4.-5. The inside's row spans, its size and its holes.
    std::vector<Span> inside, holeSpans;
    double count = 0, holes = 0;
    for (int y = 0; y < n; ++y) {
        int first = -1, last = -1, holeFirst = -1, holeLast = -1;
        for (int x = 0; x < n; ++x) {
            int k = y * n + x;
            if (outside[k]) continue;
            if (first < 0) first = x;
            last = x;
            count += 1;
            // Partial coverage counts in part: a pixel at 0.25 adds 0.75 to the holes.
            holes += 1 - a[k];
            if (a[k] < 0.5) {
                if (holeFirst < 0) holeFirst = x;
                holeLast = x;
            }
        }
        if (first >= 0) inside.push_back({y, first, last});
        if (holeFirst >= 0) holeSpans.push_back({y, holeFirst, holeLast});
    }
    if (count == 0) return std::nullopt;

    // 6. A solid, nearly convex badge spanning most of the square, with a logo cut out of it.
    if (!(count / hullArea(inside) > 0.93)) return std::nullopt;
    double holeShare = holes / count;
    if (!(holeShare > 0.1 && holeShare < 0.5)) return std::nullopt;
    // Spans were added from top to bottom, so the first and last give the height. A count above 0
    // ensures that there is one.
    int top = inside.front().y, bottom = inside.back().y;
    int minX = n, maxX = -1;
    for (const auto& s : inside)
        minX = std::min(minX, s.x0), maxX = std::max(maxX, s.x1);
    // The larger side has to reach 205 of the 256 pixels, as 204 / 256 is only 0.797.
    double extent = std::max(bottom - top + 1, maxX - minX + 1) / double(n);
    if (!(extent > 0.8)) return std::nullopt;

    // 7. The holes must make a shape, not fill their own hull like a blob.
    if (holeSpans.empty()) return std::nullopt;
    // A plain round window nearly fills its own hull and is turned down here, while a thin ring
    // leaves enough of it empty.
    if (holes / hullArea(holeSpans) >= 0.85) return std::nullopt;

    // 8. The holes become the glyph in the colour; the badge goes.
    auto out = Image::bitmap(n, n);
    if (!out) return std::nullopt;
    double r = std::clamp(colour.red, 0.0, 1.0), g = std::clamp(colour.green, 0.0, 1.0),
           b = std::clamp(colour.blue, 0.0, 1.0);
    std::uint8_t* o = out->mutableData();
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (outside[k]) continue;
        // Coverage is inverted and multiplied into the colour, so the pixels are premultiplied: a
        // at 0.25 with red at 1 stores 191 for both red and alpha.
        double cover = 1 - a[k];
        o[4 * k] = channel(cover * r * 255);
        o[4 * k + 1] = channel(cover * g * 255);
        o[4 * k + 2] = channel(cover * b * 255);
        o[4 * k + 3] = channel(cover * 255);
    }

    // 9. The rim: inside pixels on the edge of the square or next to the outside, the badge's soft outline.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            int k = y * n + x;
            if (outside[k]) continue;
            // The border tests come first and end the expression early, so the neighbour lookups
            // stay inside the array.
            bool rim = x == 0 || y == 0 || x == n - 1 || y == n - 1 || outside[k - 1] || outside[k + 1] ||
                       outside[k - n] || outside[k + n];
            // Without this, a soft edge pixel at 0.6 would remain as a 0.4 trace of the badge's
            // outline.
            if (rim) o[4 * k] = o[4 * k + 1] = o[4 * k + 2] = o[4 * k + 3] = 0;
        }

    // 10. Shown at 64 × 64 pt, trimmed to the glyph.
    return trimmed(out->withSize({64, 64}));
}
