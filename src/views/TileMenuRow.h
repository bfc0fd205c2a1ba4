#pragma once
// TileMenuRow: one tile in the status menu. From the left: the eye (hide or
// show the tile), the tile's name (a click brings its chat forward and closes
// the menu), the context bar when the tile's chat context is known (under the
// pointer it offers "/compact"), and the tile's glyph, which turns into a
// remove button under the pointer.
//
// The row reads its tile from the store at every build and changes nothing
// itself: each control calls a store operation, records a usage event, or calls
// back into the menu. Its three hover flags are view-local state of the host,
// under keys that carry the tile's id, so several rows can share one host.
//
//   TileMenuRow row{id, store, [&] { menu->cancelTracking(); }, {}, remove};
//   ui::Host host([row](ui::Locals& local) { return row.body(local); }, {238, 25}, measurer);
//
// Main thread only.

#include "places/Tile.h"
#include "platform/ui/Host.h"
#include "platform/ui/View.h"
#include "store/TileStore.h"

#include <functional>
#include <string>

struct TileMenuRow {
    using TileID = TileStore::TileID;
    using Action = std::function<void()>;

    TileID id;
    TileStore* store = nullptr;
    // Closes the whole status menu.
    Action close;
    // Called after the tile was removed; the shell points it at dropping this row's item.
    Action removed;
    // Removes the tile from the store (the store's removal; the shell passes it in).
    std::function<void(const TileID&)> remove;

    static constexpr double inset = 14;
    static constexpr double eyeSlot = 22;
    static constexpr double width = 238;
    static constexpr double contextRoom = 30;
    static constexpr double eyeCenter = inset + eyeSlot / 2;
    static constexpr double height = 25;
    static constexpr double spacing = 10;
    static constexpr double glyphSlot = 18;
    static constexpr double glyphSize = 13; // the tile's glyph and "pin", before the mass factor
    static constexpr double halfOpacity = 0.5;

    // The width of the name column.
    static constexpr double nameColumn(bool context) { return context ? 110 : 150; }
    // Whether the glyph shows grey: a hidden tile whose row is not under the pointer.
    static constexpr bool greyGlyph(bool hidden, bool hovered) { return hidden && !hovered; }
    // The name the row shows: the tile's name, or "Empty", without an agent suffix.
    static std::string shownName(const Tile& tile);
    // The standard grey of a hidden tile's glyph.
    static constexpr platform::gfx::Color greyColour = platform::gfx::Color::rgb(0.557, 0.557, 0.576, 1);

    // The keys of the view-local hover flags.
    platform::ui::LocalKey<bool> overRowKey() const { return {"menuRow." + id.uuidString() + ".row"}; }
    platform::ui::LocalKey<bool> overGlyphKey() const { return {"menuRow." + id.uuidString() + ".glyph"}; }
    platform::ui::LocalKey<bool> overContextKey() const {
        return {"menuRow." + id.uuidString() + ".context"};
    }

    // The row: 238 × 25, ids "eye", "name", "context" and "glyph" on its columns (prefixed
    // by nothing: a host of several rows finds them under each row's own `.id(uuid)`).
    platform::ui::View body(platform::ui::Locals& local) const;

    // The tile the row shows: the first with `id`, else an empty tile.
    Tile tile() const;
};
