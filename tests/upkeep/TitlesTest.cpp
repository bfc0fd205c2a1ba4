// The title refresh on the virtual clock, driven every 4 s as the refresh timer drives it: renamed
// windows and pages reach the saved tiles, an unchanged pass touches nothing, hidden tiles are
// refreshed too, and a waiting place is bound by a pass at most once in 10 s.

#include "store/TileStore.h"

#include "support/StoreDesktopTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TitlesTest : public StoreDesktopTest {
  protected:
    // Runs `refreshTitles` every 4 s, as the shell's refresh timer does.
    void driveEvery4s() {
        loop().addTimer(4, true, [this] { store->refreshTitles(); });
    }
    std::string savedBytes() const { return defaults.getData(TileStore::savedKey).value_or(""); }
};

} // namespace

TEST_F(TitlesTest, RetitledWindowsOfShownAndHiddenTilesReachTheSavedTilesWithinOnePass) {
    makeStore();
    const auto notes = app("Notes");
    const auto mail = app("Mail");
    const auto files = app("Files");
    Tile shown = tileWith(placeOf(notes), placeOf(mail));
    Tile hidden = tileWith(std::nullopt, std::nullopt, {placeOf(files)});
    hidden.hidden = true;
    store->tiles.set({shown, hidden});
    driveEvery4s();

    desktop->rename(desktop->find("Notes.window"), "Shopping list");
    desktop->rename(desktop->find("Files.window"), "Downloads");
    loop().advance(4);

    EXPECT_EQ(tileAt(0).chat->title, "Shopping list");
    EXPECT_EQ(tileAt(0).result->title, "Mail window");
    EXPECT_EQ(tileAt(1).more.at(0).title, "Downloads");
    const std::string saved = savedBytes();
    EXPECT_NE(saved.find("Shopping list"), std::string::npos);
    EXPECT_NE(saved.find("Downloads"), std::string::npos);
    // The stored places keep what they had: the same window element.
    EXPECT_EQ(tileAt(0).chat->window, element("Notes.window"));
}

TEST_F(TitlesTest, ABrowserTabPinnedAsTheChatFollowsItsPageToANewTitleAndAddress) {
    loadDesktop("chromium.json");
    makeStore();
    Tile tile = tileWith(placeOf(501));
    store->tiles.set({tile});
    driveEvery4s();

    const auto page = desktop->find("chrome.page.pulls");
    desktop->set(page, "AXTitle", std::string("Issues · acme/tovira"));
    desktop->set(page, "AXURL", platform::sim::url("https://github.com/acme/tovira/issues"));
    loop().advance(4);

    ASSERT_TRUE(tileAt(0).chat);
    EXPECT_EQ(tileAt(0).chat->title, "Issues · acme/tovira");
    ASSERT_TRUE(tileAt(0).chat->url);
    EXPECT_EQ(tileAt(0).chat->url->absoluteString(), "https://github.com/acme/tovira/issues");
    const std::string saved = savedBytes();
    EXPECT_NE(saved.find("Issues · acme/tovira"), std::string::npos);
    EXPECT_NE(saved.find("https://github.com/acme/tovira/issues"), std::string::npos);
}

TEST_F(TitlesTest, APassWithNothingChangedTellsNoReaderAndWritesNothing) {
    makeStore();
    store->tiles.set({tileWith(placeOf(app("Notes")), std::nullopt, {placeOf(app("Mail"))})});
    store->refreshTitles();
    ASSERT_NE(savedBytes().find("Notes window"), std::string::npos);

    // A value written behind the store's back stays: an unchanged pass writes nothing.
    defaults.setData(TileStore::savedKey, "untouched");
    int told = 0;
    const auto subscription = store->tiles.subscribe([&] { ++told; });
    store->refreshTitles();
    EXPECT_EQ(told, 0);
    EXPECT_EQ(savedBytes(), "untouched");

    // One change later, one reader call per changed place and the whole list written.
    desktop->rename(desktop->find("Mail.window"), "Inbox");
    store->refreshTitles();
    EXPECT_EQ(told, 1);
    EXPECT_NE(savedBytes().find("Inbox"), std::string::npos);
}

TEST_F(TitlesTest, AWaitingChatIsBoundByAPassOnceItsWindowExistsAtMostOnceIn10Seconds) {
    makeStore();
    const auto notes = app("Notes");
    Tile tile = tileWith(std::nullopt, placeOf(app("Mail")));
    tile.pendingChat = placeOf(notes).saved();
    desktop->quit(notes);
    store->tiles.set({tile});
    int changes = 0;
    store->onChange.set([&] { ++changes; });
    driveEvery4s();

    // The first pass at 4 s looks (the window is not there) and holds the next look back 10 s.
    loop().advance(4);
    EXPECT_FALSE(tileAt(0).chat);
    app("Notes");
    loop().advance(8); // the passes at 8 s and 12 s are held back
    EXPECT_FALSE(tileAt(0).chat);
    EXPECT_EQ(changes, 0);
    loop().advance(4); // 16 s
    ASSERT_TRUE(tileAt(0).chat);
    EXPECT_EQ(tileAt(0).chat->title, "Notes window");
    EXPECT_FALSE(tileAt(0).pendingChat);
    EXPECT_EQ(changes, 1);
}

// What a pass read may serve the closed-places pass of the same moment only when the pass did
// nothing but read: not after looking for a waiting place (a look may switch a browser's page on).
TEST_F(TitlesTest, APassThatLookedForAWaitingPlaceSaysItDidMoreThanRead) {
    makeStore();
    const auto notes = app("Notes");
    Tile tile = tileWith(std::nullopt, placeOf(app("Mail")));
    tile.pendingChat = placeOf(notes).saved();
    desktop->quit(notes);
    store->tiles.set({tile});

    Tabs::Memo first;
    EXPECT_FALSE(store->refreshTitles(first)) << "the first pass looks for the waiting chat";
    loop().advance(4);
    Tabs::Memo held;
    EXPECT_TRUE(store->refreshTitles(held)) << "the next look is held back: the pass only read";
    EXPECT_EQ(held.string(element("Mail.window"), "AXTitle"), "Mail window");
}

// Several chats pinned as tabs of one browser window: each pass reads the window anew for all of
// them, and only the chat whose tab the window title names takes the window's document.
TEST_F(TitlesTest, ChatsOnTabsOfOneWindowFollowEveryRetitleOfTheWindow) {
    loadDesktop("chromium.json");
    makeStore();
    Place pulls = placeOf(501);
    pulls.field.reset();
    pulls.url.reset();
    Place mail = pulls;
    pulls.tab = "Pull requests";
    mail.tab = "Inbox";
    store->tiles.set({tileWith(pulls), tileWith(mail)});
    driveEvery4s();

    const auto window = desktop->find("chrome.window");
    struct Step {
        std::string title;
        std::string document;
        std::string pullsURL; // "" for none
        std::string mailURL;
    };
    const std::vector<Step> steps = {
        {"Inbox (4) - Google Chrome", "https://mail.example.com/inbox", "", "https://mail.example.com/inbox"},
        {"Pull requests · acme - Google Chrome", "https://github.com/acme/pulls",
         "https://github.com/acme/pulls", "https://mail.example.com/inbox"},
        {"Inbox (5) - Google Chrome", "https://mail.example.com/inbox/5", "https://github.com/acme/pulls",
         "https://mail.example.com/inbox/5"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.title);
        desktop->set(window, "AXTitle", step.title);
        desktop->set(window, "AXDocument", step.document);
        loop().advance(4);
        EXPECT_EQ(tileAt(0).chat->title, step.title);
        EXPECT_EQ(tileAt(1).chat->title, step.title);
        EXPECT_EQ(tileAt(0).chat->url ? tileAt(0).chat->url->absoluteString() : "", step.pullsURL);
        EXPECT_EQ(tileAt(1).chat->url ? tileAt(1).chat->url->absoluteString() : "", step.mailURL);
    }
}
