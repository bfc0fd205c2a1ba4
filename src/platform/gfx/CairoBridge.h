#pragma once
// Moving pixels between Image (premultiplied RGBA bytes) and cairo image
// surfaces (premultiplied ARGB in native-endian 32-bit words). Used by the
// drawing code of this folder only.

#include "platform/gfx/Image.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace platform::gfx::cairo {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

// A new transparent ARGB32 surface; none when cairo cannot make it.
SurfacePtr newSurface(int pixelWidth, int pixelHeight);
// A surface holding a copy of the image's pixels; none for the empty image.
SurfacePtr surfaceOf(const Image& image);
// `count` native-endian ARGB words from `in` as R, G, B, A bytes into `out` (which may be `in`).
void toRGBA(const std::uint8_t* in, std::uint8_t* out, std::size_t count);
// The surface's pixels as an image of the given point size.
std::optional<Image> imageOf(cairo_surface_t* surface, Size points);

} // namespace platform::gfx::cairo
