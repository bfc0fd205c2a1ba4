// The tile panel's mouse model, played through the simulated window server: clicks on the tile
// body and on bubbles, Command-clicks that unpin, a press whose bubble changed before its release,
// hover over bubbles and thumbnails, and the pointing hand held over another application's cursor.

#include "support/TilePanelMouseTest.h"

#include <gtest/gtest.h>

using platform::gfx::Point;
namespace ui = platform::ui;

class TileMouseTest : public TilePanelMouseTest {};

TEST(TilePressTest, DragsBeyondFourPointsAndActsOnPressFromTheSecondClick) {
    struct Case {
        Point to;
        bool drag;
    };
    for (const Case& c : {Case{{4, 0}, false}, Case{{0, -4}, false}, Case{{4.01, 0}, true},
                          Case{{3, 3}, true}, Case{{2.8, 2.8}, false}}) {
        SCOPED_TRACE(testing::Message() << c.to.x << "," << c.to.y);
        EXPECT_EQ(TilePress::isDrag({10, 10}, {10 + c.to.x, 10 + c.to.y}), c.drag);
    }
    EXPECT_FALSE(TilePress::actsOnPress(0));
    EXPECT_FALSE(TilePress::actsOnPress(1));
    EXPECT_TRUE(TilePress::actsOnPress(2));
    EXPECT_TRUE(TilePress::actsOnPress(3));
}

TEST_F(TileMouseTest, ClickOnTheTileBodyPinsTheFrontWindowAndADoubleClickStepsOnce) {
    const platform::Pid notes = app("Notes");
    launchWithPins({});
    desktop->activate(notes);
    loop().advance(0.1);
    ASSERT_EQ(tileNow().liveCount(), 0u);

    // The panel takes the first click although this application is not active.
    clickAt(body());
    ASSERT_EQ(tileNow().liveCount(), 1u);
    EXPECT_EQ(tileNow().places().front().pid, notes);
    EXPECT_EQ(logged("click on tile"), 1);

    // A double click: the first release clicks, the second press steps to the next window
    // and the second release does nothing more.
    pause();
    log.clear();
    shell().click(global(body()));
    shell().click(global(body()));
    loop().drain();
    EXPECT_EQ(logged("click on tile"), 1);
    EXPECT_EQ(logged("press on tile, clicks=2: next window"), 1);
    EXPECT_EQ(tileNow().liveCount(), 1u);
}

TEST_F(TileMouseTest, ClickOnABubbleBringsItsApplicationForward) {
    const auto pids = launchWithPins({"Notes", "Mail"});
    ASSERT_EQ(tileNow().liveCount(), 2u);
    const platform::Pid other = app("Other");
    desktop->activate(other);
    loop().advance(0.1);

    clickAt(bubble(0));
    loop().advance(0.5);
    EXPECT_EQ(desktop->frontPid(), pids[0]);
    EXPECT_EQ(delegate->store.selected.get(), tile());
    EXPECT_EQ(logged("click on bubble 0: its window comes forward"), 1);
    ASSERT_EQ(queued("tile_switched"), 1);
    for (const auto& record : recorder->queue())
        if (record.value("event", "") == "tile_switched") {
            EXPECT_EQ(record["properties"].value("how", ""), "bubble");
        }

    // A double click on a bubble brings it forward on each release; its press does nothing.
    pause();
    log.clear();
    desktop->activate(other);
    shell().click(global(bubble(1)));
    shell().click(global(bubble(1)));
    loop().advance(0.5);
    EXPECT_EQ(desktop->frontPid(), pids[1]);
    EXPECT_EQ(logged("click on bubble 1: its window comes forward"), 2);
    EXPECT_EQ(tileNow().liveCount(), 2u);
}

TEST_F(TileMouseTest, CommandClickUnpinsExactlyOneBubbleAlsoOnADoubleClick) {
    const auto pids = launchWithPins({"Notes", "Mail", "Chat"});
    ASSERT_EQ(tileNow().liveCount(), 3u);
    command(true);
    moveTo(bubble(1));
    shell().click(global(bubble(1)));
    shell().click(global(bubble(1)));
    loop().drain();
    command(false);
    const Tile after = tileNow();
    ASSERT_EQ(after.liveCount(), 2u);
    EXPECT_EQ(after.places()[0].pid, pids[0]);
    EXPECT_EQ(after.places()[1].pid, pids[2]);
    EXPECT_EQ(logged("⌘-click on bubble 1: unpinned"), 1);
    EXPECT_TRUE(delegate->store.pinHintDone.get());
    // No window came forward for it.
    EXPECT_EQ(queued("tile_switched"), 0);
}

TEST_F(TileMouseTest, APressActsOnReleaseOnlyWhileItsBubbleHoldsTheSamePlace) {
    const auto pids = launchWithPins({"Notes", "Mail"});
    command(true);
    moveTo(bubble(0));
    const auto at = global(bubble(0));
    shell().mouseDown(at);
    // Meanwhile the tile changes: the pressed bubble's place goes, the next one moves in.
    delegate->store.forget(tile(), 0);
    loop().drain();
    shell().mouseUp(at);
    loop().drain();
    command(false);
    ASSERT_EQ(tileNow().liveCount(), 1u);
    EXPECT_EQ(tileNow().places().front().pid, pids[1]);
    EXPECT_EQ(logged("⌘-click on bubble 0: unpinned"), 0);

    // The same press on an unchanged tile unpins.
    pause();
    command(true);
    shell().click(at);
    loop().drain();
    command(false);
    EXPECT_EQ(tileNow().liveCount(), 0u);
}

TEST_F(TileMouseTest, HoverStoresTheElementUnderThePointer) {
    launchWithPins({"Notes"});
    auto picture = platform::gfx::Image::bitmap(8, 8);
    ASSERT_TRUE(picture);
    delegate->store.attached(tile(), *picture);
    delegate->store.attached(tile(), *picture);
    // As the periodic refresh does: the panel and its tracking area widen for the thumbnails.
    delegate->syncPanels();
    delegate->refreshTracking();
    loop().drain();
    auto& store = delegate->store;
    const double rowEnd = bubbleRowEnd(tileNow()) + (store.showsPinHint(tileNow()) ? pinHintRoom : 0);
    struct Case {
        const char* what;
        Point at;
        std::optional<Tile::Position> hovered;
    };
    for (const Case& c :
         {Case{"bubble", bubble(0), 0}, Case{"first picture", {rowEnd + 10, bubbleCentreY}, -1},
          Case{"second picture", {rowEnd + 38, bubbleCentreY}, -2},
          Case{"tile body", body(), std::nullopt}}) {
        SCOPED_TRACE(c.what);
        moveTo(c.at);
        EXPECT_EQ(store.hovered.get(), tile());
        const auto bubble = store.hoveredBubble.get();
        EXPECT_EQ(bubble ? std::optional<Tile::Position>(bubble->position) : std::nullopt, c.hovered);
    }
    // Command held over the strip is noted.
    command(true);
    moveTo(bubble(0));
    EXPECT_TRUE(store.commandHeld.get());
    command(false);

    // Off the strip (still on the panel) and off the panel: the hover is cleared.
    moveTo(bubble(0));
    moveTo({5, 5});
    EXPECT_EQ(store.hovered.get(), std::nullopt);
    EXPECT_EQ(store.hoveredBubble.get(), std::nullopt);
    moveTo(bubble(0));
    shell().moveMouse(globalScreen({5, 5}));
    EXPECT_EQ(store.hovered.get(), std::nullopt);
    EXPECT_EQ(store.hoveredBubble.get(), std::nullopt);
}

TEST_F(TileMouseTest, LeadBubbleHoverAndClickRestoreTheSavedChat) {
    launchWithPins({});
    SavedPlace saved("com.example.Gone", "Gone", "Gone window");
    delegate->store.changeTile(tile(), [&](Tile& t) { t.pendingChat = saved; });
    delegate->store.changed();
    loop().drain();
    ASSERT_EQ(leadBubbles(tileNow()), 1);
    const auto centre = bubbleCentre(tileNow(), leadBubbleHit);
    ASSERT_TRUE(centre);
    moveTo({centre->x, centre->y});
    ASSERT_TRUE(delegate->store.hoveredBubble.get());
    EXPECT_EQ(delegate->store.hoveredBubble.get()->position, leadBubbleHit);
    clickAt({centre->x, centre->y});
    EXPECT_EQ(delegate->store.selected.get(), tile());
    EXPECT_EQ(logged("click on tile"), 0);
}

TEST_F(TileMouseTest, TheHandComesBackOverAForeignCursorForOneAndAHalfSeconds) {
    const auto pids = launchWithPins({"Notes", "Mail"});
    desktop->activate(pids[1]);
    moveTo(bubble(0));
    clickAt(bubble(0));
    ASSERT_TRUE(view().holdsHand());
    const auto hand = ui::Cursor::pointingHand();

    // The application brought forward sets its own cursor; the next tick puts the hand back.
    loop().advance(0.1, platform::Mode::Common);
    shell().setForeignCursor(ui::Cursor::iBeam());
    loop().advance(FirstClickHostingView::handInterval, platform::Mode::Common);
    EXPECT_EQ(ui::Cursor::current(), hand);
    ASSERT_EQ(view().foreignTicks().size(), 1u);
    EXPECT_NEAR(static_cast<double>(view().foreignTicks()[0]), 108, 3);

    // The hold lasts 1.5 s from the click, then the other cursor stays.
    loop().advance(1.45, platform::Mode::Common);
    EXPECT_FALSE(view().holdsHand());
    bool logged = false;
    for (const auto& line : log.lines())
        logged |= line.rfind("hand kept: done; other cursor at ms [", 0) == 0;
    EXPECT_TRUE(logged);
    shell().setForeignCursor(ui::Cursor::iBeam());
    loop().advance(0.1, platform::Mode::Common);
    EXPECT_EQ(ui::Cursor::current(), ui::Cursor::iBeam());

    // Leaving the tile ends a hold early.
    clickAt(bubble(0));
    ASSERT_TRUE(view().holdsHand());
    shell().moveMouse(globalScreen({5, 5}));
    loop().advance(0.05, platform::Mode::Common);
    EXPECT_FALSE(view().holdsHand());
    EXPECT_TRUE(log.contains("hand kept: pointer left; other cursor at ms []"));

    // Taken off its panel, the view stops holding the hand and says nothing.
    clickAt(bubble(0));
    ASSERT_TRUE(view().holdsHand());
    log.clear();
    auto held = std::dynamic_pointer_cast<FirstClickHostingView>(panel().content());
    ASSERT_TRUE(held);
    panel().setContent(nullptr);
    EXPECT_FALSE(held->holdsHand());
    loop().advance(2, platform::Mode::Common);
    for (const auto& line : log.lines())
        EXPECT_EQ(line.rfind("hand kept", 0), std::string::npos) << line;
}

TEST_F(TileMouseTest, TrackingFollowsTheTilesHitWidth) {
    launchWithPins({"Notes"});
    auto& v = view();
    EXPECT_EQ(v.trackedWidth(), tileHitWidth(tileNow(), delegate->store.showsPinHint(tileNow())));
    const double before = v.trackedWidth();
    auto picture = platform::gfx::Image::bitmap(8, 8);
    delegate->store.attached(tile(), *picture);
    // The 0.5 s refresh renews the tracking area.
    loop().advance(0.6);
    EXPECT_GT(v.trackedWidth(), before);
    EXPECT_EQ(v.trackedWidth(), tileHitWidth(tileNow(), delegate->store.showsPinHint(tileNow())));
    EXPECT_EQ(v.trackingArea().minX(), tileLeft);
    EXPECT_EQ(v.trackingArea().minY(), rowPadding);
    EXPECT_EQ(v.trackingArea().height(), tileSize + 8);
}

TEST_F(TileMouseTest, ThumbnailsOpenThePreviewAndCommandDropsOne) {
    launchWithPins({"Notes"});
    auto& store = delegate->store;
    store.pinHintDone.set(true);
    auto picture = platform::gfx::Image::bitmap(8, 8);
    ASSERT_TRUE(picture);
    store.attached(tile(), *picture);
    store.attached(tile(), *picture);
    delegate->syncPanels();
    const Point second{bubbleRowEnd(tileNow()) + 38, bubbleCentreY};

    clickAt(second);
    EXPECT_EQ(delegate->previewTile, std::optional<platform::UUID>(tile()));
    EXPECT_EQ(tileNow().queuedImages.size(), 2u);
    pause();
    command(true);
    clickAt(second);
    command(false);
    EXPECT_EQ(tileNow().queuedImages.size(), 1u);
    EXPECT_EQ(logged("⌘-click on picture 1: dropped"), 1);
    // The Command-click did not toggle the preview shut.
    EXPECT_EQ(delegate->previewTile, std::optional<platform::UUID>(tile()));
    // Neither click reached the tile body.
    EXPECT_EQ(logged("click on tile"), 0);
}

TEST_F(TileMouseTest, TheUnpinCaptionNeitherPinsNorUnpinsWithCommand) {
    const auto pids = launchWithPins({"Notes"});
    auto& store = delegate->store;
    store.pinHintDone.set(false);
    store.pinHintTile.set(tile());
    delegate->syncPanels();
    ASSERT_TRUE(store.showsPinHint(tileNow()));
    const platform::Pid mail = app("Mail");
    desktop->activate(mail);
    loop().advance(0.1);
    const Point caption{bubbleRowEnd(tileNow()) + 50, bubbleCentreY};

    command(true);
    clickAt(caption);
    command(false);
    EXPECT_EQ(tileNow().liveCount(), 1u);
    EXPECT_EQ(tileNow().places().front().pid, pids[0]);
    EXPECT_EQ(logged("click on tile"), 0);
    // Without Command the caption's strip is the tile body.
    pause();
    clickAt(caption);
    EXPECT_EQ(logged("click on tile"), 1);
}

TEST_F(TileMouseTest, MovingFromOneTileToAnotherMovesTheHover) {
    launchWithPins({"Notes"});
    pointAt(900, 300);
    delegate->store.add();
    loop().advance(0.5);
    ASSERT_EQ(delegate->store.tiles->size(), 2u);
    const auto second = delegate->store.tiles->back().id;
    auto& store = delegate->store;

    moveTo(body());
    EXPECT_EQ(store.hovered.get(), tile());
    const auto frame = panelOf(second).frame();
    shell().moveMouse(globalScreen({frame.minX() + body().x, frame.maxY() - body().y}));
    EXPECT_EQ(store.hovered.get(), second);
    moveTo(body());
    EXPECT_EQ(store.hovered.get(), tile());
}

TEST_F(TileMouseTest, TheArrowShowsWhereverThePointerLeavesTheTilesPanel) {
    launchWithPins({"Notes"});
    // The name of the cursor shown.
    auto shown = [] { return ui::Cursor::current().value_or(ui::Cursor("none", {})).name(); };
    const auto screen = ui::Screens::all().front().frame;
    struct Case {
        const char* what;
        platform::Point at; // global
    };
    for (const Case& c :
         {Case{"the desktop", {screen.maxX() - 20, screen.height() - 20}},
          Case{"another application's window", {100, 300}}, Case{"the menu bar", {200, 10}}}) {
        SCOPED_TRACE(c.what);
        moveTo(body());
        ASSERT_EQ(shown(), "pointingHand");
        ASSERT_EQ(shell().panelAt(ui::Screens::fromGlobal(c.at)), nullptr);
        shell().moveMouse(c.at);
        EXPECT_EQ(shown(), "arrow");
    }

    // The tile's menu shows the arrow while it is open, also with the pointer still on the tile.
    moveTo(body());
    std::string inMenu;
    shell().setMenuDriver([&](platform::sim::OpenMenu& open) {
        inMenu = shown();
        shell().moveMouse(global(body()));
        EXPECT_EQ(shown(), "arrow");
        open.dismiss();
    });
    shell().mouseDown(global(body()), platform::events::MouseButton::right);
    shell().mouseUp(global(body()), platform::events::MouseButton::right);
    shell().setMenuDriver({});
    EXPECT_EQ(inMenu, "arrow");
}
