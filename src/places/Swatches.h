#pragma once
// Swatches: the colour comparison that the row of outline colours in a tile's
// context menu and the tile record share. `twin` finds the outline whose colour
// a given outline's colour matches, measured in OKLab. The row view itself is
// in views/ and adds to this namespace.
//
// Main thread; nothing is cached.

#include "places/Outline.h"
#include "platform/gfx/Color.h"

#include <optional>

namespace Swatches {

// Outlines whose colours lie closer than this in OKLab count as the same swatch.
inline constexpr double twinDistance = 0.095;

// The OKLab (L, a, b) of a colour, or none when it cannot be expressed in sRGB.
std::optional<platform::gfx::Color::OKLab> lab(const platform::gfx::Color& color);

// The outline among `Outline::everyCase` whose colour lies nearest to the colour of `outline`
// (the earlier case on equal distances), when that distance is below `twinDistance`; none for
// `none` and for colours that cannot be expressed in sRGB. An outline with a colour is thus its own
// twin unless an earlier case has exactly the same colour.
std::optional<Outline> twin(Outline outline);
} // namespace Swatches
