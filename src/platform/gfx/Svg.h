#pragma once
// SVG documents drawn to raster images with librsvg.
//
// A document is always loaded from memory with no base file or address, so
// it can reach nothing outside itself: references to other files or to the
// network (images, stylesheets, XInclude, external entities) are not loaded;
// only data: addresses inside the document are. The parser's safety limits
// stay on.

#include "platform/gfx/Image.h"

#include <optional>
#include <string_view>

namespace platform::gfx::svg {

// The document's own width and height in points (CSS pixels); none when it cannot be parsed
// or gives no absolute size.
std::optional<Size> intrinsicSize(std::string_view document);

// Draws the document fitted into `size` points (kept in proportion as the document's
// preserveAspectRatio says) at `scale` pixels per point. The image has the point size `size`
// and a pixel size of size × scale, rounded up. None when the document does not parse or draw,
// or the pixel size is not in 1...Image::maxSide.
std::optional<Image> render(std::string_view document, Size size, double scale = 1);

// Draws the document at its intrinsic size.
std::optional<Image> render(std::string_view document, double scale = 1);

} // namespace platform::gfx::svg
