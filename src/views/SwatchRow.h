#pragma once
// The row of outline swatches in a tile's context menu, below the glyph picker:
// one 16-point circle per outline case, the case "none" first, filled with the
// tile's standard colour (a struck-through ring when that has none). The swatch
// of the standard colour's own case is left out, since "none" already shows it.
// The swatch of the current choice carries a ring. Adds to the colour
// comparison of places/Swatches.h.
//
//   ui::View row = Swatches::body(tile.ringedSwatch(), tile.standardColour(),
//                                 [&](Outline o) { store.setOutline(id, o); close(); });
//
// The row is `width` wide whatever the number of swatches. Main thread only.

#include "places/Outline.h"
#include "places/Swatches.h"
#include "platform/ui/View.h"

#include <functional>
#include <optional>
#include <vector>

namespace Swatches {

inline constexpr double textColumn = 28; // before the first swatch
inline constexpr double swatch = 16;     // a swatch's diameter
inline constexpr double nominalSpacing = 10;
inline constexpr double trailing = 28; // after the last swatch
inline constexpr double gap = 6;       // extra room after "none"
inline constexpr double ringGrowth = 3;
inline constexpr double rowPadding = 6; // above and below

// n × 16 + 28 + (n − 1) × 10 + 28 for all fifteen outline cases: 436.
inline constexpr double width = static_cast<double>(Outline::everyCase.size()) * swatch + textColumn +
                                static_cast<double>(Outline::everyCase.size() - 1) * nominalSpacing +
                                trailing;

// The cases the row shows: every case but the twin of `standard`.
std::vector<Outline> order(Outline standard);
// The space between neighbours in a row of `count` swatches, so that the row fills `width`.
double spacing(std::size_t count);
// What a swatch is filled with: the standard colour for "none", else the case's own colour.
std::optional<platform::gfx::Color> fill(Outline outline, Outline standard);

// The row, each swatch marked `.id(rawValue)`; a click on a swatch's circle calls `pick`.
platform::ui::View body(Outline current, Outline standard, std::function<void(Outline)> pick);

} // namespace Swatches
