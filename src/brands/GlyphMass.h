#pragma once
// Size factors for the symbol glyphs that tiles carry: a light, open glyph
// ("link", "pencil") looks smaller than a heavy, solid one ("cube.fill") at the
// same point size, so callers multiply their base size by `factor`: the tile
// draws its glyph at factor × 34 pt, the glyph picker at factor × 15 pt, the
// menu row at factor × 13 pt.
//
// A glyph is weighed once, as drawn at 34 pt and medium weight on a 64 pt
// square at 4 pixels per point: its ink (partial alpha counted), the convex
// hull of its ink rows, how round that hull is and how much of it the ink
// fills give its mass; its larger ink dimension gives its extent. A glyph of
// average mass (680) keeps its size; lighter ones grow and heavier ones
// shrink, within [0.82, 1.35], and never so far that the glyph would pass
// 48 pt at the 34 pt base.
//
// The bundle's symbols are weighed ahead of time: their weighings come with
// the program (GlyphWeights.inc, made by this same weighing from the bundle's
// documents and checked against them by the tests), so sizing a glyph draws
// nothing. Other names (tests' glyphs) are drawn and weighed on first use.
//
// Main thread only. Weighings are kept for the life of the process; a name
// that could not be weighed (unknown, or nothing drawn) gives factor 1 and is
// tried again at the next call.

#include "platform/gfx/Image.h"

#include <functional>
#include <optional>
#include <string_view>

class GlyphMass {
  public:
    static constexpr double basePointSize = 34;
    static constexpr double averageMass = 680;
    static constexpr double smallestFactor = 0.82;
    static constexpr double largestFactor = 1.35;
    static constexpr double largestExtent = 48; // points, at the base size
    // The weighing canvas: `canvasSide` pixels for `canvasPoints` points.
    static constexpr int canvasSide = 256;
    static constexpr double canvasPoints = 64;

    struct Weighing {
        double mass = 0;   // see above; 0 when nothing could be weighed
        double extent = 0; // points
        bool operator==(const Weighing&) const = default;
    };

    // Gives the symbol of a name drawn at the base size and medium weight, the image's point
    // size being the glyph's natural size; none for a name it does not know.
    using Provider = std::function<std::optional<platform::gfx::Image>(std::string_view name)>;

    // The size factor of a symbol name (1 when it cannot be weighed).
    static double factor(std::string_view name);
    // The cached weighing of a name, weighing it when there is none.
    static Weighing weigh(std::string_view name);
    // The weighing of a drawn glyph, without the cache.
    static Weighing weighImage(const platform::gfx::Image& glyph);
    // The bundle symbol of a name drawn and weighed now (no cache, no recorded weighing); nothing
    // for a name the bundle lacks.
    static Weighing weighSymbol(std::string_view name);
    // The weighing recorded for a bundle symbol; none for a name without one.
    static std::optional<Weighing> recorded(std::string_view name);

    // Tests: draws symbols with `provider` instead of the bundle's symbols (an empty provider
    // goes back to them), and forgets every weighing.
    static void setProviderForTesting(Provider provider);
    static void resetForTesting();
    // Tests: how many glyphs were drawn and weighed since the last reset.
    static int weighingsForTesting();
};
