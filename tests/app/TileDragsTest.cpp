// Drags on a tile panel, played through the simulated window server: a bubble dragged off its
// tile (unpinned beyond 100 pt, flying back otherwise), a drag whose bubble changed meanwhile, and
// carrying the panel, which comes back onto the screen under the pointer when dropped off it.

#include "app/TilePlacement.h"
#include "support/MergedDesktop.h"
#include "support/TilePanelMouseTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using platform::gfx::Point;
using platform::gfx::Rect;
namespace ui = platform::ui;

class TileDragsTest : public TilePanelMouseTest {
  protected:
    // Presses at a point of the view and drags the pointer through screen offsets from there.
    void pressAndDrag(Point inView, const std::vector<Point>& offsets) {
        const Point start = onScreen(inView);
        moveTo(inView);
        shell().mouseDown(global(inView));
        for (const Point& d : offsets)
            shell().dragMouse(globalScreen({start.x + d.x, start.y + d.y}));
        loop().drain();
    }
    void release() {
        shell().mouseUp(shell().desktop().pointer());
        loop().drain();
    }
    // The screen at 2x around the tile panel and its ghost, written to `path`.
    void writeAround(const std::filesystem::path& path) {
        const auto picture = shell().picture(2);
        ASSERT_TRUE(picture);
        const Rect f = panel().frame();
        const double top = ui::Screens::all().front().frame.maxY();
        const auto crop = picture->cropped(static_cast<int>(2 * (f.minX() - 40)),
                                           static_cast<int>(2 * (top - f.maxY() - 40)), 2 * 420, 2 * 320);
        ASSERT_TRUE(crop);
        ASSERT_TRUE(crop->writePNG(path.string()));
    }
    // Lets the animations and the carry watch run out.
    void settle() { loop().advance(0.5, platform::Mode::Common); }
};

struct GhostCase {
    const char* what;
    std::vector<Point> offsets;
    bool unpinned;
};

class GhostDragTest : public TileDragsTest, public testing::WithParamInterface<GhostCase> {};

INSTANTIATE_TEST_SUITE_P(Distances, GhostDragTest,
                         testing::Values(GhostCase{"exactly 100", {{10, 0}, {60, 80}}, false},
                                         GhostCase{"just beyond", {{10, 0}, {60.1, 80}}, true},
                                         GhostCase{"beyond and back", {{10, 0}, {150, 0}, {40, 0}}, false},
                                         GhostCase{"straight up", {{0, 10}, {0, 140}}, true}));

TEST_P(GhostDragTest, ABubbleDraggedBeyondOneHundredPointsIsUnpinnedExactlyOneHundredFliesBack) {
    const GhostCase& c = GetParam();
    {
        SCOPED_TRACE(c.what);
        launchWithPins({"Notes", "Mail"});
        auto& store = delegate->store;
        pressAndDrag(bubble(1), c.offsets);
        auto ghost = view().ghost();
        ASSERT_TRUE(ghost);
        EXPECT_TRUE(ghost->isVisible());
        EXPECT_EQ(ghost->level(), ui::level::popUpMenu);
        EXPECT_TRUE(ghost->ignoresMouseEvents());
        EXPECT_EQ(ghost->frame().size, (platform::gfx::Size{56, 56}));
        ASSERT_TRUE(store.draggedBubble.get());
        EXPECT_EQ(store.draggedBubble.get()->position, 1);
        EXPECT_EQ(view().isGhostOff(), c.unpinned);
        EXPECT_EQ(ui::Cursor::current(),
                  c.unpinned ? ui::Cursor::disappearingItem() : ui::Cursor::closedHand());
        // The ghost keeps the grab offset: it stands over the bubble moved by the pointer's way.
        const Point centre = FirstClickHostingView::bubbleCenter(1, tileNow(), panel());
        const Point moved = c.offsets.back();
        EXPECT_NEAR(ghost->frame().midX(), centre.x + moved.x, 1e-9);
        EXPECT_NEAR(ghost->frame().midY(), centre.y + moved.y, 1e-9);

        release();
        EXPECT_EQ(tileNow().liveCount(), c.unpinned ? 1u : 2u);
        EXPECT_EQ(logged("bubble 1 dragged off: unpinned"), c.unpinned ? 1 : 0);
        // The bubble stays lifted until a flying ghost has landed.
        EXPECT_EQ(store.draggedBubble.get().has_value(), !c.unpinned);
        settle();
        EXPECT_FALSE(ghost->isVisible());
        EXPECT_FALSE(view().ghost());
        EXPECT_EQ(store.draggedBubble.get(), std::nullopt);
        if (!c.unpinned) {
            // It landed on its bubble.
            EXPECT_NEAR(ghost->frame().midX(), centre.x, 1e-6);
            EXPECT_NEAR(ghost->frame().midY(), centre.y, 1e-6);
        } else {
            EXPECT_NEAR(ghost->alpha(), 0, 1e-9);
            EXPECT_NEAR(ghost->frame().width(), 84, 1e-6);
        }
        // The release never clicked the tile.
        EXPECT_EQ(logged("click on tile"), 0);
    }
}

TEST_F(TileDragsTest, FourPointsStartNoDrag) {
    launchWithPins({"Notes", "Mail"});
    pressAndDrag(bubble(0), {{4, 0}});
    EXPECT_FALSE(view().ghost());
    EXPECT_FALSE(view().isDragged());
    release();
    EXPECT_EQ(logged("click on bubble 0: its window comes forward"), 1);
    pause();
    pressAndDrag(body(), {{0, 4}});
    EXPECT_EQ(delegate->carried, std::nullopt);
    release();
    EXPECT_EQ(logged("click on tile"), 1);
}

TEST_F(TileDragsTest, AGhostMidDragIsDrawnOverTheScreen) {
    desktop = merged::desktop({"chromium", "terminal"});
    ASSERT_TRUE(desktop);
    platform::sim::Desktop::install(desktop);
    pointAt(500, 450);
    launchWithPins({});
    desktop->setHeldFlags(platform::events::commandFlag);
    for (platform::Pid pid : {501, 503}) {
        desktop->activate(pid);
        loop().advance(0.1);
        delegate->store.pin(tile());
    }
    desktop->setHeldFlags(0);
    loop().advance(0.5);
    ASSERT_EQ(tileNow().liveCount(), 2u);

    // The terminal's bubble lifted and carried 50 pt, then 114 pt away (beyond the unpin distance).
    const auto folder = std::filesystem::path(TOVIRA_TEST_OUTPUT) / "app";
    std::filesystem::create_directories(folder);
    pressAndDrag(bubble(1), {{10, -5}, {40, -30}});
    ASSERT_TRUE(view().ghost());
    EXPECT_FALSE(view().isGhostOff());
    loop().advance(0.2, platform::Mode::Common);
    writeAround(folder / "ghost-lifted.png");
    shell().dragMouse(globalScreen({onScreen(bubble(1)).x + 90, onScreen(bubble(1)).y - 70}));
    EXPECT_TRUE(view().isGhostOff());
    loop().advance(0.2, platform::Mode::Common);
    writeAround(folder / "ghost-off.png");
    // Drawn over the screen: the ghost's middle is not the desktop's background there.
    const auto picture = shell().picture(1);
    ASSERT_TRUE(picture);
    const Rect ghost = view().ghost()->frame();
    const auto top = ui::Screens::all().front().frame.maxY();
    const auto middle = picture->pixel(static_cast<int>(ghost.midX()), static_cast<int>(top - ghost.midY()));
    const auto beside =
        picture->pixel(static_cast<int>(ghost.maxX() + 40), static_cast<int>(top - ghost.midY()));
    EXPECT_NE(middle, beside);
    release();
    settle();
}

TEST_F(TileDragsTest, ADragActsOnlyWhileItsBubbleHoldsThePlaceItHeldWhenItBegan) {
    const auto pids = launchWithPins({"Notes", "Mail"});
    pressAndDrag(bubble(0), {{10, 0}, {0, -150}});
    ASSERT_TRUE(view().isGhostOff());
    // The pressed place goes meanwhile; another place now stands at the dragged position.
    delegate->store.forget(tile(), 0);
    loop().drain();
    release();
    settle();
    ASSERT_EQ(tileNow().liveCount(), 1u);
    EXPECT_EQ(tileNow().places().front().pid, pids[1]);
    EXPECT_EQ(logged("bubble 0 dragged off: unpinned"), 0);
    EXPECT_EQ(delegate->store.draggedBubble.get(), std::nullopt);
    EXPECT_FALSE(view().ghost());
}

TEST_F(TileDragsTest, AWaitingPlaceCanBeDraggedOff) {
    launchWithPins({"Notes"});
    delegate->store.changeTile(tile(), [](Tile& t) {
        t.pendingMore.push_back(SavedPlace("com.example.Gone", "Gone", "Gone window"));
    });
    delegate->store.changed();
    loop().drain();
    ASSERT_EQ(bubbleCount(tileNow()), 2);
    ASSERT_TRUE(FirstClickHostingView::ghostMark(tileNow(), 1));
    EXPECT_FALSE(FirstClickHostingView::ghostMark(tileNow(), 2));
    pressAndDrag(bubble(1), {{10, 0}, {0, 120}});
    release();
    settle();
    EXPECT_TRUE(tileNow().waiting().empty());
    EXPECT_EQ(tileNow().liveCount(), 1u);
}

TEST_F(TileDragsTest, ATileCarriedOffTheScreenComesBackUnderThePointerAndItsOriginIsStored) {
    const std::uint32_t second = shell().addScreen(Rect(1440, 0, 1280, 800));
    ASSERT_NE(second, 0u);
    launchWithPins({"Notes"});
    auto& store = delegate->store;
    const std::string key = TilePlacement::originKey(tile());
    const Point grab = body();
    const Point start = onScreen(grab);
    const Rect before = panel().frame();

    // Dropped with the pointer on the second screen, the tile hanging below its bottom edge.
    const Point drop{1600, 10};
    pressAndDrag(grab, {{10, 0}, {drop.x - start.x, drop.y - start.y}});
    EXPECT_TRUE(view().isDragged());
    EXPECT_EQ(delegate->carried, tile());
    EXPECT_EQ(ui::Cursor::current(), ui::Cursor::closedHand());
    // The window server moves the panel with the pointer.
    const Rect dropped = panel().frame();
    EXPECT_NEAR(dropped.minX() - before.minX(), drop.x - start.x, 1e-9);
    EXPECT_NEAR(dropped.minY() - before.minY(), drop.y - start.y, 1e-9);
    // The carry watch goes on while the button is held and settles within a tick of the release.
    loop().advance(0.2, platform::Mode::Common);
    EXPECT_EQ(delegate->carried, tile());
    EXPECT_TRUE(view().isCarrying());
    release();
    loop().advance(FirstClickHostingView::carryInterval + 0.001, platform::Mode::Common);
    EXPECT_EQ(delegate->carried, std::nullopt);
    settle();

    EXPECT_FALSE(view().isCarrying());
    const Rect after = panel().frame();
    const Rect grip = TilePlacement::grip(after.origin, after.size);
    const Rect visible = ui::Screens::all()[1].visibleFrame;
    EXPECT_GE(grip.minX(), visible.minX());
    EXPECT_LE(grip.maxX(), visible.maxX());
    EXPECT_GE(grip.minY(), visible.minY());
    EXPECT_LE(grip.maxY(), visible.maxY());
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(defaults.getString(key), TilePlacement::pointText(after.origin));
    EXPECT_TRUE(log.contains("tile carried from " + TilePlacement::pointText(before.origin) + " to " +
                             TilePlacement::pointText(dropped.origin) + ", brought back true"));
    // The carry's release clicked nothing.
    EXPECT_EQ(tileNow().liveCount(), 1u);
    EXPECT_EQ(logged("click on tile"), 0);
    EXPECT_EQ(ui::Cursor::current(), ui::Cursor::pointingHand());

    // Dropped wholly on a screen, the panel stays where it was put.
    pause();
    log.clear();
    const Point from = panel().frame().origin;
    pressAndDrag(body(), {{10, 0}, {100, 100}});
    release();
    settle();
    EXPECT_EQ(panel().frame().origin, (Point{from.x + 100, from.y + 100}));
    EXPECT_TRUE(log.contains("tile carried from " + TilePlacement::pointText(from) + " to " +
                             TilePlacement::pointText(panel().frame().origin) + ", brought back false"));
    EXPECT_EQ(defaults.getString(key), TilePlacement::pointText(panel().frame().origin));
    (void)store;
}

TEST_F(TileDragsTest, AStoreChangeDuringACarryResizesThePanelOnlyAfterIt) {
    launchWithPins({"Notes"});
    const double width = panel().frame().width();
    pressAndDrag(body(), {{10, 0}, {50, 50}});
    ASSERT_EQ(delegate->carried, tile());
    desktop->activate(app("Mail"));
    loop().advance(0.1, platform::Mode::Common);
    desktop->setHeldFlags(platform::events::commandFlag);
    delegate->store.pin(tile());
    desktop->setHeldFlags(0);
    loop().drain();
    ASSERT_EQ(tileNow().liveCount(), 2u);
    EXPECT_EQ(panel().frame().width(), width);
    release();
    settle();
    EXPECT_GT(panel().frame().width(), width);
}
