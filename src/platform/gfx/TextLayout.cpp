/*
 * Lays out text with pango, either to measure it in points or to paint it on a cairo context. The
 * measuring calls share one layout, which prepare refills each time before its logical extents are
 * read. Drawing builds a layout of its own on the caller's context but goes through the same font,
 * metrics and unit helpers, so lines break where the measurement said they would. Points become
 * Pango units (1024 to a point) on the way in and are divided back on the way out.
 */
#include "platform/gfx/TextLayout.h"

#include <pango/pangocairo.h>

#include <cmath>

namespace platform::gfx {

namespace {

PangoWeight pangoWeight(FontWeight w) {
    switch (w) {
    case FontWeight::ultraLight:
        return PANGO_WEIGHT_ULTRALIGHT;
    case FontWeight::thin:
        return PANGO_WEIGHT_THIN;
    case FontWeight::light:
        return PANGO_WEIGHT_LIGHT;
    case FontWeight::regular:
        return PANGO_WEIGHT_NORMAL;
    case FontWeight::medium:
        return PANGO_WEIGHT_MEDIUM;
    case FontWeight::semibold:
        return PANGO_WEIGHT_SEMIBOLD;
    case FontWeight::bold:
        return PANGO_WEIGHT_BOLD;
    case FontWeight::heavy:
        return PANGO_WEIGHT_HEAVY;
    case FontWeight::black:
        return PANGO_WEIGHT_ULTRAHEAVY;
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return PANGO_WEIGHT_NORMAL;
}

// Owns one pango description and frees it on scope exit; a copy would free the same pointer twice.
struct FontDescription {
    PangoFontDescription* d;
    explicit FontDescription(const Font& font) : d(pango_font_description_new()) {
        pango_font_description_set_family(d, systemFontFamily);
        pango_font_description_set_weight(d, pangoWeight(font.weight));
        // Zero, negative, NaN and infinite sizes all become 1.
        double size = std::isfinite(font.size) && font.size > 0 ? font.size : 1;
        // An absolute size is not scaled by the context's resolution: 13 points is 13 × 1024 =
        // 13312 units at any dpi.
        pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
    }
    ~FontDescription() { pango_font_description_free(d); }
    FontDescription(const FontDescription&) = delete;
    FontDescription& operator=(const FontDescription&) = delete;
};

// Unhinted metrics and unrounded glyph positions: widths in points do not depend on the scale.
void setExactMetrics(PangoContext* context) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
}

// Rounds up so that text fits a width that was measured for it: 10.3 points is 10547.2 units and
// gives 10548. The small subtraction keeps floating-point noise just above a whole number from
// adding a unit.
int pangoUnits(double points) {
    double v = std::ceil(points * PANGO_SCALE - 1e-6);
    // Also catches NaN. The result must stay positive, because pango takes a width of -1 as no
    // wrapping.
    if (!(v >= 1)) return 1;
    if (v > 1e9) return 1'000'000'000;
    return static_cast<int>(v);
}

void setText(PangoLayout* layout, std::string_view text) {
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
}

// A height that is zero, negative, NaN or infinite clears the attributes, which leaves the font's
// own line height.
void setLineHeight(PangoLayout* layout, double lineHeight) {
    if (!(lineHeight > 0) || !std::isfinite(lineHeight)) {
        pango_layout_set_attributes(layout, nullptr);
        return;
    }
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_line_height_new_absolute(pangoUnits(lineHeight)));
    pango_layout_set_attributes(layout, attrs);
    // The layout holds its own reference to the list, so this drops only the local one.
    pango_attr_list_unref(attrs);
}

} // namespace

struct TextLayouter::Impl {
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;

    Impl() {
        fontMap = pango_cairo_font_map_new();
        context = pango_font_map_create_context(fontMap);
        setExactMetrics(context);
        layout = pango_layout_new(context);
    }
    ~Impl() {
        g_object_unref(layout);
        g_object_unref(context);
        g_object_unref(fontMap);
    }
    // The width is in Pango units, -1 for no wrapping. Font, width, wrap mode and text are set on
    // each call, so nothing carries over from the previous measurement; the next call overwrites
    // the layout returned here. The layout copies the description, so desc may die on return.
    PangoLayout* prepare(std::string_view text, const Font& font, int width) {
        FontDescription desc(font);
        pango_layout_set_font_description(layout, desc.d);
        pango_layout_set_width(layout, width);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        setText(layout, text);
        return layout;
    }
};

TextLayouter::TextLayouter() : impl_(std::make_unique<Impl>()) {}
TextLayouter::~TextLayouter() = default;

double TextLayouter::naturalWidth(std::string_view text, const Font& font) const {
    PangoRectangle logical;
    pango_layout_get_extents(impl_->prepare(text, font, -1), nullptr, &logical);
    return double(logical.width) / PANGO_SCALE;
}

double TextLayouter::lineHeight(const Font& font) const {
    PangoRectangle logical;
    // An empty text still has one line, as tall as the font.
    pango_layout_get_extents(impl_->prepare("", font, -1), nullptr, &logical);
    return double(logical.height) / PANGO_SCALE;
}

TextLayouter::Wrapped TextLayouter::wrap(std::string_view text, const Font& font, double width) const {
    PangoLayout* layout = impl_->prepare(text, font, pangoUnits(width));
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return {pango_layout_get_line_count(layout), double(logical.width) / PANGO_SCALE};
}

void drawText(cairo_t* cr, const TextRun& run, Size size) {
    if (run.text.empty()) return;
    PangoContext* context = pango_cairo_create_context(cr);
    setExactMetrics(context);
    PangoLayout* layout = pango_layout_new(context);
    FontDescription desc(run.font);
    pango_layout_set_font_description(layout, desc.d);
    setText(layout, run.text);
    setLineHeight(layout, run.lineHeight);
    double x = 0;
    if (run.wraps) {
        // Converts the width exactly as TextLayouter::wrap does; another rounding could move a
        // line break.
        pango_layout_set_width(layout, pangoUnits(size.width));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout, run.align == TextAlign::center     ? PANGO_ALIGN_CENTER
                                           : run.align == TextAlign::trailing ? PANGO_ALIGN_RIGHT
                                                                              : PANGO_ALIGN_LEFT);
    } else {
        // Without a layout width pango has nothing to align against, so the block is shifted as a
        // whole: 60 points of text in a 100 point frame leave a slack of 40, giving x = 20 centred
        // and 40 trailing. Text wider than the frame starts at 0.
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        double slack = size.width - double(logical.width) / PANGO_SCALE;
        if (slack > 0)
            x = run.align == TextAlign::center ? slack / 2 : run.align == TextAlign::trailing ? slack : 0;
    }
    cairo_save(cr);
    auto clamp = [](double v) { return std::isnan(v) ? 0.0 : std::fmin(std::fmax(v, 0.0), 1.0); };
    cairo_set_source_rgba(cr, clamp(run.color.red), clamp(run.color.green), clamp(run.color.blue),
                          clamp(run.color.alpha));
    cairo_move_to(cr, x, 0);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
    g_object_unref(context);
}

} // namespace platform::gfx
