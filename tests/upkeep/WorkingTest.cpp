// The working state of pinned chats on a simulated Terminal: a spinner glyph at the start of the
// chat tab's title marks position 0 working and logs the change once; the glyph gone clears it.

#include "chat/SessionCache.h"
#include "support/StoreDesktopTest.h"
#include "support/TranscriptHome.h"

#include <algorithm>

namespace {

class WorkingTest : public StoreDesktopTest {
  protected:
    void SetUp() override {
        StoreDesktopTest::SetUp();
        loadDesktop("terminal.json");
        chat = Place::current(true);
        ASSERT_TRUE(chat);
        ASSERT_TRUE(chat->tab);
        makeStore().tiles.set({tileWith(chat)});
    }
    void retitle(const std::string& title) { desktop->rename(desktop->find("term.tab.claude"), title); }
    long linesStartingWith(const std::string& start) const {
        const auto lines = log.lines();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    }

    std::optional<Place> chat;
};

TEST_F(WorkingTest, SpinnerGlyphMarksTheChatWorkingUntilItGoes) {
    store->refreshWorking();
    EXPECT_TRUE(tileAt(0).working.empty()) << "the idle glyph is no spinner";
    EXPECT_EQ(linesStartingWith("working:"), 0);

    retitle("\u2736 Fix the login flow \u2014 claude");
    store->refreshWorking();
    store->refreshWorking();
    EXPECT_EQ(tileAt(0).working, std::set<Tile::Position>{0});
    EXPECT_EQ(linesStartingWith("working:"), 1);
    EXPECT_TRUE(log.contains("working: " + *chat->tab + " [0]"));

    retitle("\u2733 Fix the login flow \u2014 claude");
    store->refreshWorking();
    store->refreshWorking();
    EXPECT_TRUE(tileAt(0).working.empty());
    EXPECT_EQ(linesStartingWith("working:"), 2);
    EXPECT_TRUE(log.contains("working: " + *chat->tab + " []"));
}

TEST_F(WorkingTest, HiddenClosedAndBackgroundTabsAreNotMarked) {
    retitle("\u2736 Fix the login flow \u2014 claude");

    // A hidden tile keeps the set it had; it is updated at the first pass after it shows.
    store->changeTile(tileAt(0).id, [](Tile& tile) { tile.hidden = true; });
    store->refreshWorking();
    EXPECT_TRUE(tileAt(0).working.empty());
    store->changeTile(tileAt(0).id, [](Tile& tile) { tile.hidden = false; });
    store->refreshWorking();
    EXPECT_EQ(tileAt(0).working, std::set<Tile::Position>{0});

    // A closed chat whose assistant still writes is not working.
    store->changeTile(tileAt(0).id, [](Tile& tile) { tile.closed.insert(0); });
    store->refreshWorking();
    EXPECT_TRUE(tileAt(0).working.empty());
    store->changeTile(tileAt(0).id, [](Tile& tile) { tile.closed.clear(); });
    store->refreshWorking();
    EXPECT_EQ(tileAt(0).working, std::set<Tile::Position>{0});

    // Another tab selected: the chat's tab is not on screen and is not probed.
    desktop->press(desktop->find("term.tab.zsh"));
    loop().drain();
    store->refreshWorking();
    EXPECT_TRUE(tileAt(0).working.empty());
}

TEST_F(WorkingTest, OnlyAssistantPlacesBeyondTheFirstAreProbed) {
    // The same busy tab pinned again as a further place: its key is an assistant's, so it counts;
    // under a non-assistant mark it is never probed.
    retitle("\u2736 Fix the login flow \u2014 claude");
    Place again = *chat;
    Place plain = *chat;
    plain.pinnedMark = "notes";
    store->changeTile(tileAt(0).id, [&](Tile& tile) { tile.more = {plain, again}; });
    store->refreshWorking();
    EXPECT_EQ(tileAt(0).working, (std::set<Tile::Position>{0, 2}));
}

} // namespace

namespace {

class TranscriptWorkingTest : public StoreDesktopTest {
  protected:
    TranscriptHome home;
};

TEST_F(TranscriptWorkingTest, EditorChatTabFollowsItsTranscriptOnceRead) {
    const std::string id = "5e551011-4444-4000-8000-000000000004";
    const std::string path =
        home.addFixture("-Users-alice-app", id, "running.jsonl", platform::clock::now() - 5);
    loadDesktop("editor.json");
    auto chat = Place::current(false);
    ASSERT_TRUE(chat);
    chat->tab = "Tabs.cpp";
    chat->tabElement = desktop->element("code.tab.tabs");
    chat->sessionID = id;
    ASSERT_TRUE(SessionCache::readsTranscript(*chat));
    makeStore().tiles.set({tileWith(chat)});

    // Before any reading the stop-button rule answers (no button: not working); the session
    // lookup and then the transcript reading land for later passes.
    store->refreshWorking();
    EXPECT_TRUE(tileAt(0).working.empty());
    loop().drain();
    store->refreshWorking();
    loop().drain();
    store->refreshWorking();
    EXPECT_EQ(tileAt(0).working, std::set<Tile::Position>{0}) << "the turn is still running";
    loop().drain();

    // The turn ends on disk.
    home.add("-Users-alice-app", id,
             TempHome::fixture("transcripts", "running.jsonl") +
                 R"({"type":"assistant","message":{"stop_reason":"end_turn"}})" + "\n",
             platform::clock::now());
    store->refreshWorking(); // the last reading answers and a new one starts
    loop().drain();
    store->refreshWorking();
    EXPECT_TRUE(tileAt(0).working.empty());
}

} // namespace
