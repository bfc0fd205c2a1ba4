#include "platform/gfx/Blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::gfx {

namespace {

constexpr int kernelOne = 1 << 14;
// Up to this deviation the kernel is applied tap by tap; beyond it, three box passes.
constexpr double largestKernelSigma = 4;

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

// The sampled Gaussian of deviation sigma, out to 3.5 deviations, in 1/16384ths that sum to 16384.
std::vector<int> gaussKernel(double sigma) {
    int r = int(std::ceil(3.5 * sigma));
    std::vector<double> w(static_cast<std::size_t>(2 * r + 1));
    double sum = 0;
    for (int i = -r; i <= r; ++i)
        sum += w[i + r] = std::exp(-double(i) * i / (2 * sigma * sigma));
    std::vector<int> k(w.size());
    int total = 0;
    for (std::size_t i = 0; i < w.size(); ++i)
        total += k[i] = int(std::lround(w[i] / sum * kernelOne));
    k[r] += kernelOne - total; // rounding left over goes to the centre
    // Trailing weights that rounded to nothing need no taps.
    int used = r;
    while (used > 0 && k[r - used] == 0 && k[r + used] == 0)
        --used;
    return std::vector<int>(k.begin() + (r - used), k.begin() + (r + used + 1));
}

// acc[i] += w × a[i] for n values: 16-bit by 16-bit products summed in 32 bits, in blocks of eight
// that the compiler turns into vector instructions.
void addScaled(std::uint32_t* __restrict acc, const std::uint16_t* __restrict a, std::uint16_t w, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int j = 0; j < 8; ++j)
            acc[i + j] += std::uint32_t(w) * std::uint32_t(a[i + j]);
    for (; i < n; ++i)
        acc[i] += std::uint32_t(w) * std::uint32_t(a[i]);
}

// acc[i] += w × (a[i] + b[i]), for values small enough that the sum fits 16 bits.
void addPairs(std::uint32_t* __restrict acc, const std::uint16_t* __restrict a,
              const std::uint16_t* __restrict b, std::uint16_t w, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int j = 0; j < 8; ++j)
            acc[i + j] += std::uint32_t(w) * std::uint32_t(std::uint16_t(a[i + j] + b[i + j]));
    for (; i < n; ++i)
        acc[i] += std::uint32_t(w) * std::uint32_t(std::uint16_t(a[i] + b[i]));
}

// The (symmetric) kernel applied along rows, then along columns. Rows go into 16-bit values (the
// alpha × 256), so the second pass rounds only once. Only the box around the plane's ink, grown by
// the kernel's reach, can change: the rest stays clear.
void gaussPasses(std::uint8_t* data, int width, int height, int stride, const std::vector<int>& k) {
    const int r = int(k.size() / 2);
    int inkX0 = width, inkX1 = -1, inkY0 = height, inkY1 = -1;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = data + static_cast<std::size_t>(y) * stride;
        int x = 0;
        while (x < width && row[x] == 0)
            ++x;
        if (x == width) continue;
        int last = width - 1;
        while (row[last] == 0)
            --last;
        inkX0 = std::min(inkX0, x), inkX1 = std::max(inkX1, last);
        inkY0 = std::min(inkY0, y), inkY1 = y;
    }
    if (inkY1 < 0) return;
    const int x0 = std::max(0, inkX0 - r), x1 = std::min(width - 1, inkX1 + r);
    const int y0 = std::max(0, inkY0 - r), y1 = std::min(height - 1, inkY1 + r);
    const int w = x1 - x0 + 1, inkRows = inkY1 - inkY0 + 1;

    std::vector<std::uint16_t> rows(static_cast<std::size_t>(w) * inkRows);
    std::vector<std::uint16_t> line(static_cast<std::size_t>(w + 2 * r), 0);
    std::vector<std::uint32_t> acc(static_cast<std::size_t>(w));
    const auto weight = [&](int t) { return static_cast<std::uint16_t>(k[t]); };
    for (int y = inkY0; y <= inkY1; ++y) {
        const std::uint8_t* in = data + static_cast<std::size_t>(y) * stride;
        std::copy(in + x0, in + x1 + 1, line.begin() + r);
        std::fill(acc.begin(), acc.end(), 32u);
        addScaled(acc.data(), line.data() + r, weight(r), w);
        for (int t = 0; t < r; ++t) // a byte plus a byte fits 16 bits
            addPairs(acc.data(), line.data() + t, line.data() + 2 * r - t, weight(t), w);
        std::uint16_t* out = rows.data() + static_cast<std::size_t>(y - inkY0) * w;
        for (int x = 0; x < w; ++x)
            out[x] = static_cast<std::uint16_t>(acc[x] >> 6);
    }
    // Row `y` of the output gathers rows y - r ... y + r of the first pass (those that hold ink).
    auto stretched = [&](int y) -> const std::uint16_t* {
        return y < inkY0 || y > inkY1 ? nullptr : rows.data() + static_cast<std::size_t>(y - inkY0) * w;
    };
    for (int y = y0; y <= y1; ++y) {
        std::fill(acc.begin(), acc.end(), 1u << 21);
        for (int t = 0; t <= 2 * r; ++t)
            if (const auto* src = stretched(y - r + t)) addScaled(acc.data(), src, weight(t), w);
        std::uint8_t* out = data + static_cast<std::size_t>(y) * stride + x0;
        for (int x = 0; x < w; ++x)
            out[x] = static_cast<std::uint8_t>(acc[x] >> 22);
    }
}

} // namespace

void blurAlpha(std::uint8_t* data, int width, int height, int stride, double sigma) {
    if (!data || width <= 0 || height <= 0 || !(sigma > 0)) return;
    sigma = std::min(sigma, 200.0);
    if (sigma <= largestKernelSigma) {
        std::vector<int> k = gaussKernel(sigma);
        if (k.size() > 1) gaussPasses(data, width, height, stride, k);
        return;
    }
    int radii[3];
    boxRadii(sigma, radii);
    std::vector<std::uint8_t> line, copy;
    std::vector<int> sums;
    for (int pass = 0; pass < 3; ++pass) {
        if (radii[pass] <= 0) continue;
        boxRows(data, width, height, stride, radii[pass], line);
        boxColumns(data, width, height, stride, radii[pass], copy, sums);
    }
}

int blurReduction(double sigma) {
    int f = 1;
    while (f < 8 && sigma / (2 * f) >= 2)
        f *= 2;
    return f;
}

double reducedSigma(double sigma, int f) {
    if (f <= 1) return sigma;
    // Block averages add the variance of a box f wide, the linear stretch that of a tent f to a side.
    double added = (double(f) * f - 1) / 12 + double(f) * f / 6;
    return std::sqrt(std::max(sigma * sigma - added, 0.0)) / f;
}

void upscaleAlpha(const std::uint8_t* data, int width, int height, int stride, int f, std::uint8_t* out,
                  int outWidth, int outHeight, int outStride) {
    if (!data || !out || width <= 0 || height <= 0 || f <= 0 || outWidth <= 0 || outHeight <= 0) return;
    // Source coordinate of an output pixel centre: (o + 0.5) / f - 0.5, split into a cell and a weight
    // in 1/256ths. Rows are stretched across once each (kept in 8.8 fixed point), then neighbouring
    // stretched rows are blended for every output row.
    struct Tap {
        int i0, i1, w;
    };
    auto taps = [f](int count, int sourceCount) {
        std::vector<Tap> t(count);
        for (int o = 0; o < count; ++o) {
            double s = (o + 0.5) / f - 0.5;
            int i = int(std::floor(s));
            t[o] = {std::clamp(i, 0, sourceCount - 1), std::clamp(i + 1, 0, sourceCount - 1),
                    int(std::lround((s - i) * 256))};
        }
        return t;
    };
    std::vector<Tap> across = taps(outWidth, width), down = taps(outHeight, height);
    std::vector<std::uint16_t> stretched(static_cast<std::size_t>(outWidth) * height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = data + static_cast<std::size_t>(y) * stride;
        std::uint16_t* o = stretched.data() + static_cast<std::size_t>(y) * outWidth;
        for (int x = 0; x < outWidth; ++x)
            o[x] = static_cast<std::uint16_t>(in[across[x].i0] * (256 - across[x].w) +
                                              in[across[x].i1] * across[x].w);
    }
    for (int y = 0; y < outHeight; ++y) {
        const std::uint16_t* r0 = stretched.data() + static_cast<std::size_t>(down[y].i0) * outWidth;
        const std::uint16_t* r1 = stretched.data() + static_cast<std::size_t>(down[y].i1) * outWidth;
        int wy = down[y].w;
        std::uint8_t* row = out + static_cast<std::size_t>(y) * outStride;
        for (int x = 0; x < outWidth; ++x)
            row[x] = static_cast<std::uint8_t>((r0[x] * (256 - wy) + r1[x] * wy + (1 << 15)) >> 16);
    }
}

} // namespace platform::gfx
