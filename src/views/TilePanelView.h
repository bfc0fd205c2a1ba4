#pragma once
// The content of one tile panel: the tile, the row that hangs off its lower right (bubbles, the pin
// hint, thumbnails of the pictures queued for the tile's chat) and the title box under it, which
// turns into an inline rename field while the tile's name is being edited.
//
// The shell's entry point is `TileWindowContent`: it builds the whole panel for a tile id from the
// store and the host's view-local state, and is rebuilt by the host whenever a store value it read
// changes:
//
//   ui::Host host([&store, id, end](ui::Locals& local) {
//       return TileWindowContent{store, id, end}.body(local);
//   }, {panelWidth(tile, hint), panelHeight}, measurer);
//
// The rename field shows and edits the store's `draftName`; the shell fills it with the tile's name
// when it begins an edit, so that building the view writes nothing to the store. `end` is how an
// inline rename ends: the shell hands in the store's `endEditing(id, name)`
// (`[&store](const auto& id, const auto& name) { store.endEditing(id, name); }`); Return calls it with
// the draft, Escape with no name.
//
// Geometry (store/TileLayout.h): the content is a column of the 88 pt tile over the 132 × 30 title
// box, padded by `rowPadding` on every side and by `trailingRoom` on the right, so the tile's
// top-left corner lands at (`tileLeft`, `rowPadding`) = (46, 24), where the shell's hit tests expect
// it. The row starts at (64, 64) from the tile's corner: the bubble row framed to exactly
// `bubbleSize` + `bubblesRoom` wide, then, 4 apart, the pin hint in a frame of `pinHintRoom` − 4
// and the thumbnails, 24 pt each and 4 apart. Thumbnail k so lies where `bubbleRowHit` finds ~k,
// with or without the hint. The views take no clicks: the shell does all mouse handling.
//
// A panel whose tile is gone draws nothing. Main thread only.

#include "places/Tile.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Host.h"
#include "platform/ui/View.h"
#include "store/TileLayout.h"
#include "store/TileStore.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Ends an inline rename: the tile's id and the typed name, none when the edit is abandoned.
using EndEditing = std::function<void(const TileStore::TileID&, const std::optional<std::string>&)>;

// The tile's frosted ground: the heads-up material under a dark tint, in a rounded square. With
// `squircle` the shape is a continuous rounded rectangle of exactly that size, else a rounded
// rectangle with circular corners that fits any frame.
struct Glass {
    double radius = 30;
    std::optional<platform::gfx::Size> squircle;

    static constexpr platform::gfx::Color tint = platform::gfx::Color::rgb(0.09, 0.09, 0.11, 0.55);

    platform::ui::View body() const;
};

// The two-line lesson words inside a tile: "⌘" over "click to pin" in an empty tile (the pin
// words), the cursor arrow over "right-click" in a tile with bubbles (the menu hint).
struct TileWords {
    bool cursor = false;
    platform::gfx::Color tint = grey;

    static constexpr std::string_view key = "⌘";
    static constexpr std::string_view pin = "click to pin";
    static constexpr std::string_view actions = "right-click";
    static constexpr double keySize = 34;
    static constexpr double wordsSize = 11;
    static constexpr platform::gfx::Color grey = platform::gfx::Color::white(0.72);

    platform::ui::View body() const;
};

// The caption right of the bubble row while the pin hint shows.
struct PinHint {
    static constexpr std::string_view words = "⌘ click to unpin";
    static constexpr double size = 11;
    static constexpr double room = pinHintRoom;

    // Drawn in a frame of `room` − 4 (the row's spacing), so that what follows starts `room` past the
    // bubble row's end.
    platform::ui::View body() const;
};

// The thumbnail of a queued picture, with the removal veil while Command is held over it.
struct TileThumbnail {
    platform::gfx::Image picture;
    bool veiled = false;

    static constexpr double radius = 5;

    platform::ui::View body() const;
};

// The tile and the row that hangs off it.
struct TileView {
    Tile tile;
    TileStore& store;

    // Lit: the tile's place is in front, or the pointer is over it.
    bool lit() const;
    // The outline colour, absent for none.
    std::optional<platform::gfx::Color> outlineColor() const;
    platform::gfx::Color strokeColor() const;
    double strokeWidth() const { return lit() ? 2 : 1; }
    // The ground handed to the bubble row: the default bubble ground washed with 8 % of the outline.
    platform::gfx::Color bubbleGround() const;
    // The glyph's symbol name and size (34 pt times its mass factor).
    std::string glyphName() const;
    double glyphSize() const;

    platform::ui::View body(platform::ui::Locals& local) const;

  private:
    platform::ui::View content() const;
    platform::ui::View glyph(platform::gfx::Color color, double opacity) const;
    platform::ui::View row(platform::ui::Locals& local) const;
};

// The root view of a tile panel; see the top of this file.
struct TileWindowContent {
    TileStore& store;
    TileStore::TileID id;
    EndEditing endEditing;

    // The title and rename shadows.
    static platform::ui::View withTitleShadows(platform::ui::View view);
    // The timing of the name fading in and out.
    static constexpr platform::ui::Curve nameCurve = platform::ui::Curve::cubic(0.16, 1, 0.3, 1);
    static constexpr double nameFade = 0.14;

    platform::ui::View body(platform::ui::Locals& local) const;

  private:
    platform::ui::View titleBox(const Tile& tile) const;
    platform::ui::View renameField() const;
};
