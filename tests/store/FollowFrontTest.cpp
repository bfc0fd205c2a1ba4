// Following the front window: which owner is lit (the selected one preferred, the held one
// ahead of all), front positions under the focus hold as virtual time passes, the input field
// handed to the chats in front, and passes that change nothing and so notify nobody.

#include "support/StoreDesktopTest.h"

#include <gtest/gtest.h>

namespace {

class FollowFrontTest : public StoreDesktopTest {
  protected:
    void SetUp() override {
        StoreDesktopTest::SetUp();
        mail = app("Mail");
        notes = app("Notes");
        web = app("Web");
        makeStore();
        store->pointerTile = [](const TileStore::TileID&) { return true; };
    }
    std::vector<bool> lit() const {
        std::vector<bool> out;
        for (const auto& tile : *store->tiles)
            out.push_back(tile.isFront);
        return out;
    }
    int tileNotifications() {
        int count = 0;
        auto token = store->tiles.subscribe([&] { ++count; });
        store->followFront();
        return count;
    }

    platform::Pid mail = 0, notes = 0, web = 0;
};

TEST_F(FollowFrontTest, TheSelectedOwnerIsPreferredThenTheOwnerWhoseChatIsInFront) {
    const Place m = placeOf(mail), n = placeOf(notes);
    store->tiles.set({tileWith(n, m), tileWith(m), tileWith(m)});
    desktop->activate(mail);

    store->followFront();
    // Tile 0 owns the window through its result, tile 1 through its chat, which is in front.
    EXPECT_EQ(lit(), (std::vector<bool>{false, true, false}));

    store->selected.set(store->tiles->at(2).id);
    store->followFront();
    EXPECT_EQ(lit(), (std::vector<bool>{false, false, true}));

    store->selected.set(store->tiles->at(0).id);
    store->followFront();
    EXPECT_EQ(lit(), (std::vector<bool>{true, false, false}));
    // Each tile's front position follows the place in front.
    EXPECT_EQ(store->tiles->at(0).frontIndex, 1);
}

TEST_F(FollowFrontTest, AHeldFocusLightsOnlyItsTileWhileFrontPositionsStillFollow) {
    store->tiles.set({tileWith(placeOf(web)), tileWith(placeOf(notes), placeOf(mail))});
    store->focusHeld.set(store->tiles->at(0).id);
    desktop->activate(mail);
    store->followFront();
    EXPECT_EQ(lit(), (std::vector<bool>{true, false}));
    EXPECT_EQ(store->tiles->at(1).frontIndex, 1);

    // No front window and no held focus: every tile goes dark; positions stay.
    store->focusHeld.set(std::nullopt);
    activateWindowless();
    store->followFront();
    EXPECT_EQ(lit(), (std::vector<bool>{false, false}));
    EXPECT_EQ(store->tiles->at(1).frontIndex, 1);
}

TEST_F(FollowFrontTest, AHoldKeepsItsPositionUntilItEndsOrComesTrue) {
    store->tiles.set({tileWith(placeOf(mail), placeOf(notes), {placeOf(web)})});
    const auto id = store->tiles->at(0).id;
    store->changeTile(id, [](Tile& tile) { tile.frontIndex = 2; });
    store->frontHold.set({{id, {2, platform::clock::now() + 1.5}}});

    desktop->activate(mail);
    store->followFront();
    EXPECT_EQ(store->tiles->at(0).frontIndex, 2);
    EXPECT_TRUE(store->frontHold->contains(id));

    loop().advance(1.0);
    store->followFront();
    EXPECT_EQ(store->tiles->at(0).frontIndex, 2);
    EXPECT_TRUE(store->frontHold->contains(id));

    loop().advance(0.6);
    store->followFront();
    EXPECT_EQ(store->tiles->at(0).frontIndex, 0);
    EXPECT_FALSE(store->frontHold->contains(id));

    // A hold on the position in front comes true at once.
    store->frontHold.set({{id, {1, platform::clock::now() + 1.5}}});
    desktop->activate(notes);
    store->followFront();
    EXPECT_EQ(store->tiles->at(0).frontIndex, 1);
    EXPECT_TRUE(store->frontHold->empty());
}

TEST_F(FollowFrontTest, TheFocusedFieldIsHandedToTheChatInFrontOnlyWhenItDiffers) {
    Place stale = placeOf(mail);
    stale.field = element("Mail.window");
    store->tiles.set({tileWith(stale), tileWith(placeOf(notes))});
    desktop->activate(mail);
    store->followFront();
    ASSERT_TRUE(store->tiles->at(0).chat->field);
    EXPECT_EQ(*store->tiles->at(0).chat->field, element("Mail.input"));

    // The same element again, the tile already lit: nothing to write, nobody told.
    EXPECT_EQ(tileNotifications(), 0);
    const auto lines = log.lines().size();
    EXPECT_EQ(tileNotifications(), 0);
    EXPECT_EQ(log.lines().size(), lines);
}

// Chats and results pinned as tabs of one browser window: the front position follows the tab the
// user selects, to a result in the same window and back to the chat, and to a result in another
// application and back. A chat pinned as the whole window stays ahead of its result's tab.
TEST_F(FollowFrontTest, FrontPositionsFollowTheSelectedTabOfOneBrowserWindow) {
    loadDesktop("chromium.json");
    const std::string pulls = "Pull requests · acme/tovira";
    const std::string gmail = "Inbox (3) - alice@example.com - Gmail";
    auto tabPlace = [&](const std::string& tab, const std::string& key) {
        Place place(501, "Google Chrome", std::string("com.google.Chrome"), {}, element("chrome.window"),
                    tab);
        place.tab = tab;
        place.tabElement = element(key);
        return place;
    };
    const auto editor = app("Editor");
    store->tiles.set({tileWith(tabPlace(gmail, "chrome.tab.gmail"), placeOf(editor)),
                      tileWith(tabPlace(pulls, "chrome.tab.pulls"), tabPlace(gmail, "chrome.tab.gmail")),
                      tileWith(placeOf(501), tabPlace(gmail, "chrome.tab.gmail"))});
    auto positions = [&] {
        store->followFront();
        std::vector<Tile::Position> out;
        for (const auto& tile : *store->tiles)
            out.push_back(tile.frontIndex);
        return out;
    };
    auto select = [&](const std::string& key) {
        desktop->press(desktop->find(key));
        loop().advance(0.5);
    };

    desktop->activate(501);
    EXPECT_EQ(positions(), (std::vector<Tile::Position>{0, 0, 0}));
    desktop->activate(editor);
    EXPECT_EQ(positions(), (std::vector<Tile::Position>{1, 0, 0}));
    desktop->activate(501);
    select("chrome.tab.gmail");
    EXPECT_EQ(positions(), (std::vector<Tile::Position>{0, 1, 0}));
    select("chrome.tab.pulls");
    EXPECT_EQ(positions(), (std::vector<Tile::Position>{0, 0, 0}));
}

} // namespace
