/*
 * Works out how much a symbol should grow or shrink so that light and heavy glyphs look alike in
 * size. factor() asks weigh(), which takes the first answer it finds among the recorded table, the
 * weighings kept from earlier calls and a fresh drawing. A fresh drawing goes through
 * weighImage(), which rasterises the glyph on a fixed canvas and reads nothing but its alpha. The
 * kept weighings, the test provider and the counter share one State, and both a reset and a change
 * of provider empty the weighings.
 */
#include "brands/GlyphMass.h"

#include "platform/Caches.h"
#include "platform/gfx/Hull.h"
#include "platform/gfx/Renderer.h"
#include "platform/gfx/Symbols.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

using platform::gfx::Image;

namespace {

// The two maps are filled together under the same name, and weigh() treats a name as known just
// when both have it.
struct State {
    std::map<std::string, double, std::less<>> masses;
    std::map<std::string, double, std::less<>> extents;
    GlyphMass::Provider provider;
    int weighings = 0;
};

struct Recorded {
    std::string_view name;
    double mass;
    double extent;
};

// Sorted by name.
constexpr Recorded recordedWeighings[] = {
#include "brands/GlyphWeights.inc"
};

State& state() {
    static State s;
    // The provider is a test setting, not part of the cache: the reset keeps it.
    [[maybe_unused]] static const bool enrolled =
        platform::caches::enrol("glyphMass", &GlyphMass::resetForTesting);
    return s;
}

constexpr double pixelsPerPoint = GlyphMass::canvasSide / GlyphMass::canvasPoints;

std::optional<Image> bundleSymbol(std::string_view name) {
    // Asked first so that an unknown name stays quiet: a failed weighing logs nothing.
    if (!platform::gfx::Symbols::exists(name)) return std::nullopt;
    // The colour has no effect on the result, since weighImage() looks at alpha alone.
    return platform::gfx::Symbols::image(name, GlyphMass::basePointSize, platform::gfx::SymbolWeight::medium,
                                         platform::gfx::Color::white(1), pixelsPerPoint);
}

using Corner = platform::gfx::Point;

} // namespace

// A solid 10 × 10 pt square covers 40 × 40 pixels: ink and hull are 100 square points each, fill
// is 1 and roundness is 4/π, about 1.27, so the mass is about 162 and the extent 10. An unusable
// size, a failed drawing or missing ink gives the zero Weighing, which callers read as not
// weighed.
GlyphMass::Weighing GlyphMass::weighImage(const Image& glyph) {
    const double w = glyph.size().width, h = glyph.size().height;
    if (!(std::isfinite(w) && w > 0 && std::isfinite(h) && h > 0) || glyph.isEmpty()) return {};

    // The glyph at its natural size, centred on the canvas.
    platform::gfx::DisplayList list;
    list.size = {canvasPoints, canvasPoints};
    list.add(platform::gfx::Node::image({(canvasPoints - w) / 2, (canvasPoints - h) / 2, w, h}, glyph));
    auto bitmap = platform::gfx::render(list, pixelsPerPoint);
    if (!bitmap || bitmap->pixelWidth() != canvasSide || bitmap->pixelHeight() != canvasSide) return {};

    std::uint64_t totalAlpha = 0;
    std::vector<Corner> corners;
    const std::uint8_t* p = bitmap->data();
    for (int y = 0; y < canvasSide; ++y) {
        const std::uint8_t* row = p + std::size_t(y) * bitmap->bytesPerRow();
        int x0 = -1, x1 = -1;
        for (int x = 0; x < canvasSide; ++x) {
            const std::uint8_t a = row[4 * x + 3];
            totalAlpha += a;
            // Pixels at 64 or below still add to the ink but do not stretch the hull, so a faint
            // fringe leaves outline and extent alone.
            if (a > 64) {
                if (x0 < 0) x0 = x;
                x1 = x;
            }
        }
        if (x0 < 0) continue;
        // These are corners of pixel squares, not pixel centres, so even a single pixel spans an
        // area of 1.
        corners.push_back({double(x0), double(y)});
        corners.push_back({double(x0), double(y + 1)});
        corners.push_back({double(x1 + 1), double(y)});
        corners.push_back({double(x1 + 1), double(y + 1)});
    }
    if (corners.empty()) return {};

    const double pixelsPerSquarePoint = pixelsPerPoint * pixelsPerPoint;
    const double ink = double(totalAlpha) / 255 / pixelsPerSquarePoint;

    // The bounds have to be taken before the hull is built, because that call moves the corners
    // away.
    double minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const auto& c : corners) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }

    const auto hull = platform::gfx::convexHull(std::move(corners));
    double perimeter = 0;
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const Corner& a = hull[i];
        const Corner& b = hull[(i + 1) % hull.size()];
        perimeter += std::hypot(b.x - a.x, b.y - a.y);
    }
    const double area =
        platform::gfx::polygonArea(hull); // at least one pixel: every ink row spans a pixel square
    if (!(area > 0)) return {};
    const double hullPoints = area / pixelsPerSquarePoint;
    // Faint pixels outside the hull count as ink, so without the limit the ratio could pass 1.
    const double fill = std::min(ink / hullPoints, 1.0);
    // This is 1 for a circle and larger for longer shapes. Perimeter and area are both in pixels,
    // so the unit cancels out.
    const double roundness = perimeter * perimeter / (4 * std::numbers::pi * area);
    // The exponents 0.7 and 0.3 add up to 1, which keeps the mass in square points. Roundness
    // weighs more the fuller the hull is, up to its square.
    const double mass = std::pow(ink, 0.7) * std::pow(hullPoints, 0.3) * std::pow(roundness, 2 * fill);
    const double extent = std::max(maxX - minX, maxY - minY) / pixelsPerPoint;
    return {mass, extent};
}

GlyphMass::Weighing GlyphMass::weighSymbol(std::string_view name) {
    auto glyph = bundleSymbol(name);
    if (!glyph) return {};
    ++state().weighings;
    return weighImage(*glyph);
}

// The binary search depends on the table's order. It yields the first entry not less than the
// name, which may be the end or another name, hence both checks.
std::optional<GlyphMass::Weighing> GlyphMass::recorded(std::string_view name) {
    const auto* end = std::end(recordedWeighings);
    const auto* hit = std::lower_bound(std::begin(recordedWeighings), end, name,
                                       [](const Recorded& r, std::string_view n) { return r.name < n; });
    if (hit == end || hit->name != name) return std::nullopt;
    return Weighing{hit->mass, hit->extent};
}

GlyphMass::Weighing GlyphMass::weigh(std::string_view name) {
    auto& s = state();
    // With a provider set the recorded table is bypassed, so a test's glyph is weighed even if its
    // name is also recorded.
    if (!s.provider)
        if (auto r = recorded(name)) return *r;
    auto mass = s.masses.find(name);
    auto extent = s.extents.find(name);
    if (mass != s.masses.end() && extent != s.extents.end()) return {mass->second, extent->second};

    Weighing weighing;
    if (s.provider) {
        auto glyph = s.provider(name);
        if (!glyph) return {};
        ++s.weighings;
        weighing = weighImage(*glyph);
    } else {
        weighing = weighSymbol(name);
    }
    if (!(weighing.mass > 0)) return {}; // nothing drawn: not kept, tried again
    s.masses.insert_or_assign(std::string(name), weighing.mass);
    s.extents.insert_or_assign(std::string(name), weighing.extent);
    return weighing;
}

double GlyphMass::factor(std::string_view name) {
    const Weighing w = weigh(name);
    if (!(w.mass > 0)) return 1;
    const double byMass = std::pow(averageMass / w.mass, 0.4);
    const double byExtent = largestExtent / std::max(w.extent, 1.0);
    return std::max(std::min({byMass, byExtent, largestFactor}), smallestFactor);
}

// Weighings from the previous source must go, or weigh() would answer with old numbers for the
// same names.
void GlyphMass::setProviderForTesting(Provider provider) {
    auto& s = state();
    s.provider = std::move(provider);
    s.masses.clear();
    s.extents.clear();
    s.weighings = 0;
}

void GlyphMass::resetForTesting() {
    auto& s = state();
    s.masses.clear();
    s.extents.clear();
    s.weighings = 0;
}

int GlyphMass::weighingsForTesting() {
    return state().weighings;
}
