#pragma once
// Optical sizing of marks: pictures from many sources (site icons, brand marks,
// application icons) fill their square to very different degrees, so a bubble
// scales each one until its ink reaches the same radius, and applies a tuned
// correction per sizing key on top.
//
// Sizing keys name a picture source: a brand key ("claude", "sv:<slug>", ...),
// "site:" + host, or "app:" + bundle identifier (or application name).
//
// Corrections come from two bundle resources, each one JSON object mapping a
// sizing key to [factor, dx, dy] (factor multiplies the mark's size, dx and dy
// move it right and down in points): "MarkOverrides" always, "MarkWeights" only
// while the user default "visualMass" is true when the tables are first used.
// A member whose array does not hold exactly three numbers is dropped; a
// missing or unreadable file, text that is not JSON, or any member that is not
// an array of numbers leaves that table empty.
//
// Main thread only. The tables are read once; measured scales are kept for the
// life of the process under their key (the first picture measured under a key
// decides its scale). Every failure gives a neutral value and no message.

#include "platform/gfx/Image.h"

#include <map>
#include <string>
#include <string_view>

class OpticalMass {
  public:
    // A correction: size factor and offset in points (right and down).
    struct Fix {
        double factor = 1;
        double dx = 0;
        double dy = 0;
        bool operator==(const Fix&) const = default;
    };
    using Table = std::map<std::string, Fix, std::less<>>;

    // Side of the square bitmap a picture is measured in, in pixels.
    static constexpr int measureSide = 128;
    // Pixels with an alpha above this (of 255) count as ink.
    static constexpr int inkAlpha = 64;
    // Limits of the measured scale.
    static constexpr double largestScale = 1.6;

    // The "MarkOverrides" table, read at first use.
    static const Table& overrides();
    // The "MarkWeights" table when "visualMass" was true at first use, else empty.
    static const Table& weights();

    // The weights entry combined with the overrides entry of a key (factors multiplied,
    // offsets added); a key in neither table gives (1, 0, 0).
    static Fix fix(std::string_view key);

    // The measured scale of a picture, cached under `key`: 1 for a picture without a positive
    // size, otherwise what brings its farthest ink to the circle inscribed in its square
    // (at most `largestScale`).
    static double scale(const platform::gfx::Image& image, std::string_view key);

    // The measure behind `scale`, without the cache; none when the picture cannot be drawn.
    static std::optional<double> measure(const platform::gfx::Image& image);

    // A correction table from its JSON text, by the rules above.
    static Table parse(std::string_view json);

    // Tests: forgets the tables and the measured scales.
    static void resetForTesting();
};
