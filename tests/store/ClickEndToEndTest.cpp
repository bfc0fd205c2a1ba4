// A tile holding a browser tab, a messenger chat and a terminal tab, pinned the way the user pins
// them; the user moves on to other tabs and to Finder; a click on each bubble brings that
// application, window and tab forward and the tile keeps the refreshed place.

#include "support/MergedDesktop.h"
#include "support/StoreDesktopTest.h"

#include "ax/AXRead.h"
#include "ax/Tabs.h"

#include <gtest/gtest.h>

namespace {

class ClickEndToEndTest : public StoreDesktopTest {
  protected:
    void SetUp() override {
        StoreDesktopTest::SetUp();
        desktop = merged::desktop({"chromium", "messenger", "terminal"});
        ASSERT_TRUE(desktop);
        platform::sim::Desktop::install(desktop);
        makeStore();
    }
    void userOpens(platform::Pid pid, const std::string& key) {
        desktop->activate(pid);
        desktop->press(desktop->find(key));
        loop().advance(0.5);
    }
    // What the tile panel does for a click on a bubble without Command.
    void clickBubble(const TileStore::TileID& id, Tile::Position position) {
        store->selected.set(id);
        store->capture("tile_switched", {{"how", "bubble"}});
        store->focusPlace(id, position);
        store->followFront();
        for (int step = 0; step < 600; ++step)
            loop().advance(0.005);
    }
};

TEST_F(ClickEndToEndTest, EachBubbleBringsItsApplicationWindowAndTabForward) {
    struct Pin {
        platform::Pid pid;
        std::string window, pinned, leaveFor;
    };
    const std::vector<Pin> pins = {
        {501, "chrome.window", "chrome.tab.pulls", "chrome.tab.gmail"},
        {504, "slack.window", "slack.row.design", "slack.row.random"},
        {503, "term.window", "term.tab.zsh", "term.tab.claude"},
    };
    // Pinned with Command held into one tile, each while it showed.
    const auto id = store->tiles->front().id;
    desktop->setHeldFlags(platform::events::commandFlag);
    for (const auto& pin : pins) {
        userOpens(pin.pid, pin.pinned);
        store->pin(id);
    }
    desktop->setHeldFlags(0);
    ASSERT_EQ(store->tile(id)->liveCount(), 3u);
    for (const auto& pin : pins)
        userOpens(pin.pid, pin.leaveFor);

    for (std::size_t i = 0; i < pins.size(); ++i) {
        const Pin& pin = pins[i];
        desktop->activate(merged::finder);
        clickBubble(id, static_cast<Tile::Position>(i));
        EXPECT_EQ(desktop->frontPid(), pin.pid) << pin.pinned;
        const auto application = platform::ax::Element::application(pin.pid);
        EXPECT_EQ(AXRead::element(application, "AXFocusedWindow"), desktop->element(pin.window))
            << pin.pinned;
        EXPECT_TRUE(Tabs::isSelected(desktop->element(pin.pinned))) << pin.pinned;
        const Tile tile = *store->tile(id);
        EXPECT_EQ(tile.frontIndex, static_cast<Tile::Position>(i)) << pin.pinned;
        EXPECT_EQ(tile.place(static_cast<Tile::Position>(i))->tabElement, desktop->element(pin.pinned))
            << pin.pinned;
        EXPECT_TRUE(tile.isFront) << pin.pinned;
    }
}

} // namespace
