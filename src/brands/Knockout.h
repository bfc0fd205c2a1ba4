#pragma once
// Turns a badge icon (a solid, nearly convex shape with a logo cut out of it)
// into the cut-out logo alone, in a brand colour: on the dark tile a solid
// badge reads as a blot, the logo itself reads as the brand.
//
// Works on a square raster of `side` pixels; pixels are indexed row by row
// from the top.

#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"

#include <optional>
#include <vector>

class Knockout {
  public:
    static constexpr int side = 256;

    // One row's run of pixels: row y, columns x0 to x1 inclusive.
    struct Span {
        int y, x0, x1;
    };

    // The cut-out glyph of a badge picture in the colour, 64 × 64 pt, trimmed to the glyph;
    // none when the picture is not such a badge.
    static std::optional<platform::gfx::Image> glyph(const platform::gfx::Image& picture,
                                                     const platform::gfx::Color& colour);

    // The area of the convex hull of the spans' pixel squares (at least 1).
    static double hullArea(const std::vector<Span>& spans);

    // The picture cropped to the smallest centred square around its pixels with an alpha above 20,
    // shown at 64 × 64 pt; the picture unchanged when it has no such pixel or is not side × side pixels.
    static platform::gfx::Image trimmed(const platform::gfx::Image& bitmap);
};
