#pragma once
// The geometry of a tile panel: an 88 pt tile, its title box below it and, to
// its right, a row of round bubbles (one per place) that may be followed by the
// pin hint and by thumbnails of the pictures queued for the tile's chat.
//
// The views that draw a panel and the shell that sizes panels and turns mouse
// positions into hits both compute from these constants and functions, so the
// two always agree. Coordinates are points in the panel's own space, origin at
// its top-left corner, y growing downwards; the tile's top-left corner sits at
// (`tileLeft`, `rowPadding`).
//
// Bubble slots: the row shows `bubbleCount(tile)` bubbles in slots 0, 1, 2, ...
// from the left, `bubbleStep` apart. The lead bubble (a waiting chat without a
// live chat) takes slot 0; the bubble of position p takes slot
// `leadBubbles(tile)` + p.
//
// Hit values of the bubble row: p >= 0 for the bubble of position p, ~k (-1,
// -2, ...) for picture thumbnail k, `leadBubbleHit` for the lead bubble. The
// store's hovered and dragged bubble carry values of this same space.
//
// Everything here is pure; a tile is read, never changed.

#include "places/Tile.h"

#include <cstdint>
#include <optional>

// --- constants ------------------------------------------------------------------------------

// Side of the square tile.
inline constexpr double tileSize = 88;
// Corner radius of the tile's continuous rounded square.
inline constexpr double tileRadius = 30;
// Padding of the panel's content on every side (on the right before the trailing room).
inline constexpr double rowPadding = 24;
// Height of the title box under the tile.
inline constexpr double titleHeight = 30;
// Vertical gap between the tile and the title box.
inline constexpr double tileTitleGap = 1;
// Trailing room right of the bubble row when neither pictures nor the pin hint follow it.
inline constexpr double thumbRoom = 30;
// x of the tile's left edge: the 132 pt title box is centred under the tile.
inline constexpr double tileLeft = rowPadding + (132 - tileSize) / 2;
// Diameter of a bubble.
inline constexpr double bubbleSize = 32;
// How far neighbouring bubbles overlap.
inline constexpr double bubbleOverlap = 6;
// Distance between the centres of neighbouring bubbles.
inline constexpr double bubbleStep = bubbleSize - bubbleOverlap;
// x of the bubble row's left edge, from the tile's left edge.
inline constexpr double chatBubbleLeft = 64;
// y of the bubble row's top edge, from the tile's top edge.
inline constexpr double bubbleTop = 64;
// White level and opacity of the glyph of a tile whose chat is closed.
inline constexpr double inactiveMark = 0.55;
// Hit value of the lead bubble; it names no position and takes part in no arithmetic.
inline constexpr Tile::Position leadBubbleHit = Tile::leadBubbleHit;

// Figures that follow from the constants.
// Height of a tile panel (167).
inline constexpr double panelHeight = tileSize + tileTitleGap + titleHeight + 2 * rowPadding;
// The bubble row's band: y from 88 to 120, both bounds inside; its centre line at 104.
inline constexpr double bubbleBandTop = rowPadding + bubbleTop;
inline constexpr double bubbleBandBottom = rowPadding + bubbleTop + bubbleSize;
inline constexpr double bubbleCentreY = rowPadding + bubbleTop + bubbleSize / 2;
// x of the centre of bubble slot 0 (126).
inline constexpr double firstBubbleCentreX = tileLeft + chatBubbleLeft + bubbleSize / 2;
// How far the bubble row hangs below the tile's bottom edge (8).
inline constexpr double bubbleOverhang = bubbleTop + bubbleSize - tileSize;

// The thumbnails of queued pictures after the bubble row.
struct TilePictures {
    // Side of a thumbnail.
    static constexpr double side = 24;
    // Gap before and between thumbnails.
    static constexpr double gap = 4;

    // The room `count` thumbnails take: count × (side + gap) + 2; 0 for none.
    static double room(std::int64_t count);
    // The thumbnail under x, x measured from the right end of the bubble row; none when
    // `count` <= 0, x <= 2 or x lies past the last thumbnail. Thumbnail i covers x from
    // 4 + 28i up to (not including) 32 + 28i.
    static std::optional<std::int64_t> index(double x, std::int64_t count);
};

// The room a shown pin hint takes right of the bubble row (the pin-hint view's `room`). The
// view draws the hint inside this room, so queued thumbnails drawn after a shown hint start
// `pinHintRoom` further right, where `bubbleRowHit` with the hint looks for them.
inline constexpr double pinHintRoom = 100;

// --- functions of a tile ---------------------------------------------------------------------

// 1 when the tile has a waiting chat and no live chat (the lead bubble), else 0.
int leadBubbles(const Tile& tile);
// Live places + the lead bubble + waiting places (the waiting result and further places).
std::int64_t bubbleCount(const Tile& tile);
// The width of the bubble row beyond its first bubble: `bubbleStep` × max(count − 1, 0).
double bubblesRoom(const Tile& tile);
// The room right of the tile that the bubble row and what follows it need; `hint` is
// whether the tile shows the pin hint.
double trailingRoom(const Tile& tile, bool hint);
// The width of the tile's clickable strip, measured from `tileLeft`.
double tileHitWidth(const Tile& tile, bool hint);
// The right end of the bubble row (142 + `bubblesRoom`).
double bubbleRowEnd(const Tile& tile);
// The right end of what the row draws: the bubble row, then the pin hint's room when `hint`,
// then the thumbnails (each `TilePictures::gap` after what comes before it).
double rowDrawnEnd(const Tile& tile, bool hint);
// The width of the tile's panel: what the row draws, padded on the right by `rowPadding` as
// the content is on every side. With bubbles alone that is `tileSize` + 2 × `rowPadding` +
// `trailingRoom`; with thumbnails or the pin hint, a panel sized by `trailingRoom` alone would
// cut the last thumbnail by 4 pt and leave the end of the clickable strip outside it. The
// strip (from `tileLeft`, `tileHitWidth` wide) always ends inside the panel.
double panelWidth(const Tile& tile, bool hint);

// A point of the panel.
struct PanelPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const PanelPoint&, const PanelPoint&) = default;
};
// The centre of the bubble with hit value `hit` (a position or `leadBubbleHit`); none for a
// value that names no bubble of the tile.
std::optional<PanelPoint> bubbleCentre(const Tile& tile, Tile::Position hit);
// The bubble-row hit at (x, y): a thumbnail first (~k), then the positions in ascending
// order (a point in the overlap of two bubbles hits the lower position; the edge of a
// circle counts as inside), then the lead bubble; none elsewhere and outside the band.
// Thumbnails are measured from the end of the bubble row, and with `hint` (the pin hint
// shows) from the end of the hint's room, where they are drawn then.
std::optional<Tile::Position> bubbleRowHit(const Tile& tile, double x, double y, bool hint = false);
// Whether (x, y) lies on the pin-hint strip: in the band, with x in
// (`bubbleRowEnd`, `bubbleRowEnd` + `pinHintRoom`].
bool onPinHintStrip(const Tile& tile, double x, double y);
