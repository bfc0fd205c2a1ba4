// The onboarding hints and lesson tiles (which tile carries each hint, when each is done, the
// keys written), and project colours (words, project words, the vote, colouring on a pin).

#include "store/TileStore.h"

#include "platform/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::UUID;

// A tile whose one bubble is a waiting chat of application `app` titled `title`.
Tile waiting(const std::string& app, const std::string& title, Outline outline = Outline::orange) {
    Tile tile;
    // Filling the waiting slot gives the tile a bubble without a running application, so these
    // tests need no desktop.
    tile.pendingChat = SavedPlace("com.example." + app, app, title);
    tile.outline = outline;
    return tile;
}

// Runs a store over defaults that outlast it, so a test can read the stored keys or build a second
// store on them to act out a restart. The defaults are declared first because members are
// destroyed in reverse order.
class HintsTest : public ::testing::Test {
  protected:
    TileStore& make(std::vector<Tile> list) {
        // A second call replaces the store but keeps the defaults, so keys written earlier in the
        // test are still there for the new one.
        store = std::make_unique<TileStore>(defaults);
        store->tiles.set(std::move(list));
        return *store;
    }
    UUID id(std::size_t i) const { return store->tiles->at(i).id; }
    std::vector<UUID> taught() const { return store->taughtTiles.get(); }

    platform::Defaults defaults;
    std::unique_ptr<TileStore> store;
};

TEST_F(HintsTest, TheFirstPinsMakeLessonTilesAndCarryTheMenuHint) {
    make({waiting("Mail", "a"), waiting("Notes", "b"), waiting("Web", "c"), waiting("Chat", "d")});
    store->notePin(id(0));
    // One pin does two things: the tile joins the lesson tiles and takes the menu hint. The pin
    // hint has no tile yet and its key is absent, since it is given out later, when a menu closes.
    EXPECT_EQ(taught(), std::vector<UUID>{id(0)});
    EXPECT_EQ(store->menuHintTile.get(), id(0));
    EXPECT_FALSE(store->pinHintTile.get());
    EXPECT_EQ(defaults.getStrings("lessonTiles"), std::vector<std::string>{id(0).uuidString()});
    EXPECT_EQ(defaults.getString("menuHintTile"), id(0).uuidString());
    EXPECT_FALSE(defaults.contains("pinHintTile"));
    EXPECT_FALSE(defaults.contains("menuHintDone"));

    store->notePin(id(0));
    EXPECT_EQ(taught(), std::vector<UUID>{id(0)});
    EXPECT_EQ(store->menuHintTile.get(), id(0));

    store->notePin(id(1));
    // Tile 3 has not been pinned into, yet it shows the words while the lesson runs. After the
    // fourth pin it loses them, and tile 0 keeps them because it is a lesson tile.
    EXPECT_TRUE(store->showsPinWords(store->tiles->at(3)));
    store->notePin(id(2));
    EXPECT_EQ(store->menuHintTile.get(), id(0));
    // Three lesson tiles are the limit: the fourth tile is not added, and by now both hints are
    // done, in memory and in the defaults.
    store->notePin(id(3));
    EXPECT_EQ(taught(), (std::vector<UUID>{id(0), id(1), id(2)}));
    EXPECT_TRUE(store->menuHintDone.get());
    EXPECT_TRUE(store->pinHintDone.get());
    EXPECT_EQ(defaults.getBool("menuHintDone"), true);
    EXPECT_EQ(defaults.getBool("pinHintDone"), true);
    EXPECT_FALSE(store->showsPinWords(store->tiles->at(3)));
    EXPECT_TRUE(store->showsPinWords(store->tiles->at(0)));
    EXPECT_FALSE(store->showsMenuHint(store->tiles->at(0)));
}

TEST_F(HintsTest, TheHintSequenceSurvivesARestart) {
    make({waiting("Mail", "a"), Tile(), waiting("Notes", "b")});
    int changes = 0;
    store->onChange.set([&] { ++changes; });
    store->notePin(id(0));
    EXPECT_TRUE(store->showsMenuHint(store->tiles->at(0)));

    // The menu of tile 1 (no bubbles) opens and closes: the pin hint goes to the first
    // visible tile with bubbles.
    store->noteMenuOpened();
    // Opening the menu is enough to end the menu hint; the pin hint is placed by the close that
    // follows.
    EXPECT_FALSE(store->showsMenuHint(store->tiles->at(0)));
    store->noteMenuClosed(id(1));
    EXPECT_EQ(store->pinHintTile.get(), id(0));
    EXPECT_TRUE(store->showsPinHint(store->tiles->at(0)));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(store->lastSaved->has_value());
    EXPECT_EQ(defaults.getString("pinHintTile"), id(0).uuidString());
    EXPECT_EQ(defaults.getBool("menuHintDone"), true);

    // A second close changes nothing while the hint shows.
    store->noteMenuClosed(id(2));
    EXPECT_EQ(store->pinHintTile.get(), id(0));
    EXPECT_EQ(changes, 1);

    const auto first = id(0);
    // The new store is built before the old one is destroyed, so it reads what was written while
    // the old one ran, not something saved at its end.
    store = std::make_unique<TileStore>(defaults);
    EXPECT_EQ(store->taughtTiles.get(), std::vector<UUID>{first});
    EXPECT_EQ(store->pinHintTile.get(), first);
    EXPECT_TRUE(store->menuHintDone.get());
    EXPECT_FALSE(store->pinHintDone.get());

    store->noteUnpin(first);
    EXPECT_TRUE(store->pinHintDone.get());
    EXPECT_EQ(defaults.getBool("pinHintDone"), true);
}

TEST_F(HintsTest, AHintWithoutABubbleMovesOnTheNextPin) {
    make({Tile(), waiting("Mail", "a")});
    store->menuHintDone.set(true);
    store->pinHintTile.set(id(0));
    EXPECT_FALSE(store->showsPinHint(store->tiles->at(0)));
    store->notePin(id(1));
    EXPECT_EQ(store->pinHintTile.get(), id(1));
}

TEST_F(HintsTest, ClosingAMenuWithNoVisibleBubblesClearsThePinHint) {
    Tile hidden = waiting("Mail", "a");
    // The only tile with a bubble is hidden and the visible one has none, so closing a menu finds
    // no place for the hint.
    hidden.hidden = true;
    make({hidden, Tile()});
    store->menuHintDone.set(true);
    store->pinHintTile.set(id(1)); // no bubble: the hint shows nowhere
    ASSERT_TRUE(defaults.contains("pinHintTile"));
    store->noteMenuClosed(id(1));
    EXPECT_FALSE(store->pinHintTile.get());
    EXPECT_FALSE(defaults.contains("pinHintTile"));
}

TEST_F(HintsTest, AnUnpinMovesAMenuHintThatNoTileShows) {
    make({Tile(), waiting("Mail", "a"), waiting("Notes", "b")});
    store->menuHintTile.set(id(0)); // its last place was just unpinned
    store->noteUnpin(id(0));
    EXPECT_TRUE(store->pinHintDone.get());
    EXPECT_EQ(store->menuHintTile.get(), id(1));
    // Near a visible tile with bubbles, that tile.
    store->menuHintTile.set(id(0));
    // Tile 1 also has a bubble and comes earlier, but the tile just unpinned from still has one
    // and is preferred.
    store->noteUnpin(id(2));
    EXPECT_EQ(store->menuHintTile.get(), id(2));

    make({Tile()});
    store->menuHintTile.set(id(0));
    store->noteUnpin(id(0));
    EXPECT_FALSE(store->menuHintTile.get());
    EXPECT_FALSE(defaults.contains("menuHintTile"));
}

TEST_F(HintsTest, StoredHintKeysThatAreNotIdsStartAsNone) {
    defaults.setString("pinHintTile", "not an id");
    const auto real = UUID::make();
    defaults.setStrings("lessonTiles", {"x", real.uuidString()});
    TileStore fresh(defaults);
    EXPECT_FALSE(fresh.pinHintTile.get());
    EXPECT_EQ(fresh.taughtTiles.get(), std::vector<UUID>{real});
}

// --- project colours -----------------------------------------------------------------------

TEST(ProjectWords, WordsOfTextsWithoutApplicationAndCommonWords) {
    // Q4 and of have two characters and 2024 is only digits, so they drop out; ABC123 mixes
    // letters with digits and stays, in lower case.
    EXPECT_EQ(TileStore::words("Q4 of 2024 release, ABC123"),
              (std::vector<std::string>{"release", "abc123"}));
    // Splitting and lower-casing work beyond ASCII. Repeats stay in this list; the set that
    // projectWords returns merges them.
    EXPECT_EQ(TileStore::words("Отчёт—для Ὀδυσσεύς ½½½ release release"),
              (std::vector<std::string>{"отчёт", "для", "ὀδυσσεύς", "release", "release"}));

    Tile billing;
    billing.customName = "Billing API";
    billing.pendingChat =
        SavedPlace("com.example.Orbit", "Orbit", "Orbit", std::nullopt, "Orbit \u2013 billing dashboard");
    // The custom name gives billing and api, the window text gives billing and dashboard, and
    // Orbit drops out as the application's own name.
    EXPECT_EQ(TileStore::projectWords(billing), (std::set<std::string>{"billing", "api", "dashboard"}));

    // Mail is the application, 3 is a number and inbox is a common word, so nothing is left;
    // below, zsh goes the same way as inbox.
    EXPECT_TRUE(TileStore::projectWords(waiting("Mail", "Inbox (3) \u2013 Mail")).empty());
    EXPECT_TRUE(TileStore::projectWords(waiting("Terminal", "Terminal \u2014 zsh")).empty());
}

TEST(ProjectColour, OneVotePerWordThatTheSharingTilesAgreeOn) {
    const std::set<std::string> billing = {"billing"};
    // The two tiles sharing the word disagree on its colour, so the word casts no vote.
    EXPECT_FALSE(TileStore::projectColour(
        billing, {waiting("A", "billing", Outline::red), waiting("B", "billing", Outline::blue)}));
    EXPECT_EQ(TileStore::projectColour(
                  billing, {waiting("A", "billing", Outline::red), waiting("B", "billing", Outline::red)}),
              Outline(Outline::red));
    EXPECT_FALSE(TileStore::projectColour(billing, {waiting("A", "other", Outline::red)}));

    const std::vector<Tile> two = {waiting("A", "alpha beta", Outline::red),
                                   waiting("B", "gamma delta", Outline::blue)};
    // Red and blue get two votes each, and the tie goes to red, whose tile and words come first.
    // With epsilon, blue wins by three to two. The last check, where teal comes first, shows that
    // red itself is not favoured.
    EXPECT_EQ(TileStore::projectColour({"alpha", "beta", "gamma", "delta"}, two), Outline(Outline::red));
    const std::vector<Tile> three = {waiting("A", "alpha beta", Outline::red),
                                     waiting("B", "gamma delta epsilon", Outline::blue)};
    EXPECT_EQ(TileStore::projectColour({"alpha", "beta", "gamma", "delta", "epsilon"}, three),
              Outline(Outline::blue));
    EXPECT_EQ(TileStore::projectColour({"alpha", "gamma"}, {waiting("A", "alpha", Outline::teal),
                                                            waiting("B", "gamma", Outline::red)}),
              Outline(Outline::teal));
}

TEST_F(HintsTest, APinGivesATileOfOneBubbleItsProjectsColour) {
    platform::CapturedLog log;
    Tile hidden = waiting("A", "alpha beta", Outline::red);
    hidden.hidden = true;
    // The hidden tile votes too: alpha and beta give red two votes, gamma and delta give blue two,
    // and red comes first.
    make({waiting("New", "alpha beta gamma delta", Outline::orange), hidden,
          waiting("B", "gamma delta", Outline::blue)});
    store->notePin(id(0));
    EXPECT_EQ(store->tiles->at(0).outline, Outline(Outline::red));
    EXPECT_TRUE(log.contains("tile takes its project's colour: red"));

    // Already that colour: nothing logged.
    log.clear();
    store->notePin(id(0));
    EXPECT_TRUE(log.lines().empty());

    // Two bubbles, or a colour picked by hand: left alone.
    Tile twoBubbles = waiting("New", "gamma delta");
    twoBubbles.pendingMore = {SavedPlace("com.example.X", "X", "x")};
    Tile byHand = waiting("New", "gamma delta");
    byHand.outlineByHand = true;
    make({twoBubbles, byHand, waiting("B", "gamma delta", Outline::blue)});
    store->notePin(id(0));
    store->notePin(id(1));
    EXPECT_EQ(store->tiles->at(0).outline, Outline(Outline::orange));
    EXPECT_EQ(store->tiles->at(1).outline, Outline(Outline::orange));
}

} // namespace
