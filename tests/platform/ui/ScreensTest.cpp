// Screens: the list, conversion, the arrangement notification and display sleep.

#include "platform/ui/Screen.h"
#include "ShellTestSupport.h"

using namespace platform;

namespace {

class ScreensTest : public ShellTest {};

// Each change is followed by a drain before the count is checked, as observers hear of it only
// when the loop runs.
TEST_F(ScreensTest, AddingAndRemovingScreensNotifiesOnTheMainLoop) {
    auto first = ui::Screens::all();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].frame, gfx::Rect(0, 0, 1440, 900));
    // Screen coordinates grow upwards, so a 24 pt menu bar takes height from the top and leaves
    // the origin: 900 - 24 = 876.
    EXPECT_EQ(first[0].visibleFrame, gfx::Rect(0, 0, 1440, 876)); // less the menu bar

    int changes = 0;
    auto token = ui::Screens::observeParameters([&] { ++changes; });
    auto side = shell().addScreen(gfx::Rect(1440, 100, 1920, 1080), 70);
    EXPECT_EQ(changes, 0);
    loop().drain();
    EXPECT_EQ(changes, 1);
    auto both = ui::Screens::all();
    ASSERT_EQ(both.size(), 2u);
    // The Dock's 70 pt come off the bottom, so the origin rises from 100 to 170 and the height
    // drops from 1080 to 1010.
    EXPECT_EQ(both[1].visibleFrame, gfx::Rect(1440, 170, 1920, 1010)); // less the Dock only
    EXPECT_EQ(ui::Screens::containing({2000, 500})->displayID, side);

    EXPECT_TRUE(shell().removeScreen(side));
    loop().drain();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(ui::Screens::all().size(), 1u);
    EXPECT_FALSE(shell().removeScreen(side));

    // Losing the menu bar's screen moves the menu bar to the next one.
    auto other = shell().addScreen(gfx::Rect(-1280, 0, 1280, 800));
    shell().removeScreen(first[0].displayID);
    loop().drain();
    // The addition and the removal share one drain but still count separately: 2 + 2 = 4.
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(ui::Screens::main()->displayID, other);
    EXPECT_EQ(ui::Screens::main()->visibleFrame, gfx::Rect(-1280, 0, 1280, 776));

    ui::Screens::removeObserver(token);
    shell().addScreen(gfx::Rect(0, 0, 100, 100));
    loop().drain();
    EXPECT_EQ(changes, 4);
}

TEST_F(ScreensTest, CoordinatesAndSleep) {
    // The two systems differ by a flip about the first screen's height, y becoming 900 - y, so the
    // same sum works in both directions.
    EXPECT_EQ(ui::Screens::fromGlobal({10, 0}), (gfx::Point{10, 900}));
    EXPECT_EQ(ui::Screens::toGlobal({10, 100}), (Point{10, 800}));
    desktop->setPointer({40, 100});
    EXPECT_EQ(ui::mouseLocation(), (gfx::Point{40, 800}));
    EXPECT_FALSE(ui::Screens::mainDisplayAsleep());
    shell().setDisplayAsleep(true);
    EXPECT_TRUE(ui::Screens::mainDisplayAsleep());
}

} // namespace
