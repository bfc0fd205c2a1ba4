// The tile panel's mouse model: presses and releases on the tile body, its
// bubbles, the lead bubble and the picture thumbnails; hover over the tile's
// clickable strip; the tracking area; the hold of the pointing hand.

#include <cmath>

#include "app/FirstClickHostingView.h"
#include "app/TileAppDelegate.h"
#include "platform/log.h"
#include "platform/loop/Clock.h"
#include "store/TileLayout.h"

using platform::gfx::Point;
using platform::gfx::Rect;
namespace ui = platform::ui;

// Takes the straight-line distance, so direction does not matter: 3 across and 4 down counts as 5.
// The comparison is strict, and a move of exactly `dragDistance` is still a click.
bool TilePress::isDrag(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y) > dragDistance;
}

// A first press waits for its release, because it may yet turn into a drag. From the second click
// of a series on, the press itself acts.
bool TilePress::actsOnPress(std::int64_t clickCount) {
    return clickCount > 1;
}

FirstClickHostingView::FirstClickHostingView(TileStore& tileStore, TileID tileID, Builder build, Size size,
                                             const ui::TextMeasurer& measurer)
    : HostContent(std::move(build), size, measurer), store(tileStore), id(tileID), measurer_(measurer) {
    // The width of a tile with no known content, the same fallback `updateTrackingAreas` uses.
    // That method replaces it once the view is given a panel.
    trackingArea_ = Rect(tileLeft, rowPadding, tileSize + 8, tileSize + 8);
}

FirstClickHostingView::~FirstClickHostingView() {
    // The hand timer repeats and holds the view only weakly, so without this it would go on firing
    // for a view that is gone.
    if (handTimer_) platform::RunLoop::main().cancel(*handTimer_);
    if (carryTimer_) platform::RunLoop::main().cancel(*carryTimer_);
}

std::optional<Tile> FirstClickHostingView::tile() const {
    return store.tile(id);
}

Point FirstClickHostingView::viewPoint(const Event& event) const {
    if (!window_) return event.locationInWindow;
    return window_->contentPoint(event.locationInWindow);
}

// The whole panel takes the mouse, not just the strip; `track` narrows hover down to
// `trackingArea_`.
bool FirstClickHostingView::hitTest(Point point) {
    if (!window_) return false;
    return Rect({0, 0}, window_->frame().size).contains(point);
}

void FirstClickHostingView::movedToPanel(ui::Panel* panel) {
    if (!panel && handTimer_) {
        platform::RunLoop::main().cancel(*handTimer_);
        handTimer_.reset();
    }
    window_ = panel;
    // Forgotten on every change of panel, so the next event inside the strip counts as a fresh
    // entry.
    insideArea_ = false;
    HostContent::movedToPanel(panel);
    if (panel) updateTrackingAreas();
}

std::optional<FirstClickHostingView::Position> FirstClickHostingView::onBubbleRow(const Tile& tile,
                                                                                  Point point) const {
    return bubbleRowHit(tile, point.x, point.y, store.showsPinHint(tile));
}

// Identifies what a bubble stands for, independent of its index, so that a press and its release
// can be compared. Live places are keyed by process, window and tab, waiting ones by the saved
// place. The lead bubble is tested first so that it is never taken for an index or a picture; the
// other negative positions are pictures and have no key.
std::optional<FirstClickHostingView::PlaceKey> FirstClickHostingView::placeKey(const Tile& tile,
                                                                               Position position) {
    if (position == leadBubbleHit) {
        if (leadBubbles(tile) == 0 || !tile.pendingChat) return std::nullopt;
        return PlaceKey{0, std::nullopt, std::nullopt, tile.pendingChat};
    }
    if (position < 0) return std::nullopt;
    if (auto place = tile.place(position))
        return PlaceKey{place->pid, place->window, place->tab, std::nullopt};
    if (auto saved = tile.waitingPlace(position)) return PlaceKey{0, std::nullopt, std::nullopt, *saved};
    return std::nullopt;
}

// Looks up the pressed position again and compares keys. Say bubble 2 is pressed and bubble 1
// disappears before the release: position 2 now holds the former bubble 3, the keys differ and the
// release does nothing. A press that met no bubble has nothing to compare and passes.
bool FirstClickHostingView::pressStillHolds(const std::optional<Tile>& tile) const {
    if (!pressedPlace_) return true;
    if (!tile) return false;
    return placeKey(*tile, pressedPlace_->first) == pressedPlace_->second;
}

// --- press and release -------------------------------------------------------------------------

void FirstClickHostingView::mouseDown(const Event& event) {
    ui::Cursor::pointingHand().set();
    dragged_ = false;
    pressedAt_ = window_ ? event.locationOnScreen : ui::mouseLocation();
    pressEvent_ = event;

    const auto tile = this->tile();
    const Point point = viewPoint(event);
    const bool command = (event.modifierFlags & platform::events::commandFlag) != 0;
    const auto hit = tile ? onBubbleRow(*tile, point) : std::nullopt;
    tileLog.log("press at %{public}ld,%{public}ld cmd=%{bool,public}d bubble=%{public}s",
                static_cast<std::int64_t>(point.x), static_cast<std::int64_t>(point.y), command,
                hit ? std::to_string(*hit) : std::string("-"));
    // Both are read by the release, so what an earlier press left must go before this one is
    // sorted out.
    bubbleDrag_.reset();
    pressedPlace_.reset();

    // The "⌘ click to unpin" caption neither pins nor unpins.
    if (command && tile && store.showsPinHint(*tile) && onPinHintStrip(*tile, point.x, point.y)) {
        handledOnDown_ = true;
        return;
    }
    if (tile && hit) {
        // The press only remembers the bubble; `mouseUp` does the work. The flag also keeps a
        // release that slips off the bubble from counting as a click on the tile.
        handledOnDown_ = true;
        pressedPlace_.emplace(*hit, placeKey(*tile, *hit));
        // Positions from 0 up can be dragged off the row; pictures, which lie below 0, cannot.
        if (*hit >= 0) bubbleDrag_ = BubbleDrag{*hit, pressedAt_ ? *pressedAt_ : ui::mouseLocation()};
        keepHand();
        return;
    }
    // In a double click the first release calls `store.click` with 1 and the second press calls it
    // with 2. `handledOnDown_` then stops the second release from adding another click.
    if (TilePress::actsOnPress(event.clickCount)) {
        tileLog.log("press on tile, clicks=%{public}ld: %{public}s",
                    static_cast<std::int64_t>(event.clickCount), "next window");
        store.click(id, event.clickCount);
        handledOnDown_ = true;
        keepHand();
        return;
    }
    handledOnDown_ = false;
}

void FirstClickHostingView::mouseUp(const Event& event) {
    ui::Cursor::pointingHand().set();
    if (bubbleDrag_ && dragged_) {
        // Copied out because the reset on the next line destroys the drag that holds it.
        const Position position = bubbleDrag_->position;
        bubbleDrag_.reset();
        endGhost(position, ghostOff_);
        return;
    }
    bubbleDrag_.reset();
    const Point point = viewPoint(event);
    // A drag of the tile itself ends here, so letting go never also counts as a click.
    if (dragged_) return;

    const auto tile = this->tile();
    const auto hit = tile ? onBubbleRow(*tile, point) : std::nullopt;
    if (tile && hit) {
        const bool command = (event.modifierFlags & platform::events::commandFlag) != 0;
        // Unpinning acts on the first click only. After it the row may close up, and the second
        // release of a double click would otherwise unpin whichever bubble moved under the
        // pointer.
        const bool first = event.clickCount <= 1;
        const Position at = *hit;
        // A tile that changed under the press (a bubble gone, the row shifted) acts on nothing.
        if (!pressStillHolds(tile)) {
            tileLog.log(
                "release on bubble %{public}ld: the pressed bubble holds another place now, nothing done",
                at);
        } else if (at == leadBubbleHit) {
            if (command) {
                if (first) {
                    store.forgetChat(id);
                    store.noteUnpin(id);
                }
            } else if (tile->pendingChat) {
                store.selected.set(id);
                store.restore(id, *tile->pendingChat);
            }
        } else if (at < 0) {
            // Pictures are numbered downwards from -1, and the complement gives the index: -1
            // becomes 0, -2 becomes 1.
            const std::int64_t picture = ~at;
            if (command) {
                tileLog.log("⌘-click on picture %{public}ld: dropped", picture);
                store.removeImage(picture, id);
            } else if (auto delegate = TileAppDelegate::shared()) {
                delegate->showImages(id);
            }
        } else if (command) {
            if (first) {
                tileLog.log("⌘-click on bubble %{public}ld: unpinned", at);
                store.forget(id, at);
                store.noteUnpin(id);
            }
        } else {
            tileLog.log("click on bubble %{public}ld: its window comes forward", at);
            store.selected.set(id);
            store.capture("tile_switched", {{"how", "bubble"}});
            store.focusPlace(id, at);
            store.followFront();
        }
        keepHand();
        return;
    }
    if (dragged_ || handledOnDown_) return;
    tileLog.log("click on tile");
    store.click(id, 1);
}

// --- hover and the tracking area ----------------------------------------------------------------

void FirstClickHostingView::cursorUpdate() {
    ui::Cursor::pointingHand().set();
}

// Turns pointer positions into single entries and exits of the strip, with `insideArea_`
// remembering the last state. Moves in the panel but outside the strip reach neither `stripMoved`
// nor, after the first, `stripExited`.
void FirstClickHostingView::track(const Event& event) {
    const bool inside = trackingArea_.contains(viewPoint(event));
    if (inside && !insideArea_) {
        insideArea_ = true;
        cursorUpdate();
        stripEntered();
    } else if (!inside && insideArea_) {
        insideArea_ = false;
        stripExited();
    }
    if (inside) stripMoved(event);
}

void FirstClickHostingView::mouseEntered(const Event& event) {
    cursorUpdate();
    track(event);
}

void FirstClickHostingView::mouseMoved(const Event& event) {
    cursorUpdate();
    track(event);
}

void FirstClickHostingView::mouseExited(const Event&) {
    // The pointer may have left the strip earlier while still over the panel; `track` has then
    // reported the exit already.
    if (!insideArea_) return;
    insideArea_ = false;
    stripExited();
}

void FirstClickHostingView::stripEntered() {
    store.hovered.set(id);
    store.followFront();
}

void FirstClickHostingView::stripMoved(const Event& event) {
    ui::Cursor::pointingHand().set();
    const auto tile = this->tile();
    std::optional<TileStore::Bubble> bubble;
    if (tile)
        if (auto hit = onBubbleRow(*tile, viewPoint(event))) bubble = TileStore::Bubble{id, *hit};
    if (store.hoveredBubble.get() != bubble) store.hoveredBubble.set(bubble);
    store.commandHeld.set((event.modifierFlags & platform::events::commandFlag) != 0);
    // `hovered` is shared by all tiles and may have been changed while the pointer stayed in this
    // strip, so a move claims it back.
    if (store.hovered.get() != id) {
        store.hovered.set(id);
        store.followFront();
    }
}

void FirstClickHostingView::stripExited() {
    // Clears only what still belongs to this tile. If another tile has been entered before this
    // exit arrives, its hover survives.
    if (const auto& bubble = store.hoveredBubble.get(); bubble && bubble->tile == id)
        store.hoveredBubble.set(std::nullopt);
    if (store.hovered.get() == id) store.hovered.set(std::nullopt);
    store.followFront();
}

void FirstClickHostingView::updateTrackingAreas() {
    const auto tile = this->tile();
    trackedWidth_ = tile ? tileHitWidth(*tile, store.showsPinHint(*tile)) : tileSize + 8;
    // The view is flipped: the area's top edge lies `rowPadding` below the view's top.
    trackingArea_ = Rect(tileLeft, rowPadding, trackedWidth_, tileSize + 8);
}

void FirstClickHostingView::refreshTracking(const Tile* tile) {
    const double width = tile ? tileHitWidth(*tile, store.showsPinHint(*tile)) : tileSize + 8;
    // The same function computed both widths, so an exact comparison is enough to skip the update
    // when nothing changed.
    if (width != trackedWidth_) updateTrackingAreas();
}

// --- the hand cursor ---------------------------------------------------------------------------

void FirstClickHostingView::keepHand() {
    const double now = platform::clock::continuous();
    // Each call pushes the deadline back, but one timer serves them all. Calls at 10.0 and 10.3
    // seconds give a single run that is timed from 10.0 and lasts until 10.3 plus `handHold`.
    handUntil_ = now + handHold;
    if (handTimer_) return;
    handStart_ = now;
    foreignTicks_.clear();
    std::weak_ptr<FirstClickHostingView> weak = weak_from_this();
    handTimer_ = platform::RunLoop::main().addTimer(
        handInterval, true,
        [weak] {
            if (auto self = weak.lock()) self->handTick();
        },
        platform::Mode::Common);
}

// Sets the wanted cursor again on every tick, until the deadline passes or the tile is no longer
// the hovered one; that tick cancels the timer and writes the log line.
void FirstClickHostingView::handTick() {
    const double now = platform::clock::continuous();
    const bool onTile = store.hovered.get() == id;
    if (now < handUntil_ && onTile) {
        // `dragged_` stays set after the release until the next press, so the left button has to
        // be down as well.
        const bool carrying = dragged_ && (ui::pressedMouseButtons() & 1) != 0;
        const ui::Cursor wanted =
            carrying ? (ghostOff_ ? ui::Cursor::disappearingItem() : ui::Cursor::closedHand())
                     : ui::Cursor::pointingHand();
        // Cursors are told apart by their hot spots. A mismatch means something else set the
        // cursor since the last tick, and it is noted in milliseconds from the start of the run:
        // 0.25 seconds gives 250.
        if (auto current = ui::Cursor::current(); current && current->hotSpot() != wanted.hotSpot())
            foreignTicks_.push_back(static_cast<std::int64_t>((now - handStart_) * 1000));
        wanted.set();
        return;
    }
    if (handTimer_) platform::RunLoop::main().cancel(*handTimer_);
    handTimer_.reset();
    std::string ticks;
    for (std::int64_t tick : foreignTicks_)
        ticks += (ticks.empty() ? "" : ",") + std::to_string(tick);
    tileLog.log("hand kept: %{public}s; other cursor at ms [%{public}s]", onTile ? "done" : "pointer left",
                ticks);
}

// Null when the panel's content is some other kind of view. The panel keeps ownership, so the
// pointer must not outlive its content.
FirstClickHostingView* TileAppDelegate::hostingView(const ui::Panel& panel) {
    return dynamic_cast<FirstClickHostingView*>(panel.content().get());
}
