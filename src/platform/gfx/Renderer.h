#pragma once
// Draws a display list with cairo: paths, gradients and clips with cairo, text with pango, symbols and
// SVG with librsvg, shadows as a blur of the alpha of what casts them.

#include "platform/gfx/DisplayList.h"

#include <optional>
#include <string>

typedef struct _cairo cairo_t;

namespace platform::gfx {

// Draws the list onto a canvas of list.size points at `scale` pixels per point, over a
// transparent canvas or the given background. The image has the list's point size.
// None when the canvas is empty or larger than Image::maxSide pixels on a side.
std::optional<Image> render(const DisplayList& list, double scale = 1, std::optional<Color> background = {});

// Draws one node into a cairo context whose user space is the node's parent's coordinates;
// `scale` is the context's pixels per point (symbols are drawn at it).
void drawNode(cairo_t* cr, const Node& node, double scale);

// Renders and writes the result as a PNG file; false when either step fails.
bool renderPNG(const DisplayList& list, const std::string& path, double scale = 1,
               std::optional<Color> background = {});

} // namespace platform::gfx
