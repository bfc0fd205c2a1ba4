// Hiding and showing tiles: one tile from its menus, and every visible tile by the double Shift,
// which remembers what it put away across a restart and brings exactly those tiles back.

#include "support/StoreDesktopTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using TileID = TileStore::TileID;

class HidingTest : public StoreDesktopTest {
  protected:
    void SetUp() override {
        StoreDesktopTest::SetUp();
        makeStore();
        store->tiles.set({});
        store->onChange.set([this] { ++changes; });
    }
    TileID add(bool hidden = false) {
        Tile tile = tileWith(placeOf(app("App" + std::to_string(store->tiles->size()))));
        tile.hidden = hidden;
        store->tiles.modify([&](std::vector<Tile>& all) { all.push_back(tile); });
        return tile.id;
    }
    bool hidden(const TileID& id) const { return store->tile(id)->hidden; }
    std::set<std::string> storedAway() const {
        const auto texts = defaults.getStrings("awayByDoubleCommand");
        return texts ? std::set<std::string>(texts->begin(), texts->end()) : std::set<std::string>{};
    }

    int changes = 0;
};

TEST_F(HidingTest, OneTileHiddenAndShown) {
    const TileID a = add(), b = add();
    store->awayByDoubleCommand.set({a, b});
    store->slides = {a, b};
    store->selected.set(a);
    store->hovered.set(a);
    store->focusHeld.set(a);
    store->hoveredBubble.set(TileStore::Bubble{a, 0});

    // Hiding another tile leaves the selection; it leaves the double Shift's memory.
    store->setHidden(b, true);
    EXPECT_TRUE(hidden(b));
    EXPECT_EQ(store->selected.get(), a);
    EXPECT_EQ(store->hovered.get(), a);
    EXPECT_EQ(store->awayByDoubleCommand.get(), std::set<TileID>{a});
    EXPECT_EQ(storedAway(), std::set<std::string>{a.uuidString()});
    EXPECT_EQ(store->slides, std::set<TileID>{a});
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(store->lastSaved.get());

    // Hiding the selected, hovered tile clears all that names it.
    store->setHidden(a, true);
    EXPECT_EQ(store->selected.get(), std::nullopt);
    EXPECT_EQ(store->hovered.get(), std::nullopt);
    EXPECT_EQ(store->focusHeld.get(), std::nullopt);
    EXPECT_EQ(store->hoveredBubble.get(), std::nullopt);
    EXPECT_TRUE(store->awayByDoubleCommand->empty());
    EXPECT_TRUE(storedAway().empty());
    EXPECT_TRUE(store->slides.empty());

    // Shown again, and the same value once more: each call counts and is recorded.
    store->setHidden(a, false);
    store->setHidden(a, false);
    EXPECT_FALSE(hidden(a));
    EXPECT_EQ(changes, 4);
    EXPECT_THAT(toggles(), ElementsAre("one:true", "one:true", "one:false", "one:false"));

    // An id no tile has: nothing at all.
    store->setHidden(platform::UUID::make(), true);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(toggles().size(), 4u);
}

TEST_F(HidingTest, DoubleShiftBringsBackExactlyWhatItPutAway) {
    const TileID a = add(), b = add(), singly = add(true);
    store->selected.set(singly);
    store->hovered.set(a);

    store->toggleAllHidden();
    EXPECT_TRUE(hidden(a) && hidden(b) && hidden(singly));
    EXPECT_EQ(store->awayByDoubleCommand.get(), (std::set<TileID>{a, b}));
    EXPECT_EQ(storedAway(), (std::set<std::string>{a.uuidString(), b.uuidString()}));
    EXPECT_EQ(store->slides, (std::set<TileID>{a, b}));
    EXPECT_EQ(store->selected.get(), std::nullopt) << "whatever was selected";
    EXPECT_EQ(store->hovered.get(), std::nullopt);
    EXPECT_TRUE(log.contains("double ⇧: 2 tiles put away"));
    EXPECT_EQ(changes, 1);

    // A shown singly is forgotten; the next double Shift puts away only A, and B stays hidden.
    store->setHidden(a, false);
    EXPECT_EQ(store->awayByDoubleCommand.get(), std::set<TileID>{b});
    store->toggleAllHidden();
    EXPECT_EQ(store->awayByDoubleCommand.get(), std::set<TileID>{a});
    store->slides.clear(); // the panel sync takes them
    store->toggleAllHidden();
    EXPECT_FALSE(hidden(a));
    EXPECT_TRUE(hidden(b) && hidden(singly));
    EXPECT_EQ(store->slides, std::set<TileID>{a});
    EXPECT_TRUE(store->awayByDoubleCommand->empty());
    EXPECT_TRUE(storedAway().empty());
    EXPECT_TRUE(log.contains("double ⇧: 1 tiles back"));
    EXPECT_THAT(toggles(),
                ElementsAre("double_shift:true", "one:false", "double_shift:true", "double_shift:false"));
}

TEST_F(HidingTest, TilesHiddenOneByOneAreNotBroughtBack) {
    const TileID a = add(), b = add();
    store->setHidden(a, true);
    store->setHidden(b, true);
    store->toggleAllHidden();
    EXPECT_TRUE(hidden(a) && hidden(b));
    EXPECT_TRUE(log.contains("double ⇧: 0 tiles back"));
    EXPECT_EQ(toggles().back(), "double_shift:false");
    EXPECT_EQ(changes, 3);
}

TEST_F(HidingTest, ARestartKeepsWhatTheDoubleShiftPutAway) {
    const TileID a = add(), b = add(), singly = add(true);
    store->toggleAllHidden();
    ASSERT_TRUE(store->lastSaved.get());

    defaults.restart();
    makeStore();
    ASSERT_EQ(store->tiles->size(), 3u);
    EXPECT_TRUE(hidden(a) && hidden(b) && hidden(singly));
    EXPECT_EQ(store->awayByDoubleCommand.get(), (std::set<TileID>{a, b}));
    store->toggleAllHidden();
    EXPECT_FALSE(hidden(a) || hidden(b));
    EXPECT_TRUE(hidden(singly));
    EXPECT_TRUE(storedAway().empty());

    // A remembered tile removed before the restart is passed over.
    store->toggleAllHidden();
    store->remove(b);
    makeStore();
    store->toggleAllHidden();
    EXPECT_FALSE(hidden(a));
    EXPECT_EQ(store->tiles->size(), 2u);
    EXPECT_TRUE(log.contains("double ⇧: 2 tiles back"));
}

} // namespace
