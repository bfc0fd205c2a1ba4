// Text measurement for the simulated window server's menus and menu bar
// (pango, with the system font's stand-in).

#include <pango/pangocairo.h>

#include <memory>

#include "platform/sim/ShellState.h"

namespace platform::sim {

// Measures one text by laying it out in a fresh pango layout and returning its logical width in
// whole pixels, with empty text answered as 0 before pango is touched.
double shell::textWidth(const std::string& text, double size, bool bold) {
    if (text.empty()) return 0;
    static PangoFontMap* fontMap = pango_cairo_font_map_get_default();
    std::unique_ptr<PangoContext, void (*)(gpointer)> context(pango_font_map_create_context(fontMap),
                                                              g_object_unref);
    std::unique_ptr<PangoLayout, void (*)(gpointer)> layout(pango_layout_new(context.get()), g_object_unref);
    PangoFontDescription* font = pango_font_description_from_string("Sans");
    // An absolute size is in device units and ignores the font resolution, so size 13 is passed as
    // 13 * 1024 = 13312 and stays 13 pixels.
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout.get(), font);
    pango_font_description_free(font);
    pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(text.size()));
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout.get(), &w, &h);
    return w;
}

} // namespace platform::sim
