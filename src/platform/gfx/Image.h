#pragma once
// Raster pictures.
//
// Pixels are 8-bit RGBA with premultiplied alpha, stored R, G, B, A per pixel,
// rows top to bottom with no padding (4 × width bytes per row): the layout of
// a "premultiplied last" device-RGB bitmap. Besides its pixel size an image
// has a size in points (the size it is drawn at); a decoded image starts with
// one point per pixel.
//
// Images are values: copies share their pixels until one of them is written
// to, so keeping pictures in caches and handing them around is cheap.
//
// Outside input is bounded: decoding refuses more than `maxEncodedBytes` of
// input and any picture wider or taller than `maxSide` pixels, before pixels
// are allocated.

#include "platform/gfx/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::gfx {

class Image {
  public:
    static constexpr std::size_t maxEncodedBytes = 16u * 1024 * 1024;
    static constexpr int maxSide = 4096;

    // One pixel, premultiplied.
    struct Pixel {
        std::uint8_t r = 0, g = 0, b = 0, a = 0;
        bool operator==(const Pixel&) const = default;
    };

    // The empty image: no pixels, zero size.
    Image() = default;

    // A fully transparent bitmap of the given pixel size, one point per pixel;
    // none when a side is not in 1...maxSide.
    static std::optional<Image> bitmap(int pixelWidth, int pixelHeight);
    // Wraps premultiplied RGBA bytes (4 × width × height of them); none when the sizes do not agree.
    static std::optional<Image> fromRGBA(int pixelWidth, int pixelHeight, std::vector<std::uint8_t> rgba);

    // Decodes PNG, JPEG, GIF (first frame), ICO (its largest, deepest entry), BMP and WebP (where the
    // system's image loader has WebP support). Vector documents are not decoded here (see Svg.h).
    // `why`, when given, receives a short reason on failure.
    static std::optional<Image> decode(std::span<const std::uint8_t> bytes, std::string* why = nullptr);
    // Reads and decodes a file (refusing files over maxEncodedBytes).
    static std::optional<Image> read(const std::string& path, std::string* why = nullptr);

    bool isEmpty() const { return width_ == 0 || height_ == 0; }
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    // The size the image is drawn at, in points.
    Size size() const { return size_; }
    void setSize(Size points) { size_ = points; }
    Image withSize(Size points) const {
        Image out = *this;
        out.size_ = points;
        return out;
    }

    // Pixel access; coordinates outside the image read as transparent and are ignored when written.
    Pixel pixel(int x, int y) const;
    void setPixel(int x, int y, Pixel p);
    std::size_t bytesPerRow() const { return static_cast<std::size_t>(width_) * 4; }
    // The pixel bytes (nullptr for the empty image). `mutableData` makes them this image's own first.
    const std::uint8_t* data() const { return pixels_ ? pixels_->data() : nullptr; }
    std::uint8_t* mutableData();

    // The part of the image inside the pixel rectangle (x, y, width, height), clipped to the image,
    // at one point per pixel; none when nothing of the rectangle lies inside.
    std::optional<Image> cropped(int x, int y, int width, int height) const;
    // The image resampled to the given pixel size, keeping its point size; none for an empty image
    // or a size not in 1...maxSide.
    std::optional<Image> scaled(int pixelWidth, int pixelHeight) const;

    // PNG encoding.
    std::optional<std::vector<std::uint8_t>> pngData() const;
    bool writePNG(const std::string& path) const;

    // True when both images use the very same pixel storage (a copy of a cached picture, say).
    bool sharesPixelsWith(const Image& other) const { return pixels_ && pixels_ == other.pixels_; }
    // Same pixel size, point size and pixel bytes.
    bool operator==(const Image& other) const;

  private:
    int width_ = 0;
    int height_ = 0;
    Size size_;
    std::shared_ptr<std::vector<std::uint8_t>> pixels_;
};

} // namespace platform::gfx
