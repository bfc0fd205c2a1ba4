#include "platform/gfx/Blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::gfx {

namespace {

// Box radii of three passes whose sum of variances matches sigma² (the usual "boxes for Gauss").
void boxRadii(double sigma, int radii[3]) {
    double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    int upper = lower + 2;
    double m = (12 * sigma * sigma - 3.0 * lower * lower - 4.0 * 3 * lower - 3.0 * 3) / (-4.0 * lower - 4);
    int count = int(std::lround(m));
    for (int i = 0; i < 3; ++i)
        radii[i] = ((i < count ? lower : upper) - 1) / 2;
}

// One box pass over `n` values `step` apart in `in`, written to `out` one after the other.
void boxLine(const std::uint8_t* in, std::uint8_t* out, int n, int step, int r) {
    if (r <= 0) {
        for (int i = 0; i < n; ++i)
            out[i] = in[i * step];
        return;
    }
    int window = 2 * r + 1;
    int sum = 0;
    auto at = [&](int i) -> int { return (i < 0 || i >= n) ? 0 : in[i * step]; };
    for (int i = -r; i <= r; ++i)
        sum += at(i);
    for (int i = 0; i < n; ++i) {
        out[i] = static_cast<std::uint8_t>((sum + window / 2) / window);
        sum += at(i + r + 1) - at(i - r);
    }
}

} // namespace

void blurAlpha(std::uint8_t* data, int width, int height, int stride, double sigma) {
    if (!data || width <= 0 || height <= 0 || !(sigma >= 0.5)) return;
    int radii[3];
    boxRadii(std::min(sigma, 200.0), radii);
    std::vector<std::uint8_t> line(std::max(width, height));
    for (int pass = 0; pass < 3; ++pass) {
        int r = radii[pass];
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = data + static_cast<std::size_t>(y) * stride;
            boxLine(row, line.data(), width, 1, r);
            std::copy(line.begin(), line.begin() + width, row);
        }
        for (int x = 0; x < width; ++x) {
            boxLine(data + x, line.data(), height, stride, r);
            for (int y = 0; y < height; ++y)
                data[static_cast<std::size_t>(y) * stride + x] = line[y];
        }
    }
}

} // namespace platform::gfx
