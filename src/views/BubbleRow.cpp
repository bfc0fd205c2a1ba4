/*
 * Builds a tile's row of bubbles in two steps: a position is first turned into a Bubble, a plain
 * description of colours, border and mark, and Bubble::body then turns that into a view.
 * BubbleRow::body works out the colours once and keeps the live descriptions, so the raised copies
 * reuse the marks and grounds of the base layer. Slots set the horizontal offset and depths the
 * drawing order. The ring goes on last, above both layers, and the drag ghost is drawn apart from
 * the row.
 */
#include "views/BubbleRow.h"

#include "store/TileLayout.h"
#include "views/ChatMark.h"
#include "views/PendingMark.h"
#include "views/Rings.h"

#include <algorithm>

using platform::gfx::Color;
using platform::gfx::SymbolWeight;
namespace ui = platform::ui;

namespace {

const Color faintBorder = Color::white(1, 0.14);

ui::View unpinMark() {
    return ui::symbol("xmark", 13, SymbolWeight::bold).foreground(Color::white(1));
}

ui::View reopenMark(Color ring) {
    return ui::symbol("arrow.counterclockwise", 14, SymbolWeight::bold).foreground(ring);
}

// A bubble in slot `slot` of a layer: moved right by whole steps, so that every layer starts at the
// row's left edge.
ui::View inSlot(ui::View bubble, std::int64_t slot) {
    return bubble.padding(ui::EdgeInsets{.leading = bubbleStep * static_cast<double>(slot)});
}

// A view waiting to be ordered within its layer; depth can be zero or negative, as it is for
// waiting places.
struct Stacked {
    std::int64_t depth;
    ui::View view;
};

// The views of one layer, drawn from the lowest depth up.
ui::View layerOf(std::vector<Stacked> items) {
    // Later views cover earlier ones, so ascending depth puts the highest on top. With a lead
    // bubble, two live places and one waiting place the depths are 3, 2, 1 and 0: the waiting
    // bubble is drawn first and the lead bubble last.
    std::stable_sort(items.begin(), items.end(),
                     [](const Stacked& a, const Stacked& b) { return a.depth < b.depth; });
    std::vector<ui::View> views;
    views.reserve(items.size());
    for (auto& item : items)
        views.push_back(std::move(item.view));
    return ui::zstack(std::move(views), ui::Alignment::topLeading);
}

} // namespace

// --- Bubble -----------------------------------------------------------------------------------

ui::View Bubble::body(ui::Locals& local, const std::string& key) const {
    std::vector<ui::View> layers{
        ui::circle().fill(ground),
        mark.frame(markSide, markSide),
        ui::circle().strokeInside(stroke, strokeWidth).opacity(dimmed ? 0.82 : 1),
    };
    // The breathing ring is appended last and so lies over the border; a bubble that is not
    // working never touches `local` or `key`.
    if (working)
        layers.push_back(PulseRing{pulseColor, pulsePeriod}.body(local, key, {bubbleSize, bubbleSize}));
    return ui::zstack(std::move(layers)).frame(bubbleSize, bubbleSize);
}

// --- BubbleRow --------------------------------------------------------------------------------

std::int64_t BubbleRow::depth(Position position, std::int64_t count) {
    return count - position;
}

bool BubbleRow::isCurrent(Position position, Position front, std::int64_t count) {
    return count > 1 && position == front;
}

Color BubbleRow::ringColor() const {
    return colours().ring;
}

std::optional<Color> BubbleRow::pulseColor() const {
    return colours().pulse;
}

bool BubbleRow::isClosed(Position position) const {
    // Without a live chat, position 0 belongs to another place, so a closed mark stored for 0 must
    // not be applied to it.
    if (position == 0 && !tile.chat) return false;
    return tile.closed.contains(position);
}

// The tile's id keeps the rings of different tiles apart in the shared view-local state.
std::string BubbleRow::key(const std::string& part) const {
    return "bubbles." + tile.id.uuidString() + "." + part;
}

BubbleRow::Colours BubbleRow::colours() const {
    // An outline without a colour gives a white ring, but the pulse colour stays empty and is
    // passed on that way.
    const std::optional<Color> colour = tile.shownOutline().color();
    return {colour.value_or(Color::white(1)), colour};
}

Bubble BubbleRow::bubble(Position i, bool raised) const {
    Bubble b = bubble(i, colours());
    return raised ? raise(std::move(b)) : b;
}

Bubble BubbleRow::waitingBubble(const SavedPlace& saved, Position p) const {
    return waitingBubble(saved, p, colours());
}

Bubble BubbleRow::bubble(Position i, const Colours& colours) const {
    const auto n = static_cast<std::int64_t>(tile.liveCount());
    // With two or more live places every border is faint except the pointed one, the front
    // bubble's included, because the sliding ring marks that one. A single live bubble keeps the
    // full stroke.
    const bool faint = n >= 2 && pointed != i;
    const bool current = n >= 2 && tile.frontIndex == i;

    Bubble b;
    b.ground = ground;
    b.stroke = faint ? faintBorder : stroke;
    b.strokeWidth = faint ? 1 : strokeWidth;
    b.dimmed = !tile.isFront && !hovered;
    // The front bubble's working state is shown by the sliding ring. A single bubble has no such
    // ring, so `current` is false for it and it pulses by itself.
    b.working = !current && tile.working.contains(i);
    b.pulseColor = colours.pulse;

    const std::optional<Place> place = tile.place(i);
    // Unpinning wins over reopening. A closed place beyond position 0 offers the reopen mark only
    // if it has a url; without one it keeps its ordinary mark under the pointer.
    if (unpinning == i)
        b.mark = unpinMark();
    else if (place && isClosed(i) && pointed == i && (i == 0 || place->url))
        b.mark = reopenMark(colours.ring);
    else if (place)
        b.mark = ChatMark{*place}.body();
    return b;
}

Bubble BubbleRow::raise(Bubble b) {
    // The border is cleared because the sliding ring takes its place, and the pulse is dropped so
    // that the copy does not start a second one.
    b.stroke = Color::clear();
    b.working = false;
    return b;
}

Bubble BubbleRow::waitingBubble(const SavedPlace& saved, Position p, const Colours& colours) const {
    // The lead bubble is emphasised even when the pointer is elsewhere; other waiting bubbles only
    // while pointed at.
    const bool emphasised = pointed == p || p == leadBubbleHit;
    Bubble b;
    b.ground = ground;
    b.stroke = emphasised ? stroke : faintBorder;
    b.strokeWidth = emphasised ? strokeWidth : 1;
    b.dimmed = !tile.isFront && !hovered;
    if (unpinning == p)
        b.mark = unpinMark();
    else if (pointed == p)
        b.mark = reopenMark(colours.ring);
    else
        b.mark = PendingMark{saved}.body().opacity(0.6);
    return b;
}

ui::View BubbleRow::body(ui::Locals& local) const {
    const auto n = static_cast<std::int64_t>(tile.liveCount());
    const std::int64_t lead = tile.leadBubbles();
    const std::vector<SavedPlace> waiting = tile.waiting();
    if (n + lead + static_cast<std::int64_t>(waiting.size()) == 0) return ui::empty();

    const Colours palette = colours();
    std::vector<Stacked> base, raised;
    std::vector<Bubble> live;
    live.reserve(static_cast<std::size_t>(n));
    base.reserve(static_cast<std::size_t>(n + lead) + waiting.size());
    if (lead == 1)
        base.push_back({n + 1, inSlot(waitingBubble(*tile.pendingChat, leadBubbleHit, palette)
                                          .body(local, key("lead"))
                                          .id("bubble.lead"),
                                      0)});
    for (std::int64_t i = 0; i < n; ++i) {
        const std::string id = std::to_string(i);
        live.push_back(bubble(i, palette));
        // A lifted bubble turns transparent instead of being left out, so its slot and its
        // neighbours stay where they are.
        base.push_back(
            {depth(i, n),
             inSlot(
                 live.back().body(local, key("pulse." + id)).opacity(lifted == i ? 0 : 1).id("bubble." + id),
                 lead + i)});
    }
    for (std::size_t k = 0; k < waiting.size(); ++k) {
        // Waiting positions continue after the live ones. With two live places and a lead bubble,
        // the first waiting place has position 2, slot 3 and depth 0, just below the last live
        // bubble.
        const std::int64_t p = n + static_cast<std::int64_t>(k);
        const std::string id = std::to_string(p);
        base.push_back({depth(p, n), inSlot(waitingBubble(waiting[k], p, palette)
                                                .body(local, key("pulse." + id))
                                                .opacity(lifted == p ? 0 : 1)
                                                .id("bubble." + id),
                                            lead + p)});
    }

    // The raised layer: the bubble in front drawn whole over its overlapping neighbour.
    if (lead == 1) raised.push_back({n + 1, ui::empty().frame(bubbleSize, bubbleSize)});
    // Every live bubble gets a raised copy under a stable id, and only the opacity tells which one
    // is in front.
    for (std::int64_t i = 0; i < n; ++i) {
        const bool shown = isCurrent(i, tile.frontIndex, n) && lifted != i;
        // The copies can share one key because raise() clears `working`, so none of them stores a
        // ring under it.
        raised.push_back({depth(i, n), inSlot(raise(live[static_cast<std::size_t>(i)])
                                                  .body(local, key("raised"))
                                                  .opacity(shown ? 1 : 0)
                                                  .id("raised." + std::to_string(i)),
                                              lead + i)});
    }

    // The raised copies cover the base bubbles, transparent ones too, so this layer is kept out of
    // hit testing.
    std::vector<ui::View> layers{layerOf(std::move(base)),
                                 layerOf(std::move(raised)).allowsHitTesting(false)};
    // The range check keeps the ring off slots that hold no live bubble, and a lifted front bubble
    // takes its ring away with it.
    if (n > 1 && tile.frontIndex >= 0 && tile.frontIndex < n && lifted != tile.frontIndex) {
        // The width reaches from slot 0 to the end of the last live slot: two live places and a
        // lead bubble give two steps plus one bubble. Waiting slots are left out, since the ring
        // never goes there.
        const double width = static_cast<double>(n + lead - 1) * bubbleStep + bubbleSize;
        const SlidingRing ring{static_cast<int>(tile.frontIndex + lead), palette.ring,
                               tile.working.contains(tile.frontIndex)};
        layers.push_back(ring.body(local, key("ring"), {width, bubbleSize}).id("ring"));
    }
    return ui::zstack(std::move(layers), ui::Alignment::topLeading);
}

// --- BubbleGhost ------------------------------------------------------------------------------

ui::View BubbleGhost::body() const {
    // The circle grows to 1.08 or shrinks to 0.92 of its 32 pt, about 35 or 29 pt, inside a fixed
    // 56 pt frame. That leaves room for the shadow and keeps the ghost's outer size the same when
    // `off` flips.
    return ui::zstack({
                          ui::circle().fill(ground),
                          ui::circle().strokeInside(off ? Color::clear() : faintBorder, 1),
                          mark.frame(Bubble::markSide, Bubble::markSide).opacity(off ? 0.5 : 1),
                      })
        .frame(bubbleSize, bubbleSize)
        .scale(off ? 0.92 : 1.08)
        .shadow(Color::black().withAlpha(0.4), 4, {0, 2})
        .frame(side, side)
        .animation(ui::Curve::easeOut(), 0.12, off ? "off" : "on");
}
