// The two drags that start on a tile panel: carrying the whole panel by the
// tile body (the window server moves it; a 1/30 s watch notices the release
// and brings a tile dropped off the screens back onto one), and lifting a
// ghost of a bubble that unpins the bubble when dropped more than 100 pt from
// where it was grabbed, else flies back into it.

#include <cmath>

#include "app/FirstClickHostingView.h"
#include "app/TileAppDelegate.h"
#include "app/TilePlacement.h"
#include "platform/log.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"
#include "store/TileLayout.h"
#include "views/BubbleRow.h"
#include "views/ChatMark.h"
#include "views/PendingMark.h"

using platform::gfx::Point;
using platform::gfx::Rect;
namespace ui = platform::ui;

namespace {

// Seconds of a carried panel's way back onto a screen, of a ghost's flight back and of its poof.
constexpr double settleDuration = 0.18;
constexpr double flyBackDuration = 0.18;
constexpr double poofDuration = 0.2;
// How far the poof grows the ghost on every side.
constexpr double poofGrowth = 14;

} // namespace

void FirstClickHostingView::mouseDragged(const Event& event) {
    if (!window_) return;
    const Point now = ui::mouseLocation();
    if (!bubbleDrag_) {
        if (!dragged_ && pressedAt_ && TilePress::isDrag(now, *pressedAt_)) startCarry(event);
        return;
    }
    if (!dragged_) {
        if (!TilePress::isDrag(now, bubbleDrag_->start)) return;
        dragged_ = true;
        startGhost(bubbleDrag_->position);
    }
    ui::Cursor::closedHand().set();
    moveGhost(now, bubbleDrag_->start);
}

// --- carrying the panel ------------------------------------------------------------------------

void FirstClickHostingView::startCarry(const Event& event) {
    dragged_ = true;
    ui::Cursor::closedHand().set();
    if (auto delegate = TileAppDelegate::shared()) delegate->carried = id;
    const Point from = window_->frame().origin;
    auto& loop = platform::RunLoop::main();
    if (carryTimer_) loop.cancel(*carryTimer_);
    std::weak_ptr<FirstClickHostingView> weak = weak_from_this();
    carryTimer_ = loop.addTimer(
        carryInterval, true,
        [weak, from] {
            if (auto self = weak.lock()) self->followCarry(from);
        },
        platform::Mode::Common);
    window_->performDrag(pressEvent_ ? *pressEvent_ : event);
}

void FirstClickHostingView::followCarry(Point from) {
    if (ui::pressedMouseButtons() & 1) {
        ui::Cursor::closedHand().set();
        return;
    }
    if (carryTimer_) platform::RunLoop::main().cancel(*carryTimer_);
    carryTimer_.reset();
    settle(from);
}

void FirstClickHostingView::settle(Point from) {
    auto delegate = TileAppDelegate::shared();
    if (delegate) delegate->carried.reset();
    ui::Cursor::pointingHand().set();
    if (!window_) return;

    const Rect frame = window_->frame();
    std::vector<Rect> screens;
    for (const auto& screen : ui::Screens::all())
        screens.push_back(screen.visibleFrame);
    const Point target = TilePlacement::inside(frame.origin, frame.size, screens, ui::mouseLocation());
    const bool back = target != frame.origin;
    if (back) {
        ui::Panel* panel = window_;
        ui::animate({settleDuration, ui::Timing::defaultTiming}, [&](ui::Animator& animator) {
            animator.setFrame(*panel, Rect(target, frame.size), true);
        });
    }
    tileLog.log("tile carried from %{public}s to %{public}s, brought back %{bool,public}d",
                TilePlacement::pointText(from), TilePlacement::pointText(frame.origin), back);
    if (delegate) delegate->syncPanels();
}

// --- the ghost of a dragged bubble -------------------------------------------------------------

Point FirstClickHostingView::bubbleCenter(Position position, const Tile& tile, const ui::Panel& window) {
    const Rect frame = window.frame();
    // The slot's centre in the panel (y down from its top edge), on the screen (y up).
    const double slot = static_cast<double>(position + leadBubbles(tile));
    return {frame.minX() + firstBubbleCentreX + bubbleStep * slot, frame.maxY() - bubbleCentreY};
}

std::optional<ui::View> FirstClickHostingView::ghostMark(const Tile& tile, Position position) {
    if (position < 0) return std::nullopt;
    if (auto place = tile.place(position)) return ChatMark{*place}.body();
    if (auto saved = tile.waitingPlace(position)) return PendingMark{*saved}.body().opacity(0.6);
    return std::nullopt;
}

std::shared_ptr<ui::HostContent> FirstClickHostingView::ghostContent(const ui::View& mark, bool off) const {
    return std::make_shared<ui::HostContent>(
        [mark, off](ui::Locals&) {
            return BubbleGhost{mark, off}.body();
        },
        Size{ghostSide, ghostSide}, measurer_);
}

void FirstClickHostingView::startGhost(Position position) {
    const auto tile = this->tile();
    const auto mark = tile ? ghostMark(*tile, position) : std::nullopt;
    if (!mark) return;
    store.draggedBubble.set(TileStore::Bubble{id, position});
    auto content = ghostContent(*mark, false);
    if (window_ && bubbleDrag_) {
        const Point centre = bubbleCenter(position, *tile, *window_);
        grabOffset_ = {bubbleDrag_->start.x - centre.x, bubbleDrag_->start.y - centre.y};
    }
    auto panel = ui::Panel::make(Rect(0, 0, ghostSide, ghostSide),
                                 ui::style::borderless | ui::style::nonactivatingPanel);
    panel->setLevel(ui::level::popUpMenu);
    panel->setOpaque(false);
    panel->setBackgroundColor(platform::gfx::Color::clear());
    panel->setHasShadow(false);
    panel->setIgnoresMouseEvents(true);
    panel->setContent(content);
    panel->orderFrontRegardless();
    ghost_ = panel;
    ghostOff_ = false;
}

void FirstClickHostingView::moveGhost(Point to, Point from) {
    if (!ghost_ || !bubbleDrag_) return;
    const auto tile = this->tile();
    const auto mark = tile ? ghostMark(*tile, bubbleDrag_->position) : std::nullopt;
    if (!mark) return;
    const double half = ghostSide / 2;
    ghost_->setFrameOrigin({to.x - grabOffset_.x - half, to.y - grabOffset_.y - half});
    const bool off = std::hypot(to.x - from.x, to.y - from.y) > unpinDistance;
    if (off) ui::Cursor::disappearingItem().set();
    if (off != ghostOff_) {
        ghostOff_ = off;
        ghost_->setContent(ghostContent(*mark, off));
    }
}

void FirstClickHostingView::endGhost(Position position, bool off) {
    ghostOff_ = false;
    if (!ghost_) {
        store.draggedBubble.set(std::nullopt);
        return;
    }
    std::shared_ptr<ui::Panel> ghost = std::move(ghost_);
    ghost_.reset();
    const auto tile = this->tile();

    // The bubble is unpinned only while its position still holds the place it held when the
    // drag began; otherwise the ghost flies back and nothing is unpinned.
    if (off && pressStillHolds(tile)) {
        tileLog.log("bubble %{public}ld dragged off: unpinned", position);
        store.forget(id, position);
        store.noteUnpin(id);
        store.draggedBubble.set(std::nullopt);
        const Rect grown = ghost->frame().insetBy(-poofGrowth, -poofGrowth);
        ui::animate(
            {poofDuration, ui::Timing::defaultTiming},
            [&](ui::Animator& animator) {
                animator.setFrame(*ghost, grown, true);
                animator.setAlpha(*ghost, 0);
            },
            [ghost] { ghost->orderOut(); });
        return;
    }
    if (off)
        tileLog.log("bubble %{public}ld dragged off: it holds another place now, nothing unpinned", position);

    const double half = ghostSide / 2;
    Point target{-half, -half};
    if (tile && window_) {
        const Point centre = bubbleCenter(position, *tile, *window_);
        target = {centre.x - half, centre.y - half};
    }
    const Rect landing(target, ghost->frame().size);
    ui::animate(
        {flyBackDuration, ui::Timing::defaultTiming},
        [&](ui::Animator& animator) { animator.setFrame(*ghost, landing, true); },
        [ghost] {
            ghost->orderOut();
            if (auto delegate = TileAppDelegate::shared()) delegate->store.draggedBubble.set(std::nullopt);
        });
}
