#pragma once
// Symbol images: small line and solid pictures named like "star.fill" or "xmark.circle.fill",
// drawn at a point size and a weight in the colours asked for.
//
// The artwork is the bundle's Symbols folder, one document per symbol name (resources/README.md
// describes it). A symbol is drawn so that a typical glyph is about as tall as its point size; the
// image is trimmed to its ink, so its point size is the glyph's natural size (a "star.fill" at
// 34 pt is about 35 × 33 pt). The weight sets the width of the lines of stroked symbols and thickens
// solid ones slightly from regular on.
//
// Colours: one colour draws every layer; a palette draws the primary layer in its first colour and
// the secondary layer in its second ("xmark.circle.fill": a white cross over a dark disc). Drawn in
// one colour, a symbol with two layers shows the secondary layer with the primary one cut out of it.
//
// An unknown or malformed name gives no image. Symbol names come from saved settings too, so only
// names made of lowercase ASCII letters and digits separated by single dots are looked up.
//
// Main thread only: the documents read from the bundle are kept, unlocked, for the process, and the
// last few hundred images drawn are kept too, so drawing a symbol again costs a look-up.

#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::gfx {

enum class SymbolWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

class Symbols {
  public:
    // The symbol in one colour, at `scale` pixels per point.
    static std::optional<Image> image(std::string_view name, double pointSize, SymbolWeight weight,
                                      const Color& color, double scale = 2);
    // The symbol in a palette: the primary layer in palette[0], the secondary layer in palette[1]
    // (palette[0] when there is only one colour). An empty palette gives no image.
    static std::optional<Image> image(std::string_view name, double pointSize, SymbolWeight weight,
                                      std::span<const Color> palette, double scale = 2);

    // Whether the bundle has a document for the name (the name checked as above).
    static bool exists(std::string_view name);

    // The width of a stroked symbol's lines for a weight, in units of its 24-unit design grid.
    static double strokeWidth(SymbolWeight weight);

    // The symbol document as it is drawn: the bundle's document with the weight's line widths and
    // the colours applied (the palette as for image()). None for an unknown name or an empty palette.
    static std::optional<std::string> document(std::string_view name, SymbolWeight weight,
                                               std::span<const Color> palette);

    // Forgets the documents read and the images drawn so far (tests that point the bundle at another
    // folder, benchmarks of the first drawing).
    static void forgetDocuments();
};

// Shorthand for Symbols::image in one colour.
std::optional<Image> symbolImage(std::string_view name, double pointSize, SymbolWeight weight,
                                 const Color& color, double scale = 2);

} // namespace platform::gfx
