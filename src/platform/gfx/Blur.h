#pragma once
// A Gaussian blur of an 8-bit alpha plane, and the reduced-plane helpers that keep a wide blur cheap.

#include <cstdint>

namespace platform::gfx {

// Blurs `width` × `height` bytes (rows `stride` bytes apart) in place with a Gaussian of deviation
// `sigma` pixels; what lies outside the plane counts as transparent. Up to a deviation of a few
// pixels the sampled kernel itself is applied (exact to about one level); wider blurs use three
// box passes of the same variance. A deviation too small to move any weight off the centre pixel
// leaves the plane as it is.
void blurAlpha(std::uint8_t* data, int width, int height, int stride, double sigma);

// The whole factor by which a plane is reduced before a blur of deviation `sigma` pixels (1, 2, 4
// or 8): wide blurs are soft, so the work can shrink by its square with no visible loss.
int blurReduction(double sigma);

// The deviation to blur a plane reduced by `f` with so that, reduced by block averages and
// stretched back with `upscaleAlpha`, the result has deviation `sigma` at full size.
double reducedSigma(double sigma, int f);

// Stretches a `width` × `height` plane (rows `stride` bytes apart) by the whole factor `f` into `out`
// (outWidth × outHeight, rows outStride apart, at most width × f by height × f), interpolating linearly
// between sample centres.
void upscaleAlpha(const std::uint8_t* data, int width, int height, int stride, int f, std::uint8_t* out,
                  int outWidth, int outHeight, int outStride);

} // namespace platform::gfx
