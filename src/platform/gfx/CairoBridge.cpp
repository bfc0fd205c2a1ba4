#include "platform/gfx/CairoBridge.h"

#include <cstring>

namespace platform::gfx::cairo {

SurfacePtr newSurface(int pixelWidth, int pixelHeight) {
    if (pixelWidth <= 0 || pixelHeight <= 0 || pixelWidth > Image::maxSide || pixelHeight > Image::maxSide)
        return nullptr;
    SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return s;
}

SurfacePtr surfaceOf(const Image& image) {
    if (image.isEmpty()) return nullptr;
    SurfacePtr s = newSurface(image.pixelWidth(), image.pixelHeight());
    if (!s) return nullptr;
    cairo_surface_flush(s.get());
    unsigned char* dst = cairo_image_surface_get_data(s.get());
    int stride = cairo_image_surface_get_stride(s.get());
    const std::uint8_t* src = image.data();
    for (int y = 0; y < image.pixelHeight(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::size_t>(y) * stride);
        const std::uint8_t* in = src + static_cast<std::size_t>(y) * image.bytesPerRow();
        for (int x = 0; x < image.pixelWidth(); ++x, in += 4)
            row[x] = (std::uint32_t(in[3]) << 24) | (std::uint32_t(in[0]) << 16) |
                     (std::uint32_t(in[1]) << 8) | std::uint32_t(in[2]);
    }
    cairo_surface_mark_dirty(s.get());
    return s;
}

std::optional<Image> imageOf(cairo_surface_t* surface, Size points) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return std::nullopt;
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    if (w < 1 || h < 1 || w > Image::maxSide || h > Image::maxSide) return std::nullopt;
    const unsigned char* src = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // Filled row by row as it is converted (no zeroed buffer written twice).
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<std::size_t>(w) * h * 4);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 4);
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(src + static_cast<std::size_t>(y) * stride);
        std::uint8_t* o = row.data();
        for (int x = 0; x < w; ++x, o += 4) {
            std::uint32_t p = in[x];
            o[0] = (p >> 16) & 0xff;
            o[1] = (p >> 8) & 0xff;
            o[2] = p & 0xff;
            o[3] = p >> 24;
        }
        rgba.insert(rgba.end(), row.begin(), row.end());
    }
    auto out = Image::fromRGBA(w, h, std::move(rgba));
    if (!out) return std::nullopt;
    out->setSize(points);
    return out;
}

} // namespace platform::gfx::cairo
