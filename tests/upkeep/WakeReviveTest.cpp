// Waking a tile (its waiting places reopened, its live places raised, its chat last with the
// input focused) and reviving a shown tile's closed chat tab in the background.

#include "chat/SessionCache.h"
#include "support/StoreDesktopTest.h"
#include "support/TranscriptHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using TileID = TileStore::TileID;

class WakeTest : public StoreDesktopTest {
  protected:
    void SetUp() override {
        StoreDesktopTest::SetUp();
        makeStore();
        store->tiles.set({});
    }
    TileID add(Tile tile) {
        store->tiles.modify([&](std::vector<Tile>& all) { all.push_back(tile); });
        return tile.id;
    }
    // An installed application "Editor" that does not run yet.
    SavedPlace installedEditor() {
        installApp("Editor", "plan.md", 1);
        return SavedPlace("com.example.Editor", "Editor", "plan.md");
    }
    // The applications brought forward since the last call, in order, by pid.
    std::vector<std::string> activations() {
        const auto all = desktop->requests();
        std::vector<std::string> out;
        for (std::size_t at = seen; at < all.size(); ++at)
            if (all[at].rfind("activate ", 0) == 0) out.push_back(all[at].substr(9));
        seen = all.size();
        return out;
    }
    std::size_t opens() const {
        std::size_t n = 0;
        for (const auto& request : desktop->requests())
            if (request.rfind("open ", 0) == 0) ++n;
        return n;
    }

    std::size_t seen = 0;
};

TEST_F(WakeTest, PlacesRaisedLastFirstThenTheChatWithItsInputFocused) {
    const Place chat = placeOf(app("Chat")), result = placeOf(app("Result"));
    const Place one = placeOf(app("One")), two = placeOf(app("Two"));
    Tile tile = tileWith(chat, result, {one, two});
    tile.pendingMore = {installedEditor(), SavedPlace("com.example.Missing", "Missing", "gone")};
    const TileID id = add(tile);
    desktop->activate(app("Other"));
    activations();

    auto task = store->wake(id);
    ASSERT_TRUE(task);
    EXPECT_THAT(activations(),
                ElementsAre(std::to_string(two.pid), std::to_string(one.pid), std::to_string(result.pid)));
    EXPECT_EQ(store->restoring.get(),
              std::set<std::string>{TileStore::restoringKey(id, tile.pendingMore[0])});
    EXPECT_EQ(store->lastResolve.get(), TileStore::distantPast);
    EXPECT_EQ(store->selected.get(), id);

    loop().advance(TileStore::wakePause - 0.01);
    EXPECT_FALSE(task->isDone());
    EXPECT_EQ(desktop->frontPid(), result.pid);
    loop().advance(0.5);
    EXPECT_TRUE(task->isDone());
    EXPECT_EQ(desktop->frontPid(), chat.pid);
    bool focused = false;
    for (const auto& request : desktop->requests())
        focused = focused || request == "set Chat.input AXFocused true";
    EXPECT_TRUE(focused);

    // Again within a second: the Editor's reopen runs, so it is not started twice; the places
    // are raised again and a second chat task starts.
    EXPECT_EQ(opens(), 1u);
    activations();
    auto again = store->wake(id);
    EXPECT_TRUE(again);
    EXPECT_EQ(opens(), 1u);
    EXPECT_EQ(activations().size(), 3u);
    loop().advance(5);
    EXPECT_TRUE(store->restoring->empty());
    EXPECT_EQ(store->tile(id)->more.size(), 3u) << "the Editor's window was taken in";
}

TEST_F(WakeTest, WithoutALiveChatNothingIsReturned) {
    // A waiting chat of an installed application and a live result: the chat's reopen starts,
    // the result (the only live place) is not raised, and there is no chat task.
    Tile waiting = tileWith(std::nullopt, placeOf(app("Result")));
    waiting.pendingChat = installedEditor();
    const TileID id = add(waiting);
    activations();
    EXPECT_FALSE(store->wake(id));
    EXPECT_TRUE(activations().empty());
    EXPECT_EQ(store->restoring->size(), 1u);
    EXPECT_EQ(store->selected.get(), id);

    // A result and two further places: the further ones are raised, the last first.
    const Place one = placeOf(app("One")), two = placeOf(app("Two"));
    const TileID loose = add(tileWith(std::nullopt, placeOf(app("Alone")), {one, two}));
    activations();
    EXPECT_FALSE(store->wake(loose));
    EXPECT_THAT(activations(), ElementsAre(std::to_string(two.pid), std::to_string(one.pid)));

    // An unknown tile: nothing.
    EXPECT_FALSE(store->wake(platform::UUID::make()));
    EXPECT_EQ(store->selected.get(), loose);

    // The waiting chat's application made its window: the chat is taken in.
    loop().advance(5);
    EXPECT_TRUE(store->restoring->empty());
    EXPECT_TRUE(store->tile(id)->chat);
    EXPECT_FALSE(store->tile(id)->pendingChat);
}

// --- reviving ----------------------------------------------------------------------------------

constexpr platform::Pid code = 531;
constexpr platform::Pid notes = 532;
const std::string sessionID = "7f9c2b1e-0000-4000-8000-000000000001";

class ReviveTest : public StoreDesktopTest {
  protected:
    void SetUp() override {
        StoreDesktopTest::SetUp();
        loadDesktop("editor-reopen.json");
        makeStore();
        store->onChange.set([this] { ++changes; });
    }
    // The editor's Claude Code chat "Login bug", whose tab was closed: the tile is hidden and
    // its chat grey. The session's titles decide whether the reopened tab is recognised.
    TileID hiddenClosedChat(std::vector<std::string> titles, std::optional<std::string> tab = "Login bug") {
        SessionCache::remember(ChatHistory::Session{sessionID, std::move(titles), 0, ""}, "Login bug");
        Place chat(code, "Code", std::string("com.microsoft.VSCode"), {}, element("code.window"),
                   "Tabs.cpp — tovira");
        chat.tab = std::move(tab);
        Tile tile = tileWith(chat);
        tile.hidden = true;
        tile.closed = {0};
        store->tiles.set({tile});
        log.clear();
        return tile.id;
    }
    const Tile& only() const { return store->tiles->front(); }

    TranscriptHome home; // nothing is found that was not remembered
    int changes = 0;
};

TEST_F(ReviveTest, AClosedChatTabIsOpenedAgainBehindTheFrontApp) {
    const TileID id = hiddenClosedChat({"Login bug", "Fix the login redirect loop"});
    store->setHidden(id, false);
    // Open while the reopen runs, and left alone by the closed check.
    EXPECT_TRUE(only().closed.empty());
    EXPECT_EQ(store->reviving.get(), std::set<TileID>{id});
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(log.contains("tile shown again: its closed chat Login bug is opened in the background"));

    loop().advance(5);
    EXPECT_TRUE(store->reviving->empty());
    EXPECT_TRUE(only().closed.empty());
    EXPECT_EQ(only().chat->tabElement, element("code.tab.chat"));
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(desktop->openedURLs(code).size(), 1u);
    EXPECT_EQ(desktop->frontPid(), notes) << "the editor stays behind";
}

TEST_F(ReviveTest, AChatThatDoesNotComeBackIsGreyAgain) {
    const TileID id = hiddenClosedChat({"Something else"});
    store->setHidden(id, false);
    EXPECT_TRUE(only().closed.empty());
    loop().advance(5);
    EXPECT_TRUE(store->reviving->empty());
    EXPECT_EQ(only().closed, std::set<Tile::Position>{0});
    EXPECT_FALSE(only().chat->tabElement);
    EXPECT_TRUE(log.contains("tile shown again: its chat Login bug did not open, grey again"));
    EXPECT_EQ(changes, 3);
}

TEST_F(ReviveTest, AChatReplacedMeanwhileKeepsItsMarks) {
    // The reopen fails after 3 s; meanwhile the user pinned another live window as the chat.
    const TileID id = hiddenClosedChat({"Something else"});
    store->setHidden(id, false);
    loop().advance(1);
    Place other(notes, "Notes", std::string("com.apple.Notes"), {}, element("notes.window"), "Notes");
    store->changeTile(id, [&](Tile& tile) { tile.chat = other; });
    loop().advance(5);
    EXPECT_TRUE(store->reviving->empty());
    EXPECT_TRUE(only().closed.empty()) << "the new chat is not greyed for the old one";
    EXPECT_EQ(only().chat->window, element("notes.window"));
    EXPECT_FALSE(log.contains("tile shown again: its chat Login bug did not open, grey again"));
}

TEST_F(ReviveTest, OnlyAClosedChatWithATabIsRevived) {
    // A whole-window chat, and an open tab chat: showing them starts nothing.
    for (const bool withTab : {false, true}) {
        SCOPED_TRACE(withTab);
        const TileID id =
            hiddenClosedChat({"Login bug"}, withTab ? std::optional<std::string>("Login bug") : std::nullopt);
        if (withTab) store->changeTile(id, [](Tile& tile) { tile.closed.clear(); });
        changes = 0;
        store->setHidden(id, false);
        EXPECT_EQ(changes, 1);
        EXPECT_TRUE(store->reviving->empty());
        EXPECT_EQ(only().closed, withTab ? std::set<Tile::Position>{} : std::set<Tile::Position>{0});
        EXPECT_FALSE(log.contains("tile shown again"));
        loop().advance(5);
        EXPECT_TRUE(desktop->openedURLs(code).empty());
    }
}

TEST_F(StoreDesktopTest, ARevivedChatTakesTheWindowItsTabCameBackIn) {
    // Chrome closed the chat's window and opened the tab again in a new one.
    loadDesktop("chromium.json");
    makeStore();
    const std::string gmail = "Inbox (3) - alice@example.com - Gmail";
    Place chat(501, "Google Chrome", std::string("com.google.Chrome"), {}, element("chrome.window"), gmail);
    chat.tab = gmail;
    chat.tabElement = element("chrome.tab.gmail");
    Tile tile = tileWith(chat);
    tile.hidden = true;
    tile.closed = {0};
    store->tiles.set({tile});
    desktop->remove(desktop->find("chrome.window"));
    desktop->addWindow(501, platform::sim::node("AXWindow")
                                .id("chrome.again")
                                .title(gmail + " - Google Chrome")
                                .frame(0, 33, 1512, 949)
                                .child(platform::sim::node("AXTabGroup")
                                           .id("chrome.again.tabs")
                                           .frame(80, 33, 1100, 40)
                                           .child(platform::sim::node("AXRadioButton")
                                                      .id("chrome.again.gmail")
                                                      .title(gmail)
                                                      .value(1.0)
                                                      .frame(80, 38, 240, 34))));

    store->setHidden(tile.id, false);
    loop().advance(3);
    const Tile now = *store->tile(tile.id);
    EXPECT_TRUE(now.closed.empty());
    EXPECT_EQ(now.chat->window, element("chrome.again"));
    EXPECT_EQ(now.chat->tabElement, element("chrome.again.gmail"));
}

} // namespace
