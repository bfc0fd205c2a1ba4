// Panel fades and slides: hiding fades out and orders out, showing fades in, the double-hide
// slide rises 12 pt and comes home, and a newer request wins over a running animation.

#include "app/TilePlacement.h"
#include "support/AppDelegateTest.h"

using platform::gfx::Point;

// Time moves only through loop().advance(), so a test can stop an animation at a chosen moment and
// inspect the panel, the delegate's fading and homes maps and the stored origin.
class PanelFadesTest : public AppDelegateTest {
  protected:
    // A launched delegate whose one tile's panel has finished fading in at a known place.
    platform::UUID settled() {
        launch();
        const auto id = firstTile();
        panelOf(id).setFrameOrigin({400, 300});
        loop().advance(0.5);
        EXPECT_TRUE(panelOf(id).isVisible());
        EXPECT_EQ(panelOf(id).alpha(), 1.0);
        return id;
    }
    std::optional<std::string> storedOrigin(const platform::UUID& id) {
        // Empty when no origin is stored under the tile's key, which is what the removal test
        // expects at its end.
        return defaults.getString(TilePlacement::originKey(id));
    }
};

TEST_F(PanelFadesTest, HidingFadesOutIn018SecondsThenOrdersOutAtFullAlpha) {
    const auto id = settled();
    auto& panel = panelOf(id);
    setHidden(id, true);
    EXPECT_TRUE(delegate->fading.at(id).leaving);
    // Half of the 0.18 second fade. The 0.1 below brings the total to 0.19, just past the end.
    loop().advance(0.09);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_GT(panel.alpha(), 0.0);
    EXPECT_LT(panel.alpha(), 1.0);
    // Ease-in: less than half gone at half time.
    EXPECT_GT(panel.alpha(), 0.5);
    loop().advance(0.1);
    EXPECT_FALSE(panel.isVisible());
    // Alpha returns to 1 once the panel is ordered out, so hiding is carried by visibility alone
    // and no faded value is left on the panel.
    EXPECT_EQ(panel.alpha(), 1.0);
    EXPECT_TRUE(delegate->fading.empty());
    EXPECT_TRUE(delegate->tileRects().empty());

    // Showing orders it in at alpha 0 and fades it in (ease-out: more than half at half time).
    setHidden(id, false);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.alpha(), 0.0);
    loop().advance(0.09);
    EXPECT_GT(panel.alpha(), 0.5);
    loop().advance(0.1);
    EXPECT_EQ(panel.alpha(), 1.0);
    EXPECT_EQ(panel.frame().origin, (Point{400, 300}));
}

TEST_F(PanelFadesTest, HideAndShowWithinTheFadeEndsVisibleAtFullAlpha) {
    const auto id = settled();
    auto& panel = panelOf(id);
    setHidden(id, true);
    // Each new request takes a higher turn. The value is copied here because the entry is replaced
    // or changed when the tile is shown again.
    const auto first = delegate->fading.at(id).turn;
    loop().advance(0.05);
    // Comes 0.05 seconds into the fade, while the panel is still leaving. If the first animation's
    // ending still counted, it would order the panel out after this request.
    setHidden(id, false);
    EXPECT_GT(delegate->fading.at(id).turn, first);
    EXPECT_FALSE(delegate->fading.at(id).leaving);
    loop().advance(0.5);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.alpha(), 1.0);
    EXPECT_TRUE(delegate->fading.empty());

    // A request for the state already being reached starts nothing.
    setHidden(id, true);
    // The hide has just begun, so syncing again finds the panel already on its way to the wanted
    // state. An unchanged counter shows that the running fade was not restarted.
    const auto turn = delegate->turns;
    delegate->syncPanels();
    EXPECT_EQ(delegate->turns, turn);
    loop().advance(0.5);
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(PanelFadesTest, SlideRisesTwelvePointsComesHomeAndStoresNoMidSlideOrigin) {
    const auto id = settled();
    auto& panel = panelOf(id);
    const Point home{400, 300};
    ASSERT_EQ(storedOrigin(id), TilePlacement::pointText(home));

    setHidden(id, true, true);
    // The home is noted as the slide starts, since the frame itself is about to move and can no
    // longer tell where the panel belongs.
    EXPECT_EQ(delegate->homes.at(id), home);
    loop().advance(0.15);
    EXPECT_GT(panel.frame().origin.y, home.y);
    EXPECT_LT(panel.frame().origin.y, home.y + 12);
    EXPECT_TRUE(panel.isVisible());
    loop().advance(0.05);
    // Read 0.2 seconds into the slide, with the panel off its home: saving the origin at each move
    // would have stored a point up to 12 pt too high, and the tile would return there.
    EXPECT_EQ(storedOrigin(id), TilePlacement::pointText(home));
    loop().advance(0.15);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.frame().origin, home);
    EXPECT_EQ(panel.alpha(), 1.0);
    EXPECT_TRUE(delegate->homes.empty());
    EXPECT_TRUE(delegate->store.slides.empty());

    // The sliding show starts 12 pt below home and rises to it.
    setHidden(id, false, true);
    // 300 - 12 = 288, set at once and still at alpha 0, so the jump down is not seen.
    EXPECT_EQ(panel.frame().origin, (Point{400, 288}));
    EXPECT_EQ(panel.alpha(), 0.0);
    loop().advance(0.15);
    EXPECT_GT(panel.frame().origin.y, 288);
    EXPECT_LT(panel.frame().origin.y, 300);
    loop().advance(0.2);
    EXPECT_EQ(panel.frame().origin, home);
    EXPECT_EQ(panel.alpha(), 1.0);
    EXPECT_EQ(storedOrigin(id), TilePlacement::pointText(home));
}

// The reversals come 0.1, 0.15 and 0.25 seconds after the first hide, each with the panel between
// places. Taking the current frame as the new home each time would make the tile drift, so the
// first home must be kept until a slide finishes.
TEST_F(PanelFadesTest, TogglingTwiceDuringASlideReturnsToTheFirstHome) {
    const auto id = settled();
    auto& panel = panelOf(id);
    const Point home{400, 300};
    setHidden(id, true, true);
    loop().advance(0.1);
    setHidden(id, false, true);
    loop().advance(0.05);
    setHidden(id, true, true);
    loop().advance(0.1);
    setHidden(id, false, true);
    EXPECT_EQ(delegate->homes.at(id), home);
    loop().advance(0.5);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.frame().origin, home);
    EXPECT_EQ(panel.alpha(), 1.0);
    EXPECT_TRUE(delegate->homes.empty());
    EXPECT_EQ(storedOrigin(id), TilePlacement::pointText(home));
}

TEST_F(PanelFadesTest, RemovingATileDuringItsFadeLeavesNothingBehind) {
    const auto id = settled();
    // Copied out of the map before the removal, so the panel can still be asked about its
    // visibility once the delegate has dropped the tile.
    auto kept = delegate->panels.at(id);
    setHidden(id, true, true);
    loop().advance(0.1);
    removeTile(id);
    EXPECT_EQ(delegate->fading.count(id), 0u);
    EXPECT_EQ(delegate->homes.count(id), 0u);
    EXPECT_FALSE(kept->isVisible());
    // Runs past the time the slide would have ended, to show that no leftover step brings the
    // panel back or stores its origin again.
    loop().advance(0.5);
    EXPECT_FALSE(kept->isVisible());
    EXPECT_TRUE(delegate->fading.empty());
    EXPECT_FALSE(storedOrigin(id));
}

TEST_F(PanelFadesTest, ScreenPictureOfThreeTilesOneMidFade) {
    launch();
    const auto a = firstTile();
    pointAt(600, 500);
    const auto b = addTile();
    pointAt(900, 350);
    const auto c = addTile();
    panelOf(a).setFrameOrigin({260, 560});
    loop().advance(0.5);
    setHidden(b, true);
    // Halfway through the 0.18 second fade, so b is caught partly transparent while c, checked
    // below, stays at full alpha: fades run per panel.
    loop().advance(0.09);
    const double alpha = panelOf(b).alpha();
    EXPECT_GT(alpha, 0.2);
    EXPECT_LT(alpha, 0.8);
    EXPECT_EQ(panelOf(c).alpha(), 1.0);
    const auto path = folder / "three_tiles_one_mid_fade.png";
    // The picture is written for viewing; the test asks only that writing succeeds and compares no
    // pixels.
    ASSERT_TRUE(shell().writePNG(path.string()));
    auto picture = shell().picture();
    ASSERT_TRUE(picture);
}
