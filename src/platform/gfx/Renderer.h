#pragma once
// Draws a display list with cairo.

#include "platform/gfx/DisplayList.h"

#include <optional>
#include <string>

namespace platform::gfx {

// Draws the list onto a canvas of list.size points at `scale` pixels per point, over a
// transparent canvas or the given background. The image has the list's point size.
// None when the canvas is empty or larger than Image::maxSide pixels on a side.
std::optional<Image> render(const DisplayList& list, double scale = 1, std::optional<Color> background = {});

// Renders and writes the result as a PNG file; false when either step fails.
bool renderPNG(const DisplayList& list, const std::string& path, double scale = 1,
               std::optional<Color> background = {});

} // namespace platform::gfx
