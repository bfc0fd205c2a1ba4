// The picture preview: a floating panel with every picture queued on one tile, opened by a click
// on one of its thumbnails. It grows out of a small square beside the tile to the centre of the
// tile's screen and shrinks back into it when it closes: on a second click on the same tile's
// thumbnails, on a click or key press that goes to another application, on a click on the preview
// itself, or when its last picture is removed. At most one preview is open.

#include "app/TileAppDelegate.h"

#include <utility>

#include "platform/ui/Animation.h"
#include "platform/ui/HostContent.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Screen.h"
#include "views/PicturePreview.h"

using platform::gfx::Rect;
using platform::gfx::Size;

void TileAppDelegate::showImages(const TileID& of) {
    namespace ui = platform::ui;
    if (previewPanel && previewTile == of) {
        closeImages(true);
        return;
    }
    closeImages(false);

    if (store.images(of).empty()) return;
    const auto tilePanel = panels.find(of);
    if (tilePanel == panels.end()) return;

    TileStore* tiles = &store;
    const TileID id = of;
    ui::Host::Builder build = [tiles, id](ui::Locals&) {
        const auto close = [] {
            if (auto self = shared()) self->closeImages(true);
        };
        const RemoveImage remove = [tiles](std::int64_t at, const TileID& from) {
            tiles->removeImage(at, from);
        };
        return ImagesPreview{*tiles, id, close, remove}.body();
    };
    // The panel takes the view's ideal size.
    ui::Locals measuring;
    const Size size = ui::Layout::make(build(measuring), ui::Proposal::unspecified(), *measurer_).size();
    auto panel = ui::Panel::make(Rect({0, 0}, size), ui::style::borderless | ui::style::nonactivatingPanel);
    panel->setLevel(ui::level::popUpMenu);
    panel->setOpaque(false);
    panel->setBackgroundColor(platform::gfx::Color::clear());
    panel->setHasShadow(true);
    panel->setCollectionBehavior(ui::collection::canJoinAllSpaces | ui::collection::fullScreenAuxiliary);
    panel->setContent(std::make_shared<ui::HostContent>(std::move(build), size, *measurer_));

    // Centred on the visible frame of the tile's screen (the main screen when it is on none).
    const TilePanel& tile = *tilePanel->second;
    auto screen = tile.screen();
    if (!screen) screen = ui::Screens::main();
    const Rect bound = screen ? screen->visibleFrame : Rect();
    const Rect target(bound.midX() - size.width / 2, bound.midY() - size.height / 2, size.width, size.height);

    const Rect corner(tile.frame().maxX() - previewCornerInset, tile.frame().minY() + previewCornerInset,
                      previewCornerSide, previewCornerSide);
    previewCorner = corner;
    previewTile = of;

    panel->setFrame(corner, false);
    panel->setAlpha(previewStartAlpha);
    panel->orderFrontRegardless();
    ui::AnimationGroup group;
    group.duration = previewOpenDuration;
    group.timing = ui::Timing::defaultTiming;
    ui::animate(group, [&](ui::Animator& animator) {
        animator.setFrame(*panel, target, true);
        animator.setAlpha(*panel, 1);
    });
    previewPanel = std::move(panel);

    // A click or key press that goes to another application closes the preview; without the
    // monitor it closes only through a thumbnail or its own content.
    const auto monitor = ui::EventMonitor::addGlobal(
        ui::leftMouseDownMask | ui::rightMouseDownMask | ui::keyDownMask, [](const ui::Event&) {
            if (auto self = shared()) self->closeImages(true);
        });
    if (monitor) previewMonitors.push_back(*monitor);
}

void TileAppDelegate::closeImages(bool animated) {
    namespace ui = platform::ui;
    for (const auto token : previewMonitors)
        ui::EventMonitor::remove(token);
    previewMonitors.clear();

    if (auto panel = std::exchange(previewPanel, nullptr)) {
        if (animated && previewCorner) {
            ui::AnimationGroup group;
            group.duration = previewCloseDuration;
            group.timing = ui::Timing::easeIn;
            const Rect corner = *previewCorner;
            // The shrinking panel is no longer the delegate's; the completion keeps it until
            // it is off the screen.
            ui::animate(
                group,
                [&](ui::Animator& animator) {
                    animator.setFrame(*panel, corner, true);
                    animator.setAlpha(*panel, 0);
                },
                [panel] { panel->orderOut(); });
        } else {
            panel->orderOut();
        }
    }
    previewTile.reset();
}
