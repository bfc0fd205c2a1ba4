#pragma once
// GlyphPicker: the first item of a tile's context menu. A search box over a
// scrolling grid of the glyph table's symbols; a click on a symbol picks it as the
// tile's glyph. The search keeps the names that start with the query, or that
// have a part (between dots) or a search word starting with it. The tile's
// current glyph carries a ring in the tile's colour, and the grid opens with it
// centred when it lies below the first five rows.
//
//   ui::View picker = GlyphPicker{tile.glyph, tile.shownOutline().color(), pick}.body(local);
//
// The picker is `width` × `height`; its search text and hovered cell are view-local
// state of the host. Main thread only.

#include "platform/gfx/Color.h"
#include "platform/ui/Host.h"
#include "platform/ui/View.h"
#include "store/Glyphs.h"
#include "views/SwatchRow.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct GlyphPicker {
    std::optional<std::string> current; // the tile's picked glyph; none: the default one
    std::optional<platform::gfx::Color> tint;
    std::function<void(const std::optional<std::string>&)> pick;

    static constexpr const auto& glyphs = Glyphs::names;
    static constexpr int columns = 7;
    static constexpr double cell = 32;
    static constexpr double gap = 6;
    static constexpr double visibleRows = 5.6;
    static constexpr double menuTop = 4;
    static constexpr double searchHeight = 30;
    static constexpr double searchRoom = 40;
    static constexpr double gridWidth = columns * cell + (columns - 1) * gap; // 260
    static constexpr double width = std::max(Swatches::width, 288.0);
    static constexpr double side = (width - gridWidth) / 2;
    static constexpr double top = side - menuTop;
    static constexpr double height = top + searchRoom + visibleRows * (cell + gap);
    static constexpr double cellRadius = cell * 30 / 88;
    static constexpr double glyphSize = 15; // before the mass factor
    // The last index the open picker shows without scrolling (the first five rows).
    static constexpr std::size_t firstScreen = 34;

    // The caret's and the search box's colour: the tint, or a white of 0.6.
    static platform::gfx::Color ringColour(const std::optional<platform::gfx::Color>& tint);
    // The opacity of the current glyph's ring.
    static double ringAlpha(const std::optional<platform::gfx::Color>& tint);

    // The search words of a symbol name, separated by single spaces; empty for a name without any.
    static std::string_view words(std::string_view name);
    // The names to show for a query, in table order.
    static std::vector<std::string_view> matching(std::string_view query);
    // The symbol to centre when the picker opens: the current one (or the default) when it lies
    // past the first five rows; none otherwise.
    static std::optional<std::string> startGlyph(const std::optional<std::string>& current);

    // Keys of the view-local state.
    static inline const platform::ui::LocalKey<std::string> queryKey{"glyphPicker.query"};
    static inline const platform::ui::LocalKey<std::optional<std::string>> hoveredKey{"glyphPicker.hovered"};

    // The picker: the field is marked `.id("search")`, its box `.id("searchBox")`, the scroll view
    // `.id("glyphGrid")`, each cell `.id(symbolName)`.
    platform::ui::View body(platform::ui::Locals& local) const;
};
