// The panels follow the store's hiding: tiles put away or brought back by the double Shift slide,
// a tile hidden or shown on its own fades in place.

#include "support/AppDelegateTest.h"

class HidingPanelsTest : public AppDelegateTest {};

TEST_F(HidingPanelsTest, DoubleShiftSlidesAndASingleToggleFades) {
    launch();
    const auto a = firstTile();
    pointAt(600, 500);
    const auto b = addTile();
    loop().advance(0.5);
    TileStore& store = delegate->store;

    store.toggleAllHidden();
    EXPECT_TRUE(delegate->homes.count(a) && delegate->homes.count(b)) << "both slide away";
    EXPECT_TRUE(store.slides.empty()) << "the panel sync took them";
    loop().advance(0.5);
    EXPECT_FALSE(panelOf(a).isVisible() || panelOf(b).isVisible());

    // One tile shown on its own fades in where it was.
    store.setHidden(a, false);
    EXPECT_TRUE(panelOf(a).isVisible());
    EXPECT_EQ(delegate->homes.count(a), 0u);
    loop().advance(0.5);

    // The next double Shift puts away only that tile, the one after brings only it back.
    store.toggleAllHidden();
    EXPECT_EQ(delegate->homes.count(a), 1u);
    loop().advance(0.5);
    store.toggleAllHidden();
    EXPECT_EQ(delegate->homes.count(a), 1u);
    loop().advance(0.5);
    EXPECT_TRUE(panelOf(a).isVisible());
    EXPECT_FALSE(panelOf(b).isVisible());
}
