#pragma once
// ImagesPreview: the pictures queued for a tile's chat, side by side, in the preview panel the shell
// opens when a thumbnail is clicked.
//
// Each picture is scaled down (never up) to fit 520 × 420 with its aspect ratio kept, its corners
// rounded, and carries a remove button over its top-right corner. A tap on a button removes that
// picture, and closes the preview when it was the last one; a tap anywhere else on the preview, its
// padding and background included, closes it. The shell sizes the panel to the view's ideal size.
//
//   ui::Host host([&store, id, close, remove](ui::Locals&) {
//       return ImagesPreview{store, id, close, remove}.body();
//   }, size, measurer);
//
// `removeImage` is how a picture leaves the queue: the shell hands in the store's
// `removeImage(at:from:)`. The view reads the queue from `TileStore::tiles` (none when the tile is
// gone) and is rebuilt when the tile list changes. Main thread only.

#include "platform/gfx/Geometry.h"
#include "platform/ui/View.h"
#include "store/TileStore.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// Removes picture `at` from the queue of the tile `from` (the store's `removeImage(at, from)`).
using RemoveImage = std::function<void(std::int64_t at, const TileStore::TileID& from)>;

struct ImagesPreview {
    TileStore& store;
    TileStore::TileID id;
    std::function<void()> close;
    RemoveImage removeImage;

    static constexpr double maxWidth = 520;
    static constexpr double maxHeight = 420;
    static constexpr double spacing = 12;
    static constexpr double padding = 10;
    static constexpr double pictureRadius = 8;
    static constexpr double cornerRadius = 16;
    static constexpr double buttonSize = 22;
    static constexpr double buttonPadding = 6;

    // The size a picture of `natural` size is shown at.
    static platform::gfx::Size fitted(platform::gfx::Size natural);

    platform::ui::View body() const;

  private:
    void remove(std::size_t index) const;
};
