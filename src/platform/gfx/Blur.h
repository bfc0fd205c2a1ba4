#pragma once
// A Gaussian blur of an 8-bit alpha plane, approximated by three box blurs per direction.

#include <cstdint>

namespace platform::gfx {

// Blurs `width` × `height` bytes (rows `stride` bytes apart) in place with a deviation of `sigma` pixels.
// A deviation under half a pixel leaves the plane as it is.
void blurAlpha(std::uint8_t* data, int width, int height, int stride, double sigma);

// Stretches a `width` × `height` plane (rows `stride` bytes apart) by the whole factor `f` into `out`
// (outWidth × outHeight, rows outStride apart, at most width × f by height × f), interpolating linearly
// between sample centres.
void upscaleAlpha(const std::uint8_t* data, int width, int height, int stride, int f, std::uint8_t* out,
                  int outWidth, int outHeight, int outStride);

} // namespace platform::gfx
