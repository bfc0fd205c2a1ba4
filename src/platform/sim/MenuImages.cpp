// The simulated system's standard menu pictures.

#include "platform/gfx/Symbols.h"
#include "platform/ui/Menu.h"

namespace platform::ui {

gfx::Image MenuItem::onStateTemplateImage() {
    // The system always has it: a check mark in black, drawn at twice the pixels of its points.
    if (auto image =
            gfx::symbolImage("checkmark", 11, gfx::SymbolWeight::semibold, gfx::Color{0, 0, 0, 1}, 2))
        return *image;
    auto blank = gfx::Image::bitmap(28, 26);
    return blank ? blank->withSize({14, 13}) : gfx::Image();
}

} // namespace platform::ui
