/*
 * Scales and shifts the picture before framing it, so the frame still fills whatever space is
 * offered.
 */
#include "views/MarkPicture.h"

namespace ui = platform::ui;

ui::View MarkPicture::view(double scale, double dx, double dy) const {
    return ui::image(image)
        .resizable(ui::ContentMode::fit)
        .id("mark")
        .scale(scale)
        .offset(dx, dy)
        .frame(ui::FlexFrameMod{.maxWidth = ui::infinity, .maxHeight = ui::infinity});
}
