/*
 * Turns the images queued on one tile into a row of shrunken pictures over a translucent dark
 * ground. Nothing is cached here: body() and remove() both look the tile up in the store when they
 * run, and a missing tile gives an empty row. Button taps go through remove(), which hands the
 * position to the callback and may then close the panel.
 */
#include "views/PicturePreview.h"

#include <algorithm>
#include <string>

namespace ui = platform::ui;
using platform::gfx::Color;
using platform::gfx::Size;

Size ImagesPreview::fitted(Size natural) {
    // An empty or negative size would otherwise be divided by below.
    if (natural.width <= 0 || natural.height <= 0) return {0, 0};
    // The 1.0 keeps small pictures at their own size. A 1040 × 420 picture gets min(1, 0.5, 1) =
    // 0.5 and shows at 520 × 210.
    const double scale = std::min({1.0, maxWidth / natural.width, maxHeight / natural.height});
    return {natural.width * scale, natural.height * scale};
}

void ImagesPreview::remove(std::size_t index) const {
    if (removeImage) removeImage(static_cast<std::int64_t>(index), id);
    // Looked up only after the callback, so the test sees the queue as the callback left it.
    const auto tile = store.tile(id);
    if ((!tile || tile->queuedImages.empty()) && close) close();
}

ui::View ImagesPreview::body() const {
    const auto tile = store.tile(id);
    std::vector<ui::View> items;
    if (tile) {
        items.reserve(tile->queuedImages.size());
        // Each tap handler copies the whole value and its position k, so it doesn't depend on this
        // object outliving body(). The copy still refers to the same store, which must outlive the
        // view.
        for (std::size_t k = 0; k < tile->queuedImages.size(); ++k) {
            const auto& picture = tile->queuedImages[k];
            const ui::View button =
                ui::symbol("xmark.circle.fill", buttonSize, platform::gfx::SymbolWeight::regular,
                           {Color::white(1), Color::black().withAlpha(0.75)})
                    .padding(buttonPadding)
                    .contentShape(ui::Shape::circle())
                    .onTap([self = *this, k] { self.remove(k); })
                    .id("remove." + std::to_string(k));
            items.push_back(ui::image(picture)
                                .resizable(ui::ContentMode::fit)
                                .frame(fitted(picture.size()))
                                .clipShape(ui::Shape::continuousRoundedRect(pictureRadius))
                                .overlay(button, ui::Alignment::topTrailing)
                                .id("picture." + std::to_string(k)));
        }
    }
    const ui::View ground = ui::zstack({ui::material(ui::Material::ultraThin),
                                        ui::shape(ui::Shape::continuousRoundedRect(cornerRadius))
                                            .fill(Color::rgb(0.09, 0.09, 0.11, 0.6))})
                                .clipShape(ui::Shape::continuousRoundedRect(cornerRadius));
    return ui::hstack(std::move(items), spacing)
        .padding(padding)
        .background(ground)
        .contentShape(ui::Shape::rectangle())
        .onTap([close = close] {
            if (close) close();
        })
        .appearance(platform::gfx::Appearance::dark)
        .id("preview");
}
