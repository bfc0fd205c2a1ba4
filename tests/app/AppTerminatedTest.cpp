// Applications that quit, through the workspace's did-terminate notification: the chat of a quit
// application becomes the tile's waiting lead bubble and every mark is cleared; an application
// pinned nowhere still reaches the store; the waiting chat comes back when the application runs.

#include "support/AppDelegateTest.h"

#include <string>

class AppTerminatedTest : public AppDelegateTest {
  protected:
    // A running application "<name>" with one window, and that window as a place.
    Place placeIn(const std::string& name, platform::Pid& pid) {
        pid = addApp(platform::sim::node("AXTextArea").id(name + ".input"), name);
        desktop->activate(pid);
        auto place = Place::current(false);
        EXPECT_TRUE(place);
        return *place;
    }
};

TEST_F(AppTerminatedTest, QuittingTheChatsApplicationMakesItTheWaitingLeadBubbleAndClearsEveryMark) {
    launch();
    platform::Pid chatPid = 0, mailPid = 0;
    const Place chat = placeIn("Chat", chatPid);
    const Place mail = placeIn("Mail", mailPid);
    const auto id = firstTile();
    delegate->store.changeTile(id, [&](Tile& t) {
        t.chat = chat;
        t.result = mail;
        t.closed = {1};
        t.working = {0};
        t.frontIndex = 1;
    });
    delegate->store.changed();
    const double widthBefore = panelOf(id).frame().width();

    desktop->quit(chatPid);
    loop().drain();

    const Tile tile = *delegate->store.tile(id);
    EXPECT_FALSE(tile.chat);
    ASSERT_TRUE(tile.pendingChat);
    EXPECT_EQ(tile.pendingChat->title, "Chat window");
    EXPECT_EQ(tile.pendingChat->bundleID, "com.example.Chat");
    EXPECT_EQ(tile.leadBubbles(), 1);
    ASSERT_EQ(tile.places().size(), 1u);
    EXPECT_EQ(tile.places()[0].title, "Mail window");
    EXPECT_TRUE(tile.closed.empty());
    EXPECT_TRUE(tile.working.empty());
    EXPECT_EQ(tile.frontIndex, 0);
    // The panel follows the store's change; the bubble count is the same, so is the width.
    EXPECT_EQ(panelOf(id).frame().width(), widthBefore);
    const auto saved = defaults.getData(TileStore::savedKey);
    ASSERT_TRUE(saved);
    EXPECT_NE(saved->find("Chat window"), std::string::npos);

    // The application runs again: the next binding pass takes its window back as the chat.
    platform::Pid again = 0;
    placeIn("Chat", again);
    delegate->store.lastResolve.set(TileStore::distantPast);
    delegate->store.resolvePending();
    const Tile back = *delegate->store.tile(id);
    ASSERT_TRUE(back.chat);
    EXPECT_EQ(back.chat->pid, again);
    EXPECT_FALSE(back.pendingChat);
}

TEST_F(AppTerminatedTest, AnApplicationPinnedNowhereStillReachesTheStore) {
    launch();
    platform::Pid notesPid = 0, otherPid = 0;
    const Place notes = placeIn("Notes", notesPid);
    placeIn("Other", otherPid);
    const auto id = firstTile();
    delegate->store.changeTile(id, [&](Tile& t) {
        t.chat = notes;
        t.closed = {0};
        t.working = {0};
    });

    desktop->quit(otherPid);
    loop().drain();

    const Tile tile = *delegate->store.tile(id);
    ASSERT_TRUE(tile.chat);
    EXPECT_EQ(tile.chat->pid, notesPid);
    EXPECT_TRUE(tile.closed.empty());
    EXPECT_TRUE(tile.working.empty());
}
