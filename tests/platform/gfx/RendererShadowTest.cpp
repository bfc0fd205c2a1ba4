// Shadows probed pixel by pixel over white: the halo a node casts is its own alpha blurred by a
// Gaussian of deviation radius / 2 and darkened by the shadow's opacity, as a reference computed
// here in floating point says, within a few levels.

#include "platform/gfx/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace platform::gfx;

namespace {

// A plane of values in 0...1, row by row.
struct Plane {
    int width = 0, height = 0;
    std::vector<double> v;
    double at(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0 : v[std::size_t(y) * width + x];
    }
};

Plane alphaOf(const Image& image) {
    Plane p{image.pixelWidth(), image.pixelHeight(), {}};
    p.v.resize(std::size_t(p.width) * p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.v[std::size_t(y) * p.width + x] = image.pixel(x, y).a / 255.0;
    return p;
}

// The plane blurred by the sampled Gaussian (out to five deviations), transparent outside.
Plane gaussian(const Plane& in, double sigma) {
    const int r = int(std::ceil(5 * sigma));
    std::vector<double> k(std::size_t(2 * r + 1));
    double sum = 0;
    for (int i = -r; i <= r; ++i)
        sum += k[i + r] = std::exp(-i * i / (2 * sigma * sigma));
    Plane across = in, out = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            double v = 0;
            for (int i = -r; i <= r; ++i)
                v += k[i + r] * in.at(x + i, y);
            across.v[std::size_t(y) * in.width + x] = v / sum;
        }
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            double v = 0;
            for (int i = -r; i <= r; ++i)
                v += k[i + r] * across.at(x, y + i);
            out.v[std::size_t(y) * in.width + x] = v / sum;
        }
    return out;
}

// Black shadows over white, outside the caster: what reaches the eye is white darkened by each
// shadow in turn. A shadow is cast by everything under it, inner shadows included.
struct Cast {
    double opacity;
    double radius;
    double dy; // points down
};

// The largest difference, in levels of the red channel, between the render of `body` under the
// shadows of `casts` (innermost first) over white and the reference, over the pixels the body
// leaves clear.
double largestHaloError(const Node& body, Size size, const std::vector<Cast>& casts, double scale) {
    DisplayList plain;
    plain.size = size;
    plain.add(body);
    Node shadowed = body;
    for (const auto& c : casts) {
        Node group = Node::group({0, 0, size.width, size.height}, {shadowed});
        group.shadows.push_back(
            Shadow{Color::black().withAlpha(c.opacity), c.radius, {0, c.dy}, std::nullopt});
        shadowed = group;
    }
    DisplayList list;
    list.size = size;
    list.add(shadowed);
    auto drawn = render(list, scale, Color::white(1));
    auto alone = render(plain, scale);
    if (!drawn || !alone) return 1e9;

    // Coverage so far and the shadow alphas cast on the way out, innermost first.
    Plane cover = alphaOf(*alone);
    const Plane body0 = cover;
    std::vector<Plane> shadows;
    for (const auto& c : casts) {
        // The caster moved down by dy (between whole pixels by linear interpolation), then blurred.
        Plane moved = cover;
        const double shift = c.dy * scale;
        const int whole = int(std::floor(shift));
        const double part = shift - whole;
        for (int y = 0; y < moved.height; ++y)
            for (int x = 0; x < moved.width; ++x)
                moved.v[std::size_t(y) * moved.width + x] =
                    (1 - part) * cover.at(x, y - whole) + part * cover.at(x, y - whole - 1);
        Plane s = gaussian(moved, c.radius / 2 * scale);
        for (auto& v : s.v)
            v *= c.opacity;
        for (std::size_t i = 0; i < cover.v.size(); ++i)
            cover.v[i] += (1 - cover.v[i]) * s.v[i];
        shadows.push_back(std::move(s));
    }
    double worst = 0;
    for (int y = 0; y < drawn->pixelHeight(); ++y)
        for (int x = 0; x < drawn->pixelWidth(); ++x) {
            if (body0.at(x, y) > 0) continue;
            double expected = 255;
            for (const auto& s : shadows)
                expected *= 1 - s.at(x, y);

            worst = std::max(worst, std::abs(expected - drawn->pixel(x, y).r));
        }
    return worst;
}

Node title() {
    TextRun run{"Refactor the parser", Font::system(10, FontWeight::medium),
                Color::white(1),       13,
                TextAlign::center,     false};
    return Node::text({20, 14, 120, 13}, run);
}

} // namespace

TEST(RendererShadow, HaloIsTheGaussianOfTheCastersAlphaTimesTheOpacity) {
    const Node square = Node::rect({50, 12, 24, 16}, Paint{Color::white(1), std::nullopt});
    struct Case {
        const char* what;
        Node body;
        std::vector<Cast> casts;
        double scale;
    };
    const Case cases[] = {
        // The tile title's two shadows, as a title is drawn on screen.
        {"title, both shadows, 2x", title(), {{0.75, 1, 0.5}, {0.45, 4, 0}}, 2},
        {"title, both shadows, 1x", title(), {{0.75, 1, 0.5}, {0.45, 4, 0}}, 1},
        {"title, the tight shadow alone, 2x", title(), {{1, 1, 0}}, 2},
        {"square, a wide shadow, 2x", square, {{1, 10, 0}}, 2},
        {"square, a very wide shadow, 1x", square, {{1, 25, 3}}, 1},
        // Moved clear of the square: solid in the middle, where white is darkened by the opacity.
        {"square, an offset shadow, 2x", square, {{0.45, 4, 22}}, 2},
    };
    for (const auto& c : cases)
        EXPECT_LE(largestHaloError(c.body, {160, 60}, c.casts, c.scale), 3) << c.what;
}
