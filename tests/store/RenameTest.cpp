// Renaming a tile: the one-line rename command, the end of an inline edit (confirmed, abandoned,
// for another tile, for a removed tile), the custom name, and the "/rename" words that go to
// the tile's Claude Code conversation 0.2 s later through a recording delivery.

#include "chat/SessionCache.h"
#include "support/StoreDesktopTest.h"
#include "support/TranscriptHome.h"

#include <gtest/gtest.h>

namespace {

// One delivery as the store asked for it, and when (virtual seconds since the test began).
struct Sent {
    std::string text;
    Place place;
    bool submit = false;
    // The place to come back to after the delivery. Tests bring "Front" forward before an edit
    // ends, so this can be told from `place`.
    std::optional<Place> back;
    // Only the number of images is kept; a rename is expected to carry 0.
    std::size_t images = 0;
    bool onlyIfEmpty = false;
    double at = 0;
};

// Takes everything by value so that the strings and places are moved on into the list. The time
// comes from the caller, because the virtual clock belongs to the fixture.
void record(std::vector<Sent>* into, std::string text, Place place, bool submit, std::optional<Place> back,
            std::vector<platform::gfx::Image> images, bool onlyIfEmpty, double at) {
    into->push_back(
        {std::move(text), std::move(place), submit, std::move(back), images.size(), onlyIfEmpty, at});
}

// Replaces the store's delivery with a recording one, so a test reads in `sent` what the store
// would have typed and when, and in `ended` which edits it reported as over.
class RenameTest : public StoreDesktopTest {
  protected:
    void SetUp() override {
        StoreDesktopTest::SetUp();
        home = std::make_unique<TranscriptHome>();
        editor = app("Editor");
        notes = app("Notes");
        // An application no tile of these tests holds, so finding it in `back` shows that it was
        // read from the desktop and not from the tile.
        front = app("Front");
        makeStore();
        // Hangs on the store made just above, so a test that made another store would have to set
        // it again.
        store->deliverer = [this](std::string text, Place place, bool submit, std::optional<Place> back,
                                  std::vector<platform::gfx::Image> images, bool onlyIfEmpty) {
            record(&sent, std::move(text), std::move(place), submit, std::move(back), std::move(images),
                   onlyIfEmpty, elapsed());
        };
        store->onEditingEnded.set([this](const TileStore::TileID& id) { ended.push_back(id); });
    }
    // The home is freed only after the base has torn down, so whatever still runs there finds it
    // in place.
    void TearDown() override {
        StoreDesktopTest::TearDown();
        home.reset();
    }

    // A Claude Code chat in the editor: a tab with a session the cache knows (unless `known` is
    // false), in the application `pid`.
    Place conversation(const std::string& tab, bool known = true, std::optional<platform::Pid> pid = {}) {
        Place place = placeOf(pid.value_or(editor));
        place.tab = tab;
        place.sessionID = "session-" + tab;
        // Without this entry the place still has a session ID, but one the cache can't confirm;
        // such a tile is renamed and no command is sent.
        if (known) SessionCache::remember({place.sessionID.value(), {tab}, 0, "/nowhere.jsonl"}, tab);
        return place;
    }
    // Puts the tile into editing, ends the edit with `name` with "Front" in front, and lets 1 s pass.
    void edit(const Tile& tile, const std::optional<std::string>& name) {
        // `endEditing` ignores a tile that is not the one being edited, so this has to come first.
        store->editing.set(tile.id);
        desktop->activate(front);
        store->endEditing(tile.id, name);
        // 1 s is well past the 0.2 s pause, so `sent` is final when this returns.
        loop().advance(1);
    }
    std::unique_ptr<TranscriptHome> home;
    platform::Pid editor = 0, notes = 0, front = 0;
    std::vector<Sent> sent;
    std::vector<TileStore::TileID> ended;
};

// The command is worked out from the old and new name alone: line breaks become spaces, the ends
// are trimmed, and a result that is empty or equal to the old name gives no command.
TEST_F(RenameTest, TheRenameCommandIsTheNewNameOnOneLine) {
    struct Case {
        std::optional<std::string> old, name, command;
    };
    // Each line break character becomes its own space, so "\r\n" leaves two. U+2028, U+0085 and
    // the form feed count as breaks, and the wide and no-break spaces are trimmed at the ends. The
    // comparison with the old name comes after trimming and minds case: " Parser " is no change,
    // "parser" is one.
    const std::vector<Case> cases = {
        {std::nullopt, "Parser", "/rename Parser"},
        {std::nullopt, "  Parser \n", "/rename Parser"},
        {std::nullopt, "two\nwords", "/rename two words"},
        {std::nullopt, "two\r\nwords", "/rename two  words"},
        {std::nullopt, "two\u2028words", "/rename two words"},
        {std::nullopt, "two\u0085words\fend", "/rename two words end"},
        {std::nullopt, "\t\u3000Tabbed\u00a0", "/rename Tabbed"},
        {std::nullopt, "   ", std::nullopt},
        {std::nullopt, "\n \r\n", std::nullopt},
        {std::nullopt, "", std::nullopt},
        {"Parser", " Parser ", std::nullopt},
        {"Parser", "parser", "/rename parser"},
        {"Parser", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& test : cases)
        EXPECT_EQ(TileStore::renameCommand(test.old, test.name), test.command)
            << (test.name ? *test.name : "(none)");
}

TEST_F(RenameTest, AConfirmedNameRenamesTheChatTooAfterAShortPause) {
    const Tile tile = tileWith(conversation("fix parser"));
    store->tiles.set({tile});
    store->editing.set(tile.id);
    desktop->activate(front);

    store->endEditing(tile.id, "  Parser\n");
    // All of this holds before the clock moves: the name, the end of the edit, the save and the
    // counted action are immediate, and only the delivery waits.
    EXPECT_EQ(tileAt(0).customName, "Parser");
    EXPECT_FALSE(store->editing.get());
    EXPECT_EQ(ended, std::vector<TileStore::TileID>{tile.id});
    EXPECT_TRUE(log.contains("rename: the chat of fix parser is renamed too"));
    EXPECT_EQ(SavedTile::decodeList(**store->lastSaved).tiles.at(0).name, "Parser");
    EXPECT_EQ(uiActions("renamed"), 1);

    // 0.19 s and then 0.21 s in all, which encloses the 0.2 s pause from both sides.
    loop().advance(0.19);
    EXPECT_TRUE(sent.empty());
    loop().advance(0.02);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, "/rename Parser");
    EXPECT_EQ(sent[0].place.tab, "fix parser");
    EXPECT_TRUE(sent[0].submit);
    ASSERT_TRUE(sent[0].back);
    EXPECT_EQ(sent[0].back->appName, "Front");
    EXPECT_EQ(sent[0].images, 0u);
    EXPECT_TRUE(sent[0].onlyIfEmpty);
    // No virtual time passed before `endEditing`, so the time since the test began is the pause
    // itself.
    EXPECT_NEAR(sent[0].at, 0.2, 1e-6);

    // Two lines: stored as typed (inside), sent on one line.
    edit(tileAt(0), "two\r\nwords");
    EXPECT_EQ(tileAt(0).customName, "two\r\nwords");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].text, "/rename two  words");
}

// The custom name and the command are decided separately: a case may change the name and still
// send nothing.
TEST_F(RenameTest, EditsThatChangeNoNameOrHaveNoKnownConversationSendNothing) {
    // Its session is in the cache, so it is the application that keeps the command back here.
    Place terminal = conversation("claude", true, desktop->addApp([] {
        platform::sim::AppDescription app;
        app.bundleID = "com.apple.Terminal";
        app.name = "Terminal";
        app.windows.push_back(platform::sim::node("AXWindow").id("t.window").title("zsh"));
        return app;
    }()));
    struct Case {
        const char* what;
        Tile tile;
        std::optional<std::string> name;
        std::optional<std::string> customName;
    };
    Tile named = tileWith(conversation("fix parser"));
    named.customName = "Old";
    // Escape keeps the old custom name, while a blank name removes it. Typing the title the tile
    // already shows stores it as the custom name, but the chat is called that already, so no
    // command follows.
    const std::vector<Case> cases = {
        {"Escape", named, std::nullopt, "Old"},
        {"a blank name", named, "   ", std::nullopt},
        {"the current name", tileWith(conversation("fix parser")), "fix parser", "fix parser"},
        {"a terminal's conversation", tileWith(terminal), "New", "New"},
        {"a session not in the cache", tileWith(conversation("unknown", false)), "New", "New"},
        {"no conversation at all", tileWith(placeOf(notes)), "New", "New"},
    };
    for (const auto& test : cases) {
        // `sent` is not cleared along with `ended`: it has to stay empty over all the cases.
        ended.clear();
        store->tiles.set({test.tile});
        edit(test.tile, test.name);
        EXPECT_EQ(tileAt(0).customName, test.customName) << test.what;
        EXPECT_FALSE(store->editing.get()) << test.what;
        EXPECT_EQ(ended.size(), 1u) << test.what;
        EXPECT_TRUE(sent.empty()) << test.what;
    }
    EXPECT_FALSE(log.contains("rename: the chat of claude is renamed too"));
}

TEST_F(RenameTest, TheCommandGoesToTheResultWhenOnlyItHoldsAConversation) {
    // The chat in Notes has no session, so the store has to go on to the result to find one.
    const Tile tile = tileWith(placeOf(notes), conversation("plan"));
    store->tiles.set({tile});
    edit(tile, "Plans");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, "/rename Plans");
    EXPECT_EQ(sent[0].place.tab, "plan");
}

TEST_F(RenameTest, AnEditOfAnotherTileOrOfARemovedTileEndsQuietly) {
    const Tile mine = tileWith(conversation("fix parser")), other = tileWith(placeOf(notes));
    store->tiles.set({mine, other});

    store->endEditing(mine.id, "Ignored"); // nothing is being edited
    store->editing.set(other.id);
    // The other tile is being edited now, so this late end must neither close that edit nor rename
    // the first tile.
    store->endEditing(mine.id, "Ignored");
    loop().advance(1);
    EXPECT_EQ(store->editing.get(), other.id);
    EXPECT_TRUE(ended.empty());
    EXPECT_FALSE(tileAt(0).customName);
    EXPECT_EQ(uiActions("renamed"), 0);

    // The tile goes while its title is edited: the edit still ends, nothing is renamed or sent.
    store->editing.set(mine.id);
    // Over the removal and the end that follows it, the edit must be reported as ended exactly
    // once.
    store->remove(mine.id);
    store->endEditing(mine.id, "Gone");
    loop().advance(1);
    EXPECT_FALSE(store->editing.get());
    EXPECT_EQ(ended, std::vector<TileStore::TileID>{mine.id});
    EXPECT_EQ(uiActions("renamed"), 0);
    EXPECT_TRUE(sent.empty());

    // `rename` of an unknown id reports and saves nothing.
    const auto saved = store->lastSaved.get();
    store->rename(mine.id, "Gone");
    EXPECT_EQ(store->lastSaved.get(), saved);
    EXPECT_EQ(uiActions("renamed"), 0);
}

} // namespace
