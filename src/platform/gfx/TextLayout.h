#pragma once
// Fonts and text drawing with pango.
//
// A `Font` is the system font family at a point size and a weight. On Linux the family is
// `systemFontFamily` (whatever of it fontconfig finds; weights the installed faces lack fall to the
// nearest face). Text is laid out and drawn with hinting of metrics off, so a text measures the same
// number of points at every scale factor and lines break at the same words at 1x and 2x.
//
// Main thread only (the pango context used for measuring belongs to its `TextLayouter`).

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"

#include <memory>
#include <string>
#include <string_view>

typedef struct _cairo cairo_t;

namespace platform::gfx {

enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

struct Font {
    double size = 13;
    FontWeight weight = FontWeight::regular;

    static constexpr Font system(double size, FontWeight weight = FontWeight::regular) {
        return {size, weight};
    }
    bool operator==(const Font&) const = default;
};

// The family list handed to fontconfig for the system font.
inline constexpr const char* systemFontFamily = "SF Pro Text, Helvetica Neue, DejaVu Sans, sans-serif";

enum class TextAlign { leading, center, trailing };

// A run of text as it is drawn in a frame: wrapped at words to the frame's width (or kept on one line),
// each line `lineHeight` points high (0: the font's own line height), lines aligned by `align`.
// Text that does not fit the frame is drawn beyond it (clipping is the caller's).
struct TextRun {
    std::string text;
    Font font;
    Color color = Color::white(1);
    double lineHeight = 0;
    TextAlign align = TextAlign::leading;
    bool wraps = true;
    bool operator==(const TextRun&) const = default;
};

// Measures and draws text with pango. Keeps one pango context for measuring.
class TextLayouter {
  public:
    TextLayouter();
    ~TextLayouter();
    TextLayouter(const TextLayouter&) = delete;
    TextLayouter& operator=(const TextLayouter&) = delete;

    // The width of the text on one line (explicit line breaks still break), in points.
    double naturalWidth(std::string_view text, const Font& font) const;
    // The height of one line of the font, in points.
    double lineHeight(const Font& font) const;
    // The number of lines and the widest line of the text wrapped at words to `width` points
    // (a word wider than the width is broken between characters).
    struct Wrapped {
        int lines = 0;
        double width = 0;
    };
    Wrapped wrap(std::string_view text, const Font& font, double width) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Draws the run into the rectangle (0, 0, size) of the context's user space.
void drawText(cairo_t* cr, const TextRun& run, Size size);

} // namespace platform::gfx
