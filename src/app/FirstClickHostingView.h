#pragma once
// FirstClickHostingView: the content of every tile panel. It hosts the tile's
// view (`TileWindowContent`) and takes every mouse event over the panel
// itself, so the hosted views never see the mouse:
//
// - presses and releases become tile-store calls: a click on the tile body, on
//   a bubble, on the lead bubble of a saved chat or on a picture thumbnail, and
//   Command-clicks that unpin (app/TileMouse.cpp);
// - moves over the tile's clickable strip keep the store's hover state (the
//   hovered tile, the hovered bubble, Command held) current for the views;
// - the pointing hand is held for 1.5 s after a press or release that acted,
//   also over the cursor an application brought forward sets (`keepHand`);
// - a drag from the tile body carries the panel; a drag from a bubble lifts a
//   ghost of it that unpins the bubble when dropped more than 100 pt from where
//   it was grabbed (app/TileDrags.cpp).
//
// The tile is looked up afresh on every event; "no tile" is a normal outcome
// (the tile was just removed). A press remembers which place the pressed
// bubble held; its release, and the end of a bubble drag, act on that position
// only while it still holds the same place (process, window and tab, or the
// same saved place), so a tile that changed under the pointer unpins nothing.
//
// Main thread only. The hand timer and the carry timer run in the common modes
// (they keep firing while the mouse is tracked or a window dragged) and hold
// the view weakly.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "places/Tile.h"
#include "platform/gfx/Geometry.h"
#include "platform/loop/RunLoop.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Event.h"
#include "platform/ui/HostContent.h"
#include "platform/ui/Panel.h"
#include "platform/ui/View.h"
#include "platform/UUID.h"
#include "store/TileStore.h"

// The rules of a press.
namespace TilePress {
// Beyond this distance (points) from its press a moving pointer drags.
inline constexpr double dragDistance = 4;
// True when `a` and `b` lie more than 4 pt apart (4 pt exactly is no drag).
bool isDrag(platform::gfx::Point a, platform::gfx::Point b);
// True when a press acts at once: its click count is above 1.
bool actsOnPress(std::int64_t clickCount);
} // namespace TilePress

class FirstClickHostingView : public platform::ui::HostContent,
                              public std::enable_shared_from_this<FirstClickHostingView> {
  public:
    using TileID = platform::UUID;
    using Position = Tile::Position;
    using Point = platform::gfx::Point;
    using Event = platform::ui::Event;
    using Size = platform::gfx::Size;
    using Builder = platform::ui::Host::Builder;

    // What a bubble position held when it was pressed: a live place (process, window and
    // tab) or a saved place.
    struct PlaceKey {
        platform::Pid pid = 0;
        std::optional<platform::ax::Element> window;
        std::optional<std::string> tab;
        std::optional<SavedPlace> saved;
        friend bool operator==(const PlaceKey&, const PlaceKey&) = default;
    };
    // A pressed bubble that may become a bubble drag: its position and the press point.
    struct BubbleDrag {
        Position position = 0;
        Point start;
    };

    // Distance of a drag beyond which a released bubble is unpinned.
    static constexpr double unpinDistance = 100;
    // Side of the ghost panel.
    static constexpr double ghostSide = 56;
    // How long the pointing hand is held after a press or release that acted.
    static constexpr double handHold = 1.5;
    // Interval of the hand timer and of the carry watch.
    static constexpr double handInterval = 1.0 / 120;
    static constexpr double carryInterval = 1.0 / 30;

    // The view of tile `id` of `store`, hosting what `build` builds. The measurer must
    // outlive the view (the ghosts it lifts use it too).
    FirstClickHostingView(TileStore& store, TileID id, Builder build, Size size,
                          const platform::ui::TextMeasurer& measurer);
    ~FirstClickHostingView() override;

    // The two values of the root view the mouse model reads.
    TileStore& store;
    const TileID id;

    // --- the panel's mouse events --------------------------------------------------------
    bool hitTest(platform::gfx::Point point) override;
    bool acceptsFirstMouse(const Event&) override { return true; }
    void mouseDown(const Event& event) override;
    void movedToPanel(platform::ui::Panel* panel) override;
    // A resized panel renews its tracking area at once, as AppKit does on a geometry change.
    void resized(Size) override { updateTrackingAreas(); }
    void mouseMoved(const Event& event) override;
    void mouseEntered(const Event& event) override;
    void mouseExited(const Event& event) override;
    void mouseDragged(const Event& event) override;
    void mouseUp(const Event& event) override;
    // Shows the tile's context menu (app/TileContextMenu.cpp).
    void rightMouseDown(const Event& event) override;

    // --- the mouse model (app/TileMouse.cpp) ------------------------------------------------
    // The bubble-row hit for a point of the view (origin top-left, y down).
    std::optional<Position> onBubbleRow(const Tile& tile, Point point) const;
    // Starts or prolongs the hold of the pointing hand.
    void keepHand();
    // Rebuilds the tracking area when the hit width of `tile`, the view's tile as the caller
    // found it in the list (null when it is gone), changed (the 0.5 s refresh; a resize of the
    // panel rebuilds it at once).
    void refreshTracking(const Tile* tile);
    // Replaces the tracking area over the tile's clickable strip.
    void updateTrackingAreas();
    // Sets the pointing hand (the cursor of the view's whole bounds).
    void cursorUpdate();

    // --- drags (app/TileDrags.cpp) ----------------------------------------------------------
    // One tick of the carry watch; `from` is the panel's origin when the carry began.
    void followCarry(Point from);
    // Ends a carry: the panel is brought back onto a screen when its tile lies on none.
    void settle(Point from);
    void startGhost(Position position);
    // Moves the ghost with the pointer `to`; `from` is the press point.
    void moveGhost(Point to, Point from);
    void endGhost(Position position, bool off);
    // The screen centre of the bubble at `position` of `tile` in the panel `window`.
    static Point bubbleCenter(Position position, const Tile& tile, const platform::ui::Panel& window);
    // The mark a ghost shows for a position: the live place's mark, the saved place's mark
    // at 0.6, or none.
    static std::optional<platform::ui::View> ghostMark(const Tile& tile, Position position);
    // What a position holds now; none for a thumbnail or a position that names nothing.
    static std::optional<PlaceKey> placeKey(const Tile& tile, Position position);

    // --- state, for the shell and its tests -------------------------------------------------
    bool isDragged() const { return dragged_; }
    const std::shared_ptr<platform::ui::Panel>& ghost() const { return ghost_; }
    bool isGhostOff() const { return ghostOff_; }
    bool holdsHand() const { return handTimer_.has_value(); }
    const std::vector<std::int64_t>& foreignTicks() const { return foreignTicks_; }
    double trackedWidth() const { return trackedWidth_; }
    bool isCarrying() const { return carryTimer_.has_value(); }
    // The tracking area over the tile's strip, in the view's coordinates.
    platform::gfx::Rect trackingArea() const { return trackingArea_; }

  private:
    // The tile of the view, looked up afresh.
    std::optional<Tile> tile() const;
    // An event's location in the view (origin top-left, y down).
    Point viewPoint(const Event& event) const;
    // The tracking area's events: the pointer entered, moved on or left the tile's strip.
    void stripEntered();
    void stripMoved(const Event& event);
    void stripExited();
    // Follows a pointer move over the panel into the tracking area's events.
    void track(const Event& event);
    void handTick();
    void startCarry(const Event& event);
    // Whether the press that began on a bubble may still act: its position holds the
    // place it held at the press (true when the press began elsewhere).
    bool pressStillHolds(const std::optional<Tile>& tile) const;
    std::shared_ptr<platform::ui::HostContent> ghostContent(const platform::ui::View& mark, bool off) const;

    // Fields of the mouse model, in the order the panel's view declares them.
    bool dragged_ = false;
    std::optional<Point> pressedAt_;
    bool handledOnDown_ = false;
    std::optional<BubbleDrag> bubbleDrag_;
    std::shared_ptr<platform::ui::Panel> ghost_;
    bool ghostOff_ = false;
    Point grabOffset_;
    std::optional<platform::RunLoop::TimerId> handTimer_;
    double handUntil_ = -1e300;
    double handStart_ = 0;
    std::vector<std::int64_t> foreignTicks_;
    double trackedWidth_ = 0;
    std::optional<Event> pressEvent_;
    std::optional<platform::RunLoop::TimerId> carryTimer_;

    // The place the pressed bubble held at the press, with its position.
    std::optional<std::pair<Position, std::optional<PlaceKey>>> pressedPlace_;
    // The window the view is shown in, and its tracking area.
    platform::ui::Panel* window_ = nullptr;
    platform::gfx::Rect trackingArea_;
    bool insideArea_ = false;
    const platform::ui::TextMeasurer& measurer_;
};
