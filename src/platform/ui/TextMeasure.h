#pragma once
// Text measurement for layout, behind one interface.
//
// `PangoTextMeasurer` measures real text with the fonts the renderer draws with. `FixedTextMeasurer`
// gives every character the same advance and every line the same height, so layout tests get
// numbers that can be worked out by hand and do not depend on the installed fonts:
//
//   advance of one character  = font.size × advanceFactor (0.5 by default)
//   height of one line        = font.size × lineFactor    (1.25 by default)
//
// It wraps at spaces, greedily, and breaks a word longer than the width between characters; "\n"
// always breaks. Characters are counted as UTF-8 code points.

#include "platform/gfx/TextLayout.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform::ui {

using gfx::Font;
using gfx::FontWeight;

class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;

    // The width of the text on one line, in points.
    virtual double naturalWidth(std::string_view text, const Font& font) const = 0;
    // The height of one line of the font, in points.
    virtual double lineHeight(const Font& font) const = 0;
    // The lines of the text wrapped to `width` points, and the width of the widest of them.
    struct Wrapped {
        int lines = 0;
        double width = 0;
        bool operator==(const Wrapped&) const = default;
    };
    virtual Wrapped wrap(std::string_view text, const Font& font, double width) const = 0;

    // The height of the text wrapped to `width`, each line `lineHeight` high (0: the font's).
    double wrappedHeight(std::string_view text, const Font& font, double width, double lineHeight = 0) const;
};

class FixedTextMeasurer final : public TextMeasurer {
  public:
    explicit FixedTextMeasurer(double advanceFactor = 0.5, double lineFactor = 1.25)
        : advance_(advanceFactor), line_(lineFactor) {}
    double naturalWidth(std::string_view text, const Font& font) const override;
    double lineHeight(const Font& font) const override { return font.size * line_; }
    Wrapped wrap(std::string_view text, const Font& font, double width) const override;

  private:
    double advance_;
    double line_;
};

// Pango measurement with a cache of the answers of the last few thousand questions (texts, fonts and
// widths repeat from one rebuild to the next). Main thread only.
class PangoTextMeasurer final : public TextMeasurer {
  public:
    PangoTextMeasurer();
    ~PangoTextMeasurer() override;
    double naturalWidth(std::string_view text, const Font& font) const override;
    double lineHeight(const Font& font) const override;
    Wrapped wrap(std::string_view text, const Font& font, double width) const override;

  private:
    struct Cache;
    std::unique_ptr<gfx::TextLayouter> layouter_;
    std::unique_ptr<Cache> cache_;
};

} // namespace platform::ui
