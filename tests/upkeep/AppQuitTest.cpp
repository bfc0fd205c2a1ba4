// Applications that quit: the places of the application turn into waiting places of their tiles,
// positions shift, every tile's marks are reset, no waiting place is ever written over, and a later
// process with the same identifier is shown with its own icon.

#include "store/TileStore.h"

#include "ax/TabsCache.h"
#include "support/StoreDesktopTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

class AppQuitTest : public StoreDesktopTest {
  protected:
    void SetUp() override {
        StoreDesktopTest::SetUp();
        makeStore();
        store->onChange.set([this] { ++changes; });
    }
    // The titles of a list of live or waiting places.
    template <class P> static std::vector<std::string> titles(const std::vector<P>& places) {
        std::vector<std::string> out;
        for (const auto& place : places)
            out.push_back(place.title);
        return out;
    }
    // A second window "<name>.other" of a running application, as a place.
    Place otherWindowOf(platform::Pid pid, const std::string& name) {
        desktop->addWindow(
            pid,
            platform::sim::node("AXWindow").id(name + ".other").title(name + " other").frame(0, 0, 400, 300));
        const auto running = platform::RunningApplication::withProcessIdentifier(pid);
        return Place(pid, name, running->bundleIdentifier(), {}, element(name + ".other"), name + " other");
    }
    static SavedPlace waiting(const std::string& name) {
        return SavedPlace("com.example." + name, name, name + " window");
    }

    int changes = 0;
};

} // namespace

TEST_F(AppQuitTest, TheChatsApplicationQuitsItBecomesTheLeadBubbleAndTheOthersMoveDown) {
    const auto chat = app("Chat");
    const auto mail = app("Mail");
    const auto files = app("Files");
    Tile tile = tileWith(placeOf(chat), placeOf(mail), {placeOf(files)});
    tile.closed = {0, 2};
    tile.working = {0};
    tile.frontIndex = 2;
    Tile other = tileWith(placeOf(files));
    other.closed = {0};
    other.working = {0};
    other.frontIndex = 0;
    store->tiles.set({tile, other});
    const auto chatSaved = placeOf(chat).saved();

    desktop->quit(chat);
    store->appQuit(chat);

    const Tile& after = tileAt(0);
    EXPECT_FALSE(after.chat);
    ASSERT_TRUE(after.pendingChat);
    EXPECT_EQ(after.pendingChat, chatSaved);
    EXPECT_EQ(after.leadBubbles(), 1);
    EXPECT_THAT(titles(after.places()), ElementsAre("Mail window", "Files window"));
    EXPECT_EQ(after.bubbleCount(), 3u);
    // Every tile's marks are reset, also where nothing quit.
    for (std::size_t index : {0u, 1u}) {
        EXPECT_TRUE(tileAt(index).closed.empty()) << index;
        EXPECT_TRUE(tileAt(index).working.empty()) << index;
        EXPECT_EQ(tileAt(index).frontIndex, 0) << index;
    }
    EXPECT_EQ(tileAt(1).chat->title, "Files window");
    EXPECT_EQ(changes, 1);
    // Saved: a relaunch finds the chat waiting in its tile.
    makeStore();
    ASSERT_TRUE(tileAt(0).pendingChat);
    EXPECT_EQ(tileAt(0).pendingChat->title, "Chat window");
}

TEST_F(AppQuitTest, FurtherPlacesOfTheQuittingApplicationMoveInOrderToTheEndOfTheWaitingOnes) {
    const auto editor = app("Editor");
    const auto mail = app("Mail");
    const auto files = app("Files");
    Tile tile = tileWith(placeOf(mail), std::nullopt,
                         {placeOf(editor), placeOf(files), otherWindowOf(editor, "Editor"), placeOf(mail)});
    tile.pendingMore = {waiting("Notes")};
    store->tiles.set({tile});

    store->appQuit(editor);

    EXPECT_THAT(titles(tileAt(0).more), ElementsAre("Files window", "Mail window"));
    EXPECT_THAT(titles(tileAt(0).pendingMore), ElementsAre("Notes window", "Editor window", "Editor other"));
    EXPECT_EQ(tileAt(0).chat->title, "Mail window");
}

TEST_F(AppQuitTest, AQuitIntoAnOccupiedWaitingSlotKeepsTheOlderWaitingPlace) {
    const auto chat = app("Chat");
    const auto mail = app("Mail");
    const auto notes = app("Notes");
    store->tiles.set({tileWith(placeOf(chat), placeOf(mail))});

    // The first quit fills the waiting chat; a new chat is pinned into the free chat slot.
    store->appQuit(chat);
    store->changeTile(tileAt(0).id, [&](Tile& t) { t.chat = placeOf(notes); });
    // The second quit of a chat finds the waiting slot taken: nothing is lost.
    store->appQuit(notes);

    ASSERT_TRUE(tileAt(0).pendingChat);
    EXPECT_EQ(tileAt(0).pendingChat->title, "Notes window");
    EXPECT_THAT(titles(tileAt(0).pendingMore), ElementsAre("Chat window"));

    // The same for the result slot, together with a chat of the same application.
    const Place mailChat = placeOf(mail);
    Tile both = tileWith(mailChat, otherWindowOf(mail, "Mail"));
    both.pendingChat = waiting("Old chat");
    both.pendingResult = waiting("Old result");
    store->tiles.set({both});
    desktop->quit(mail);
    store->appQuit(mail);
    EXPECT_EQ(tileAt(0).pendingChat->title, "Mail window");
    EXPECT_EQ(tileAt(0).pendingResult->title, "Mail other");
    EXPECT_THAT(titles(tileAt(0).pendingMore), ElementsAre("Old chat window", "Old result window"));
    EXPECT_EQ(tileAt(0).liveCount(), 0u);

    // Everything waiting survives a relaunch.
    makeStore();
    EXPECT_EQ(tileAt(0).pendingChat->title, "Mail window");
    EXPECT_EQ(tileAt(0).pendingResult->title, "Mail other");
    EXPECT_THAT(titles(tileAt(0).pendingMore), ElementsAre("Old chat window", "Old result window"));
}

TEST_F(AppQuitTest, PlacesWithoutABundleIdentifierCannotWaitAndAreDropped) {
    const auto bare = app("Bare");
    Place chat = placeOf(bare);
    chat.bundleID = std::nullopt;
    Place more = chat;
    Tile tile = tileWith(chat, placeOf(app("Mail")), {more});
    tile.pendingChat = waiting("Old chat");
    store->tiles.set({tile});

    store->appQuit(bare);

    EXPECT_FALSE(tileAt(0).chat);
    EXPECT_TRUE(tileAt(0).more.empty());
    EXPECT_TRUE(tileAt(0).pendingMore.empty());
    // The waiting chat already there is not replaced by nothing.
    ASSERT_TRUE(tileAt(0).pendingChat);
    EXPECT_EQ(tileAt(0).pendingChat->title, "Old chat window");
    EXPECT_THAT(titles(tileAt(0).places()), ElementsAre("Mail window"));
}

TEST_F(AppQuitTest, AnApplicationPinnedNowhereChangesNoPlaceYetResetsTheMarksAndSavesNothingNew) {
    Tile tile = tileWith(placeOf(app("Chat")), placeOf(app("Mail")));
    tile.closed = {1};
    tile.working = {0};
    tile.frontIndex = 1;
    store->tiles.set({tile});
    store->refreshTitles(); // saves the list once
    const auto saved = defaults.getData(TileStore::savedKey);
    defaults.setData(TileStore::savedKey, "untouched");

    store->appQuit(app("Elsewhere"));

    EXPECT_EQ(tileAt(0).chat->title, "Chat window");
    EXPECT_EQ(tileAt(0).result->title, "Mail window");
    EXPECT_TRUE(tileAt(0).closed.empty());
    EXPECT_TRUE(tileAt(0).working.empty());
    EXPECT_EQ(tileAt(0).frontIndex, 0);
    EXPECT_EQ(changes, 1);
    // The marks are not saved: the same bytes, so nothing is written.
    EXPECT_EQ(defaults.getData(TileStore::savedKey), "untouched");
    EXPECT_TRUE(saved);
}

TEST_F(AppQuitTest, AProcessThatReusesTheIdentifierShowsItsOwnIcon) {
    // An application at `pid` whose icon is one solid colour.
    const auto launch = [this](const std::string& name, platform::Pid pid,
                               platform::gfx::Image::Pixel colour) {
        auto icon = platform::gfx::Image::bitmap(2, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                icon->setPixel(x, y, colour);
        const auto png = icon->pngData();
        platform::sim::AppDescription description;
        description.pid = pid;
        description.bundleID = "com.example." + name;
        description.name = name;
        description.iconPNG = std::string(png->begin(), png->end());
        description.windows.push_back(platform::sim::node("AXWindow")
                                          .id(name + ".window")
                                          .title(name + " window")
                                          .frame(0, 0, 800, 600));
        return desktop->addApp(std::move(description));
    };
    const platform::gfx::Image::Pixel red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    const auto paint = launch("Paint", 4242, red);
    store->tiles.set({tileWith(placeOf(paint))});
    EXPECT_EQ(tileAt(0).chat->icon.pixel(0, 0), red);

    desktop->quit(paint);
    store->appQuit(paint);
    const auto notes = launch("Notes", 4242, blue);
    ASSERT_EQ(notes, paint);
    const Place later = placeOf(notes);
    EXPECT_EQ(later.appName, "Notes");
    EXPECT_EQ(later.icon.pixel(0, 0), blue);
}

TEST_F(AppQuitTest, AProcessThatReusesTheIdentifierHasItsOwnPageSwitchToTurnOn) {
    const auto browser = app("Browser");
    store->tiles.set({tileWith(placeOf(browser))});
    Tabs::notePageSwitchTurned(browser);
    Tabs::notePageSwitchTurned(4343); // another browser, still running
    desktop->quit(browser);
    store->appQuit(browser);
    EXPECT_FALSE(Tabs::pageSwitchTurned(browser));
    EXPECT_TRUE(Tabs::pageSwitchTurned(4343));
}
