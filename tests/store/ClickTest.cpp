// Clicks on a tile and its bubbles: the click rules, cycling, focusing a position under the
// 1.5 s hold, the slow-click line, the task that shows a tab and writes it back only while the
// position still holds the same place, and stepping with double Command and Control-Tab.

#include "support/StoreDesktopTest.h"

#include "ax/Tabs.h"
#include "platform/events.h"

#include <gtest/gtest.h>

namespace {

using Front = TileStore::Front;

TEST(ClickRules, DecisionsOfAClick) {
    // No hold counts as expired, and so does one whose end equals the current time: the end must
    // lie strictly ahead.
    EXPECT_FALSE(TileStore::stillHeld(std::nullopt, 10));
    EXPECT_TRUE(TileStore::stillHeld(10.5, 10));
    EXPECT_FALSE(TileStore::stillHeld(10, 10));

    // A tile with one place has nowhere to go round to. With two, a double click, a live hold or
    // the tile's own place in front is enough; a single click from another window of the same app
    // is not.
    struct Round {
        std::int64_t count;
        Front front;
        bool held;
        std::size_t places;
        bool goesRound;
    };
    for (const Round& c :
         {Round{1, Front::ownPlace, false, 1, false}, Round{2, Front::otherApp, false, 1, false},
          Round{2, Front::otherApp, false, 2, true}, Round{1, Front::otherApp, true, 2, true},
          Round{1, Front::ownPlace, false, 2, true}, Round{1, Front::sameAppElsewhere, false, 3, false}})
        EXPECT_EQ(TileStore::clickGoesRound(c.count, c.front, c.held, c.places), c.goesRound)
            << c.count << " " << c.places;

    // The arguments are what is in front, the last front position, the number of places and the
    // closed positions. With its own place already in front there is nothing to bring forward.
    EXPECT_EQ(TileStore::singleClickTarget(Front::ownPlace, 1, 3, {}), std::nullopt);
    EXPECT_EQ(TileStore::singleClickTarget(Front::otherApp, 1, 3, {}), 1);
    // A remembered position that is closed, or outside 0 to 2 for three places, falls back to 0.
    EXPECT_EQ(TileStore::singleClickTarget(Front::sameAppElsewhere, 2, 3, {2}), 0);
    EXPECT_EQ(TileStore::singleClickTarget(Front::otherApp, 3, 3, {}), 0);
    EXPECT_EQ(TileStore::singleClickTarget(Front::otherApp, -1, 3, {}), 0);
    EXPECT_TRUE(TileStore::clickReopens(true, false));
    EXPECT_FALSE(TileStore::clickReopens(true, true));
    EXPECT_FALSE(TileStore::clickReopens(false, false));
}

TEST(ClickRules, StepPositionAndSwitchTarget) {
    // A current position of -1 means that no place of the tile is in front. The step then goes to
    // the remembered position, here 2, unless that is closed or out of range, which gives 0.
    EXPECT_EQ(TileStore::stepPosition(-1, 2, 3, {2}, false), 0);
    EXPECT_EQ(TileStore::stepPosition(-1, 2, 3, {}, false), 2);
    EXPECT_EQ(TileStore::stepPosition(-1, 5, 3, {}, false), 0);
    // From a known position the step wraps at both ends: 2 forward gives 0 and 0 back gives 2,
    // while the remembered position is ignored.
    EXPECT_EQ(TileStore::stepPosition(2, 0, 3, {}, false), 0);
    EXPECT_EQ(TileStore::stepPosition(2, 0, 3, {}, true), 1);
    EXPECT_EQ(TileStore::stepPosition(0, 0, 3, {}, true), 2);

    const auto id = platform::UUID::make();
    // The id comes back only if the predicate accepts it; having no id gives no target even with a
    // predicate that accepts everything.
    EXPECT_EQ(TileStore::switchTarget(id, [](const auto&) { return true; }), id);
    EXPECT_EQ(TileStore::switchTarget(id, [](const auto&) { return false; }), std::nullopt);
    EXPECT_EQ(TileStore::switchTarget(std::nullopt, [](const auto&) { return true; }), std::nullopt);
}

class ClickTest : public StoreDesktopTest {
  protected:
    void SetUp() override {
        StoreDesktopTest::SetUp();
        mail = app("Mail");
        notes = app("Notes");
        web = app("Web");
        other = app("Other");
        makeStore();
        // Answers yes for whichever tile is asked about, as no real pointer rests on one in these
        // tests.
        store->pointerTile = [](const TileStore::TileID&) { return true; };
        store->onChange.set([this] { ++changes; });
        // Lines logged while the store was set up would upset the tests that expect an empty log.
        log.clear();
    }
    // Appends behind the empty tile that the store starts with, so tests address the new tile by
    // id and not by index 0. The id is copied first because the tile is moved away.
    TileStore::TileID add(Tile tile) {
        const auto id = tile.id;
        store->tiles.modify([&](std::vector<Tile>& all) { all.push_back(std::move(tile)); });
        return id;
    }
    // Returns the stored entry without looking at its end time, so a hold that has run out can
    // still be returned.
    std::optional<TileStore::Hold> hold(const TileStore::TileID& id) const {
        const auto it = store->frontHold->find(id);
        if (it == store->frontHold->end()) return std::nullopt;
        return it->second;
    }
    // Counts the queued switch events by their "how" property, which tells a plain click from
    // going round or stepping.
    std::size_t switches(const std::string& how) const {
        std::size_t n = 0;
        for (const auto& record : recorder->queue())
            if (record.value("event", "") == "tile_switched" && record["properties"].value("how", "") == how)
                ++n;
        return n;
    }

    platform::Pid mail = 0, notes = 0, web = 0, other = 0;
    int changes = 0;
};

TEST_F(ClickTest, AClickOnAnUnknownTileDoesNothing) {
    const auto before = store->tiles->size();
    // Puts a window in front that could be pinned, so doing nothing is due to the unknown id.
    desktop->activate(mail);
    store->click(platform::UUID::make(), 1);
    EXPECT_EQ(store->tiles->size(), before);
    EXPECT_FALSE(store->selected.get());
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST_F(ClickTest, AnEmptyTilePinsTheFrontWindowOrNothingWithoutOne) {
    const auto empty = store->tiles->front().id;
    // The front application has no window, so there is nothing to pin, and the tile is not
    // selected either.
    activateWindowless();
    store->click(empty, 1);
    EXPECT_FALSE(tileAt(0).chat);
    EXPECT_FALSE(store->selected.get());

    desktop->activate(mail);
    store->click(empty, 1);
    ASSERT_TRUE(tileAt(0).chat);
    EXPECT_EQ(tileAt(0).chat->pid, mail);
    EXPECT_EQ(store->selected.get(), empty);
}

TEST_F(ClickTest, AClosedChatIsFocusedUnlessCommandIsHeld) {
    Tile tile = tileWith(placeOf(notes));
    // The closed set holds positions; 0 is the chat here.
    tile.closed = {0};
    const auto id = add(tile);
    desktop->activate(other);

    desktop->setHeldFlags(platform::events::commandFlag);
    store->click(id, 1);
    EXPECT_EQ(desktop->frontPid(), other); // the front window replaces the closed chat
    EXPECT_EQ(store->tile(id)->chat->pid, other);
    // The Command click replaced the chat, so the closed one is put back before the same click is
    // tried without Command.
    store->changeTile(id, [&](Tile& t) {
        t.chat = placeOf(notes);
        t.closed = {0};
    });
    desktop->activate(other);

    desktop->setHeldFlags(0);
    store->click(id, 1);
    EXPECT_EQ(desktop->frontPid(), notes);
    EXPECT_EQ(store->selected.get(), id);
    EXPECT_EQ(store->focusHeld.get(), id);
}

TEST_F(ClickTest, OnePlaceComesForwardUnlessItIsInFrontOrHeld) {
    const auto id = add(tileWith(placeOf(notes)));
    // The tile's own single place is already in front: the click selects the tile but records no
    // switch and starts no hold.
    desktop->activate(notes);
    store->click(id, 1);
    EXPECT_EQ(switches("tile_click"), 0u);
    EXPECT_FALSE(hold(id));
    EXPECT_EQ(store->selected.get(), id);

    desktop->activate(other);
    store->click(id, 1);
    EXPECT_EQ(desktop->frontPid(), notes);
    EXPECT_EQ(switches("tile_click"), 1u);
    EXPECT_EQ(store->focusHeld.get(), id);

    // Within a hold a second click brings nothing forward.
    desktop->activate(other);
    // Read before the call, since the hold must end exactly 1.5 s after this moment.
    const auto now = platform::clock::now();
    store->focusPlace(id, 0);
    ASSERT_TRUE(hold(id));
    EXPECT_EQ(hold(id)->position, 0);
    EXPECT_DOUBLE_EQ(hold(id)->until, now + 1.5);
    // One second is still inside the 1.5 s hold, so the click below must leave Other in front and
    // the switch count at 1.
    loop().advance(1.0);
    desktop->activate(other);
    store->click(id, 1);
    EXPECT_EQ(desktop->frontPid(), other);
    EXPECT_EQ(switches("tile_click"), 1u);
}

TEST_F(ClickTest, ClicksGoRoundFromThePlaceInFront) {
    const auto id = add(tileWith(placeOf(mail), placeOf(notes)));
    // Notes is position 1 of 2, so even a single click moves on, and the step wraps: (1 + 1) % 2 =
    // 0.
    desktop->activate(notes);
    store->click(id, 1);
    EXPECT_TRUE(log.contains("switch: from 1 to 0 of 2"));
    EXPECT_EQ(desktop->frontPid(), mail);
    EXPECT_EQ(store->tile(id)->frontIndex, 0);
    EXPECT_EQ(switches("click_round"), 1u);

    // A double click while the hold lives goes on from the held position.
    store->click(id, 2);
    // Mail at position 0 is now both held and in front, so the double click leads to 1.
    EXPECT_TRUE(log.contains("switch: from 0 to 1 of 2"));
    EXPECT_EQ(desktop->frontPid(), notes);
}

TEST_F(ClickTest, ASingleClickSkipsAClosedFrontPosition) {
    Tile tile = tileWith(placeOf(mail), placeOf(notes), {placeOf(web)});
    // The remembered position is also the closed one. The click falls back to position 0 and does
    // not reopen Web.
    tile.frontIndex = 2;
    tile.closed = {2};
    const auto id = add(tile);
    desktop->activate(other);
    store->click(id, 1);
    EXPECT_EQ(desktop->frontPid(), mail);
    EXPECT_EQ(store->tile(id)->frontIndex, 0);
}

TEST_F(ClickTest, ASlowFrontReadIsLoggedAbove150Milliseconds) {
    const auto id = add(tileWith(placeOf(notes)));
    desktop->activate(other);
    // Counts the calls that one front read makes to the application, so that a chosen total delay
    // can be spread evenly over them.
    const auto before = desktop->calls(other);
    ASSERT_TRUE(Place::current(false));
    const auto calls = static_cast<double>(desktop->calls(other) - before);
    // The count is a divisor below.
    ASSERT_GT(calls, 0);

    struct Case {
        double total;
        bool logs;
    };
    // 150.5 ms must log neither 150 nor 151, while 151.2 ms logs 151: the line starts above 150
    // whole milliseconds.
    for (const Case c : {Case{0.1505, false}, Case{0.1512, true}}) {
        log.clear();
        // The first case's click leaves a hold and brings Notes forward; both are undone so that
        // the second case starts from the same state.
        store->frontHold.set({});
        desktop->activate(other);
        desktop->setCallCost(other, c.total / calls);
        store->click(id, 1);
        // Takes the delay away again so that it covers nothing but the click.
        desktop->setCallCost(other, 0);
        EXPECT_EQ(log.contains("slow click: reading the front took 151 ms"), c.logs) << c.total;
        for (const auto& line : log.lines())
            EXPECT_EQ(line.find("slow click: reading the front took 150"), std::string::npos) << line;
    }
}

TEST_F(ClickTest, FocusPlaceRestoresWaitingPlacesAndReopensClosedOnes) {
    platform::sim::AppDescription site;
    site.bundleID = "com.example.Site";
    site.name = "Site";
    site.bundleURL = "file:///Applications/Site.app/";
    // Site is installed but not running, which gives the waiting result an application to be
    // restored from.
    desktop->addInstalledApp(site);
    // Live places are numbered first: Mail is 0 and Notes 1. The waiting result follows as 2, so 3
    // is past the end and must start nothing.
    Tile tile = tileWith(placeOf(mail), std::nullopt, {placeOf(notes)});
    tile.pendingResult = SavedPlace("com.example.Site", "Site", "Site window");
    tile.closed = {1};
    const auto id = add(tile);

    store->focusPlace(id, 3); // past the live and waiting places
    EXPECT_TRUE(store->restoring->empty());
    store->focusPlace(id, 2); // the waiting result
    EXPECT_EQ(store->restoring.get(),
              std::set<std::string>{TileStore::restoringKey(id, *tile.pendingResult)});

    store->focusPlace(id, 1); // closed: reopened, neither held nor in front
    EXPECT_TRUE(log.contains("closed window Notes: no address, its app comes forward"))
        << ::testing::PrintToString(log.lines());
    // Reopening leaves the tile's state alone: no hold is made and the front position stays 0.
    EXPECT_FALSE(hold(id));
    EXPECT_EQ(store->tile(id)->frontIndex, 0);
    loop().advance(1.0);
}

TEST_F(ClickTest, SlotsOfPositions) {
    const Place a = placeOf(mail), b = placeOf(notes);
    // Positions count the places present, not fixed roles: without a chat, the result moves up to
    // position 0.
    EXPECT_EQ(TileStore::slot(0, tileWith(std::nullopt, a))->kind, TileStore::Slot::Kind::result);
    // With a chat but no result, position 1 is the first of the further places, index 0 in that
    // list. The tile has three places, so position 3 has no slot.
    const auto slot = TileStore::slot(1, tileWith(a, std::nullopt, {b, b}));
    EXPECT_EQ(slot->kind, TileStore::Slot::Kind::more);
    EXPECT_EQ(slot->index, 0u);
    EXPECT_FALSE(TileStore::slot(3, tileWith(a, std::nullopt, {b, b})));
}

// --- stepping --------------------------------------------------------------------------------

TEST_F(ClickTest, ControlTabStepsFromThePlaceInFront) {
    const auto id = add(tileWith(placeOf(mail), placeOf(notes), {placeOf(web)}));
    struct Case {
        bool back;
        std::string line;
        platform::Pid comes;
    };
    // Web is position 2 of 3: forward wraps to 0, which is Mail, and back gives 1, which is Notes.
    for (const Case& c : {Case{false, "control_tab on Mail: from 2 to 0 of 3", mail},
                          Case{true, "control_tab on Mail: from 2 to 1 of 3", notes}}) {
        // Without this the second case would step on from the position held by the first, not from
        // Web in front.
        store->frontHold.set({});
        desktop->activate(web);
        store->stepWindows(id, c.back, "control_tab");
        EXPECT_TRUE(log.contains(c.line)) << c.line;
        EXPECT_EQ(desktop->frontPid(), c.comes) << c.line;
        EXPECT_EQ(store->focusHeld.get(), id);
        EXPECT_EQ(store->selected.get(), id);
    }
    EXPECT_EQ(switches("control_tab"), 2u);
}

TEST_F(ClickTest, QuickDoubleTapsStepOnFromTheHeldPosition) {
    const auto id = add(tileWith(placeOf(mail), placeOf(notes), {placeOf(web)}));
    // No id means the hovered tile; with none hovered the call returns without a log line.
    store->stepWindows(std::nullopt); // nothing hovered
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();

    store->hovered.set(id);
    desktop->activate(mail);
    // Notes is slow to come forward: the front still shows position 0 at the second tap.
    desktop->setActivation(notes, platform::sim::Activation::refused);
    // The step goes from 0 to 1 and holds position 1, although Notes refuses to come forward.
    store->stepWindows(std::nullopt);
    loop().advance(0.5);
    EXPECT_EQ(desktop->frontPid(), mail);
    // Half a second later the hold still lives, so this step starts from the held 1 and reaches
    // Web at 2. Starting from Mail in front, it would aim at Notes again.
    store->stepWindows(std::nullopt);
    EXPECT_TRUE(log.contains("double_command on Mail: from 0 to 1 of 3"));
    EXPECT_TRUE(log.contains("double_command on Mail: from 1 to 2 of 3"));
    EXPECT_EQ(desktop->frontPid(), web);
    // Both steps are recorded, including the one whose application stayed behind.
    EXPECT_EQ(switches("double_command"), 2u);
}

TEST_F(ClickTest, StepsSkipHiddenTilesAndTilesWithoutPlaces) {
    Tile hidden = tileWith(placeOf(mail));
    hidden.hidden = true;
    const auto id = add(hidden);
    // The id is passed directly, so it is the hidden mark and not a lack of hovering that stops
    // the step.
    store->stepWindows(id);
    store->stepWindows(store->tiles->front().id); // the empty tile
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    EXPECT_FALSE(store->focusHeld.get());
}

// --- the tab task ------------------------------------------------------------------------------

class ShowTabTest : public StoreDesktopTest {
  protected:
    void SetUp() override {
        StoreDesktopTest::SetUp();
        scenario();
    }
    // A fresh desktop and store with the pulls tab pinned as the result of a tile whose
    // position 1 is marked closed.
    void scenario() {
        loadDesktop("chromium.json");
        // This cache belongs to neither the store nor the desktop, so it would outlive both when a
        // test runs the scenario again.
        Tabs::resetOpenCache();
        other = app("Other");
        makeStore();
        store->onChange.set([this] { ++changes; });
        // The pulls tab, pinned with its tab while it showed; then the user moved to Gmail.
        desktop->activate(chrome);
        // The tab has to be showing when the place is read, or another tab would be pinned.
        desktop->press(desktop->find("chrome.tab.pulls"));
        loop().advance(0.3);
        auto pinned = Place::current(true);
        ASSERT_TRUE(pinned && pinned->tab);
        pulls = *pinned;
        // Dropping the element lets a test tell that the tab task wrote it back, as it can no
        // longer be left over from pinning.
        pulls.tabElement.reset();
        desktop->press(desktop->find("chrome.tab.gmail"));
        loop().advance(0.3);
        desktop->activate(other);
        // The pulls tab is the chat, position 0, and carries the closed mark that a successful
        // show has to clear.
        Tile tile = tileWith(pulls, placeOf(other));
        tile.closed = {0};
        id = tile.id;
        store->tiles.modify([&](std::vector<Tile>& all) { all.push_back(std::move(tile)); });
        // Tests count changes from here, without those of the setup.
        changes = 0;
    }
    // Runs 400 steps of 0.01 s, 4 s in all, so that work which waits and looks again gets its
    // turns.
    void settle() {
        for (int i = 0; i < 400; ++i)
            loop().advance(0.01);
    }
    bool saved() const { return store->lastSaved.get().has_value(); }

    static constexpr platform::Pid chrome = 501;
    platform::Pid other = 0;
    Place pulls{0, "", std::nullopt, {}, {}, ""};
    TileStore::TileID id = platform::UUID::make();
    int changes = 0;
};

TEST_F(ShowTabTest, TheShownTabIsWrittenBackAndTheClosedMarkCleared) {
    store->focusPlace(id, 0);
    settle();
    EXPECT_TRUE(Tabs::isSelected(desktop->element("chrome.tab.pulls")));
    const Tile tile = *store->tile(id);
    EXPECT_EQ(tile.chat->tabElement, desktop->element("chrome.tab.pulls"));
    EXPECT_TRUE(tile.closed.empty());
    // The element and the cleared mark arrive as one change, not two.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(saved());
}

TEST_F(ShowTabTest, AStoreThatGoesBeforeTheTabShowsLeavesTheTabAlone) {
    store->focusPlace(id, 0);
    // The store is destroyed while the tab task is still pending. The task must then neither use
    // the store nor press the tab, so Gmail stays selected.
    store.reset();
    settle();
    EXPECT_FALSE(Tabs::isSelected(desktop->element("chrome.tab.pulls")));
    EXPECT_TRUE(Tabs::isSelected(desktop->element("chrome.tab.gmail")));
}

TEST_F(ShowTabTest, NothingIsWrittenWhenTheTileWentTheShowFailedOrAnotherTabTookThePosition) {
    enum class Meanwhile { tileRemoved, tabClosed, siblingPinned };
    for (const auto meanwhile : {Meanwhile::tileRemoved, Meanwhile::tabClosed, Meanwhile::siblingPinned}) {
        SCOPED_TRACE(static_cast<int>(meanwhile));
        scenario();
        // Removed before the focus, so the task finds no tab to show. The other two cases act
        // after the focus, while the task is under way.
        if (meanwhile == Meanwhile::tabClosed) desktop->remove(desktop->find("chrome.tab.pulls"));
        store->focusPlace(id, 0);
        if (meanwhile == Meanwhile::tileRemoved) store->tiles.set({});
        // The position stays the same but its tab has another title, so it no longer holds the
        // place the task was started for.
        if (meanwhile == Meanwhile::siblingPinned)
            store->changeTile(id, [](Tile& t) { t.chat->tab = "Inbox (3) - alice@example.com - Gmail"; });
        settle();
        // The test's own edits to the tiles are not counted here, so any change would come from
        // the task.
        EXPECT_EQ(changes, 0);
        EXPECT_FALSE(saved());
        // After the removal there is no tile left to inspect; in the other cases it must have no
        // element and keep its closed mark.
        if (const auto tile = store->tile(id)) {
            EXPECT_FALSE(tile->chat->tabElement);
            EXPECT_EQ(tile->closed, std::set<Tile::Position>{0});
        }
    }
}

} // namespace
