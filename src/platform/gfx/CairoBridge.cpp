/*
 * Copies pixels between byte-ordered RGBA images and cairo's 32-bit words, which hold alpha in the
 * top byte. Colour is premultiplied on both sides, so the bytes only change places and no
 * arithmetic touches them. Going to cairo, surfaceOf fills a surface obtained from newSurface;
 * coming back, imageOf sends each row through toRGBA. Failure comes out as a null pointer or an
 * empty optional.
 */
#include "platform/gfx/CairoBridge.h"

#include <bit>
#include <cstring>

namespace platform::gfx::cairo {

SurfacePtr newSurface(int pixelWidth, int pixelHeight) {
    if (pixelWidth <= 0 || pixelHeight <= 0 || pixelWidth > Image::maxSide || pixelHeight > Image::maxSide)
        return nullptr;
    SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight));
    // On failure cairo returns an error surface, not a null pointer, so the status has to be
    // asked; the smart pointer releases that surface on return.
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return s;
}

SurfacePtr surfaceOf(const Image& image) {
    if (image.isEmpty()) return nullptr;
    SurfacePtr s = newSurface(image.pixelWidth(), image.pixelHeight());
    if (!s) return nullptr;
    // Cairo wants a flush before its pixels are touched directly and the mark_dirty below once
    // they have been written.
    cairo_surface_flush(s.get());
    unsigned char* dst = cairo_image_surface_get_data(s.get());
    int stride = cairo_image_surface_get_stride(s.get());
    const std::uint8_t* src = image.data();
    for (int y = 0; y < image.pixelHeight(); ++y) {
        // Rows are found by cairo's stride, which may exceed four bytes per pixel; widening y
        // first keeps the product out of int range.
        auto* row = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::size_t>(y) * stride);
        const std::uint8_t* in = src + static_cast<std::size_t>(y) * image.bytesPerRow();
        // Shifts build the word by value, whatever the byte order: R 0x10, G 0x20, B 0x30, A 0xff
        // give 0xff102030.
        for (int x = 0; x < image.pixelWidth(); ++x, in += 4)
            row[x] = (std::uint32_t(in[3]) << 24) | (std::uint32_t(in[0]) << 16) |
                     (std::uint32_t(in[1]) << 8) | std::uint32_t(in[2]);
    }
    cairo_surface_mark_dirty(s.get());
    return s;
}

void toRGBA(const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
    if constexpr (std::endian::native == std::endian::little) {
        // Swaps the first and third byte of every word, eight words at a time so that it becomes
        // vector code.
        auto swap = [](std::uint32_t p) {
            // 0xff102030 lies in memory as 30 20 10 ff; swapped to 0xff302010 it lies as 10 20 30
            // ff, which is R, G, B, A.
            return (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
        };
        std::size_t i = 0;
        for (; i + 8 <= count; i += 8) {
            // The block is read completely before anything is written, which is what lets `out` be
            // `in`.
            std::uint32_t block[8];
            std::memcpy(block, in + i * 4, sizeof block);
            for (auto& p : block)
                p = swap(p);
            std::memcpy(out + i * 4, block, sizeof block);
        }
        // Takes the last zero to seven words: of 19, two blocks cover 16 and this loop converts 3.
        for (; i < count; ++i) {
            std::uint32_t p;
            std::memcpy(&p, in + i * 4, 4);
            p = swap(p);
            std::memcpy(out + i * 4, &p, 4);
        }
    } else {
        for (std::size_t i = 0; i < count * 4; i += 4) {
            std::uint32_t p;
            std::memcpy(&p, in + i, 4);
            out[i] = std::uint8_t(p >> 16);
            out[i + 1] = std::uint8_t(p >> 8);
            out[i + 2] = std::uint8_t(p);
            out[i + 3] = std::uint8_t(p >> 24);
        }
    }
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
    // Holds one row without the stride's padding, so the rows join up tightly in `rgba`.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 4);
    for (int y = 0; y < h; ++y) {
        toRGBA(src + static_cast<std::size_t>(y) * stride, row.data(), static_cast<std::size_t>(w));
        rgba.insert(rgba.end(), row.begin(), row.end());
    }
    auto out = Image::fromRGBA(w, h, std::move(rgba));
    if (!out) return std::nullopt;
    out->setSize(points);
    return out;
}

} // namespace platform::gfx::cairo
