/*
 * Turns a tile's bubble count and queued pictures into widths, and points of the panel back into
 * hits. The widths build on each other: the end of the bubble row leads to the end of what is
 * drawn, and that to the panel width. Hit testing starts from the same row end, so a change to one
 * of these sums moves drawing and hits together. Nothing is stored between calls.
 */
#include "store/TileLayout.h"

#include <algorithm>
#include <cmath>

double TilePictures::room(std::int64_t count) {
    if (count <= 0) return 0;
    return static_cast<double>(count) * (side + gap) + 2;
}

std::optional<std::int64_t> TilePictures::index(double x, std::int64_t count) {
    if (count <= 0 || !(x > 2)) return std::nullopt;
    // Each slot is 28 wide and includes the gap after its thumbnail: x = 31 gives slot 0, x = 32
    // slot 1. The `max` puts x between 2 and 4 into slot 0 instead of slot -1.
    const double slot = std::floor(std::max(x - gap, 0.0) / (side + gap));
    // Compared as a double first, so a far x never overflows the conversion.
    if (!(slot < static_cast<double>(count))) return std::nullopt;
    return static_cast<std::int64_t>(slot);
}

int leadBubbles(const Tile& tile) {
    return tile.leadBubbles();
}

std::int64_t bubbleCount(const Tile& tile) {
    return static_cast<std::int64_t>(tile.bubbleCount());
}

double bubblesRoom(const Tile& tile) {
    return bubbleStep * static_cast<double>(std::max<std::int64_t>(bubbleCount(tile) - 1, 0));
}

double trailingRoom(const Tile& tile, bool hint) {
    const auto pictures = static_cast<std::int64_t>(tile.queuedImages.size());
    double base = 0;
    // One picture needs 30, which equals `thumbRoom`; two need 58, or 158 with the hint.
    if (pictures > 0)
        base = std::max(TilePictures::room(pictures) + (hint ? pinHintRoom : 0), thumbRoom);
    else
        base = hint ? pinHintRoom : thumbRoom;
    return base + bubblesRoom(tile);
}

double tileHitWidth(const Tile& tile, bool hint) {
    const double width = trailingRoom(tile, hint) + chatBubbleLeft + bubbleSize;
    // With bubbles alone the spare room is not clickable: one bubble gives 126 - 30 = 96, which
    // from `tileLeft` (46) ends at 142, the end of the row.
    return !hint && tile.queuedImages.empty() ? width - thumbRoom : width;
}

double bubbleRowEnd(const Tile& tile) {
    return tileLeft + chatBubbleLeft + bubbleSize + bubblesRoom(tile);
}

double rowDrawnEnd(const Tile& tile, bool hint) {
    const auto pictures = static_cast<double>(tile.queuedImages.size());
    return bubbleRowEnd(tile) + (hint ? pinHintRoom : 0) +
           pictures * (TilePictures::gap + TilePictures::side);
}

double panelWidth(const Tile& tile, bool hint) {
    return rowDrawnEnd(tile, hint) + rowPadding;
}

std::optional<PanelPoint> bubbleCentre(const Tile& tile, Tile::Position hit) {
    const auto slot = tile.bubbleSlot(hit);
    if (!slot) return std::nullopt;
    return PanelPoint{firstBubbleCentreX + bubbleStep * static_cast<double>(*slot), bubbleCentreY};
}

namespace {

bool inBand(double y) {
    return y >= bubbleBandTop && y <= bubbleBandBottom;
}

bool inCircle(double x, double y, double centreX) {
    return std::hypot(x - centreX, y - bubbleCentreY) <= bubbleSize / 2;
}

} // namespace

std::optional<Tile::Position> bubbleRowHit(const Tile& tile, double x, double y, bool hint) {
    if (!inBand(y) || std::isnan(x)) return std::nullopt;
    const auto pictures = static_cast<std::int64_t>(tile.queuedImages.size());
    const double picturesStart = bubbleRowEnd(tile) + (hint ? pinHintRoom : 0);
    // The complement keeps thumbnails negative, 0 becoming -1, so they never collide with
    // positions.
    if (auto thumbnail = TilePictures::index(x - picturesStart, pictures)) return ~*thumbnail;
    const int lead = leadBubbles(tile);
    const auto positions = bubbleCount(tile) - lead;
    for (Tile::Position p = 0; p < positions; ++p) {
        const double centre = firstBubbleCentreX + bubbleStep * static_cast<double>(lead + p);
        if (inCircle(x, y, centre)) return p;
        // Positions further right cannot hold a point left of this circle.
        if (centre - bubbleSize / 2 > x) break;
    }
    // Tested last, so position 0 in slot 1 wins the overlap: on the centre line x = 139 is 13 from
    // both centres and returns 0.
    if (lead == 1 && inCircle(x, y, firstBubbleCentreX)) return leadBubbleHit;
    return std::nullopt;
}

bool onPinHintStrip(const Tile& tile, double x, double y) {
    if (!inBand(y)) return false;
    const double end = bubbleRowEnd(tile);
    // The row's end itself is left out because it belongs to the last bubble's edge; with one
    // bubble the strip covers 142 < x <= 242.
    return x > end && x <= end + pinHintRoom;
}
