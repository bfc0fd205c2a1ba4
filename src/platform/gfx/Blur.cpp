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

// One horizontal box pass of radius r over every row, through a zero-padded copy of the row.
void boxRows(std::uint8_t* data, int width, int height, int stride, int r, std::vector<std::uint8_t>& line) {
    int window = 2 * r + 1;
    line.assign(static_cast<std::size_t>(width + 2 * r + 1), 0);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = data + static_cast<std::size_t>(y) * stride;
        std::copy(row, row + width, line.begin() + r);
        int sum = 0;
        for (int i = 0; i < 2 * r + 1; ++i)
            sum += line[i];
        for (int x = 0; x < width; ++x) {
            row[x] = static_cast<std::uint8_t>((sum + window / 2) / window);
            sum += line[x + 2 * r + 1] - line[x];
        }
    }
}

// One vertical box pass of radius r, row by row with a running sum per column.
void boxColumns(std::uint8_t* data, int width, int height, int stride, int r, std::vector<std::uint8_t>& copy,
                std::vector<int>& sums) {
    int window = 2 * r + 1;
    copy.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        std::copy(data + static_cast<std::size_t>(y) * stride,
                  data + static_cast<std::size_t>(y) * stride + width,
                  copy.begin() + static_cast<std::size_t>(y) * width);
    sums.assign(static_cast<std::size_t>(width), 0);
    for (int y = 0; y <= std::min(r, height - 1); ++y) {
        const std::uint8_t* in = copy.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            sums[x] += in[x];
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = data + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x)
            out[x] = static_cast<std::uint8_t>((sums[x] + window / 2) / window);
        if (y + r + 1 < height) {
            const std::uint8_t* in = copy.data() + static_cast<std::size_t>(y + r + 1) * width;
            for (int x = 0; x < width; ++x)
                sums[x] += in[x];
        }
        if (y - r >= 0) {
            const std::uint8_t* in = copy.data() + static_cast<std::size_t>(y - r) * width;
            for (int x = 0; x < width; ++x)
                sums[x] -= in[x];
        }
    }
}

} // namespace

void blurAlpha(std::uint8_t* data, int width, int height, int stride, double sigma) {
    if (!data || width <= 0 || height <= 0 || !(sigma >= 0.5)) return;
    int radii[3];
    boxRadii(std::min(sigma, 200.0), radii);
    std::vector<std::uint8_t> line, copy;
    std::vector<int> sums;
    for (int pass = 0; pass < 3; ++pass) {
        if (radii[pass] <= 0) continue;
        boxRows(data, width, height, stride, radii[pass], line);
        boxColumns(data, width, height, stride, radii[pass], copy, sums);
    }
}

void upscaleAlpha(const std::uint8_t* data, int width, int height, int stride, int f, std::uint8_t* out,
                  int outWidth, int outHeight, int outStride) {
    if (!data || !out || width <= 0 || height <= 0 || f <= 0) return;
    // Source coordinate of an output pixel centre: (o + 0.5) / f - 0.5, split into a cell and a weight
    // in 1/256ths; the same for every row, so it is worked out once per column.
    std::vector<int> x0(outWidth), x1(outWidth), wx(outWidth);
    for (int o = 0; o < outWidth; ++o) {
        double s = (o + 0.5) / f - 0.5;
        int i = int(std::floor(s));
        wx[o] = int(std::lround((s - i) * 256));
        x0[o] = std::clamp(i, 0, width - 1);
        x1[o] = std::clamp(i + 1, 0, width - 1);
    }
    for (int o = 0; o < outHeight; ++o) {
        double s = (o + 0.5) / f - 0.5;
        int i = int(std::floor(s));
        int wy = int(std::lround((s - i) * 256));
        const std::uint8_t* r0 = data + static_cast<std::size_t>(std::clamp(i, 0, height - 1)) * stride;
        const std::uint8_t* r1 = data + static_cast<std::size_t>(std::clamp(i + 1, 0, height - 1)) * stride;
        std::uint8_t* row = out + static_cast<std::size_t>(o) * outStride;
        for (int x = 0; x < outWidth; ++x) {
            int top = r0[x0[x]] * (256 - wx[x]) + r0[x1[x]] * wx[x];
            int bottom = r1[x0[x]] * (256 - wx[x]) + r1[x1[x]] * wx[x];
            row[x] = static_cast<std::uint8_t>((top * (256 - wy) + bottom * wy + (1 << 15)) >> 16);
        }
    }
}

} // namespace platform::gfx
