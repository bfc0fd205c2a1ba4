#pragma once
// TilePlacement: where tile panels may stand, and when the heavier refreshes
// may run. Pure rules over screen rectangles (screen coordinates: origin
// bottom-left, y up); nothing here keeps state.
//
// A panel is kept reachable by its grip rectangle: the tile and its title,
// hanging from the panel's top margin (96 × 118 pt). A panel whose grip lies
// wholly on a screen stays where it is; otherwise the whole panel moves by
// the least shift that brings the grip onto one screen.
//
// TileMotion holds the figures of the panel fades and slides.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Geometry.h"
#include "platform/UUID.h"

namespace TilePlacement {

using platform::gfx::Point;
using platform::gfx::Rect;
using platform::gfx::Size;

// The grip rectangle of a panel at `origin` whose height is `size.height`.
Rect grip(Point origin, Size size);
// The origin moved the least so that the grip lies on a screen. The screen is
// the first whose rectangle grown by 1 pt holds `toward` (when given), else
// the one overlapping the grip most (ties: the nearer centre, then the
// earlier screen). Unchanged when a screen holds the whole grip or there are
// no screens.
Point inside(Point origin, Size size, const std::vector<Rect>& screens, std::optional<Point> toward);
// The origin of a panel with `frame` moved left the least so that its right edge comes back
// onto the screen of its grip (the first screen holding the grip, else the one overlapping it
// most), but never past that screen's left edge: a panel wider than the screen keeps its tile
// on it. Unchanged when the right edge is on that screen or there are no screens. A panel
// grows to the right; this keeps what it grew by reachable.
Point pulledIn(Rect frame, const std::vector<Rect>& screens);

// Whether the periodic checks may run: the left button is up and the display
// is awake.
bool checksRun(std::uint32_t pressedButtons, bool asleep);
// Whether the main display sleeps now.
bool screenAsleep();
// `checksRun`, and the pointer rests on none of the tiles' strips.
bool heavyChecksRun(std::uint32_t pressedButtons, bool asleep, Point pointer, const std::vector<Rect>& tiles);

// The user-defaults key of a tile's panel origin: "tileOrigin." + its id.
std::string originKey(const platform::UUID& id);
// A point in its stored text form, "{x, y}".
std::string pointText(Point point);
// A stored point read back; a text that does not read gives (0, 0), and a
// missing second number counts as 0.
Point pointFromText(std::string_view text);

} // namespace TilePlacement

namespace TileMotion {
// A plain fade, in seconds.
inline constexpr double duration = 0.18;
// A fade with a slide, in seconds.
inline constexpr double slideDuration = 0.3;
// How far a slide moves, in points.
inline constexpr double rise = 12;
// The point `rise` lower, where a sliding show starts.
inline platform::gfx::Point from(platform::gfx::Point home) {
    return {home.x, home.y - rise};
}
// The point `rise` higher, where a sliding hide ends.
inline platform::gfx::Point to(platform::gfx::Point home) {
    return {home.x, home.y + rise};
}
} // namespace TileMotion
