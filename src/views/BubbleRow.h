#pragma once
// The row of round bubbles at the lower right of a tile, one per place, and the bubble that follows
// the pointer while one is dragged off its tile.
//
// Slots, left to right: the lead bubble (a saved chat waiting for its window while the tile has no
// live chat) in slot 0, then the live places, then the waiting places. Slot s is centred
// `bubbleStep` × s + 16 from the row's left edge; neighbours overlap by `bubbleOverlap`. Positions
// are those of the tile panel's hit test (store/TileLayout.h): live place i is i, waiting place k is
// n + k (n live places), the lead bubble is `leadBubbleHit`.
//
// Three layers, back to front:
//   1. the base layer: every bubble, the leftmost live bubble above its right neighbour, the lead
//      bubble above all, waiting bubbles below the live ones, each below its left neighbour;
//   2. the raised layer: a copy of the bubble in front drawn whole above the neighbour that overlaps
//      it (only with two or more live places);
//   3. the sliding ring around the bubble in front (`SlidingRing`), carrying its working state.
// A working bubble other than the one in front breathes with a `PulseRing` of its own.
//
// Under the pointer a bubble shows what a click would do: an "xmark" while Command is held (the click
// unpins), an "arrow.counterclockwise" on a closed or waiting place that a click reopens or restores.
// Otherwise it shows its place's mark (`ChatMark`, or `PendingMark` faded to 0.6 for waiting places).
//
// The row reads its fields only and changes nothing; it takes no clicks (the panel's hit test maps
// the pointer to positions, which come back as `pointed`, `lifted` and `unpinning`). The rings keep
// their layers in the host's view-local state under keys made from the tile's id.
//
//   View row = BubbleRow{tile, ground, stroke, 1, hovered, lifted, pointed, unpinning}.body(local);

#include "places/Tile.h"
#include "platform/gfx/Color.h"
#include "platform/ui/Host.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <optional>
#include <string>

struct Bubble {
    platform::gfx::Color ground;
    platform::gfx::Color stroke;
    double strokeWidth = 1;
    bool dimmed = false; // the border at 82 % opacity
    bool working = false;
    std::optional<platform::gfx::Color> pulseColor;
    platform::ui::View mark;

    static constexpr double pulsePeriod = 1.8;
    // The side of the square the mark is fitted into.
    static constexpr double markSide = 18;

    // A 32 pt circle of `ground`, the mark in the middle, the border inside the circle's edge and, when
    // working, a breathing ring kept under `key`.
    platform::ui::View body(platform::ui::Locals& local, const std::string& key) const;
};

struct BubbleRow {
    using Position = Tile::Position;

    Tile tile;
    platform::gfx::Color ground;
    platform::gfx::Color stroke;
    double strokeWidth = 1;
    bool hovered = false;
    std::optional<Position> lifted;
    std::optional<Position> pointed;
    std::optional<Position> unpinning;

    platform::ui::View body(platform::ui::Locals& local) const;

    // The bubble of live place `position`; `raised` gives the copy drawn on the raised layer.
    Bubble bubble(Position position, bool raised) const;
    // The bubble of a saved place shown at `position` (`leadBubbleHit` for the lead bubble).
    Bubble waitingBubble(const SavedPlace& saved, Position position) const;
    // The raised copy of a live bubble: the same mark without a border or breathing ring of its own.
    static Bubble raise(Bubble bubble);

    // Stacking order of a bubble: count − position; higher is drawn above.
    static std::int64_t depth(Position position, std::int64_t count);
    // Whether the bubble at `position` is the current one: more than one bubble and `position` in front.
    static bool isCurrent(Position position, Position front, std::int64_t count);

    // The tile's ring colour (white when its outline has none) and the colour of breathing rings.
    platform::gfx::Color ringColor() const;
    std::optional<platform::gfx::Color> pulseColor() const;
    // Whether live place `position` counts as closed: in `Tile::closed`, except position 0 while the
    // tile has no live chat.
    bool isClosed(Position position) const;
    // The layer keys of this tile's rings.
    std::string key(const std::string& part) const;

  private:
    // The tile's ring and pulse colours, worked out once per build (the tile's outline asks every place
    // for its brand).
    struct Colours {
        platform::gfx::Color ring;
        std::optional<platform::gfx::Color> pulse;
    };
    Colours colours() const;
    Bubble bubble(Position position, const Colours& colours) const;
    Bubble waitingBubble(const SavedPlace& saved, Position position, const Colours& colours) const;
};

// The picture of a bubble being dragged off its tile, 56 × 56 pt; `off` when releasing it would unpin.
struct BubbleGhost {
    platform::ui::View mark;
    bool off = false;

    static constexpr double side = 56;
    static constexpr platform::gfx::Color ground = platform::gfx::Color::rgb(0.17, 0.18, 0.20);

    platform::ui::View body() const;
};
