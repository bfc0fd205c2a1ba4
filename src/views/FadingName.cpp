/*
 * Styles the name once and offers it to the layout in two forms, untouched or cut to two lines
 * under a fading mask, so the height on offer decides which is drawn.
 */
#include "views/FadingName.h"

namespace ui = platform::ui;
using platform::gfx::Color;

ui::View FadingName::body() const {
    if (text.empty()) return ui::empty();

    const ui::View whole = ui::text(text, font())
                               .lineHeight(lineHeight)
                               .multilineAlignment(platform::gfx::TextAlign::center)
                               .foreground(Color::white(1, 0.9));

    // The first line in full, the second fading out towards its right end.
    const ui::View mask = ui::vstack(
        {
            ui::fill(Color::white(1)).frame(std::nullopt, lineHeight),
            ui::fill(
                ui::linearGradient({{Color::white(1), 0}, {Color::white(1), fadeStart}, {Color::clear(), 1}}))
                .frame(std::nullopt, lineHeight),
        },
        0);
    // Fixed in height only, the text wraps at the offered width and keeps its full length; the
    // top-aligned 26-point frame then leaves two lines, matching the mask's two rows.
    const ui::View cut = whole.fixedSize(false, true)
                             .frame(std::nullopt, 2 * lineHeight, ui::Alignment::top)
                             .clipped()
                             .mask(mask);

    return ui::firstThatFits({whole.id("fadingName.whole"), cut.id("fadingName.cut")}, ui::Axes::vertical)
        .frame(ui::FlexFrameMod{.maxHeight = maxHeight});
}
