// Tile panels and their placement: one panel per tile, placed beside the pointer or at the
// stored origin, kept on the screens, and the placement rules themselves.

#include "app/TilePlacement.h"
#include "store/TileLayout.h"
#include "support/AppDelegateTest.h"
#include "support/TilePanelMouseTest.h"

using platform::gfx::Point;
using platform::gfx::Rect;
using platform::gfx::Size;

class TilePanelsTest : public AppDelegateTest {
  protected:
    // The screen point of a panel's tile: its left edge and its vertical centre.
    static Point tileEdge(const TilePanel& panel) {
        const Rect f = panel.frame();
        return {f.minX() + tileLeft, f.maxY() - rowPadding - tileSize / 2};
    }
    Rect visibleFrame() const { return platform::ui::Screens::all().front().visibleFrame; }
};

TEST_F(TilePanelsTest, NewTileStandsBesideThePointerClampedIntoItsScreen) {
    launch();
    const Rect bound = visibleFrame();
    struct Case {
        Point pointer;
        const char* what;
    };
    for (const Case& c : {Case{{400, 400}, "free"}, Case{{bound.maxX() - 20, 400}, "right edge"},
                          Case{{400, bound.maxY() - 5}, "top edge"}, Case{{5, 5}, "bottom-left"}}) {
        SCOPED_TRACE(c.what);
        pointAt(c.pointer.x, c.pointer.y);
        const auto id = addTile();
        const TilePanel& panel = panelOf(id);
        const Rect f = panel.frame();
        double x = c.pointer.x + 60 - tileLeft, y = c.pointer.y + tileSize / 2 + rowPadding - f.height();
        x = std::min(std::max(x, bound.minX()), bound.maxX() - f.width());
        y = std::min(std::max(y, bound.minY()), bound.maxY() - f.height());
        EXPECT_EQ(f.origin, (Point{x, y}));
        EXPECT_GE(f.minX(), bound.minX());
        EXPECT_LE(f.maxX(), bound.maxX());
        EXPECT_LE(f.maxY(), bound.maxY());
        EXPECT_TRUE(panel.isVisible());
    }
    // Unclamped, the tile's left edge is 60 pt right of the pointer, its centre level with it.
    pointAt(300, 300);
    const auto id = addTile();
    EXPECT_EQ(tileEdge(panelOf(id)), (Point{360, 300}));
}

TEST_F(TilePanelsTest, MovesAreStoredAndRemovalForgetsTheOrigin) {
    launch();
    pointAt(500, 500);
    delegate->store.add(); // saved, so a relaunch has it
    const auto id = delegate->store.tiles->back().id;
    const std::string key = "tileOrigin." + id.uuidString();
    loop().drain();
    EXPECT_EQ(defaults.getString(key), TilePlacement::pointText(panelOf(id).frame().origin));

    panelOf(id).setFrameOrigin({200, 150});
    loop().drain();
    EXPECT_EQ(defaults.getString(key), "{200, 150}");
    EXPECT_EQ(TilePlacement::pointFromText(*defaults.getString(key)), (Point{200, 150}));

    // A relaunch puts the panel back where it was.
    launch();
    EXPECT_EQ(panelOf(id).frame().origin, (Point{200, 150}));

    auto panel = delegate->panels.at(id);
    removeTile(id);
    loop().drain();
    EXPECT_FALSE(defaults.contains(key));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(delegate->panels.count(id), 0u);
    // A late move of the removed panel stores nothing.
    panel->setFrameOrigin({10, 10});
    loop().drain();
    EXPECT_FALSE(defaults.contains(key));
}

TEST_F(TilePanelsTest, StoredOriginsAreReadBackAndKeptOnScreen) {
    make();
    const auto id = firstTile();
    const std::string key = "tileOrigin." + id.uuidString();
    const Rect bound = visibleFrame();
    struct Case {
        const char* stored;
        Point expected;
    };
    const double height = panelHeight;
    // The grip of a panel at (x, y) spans x + 24 ... x + 120 and y + 25 ... y + 143.
    for (const Case& c : {
             Case{"{300, 200}", {300, 200}},
             Case{"{0, 0}", {0, 0}},
             Case{"not a point", {0, 0}},    // reads as (0, 0), which is on screen
             Case{"{-34, 200}", {-24, 200}}, // overhangs the left edge by 10
             Case{"{5000, -3000}", {bound.maxX() - 24 - 96, bound.minY() - 25}},
         }) {
        SCOPED_TRACE(c.stored);
        defaults.setString(key, c.stored);
        delegate->panels.clear();
        delegate->syncPanels();
        EXPECT_EQ(panelOf(id).frame().origin, c.expected);
        EXPECT_EQ(panelOf(id).frame().height(), height);
    }
}

TEST_F(TilePanelsTest, PanelsOfARemovedScreenMoveOntoTheOneLeft) {
    auto& app = launch();
    const auto second = shell().addScreen(Rect(1440, 0, 1280, 800));
    loop().drain();
    const auto a = firstTile();
    const auto b = addTile();
    panelOf(a).setFrameOrigin({2000, 300});
    panelOf(b).setFrameOrigin({2600, 700});
    loop().drain();
    EXPECT_EQ(panelOf(a).frame().origin, (Point{2000, 300})); // on the second screen: unchanged
    ASSERT_TRUE(shell().removeScreen(second));
    loop().drain();
    const Rect bound = visibleFrame();
    for (const auto& id : {a, b}) {
        const Rect grip = TilePlacement::grip(panelOf(id).frame().origin, panelOf(id).frame().size);
        EXPECT_GE(grip.minX(), bound.minX());
        EXPECT_LE(grip.maxX(), bound.maxX());
        EXPECT_GE(grip.minY(), bound.minY());
        EXPECT_LE(grip.maxY(), bound.maxY());
    }
    EXPECT_EQ(panelOf(a).frame().origin.y, 300); // moved sideways only
    EXPECT_EQ(app.panels.size(), 2u);
}

TEST_F(TilePanelsTest, TileRectsLeaveOutHiddenTilesAndCarriedPanelsKeepTheirWidth) {
    auto& app = launch();
    const auto shown = firstTile();
    const auto hidden = addTile(true);
    loop().advance(0.3);
    const auto rects = app.tileRects();
    EXPECT_EQ(rects.count(shown), 1u);
    EXPECT_EQ(rects.count(hidden), 0u);

    // A tile missing from the store gets a 96 x 96 strip.
    auto stray = app.panels.at(shown);
    const auto strayID = platform::UUID::make();
    app.panels[strayID] = stray;
    EXPECT_EQ(app.tileRects().at(strayID).width(), 96);
    app.panels.erase(strayID);

    // A carried panel is not resized; the next sync after the carry is.
    const double before = panelOf(shown).frame().width();
    app.carried = shown;
    Tile measured = *app.store.tile(shown);
    measured.queuedImages.resize(3);
    app.store.changeTile(shown, [&](Tile& t) { t = measured; });
    app.syncPanels();
    EXPECT_EQ(panelOf(shown).frame().width(), before);
    app.carried.reset();
    const Point origin = panelOf(shown).frame().origin;
    app.syncPanels();
    EXPECT_EQ(panelOf(shown).frame().width(), panelWidth(measured, app.store.showsPinHint(measured)));
    EXPECT_NE(panelOf(shown).frame().width(), before);
    EXPECT_EQ(panelOf(shown).frame().origin, origin); // grows to the right
}

// A panel whose tile's room changes: pictures queued and taken, places pinned, near the edge of
// the screen, with the pointer over what the panel grew by.
class TilePanelRoomTest : public TilePanelMouseTest {
  protected:
    // A pasted picture: 8 × 8 pixels of one colour.
    static platform::gfx::Image shot(std::uint8_t red = 220, std::uint8_t green = 90,
                                     std::uint8_t blue = 60) {
        auto image = *platform::gfx::Image::bitmap(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                image.setPixel(x, y, {red, green, blue, 255});
        return image;
    }
    double expectedWidth() { return panelWidth(tileNow(), delegate->store.showsPinHint(tileNow())); }
    // The centre of picture thumbnail k in the view.
    Point thumbnail(std::int64_t k) {
        const bool hint = delegate->store.showsPinHint(tileNow());
        const double start = bubbleRowEnd(tileNow()) + (hint ? pinHintRoom : 0) + TilePictures::gap;
        return {start + 28 * static_cast<double>(k) + TilePictures::side / 2, bubbleCentreY};
    }
    // Pins one more application into the tile, as the user adds a place (Command held).
    void pinAnother(const std::string& name) {
        const platform::Pid pid = app(name);
        desktop->activate(pid);
        loop().advance(0.1);
        desktop->setHeldFlags(platform::events::commandFlag);
        delegate->store.pin(tile());
        desktop->setHeldFlags(0);
    }
    std::optional<Tile::Position> hoveredPosition() const {
        const auto bubble = delegate->store.hoveredBubble.get();
        if (!bubble || bubble->tile != firstTile()) return std::nullopt;
        return bubble->position;
    }
};

TEST_F(TilePanelRoomTest, PicturesResizeThePanelAtOnceWithoutASaveAndTheirThumbnailsTakeThePointer) {
    launchWithPins({"Notes"});
    auto& store = delegate->store;
    const auto saved = store.lastSaved.get();
    const Point origin = panel().frame().origin;
    ASSERT_EQ(panel().frame().width(), 166);

    // Three pasted pictures: the panel grows to the right at once, and each thumbnail (the last
    // one whole) is under the pointer right away, with no refresh in between.
    for (int i = 0; i < 3; ++i)
        store.attached(tile(), shot());
    EXPECT_EQ(panel().frame().width(), expectedWidth());
    EXPECT_EQ(panel().frame().origin, origin);
    for (std::int64_t k = 0; k < 3; ++k) {
        moveTo(thumbnail(k));
        EXPECT_EQ(hoveredPosition(), ~k) << "thumbnail " << k;
    }
    moveTo({thumbnail(2).x + TilePictures::side / 2 - 0.5, bubbleCentreY});
    EXPECT_EQ(hoveredPosition(), -3);

    // A Command-click drops the last picture; the panel narrows at once.
    command(true);
    clickAt(thumbnail(2));
    command(false);
    ASSERT_EQ(tileNow().queuedImages.size(), 2u);
    EXPECT_EQ(panel().frame().width(), expectedWidth());
    EXPECT_EQ(view().trackedWidth(), tileHitWidth(tileNow(), false));

    // Sent with a message: back to the bubble alone; handed back: wide again.
    store.sent(tile());
    EXPECT_EQ(panel().frame().width(), 166);
    store.putBack(tile(), {shot(), shot()});
    EXPECT_EQ(panel().frame().width(), expectedWidth());
    EXPECT_GT(panel().frame().width(), 166);

    EXPECT_EQ(panel().frame().origin, origin);
    EXPECT_EQ(store.lastSaved.get(), saved);
}

TEST_F(TilePanelRoomTest, ANewBubbleTakesThePointerAsSoonAsThePanelWidens) {
    launchWithPins({"Notes"});
    moveTo(body());
    // The pin widens the panel; the pointer moves on to the new bubble before any refresh.
    pinAnother("Mail");
    ASSERT_EQ(tileNow().liveCount(), 2u);
    moveTo(bubble(1));
    EXPECT_EQ(hoveredPosition(), 1);
    EXPECT_EQ(view().trackedWidth(), tileHitWidth(tileNow(), delegate->store.showsPinHint(tileNow())));
}

TEST_F(TilePanelRoomTest, APanelThatGrowsPastTheScreenEdgeIsPulledBackWhole) {
    launchWithPins({"Notes"});
    const Rect bound = platform::ui::Screens::all().front().visibleFrame;
    // The panel stands 10 pt from the right edge of the screen.
    panel().setFrameOrigin({bound.maxX() - 166 - 10, 300});
    loop().drain();

    delegate->store.attached(tile(), shot(220, 90, 60));
    delegate->store.attached(tile(), shot(80, 190, 100));
    delegate->store.attached(tile(), shot(70, 110, 230));
    EXPECT_EQ(panel().frame().width(), expectedWidth());
    EXPECT_EQ(panel().frame().maxX(), bound.maxX());
    EXPECT_EQ(panel().frame().minY(), 300);
    // The last thumbnail lies on the screen and takes the pointer.
    moveTo(thumbnail(2));
    EXPECT_EQ(hoveredPosition(), -3);
    // The screen's right end at 2x, around the panel.
    const auto screen = shell().picture(2);
    ASSERT_TRUE(screen);
    const double top = platform::ui::Screens::all().front().frame.maxY();
    const Rect f = panel().frame();
    const auto around = screen->cropped(static_cast<int>(2 * (bound.maxX() - 400)),
                                        static_cast<int>(2 * (top - f.maxY() - 40)), 2 * 400, 2 * 250);
    ASSERT_TRUE(around);
    ASSERT_TRUE(around->writePNG((folder / "pictures_at_the_right_edge.png").string()));
    // The pulled-back place is kept like any move.
    loop().drain();
    EXPECT_EQ(defaults.getString(TilePlacement::originKey(tile())),
              TilePlacement::pointText(panel().frame().origin));

    // A pin grows it further: pulled back again.
    pinAnother("Mail");
    ASSERT_EQ(tileNow().liveCount(), 2u);
    EXPECT_EQ(panel().frame().width(), expectedWidth());
    EXPECT_EQ(panel().frame().maxX(), bound.maxX());
    moveTo(bubble(1));
    EXPECT_EQ(hoveredPosition(), 1);

    // Shrinking leaves it where it is.
    const Point origin = panel().frame().origin;
    delegate->store.sent(tile());
    EXPECT_EQ(panel().frame().origin, origin);
}

TEST(TilePlacementTest, PulledInBringsAGrownPanelsRightEdgeBackOntoItsScreen) {
    const std::vector<Rect> one{Rect(0, 0, 1440, 876)};
    const std::vector<Rect> two{Rect(0, 0, 1440, 876), Rect(1440, 0, 1280, 800)};
    struct Case {
        const char* what;
        Rect frame;
        const std::vector<Rect>& screens;
        Point expected;
    };
    const std::vector<Rect> none;
    for (const Case& c : {
             Case{"fits", Rect(1000, 300, 250, 167), one, {1000, 300}},
             Case{"touches the edge", Rect(1190, 300, 250, 167), one, {1190, 300}},
             Case{"overhangs by 30", Rect(1220, 300, 250, 167), one, {1190, 300}},
             Case{"wider than the screen", Rect(200, 300, 1600, 167), one, {0, 300}},
             Case{"grip at the left edge, too wide", Rect(-24, 300, 1600, 167), one, {-24, 300}},
             Case{"reaches onto the next screen", Rect(1300, 300, 250, 167), two, {1190, 300}},
             Case{"on the second screen", Rect(2600, 300, 250, 167), two, {2470, 300}},
             Case{"no screens", Rect(5000, 300, 250, 167), none, {5000, 300}},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TilePlacement::pulledIn(c.frame, c.screens), c.expected);
    }
}

TEST(TilePlacementTest, InsideMovesTheGripOntoAScreenByTheLeastShift) {
    const Size size{166, 167};
    const std::vector<Rect> one{Rect(0, 0, 1440, 876)};
    // Fully on screen: unchanged. Overhanging the right edge by 10: moved 10 inward.
    EXPECT_EQ(TilePlacement::inside({300, 300}, size, one, std::nullopt), (Point{300, 300}));
    const double rightX = 1440 - 24 - 96 + 10;
    EXPECT_EQ(TilePlacement::inside({rightX, 300}, size, one, std::nullopt), (Point{rightX - 10, 300}));
    // Overhanging the top: moved down by the overhang.
    EXPECT_EQ(TilePlacement::inside({300, 876 - 143 + 7}, size, one, std::nullopt), (Point{300, 876 - 143}));
    // No screens: unchanged.
    EXPECT_EQ(TilePlacement::inside({-900, -900}, size, {}, std::nullopt), (Point{-900, -900}));

    // Two screens, neither overlapping the grip: the nearer centre wins; equal distances keep the first.
    const std::vector<Rect> two{Rect(0, 0, 1000, 800), Rect(3000, 0, 1000, 800)};
    const Point nearSecond = TilePlacement::inside({2500, 300}, size, two, std::nullopt);
    EXPECT_EQ(nearSecond.x, 3000 - 24);
    const std::vector<Rect> mirrored{Rect(-1200, 0, 1000, 800), Rect(200, 0, 1000, 800)};
    // Grip centre at x = 0: distances 700 and 700.
    const Point tie = TilePlacement::inside({-72, 1000}, size, mirrored, std::nullopt);
    EXPECT_EQ(tie.x, -200 - 24 - 96);

    // A drop point up to 1 pt outside a screen picks it directly; farther out the overlap rule.
    const Point toward = TilePlacement::inside({2500, 300}, size, two, Point{999.5, 10});
    EXPECT_EQ(toward.x, 1000 - 24 - 96);
    const Point farther = TilePlacement::inside({2500, 300}, size, two, Point{1001.5, 10});
    EXPECT_EQ(farther.x, 3000 - 24);
    // A stored origin far off (a damaged value) still puts the grip on the screen, to the point.
    for (const Point far : {Point{6, 1e17}, Point{-3e16, 1e300}, Point{1e308, -1e308}}) {
        const Rect grip = TilePlacement::grip(TilePlacement::inside(far, size, one, std::nullopt), size);
        EXPECT_TRUE(grip.minX() >= 0 && grip.maxX() <= 1440 && grip.minY() >= 0 && grip.maxY() <= 876)
            << far.x << ", " << far.y;
    }
}

TEST(TilePlacementTest, ChecksRunOnlyWithTheLeftButtonUpTheDisplayAwakeAndThePointerOffTiles) {
    EXPECT_TRUE(TilePlacement::checksRun(0, false));
    EXPECT_TRUE(TilePlacement::checksRun(2, false)); // right button only
    EXPECT_FALSE(TilePlacement::checksRun(1, false));
    EXPECT_FALSE(TilePlacement::checksRun(0, true));
    const std::vector<Rect> tiles{Rect(100, 100, 96, 96)};
    EXPECT_FALSE(TilePlacement::heavyChecksRun(0, false, {150, 150}, tiles));
    EXPECT_TRUE(TilePlacement::heavyChecksRun(0, false, {50, 150}, tiles));
    EXPECT_FALSE(TilePlacement::heavyChecksRun(1, false, {50, 150}, tiles));
}

TEST(TilePlacementTest, StoredPointTextsReadLikeTheStoredForm) {
    EXPECT_EQ(TilePlacement::pointText({12.5, -3}), "{12.5, -3}");
    EXPECT_EQ(TilePlacement::pointFromText("{12.5, -3}"), (Point{12.5, -3}));
    EXPECT_EQ(TilePlacement::pointFromText("{7}"), (Point{7, 0}));
    EXPECT_EQ(TilePlacement::pointFromText(""), (Point{0, 0}));
    EXPECT_EQ(TilePlacement::pointFromText("garbage"), (Point{0, 0}));
    EXPECT_EQ(TilePlacement::pointFromText("{nan, inf}"), (Point{0, 0}));
}
