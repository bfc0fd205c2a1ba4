#pragma once
// FadingName: a tile's name under the tile, on up to two centred lines.
//
// A name that fits the space it is offered shows whole, without any fade. A longer one shows its
// first two lines, cut at the bottom of a box two lines high: the first line fully visible, the
// second fading out from left to right (opaque up to 60 % of the box's width, then linearly to
// nothing at its right edge). A name is never shortened with an ellipsis.
//
//   View title = FadingName{"Refactor the parser"}.body();   // 10 pt medium, white at 0.9
//
// Under a tile the title box offers 120 × 26, so up to two lines show whole. An empty name draws
// nothing. The candidate laid out is marked "fadingName.whole" or "fadingName.cut".

#include "platform/ui/View.h"

#include <string>

struct FadingName {
    std::string text;

    static constexpr double fontSize = 10;
    static constexpr double lineHeight = 13;
    // Where the second line's fade begins, as a share of the box's width.
    static constexpr double fadeStart = 0.6;
    // The most the view is ever high: two lines and one point.
    static constexpr double maxHeight = 2 * lineHeight + 1;

    static platform::gfx::Font font() {
        return platform::gfx::Font::system(fontSize, platform::gfx::FontWeight::medium);
    }

    platform::ui::View body() const;
};
