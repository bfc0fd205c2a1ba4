// The closed check and the following of chat tabs, run on their own on the virtual clock: windows
// that go and come back, chats that need no tab search, renamed and lost tabs, the search rationed
// after a miss, and the walk budget put back.

#include "store/TileStore.h"

#include "ax/Tabs.h"
#include "platform/ax/Value.h"
#include "support/LargeMessenger.h"
#include "support/StoreDesktopTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using platform::ax::Element;
using ::testing::ElementsAre;

constexpr platform::Pid chrome = 501;
constexpr platform::Pid slack = 504;
const std::string gmail = "Inbox (3) - alice@example.com - Gmail";
const std::string pulls = "Pull requests · acme/tovira";

class ClosedTest : public StoreDesktopTest {
  protected:
    void SetUp() override {
        StoreDesktopTest::SetUp();
        loadDesktop("chromium.json");
        makeStore();
    }

    // A place on a window of the loaded desktop, with a tab when given.
    Place placeOn(platform::Pid pid, const std::string& window, std::optional<std::string> tab = std::nullopt,
                  std::optional<std::string> tabKey = std::nullopt) {
        const auto app = platform::RunningApplication::withProcessIdentifier(pid);
        Place place(pid, app->localizedName().value_or(""), app->bundleIdentifier(), {}, element(window),
                    desktop->text(desktop->find(window), "AXTitle").value_or(""));
        place.tab = std::move(tab);
        if (tabKey) place.tabElement = element(*tabKey);
        return place;
    }
    Place gmailChat() { return placeOn(chrome, "chrome.window", gmail, "chrome.tab.gmail"); }
    Place plainPlace(const std::string& name) { return placeOn(app(name), name + ".window"); }
    // A new tab with its close button at the end of Chrome's strip, its left edge at `x`.
    void addTab(const std::string& key, const std::string& title, double x) {
        desktop->addChild(
            desktop->find("chrome.tabs"),
            platform::sim::node("AXRadioButton")
                .id(key)
                .title(title)
                .frame(x, 38, 200, 34)
                .child(platform::sim::node("AXButton").description("Close").frame(x + 180, 47, 16, 16)));
    }
    void setTiles(std::vector<Tile> all) { store->tiles.set(std::move(all)); }
    std::set<Tile::Position> closedOf(std::size_t index) const { return tileAt(index).closed; }
    // The lines logged since the last call.
    std::vector<std::string> lines() {
        auto all = log.lines();
        log.clear();
        return all;
    }
    // The seconds one full closed pass takes.
    double timedPass() {
        const double start = elapsed();
        store->refreshClosed(false);
        return elapsed() - start;
    }
    // Slack's web tree, built.
    void openSlack() {
        (void)Element::application(slack).setAttribute("AXManualAccessibility",
                                                       platform::ax::Value::boolean(true));
        loop().advance(3);
    }
};

TEST_F(ClosedTest, WindowsBeyondTheFirstPlaceAreMarkedAndUnmarked) {
    Tile tile = tileWith(gmailChat(), plainPlace("Result"), {plainPlace("More")});
    Tile hidden = tileWith(std::nullopt, plainPlace("Alone"), {plainPlace("Other")});
    hidden.hidden = true;
    setTiles({tile, hidden});
    lines();

    desktop->remove(desktop->find("Result.window"));
    desktop->remove(desktop->find("Alone.window"));
    desktop->remove(desktop->find("Other.window"));
    store->refreshClosed(false);
    EXPECT_THAT(closedOf(0), ElementsAre(1));
    // The result of a tile without a chat stands at position 0 and is not marked here; a hidden
    // tile's other places still are.
    EXPECT_THAT(closedOf(1), ElementsAre(1));
    EXPECT_THAT(lines(),
                ElementsAre("window Result/Result window: closed", "window Other/Other window: closed"));

    // Gone stays gone without a word; a mark on a window that answers goes with one line.
    store->tiles.modify([](std::vector<Tile>& all) { all[0].closed.insert(2); });
    store->refreshClosed(true);
    EXPECT_THAT(closedOf(0), ElementsAre(1));
    EXPECT_THAT(lines(), ElementsAre("window More/More window: open again"));

    // A mark at position 0 of a shown tile without a chat goes silently.
    store->tiles.modify([](std::vector<Tile>& all) {
        all[1].hidden = false;
        all[1].closed.insert(0);
    });
    store->refreshClosed(true);
    EXPECT_THAT(closedOf(1), ElementsAre(1));
    EXPECT_TRUE(lines().empty());
}

TEST_F(ClosedTest, ChatsWithoutATabSearch) {
    // A plain-window chat is never marked; a Kimi chat follows its window without a line.
    platform::sim::AppDescription kimi;
    kimi.bundleID = "com.moonshot.kimichat";
    kimi.name = "Kimi";
    kimi.windows.push_back(platform::sim::node("AXWindow").id("kimi.window").title("Kimi"));
    const auto kimiPid = desktop->addApp(kimi);
    Place kimiChat = placeOn(kimiPid, "kimi.window", std::string("Plan"));
    setTiles({tileWith(plainPlace("Plain")), tileWith(kimiChat)});
    lines();

    desktop->remove(desktop->find("Plain.window"));
    desktop->remove(desktop->find("kimi.window"));
    store->refreshClosed(false);
    EXPECT_TRUE(closedOf(0).empty());
    EXPECT_THAT(closedOf(1), ElementsAre(0));
    EXPECT_TRUE(lines().empty());

    // Being revived: the chat is left alone.
    store->tiles.modify([](std::vector<Tile>& all) { all[1].closed.clear(); });
    store->reviving.set({tileAt(1).id});
    store->refreshClosed(false);
    EXPECT_TRUE(closedOf(1).empty());
}

TEST_F(ClosedTest, TimerTicksAndWatchedProcesses) {
    for (const auto& [tick, due] :
         std::vector<std::pair<int, bool>>{{0, true}, {1, false}, {4, false}, {5, true}, {10, true}})
        EXPECT_EQ(TileStore::fullCheckDue(tick), due) << tick;

    Tile hidden = tileWith(gmailChat());
    hidden.hidden = true;
    Place terminal = plainPlace("Terminal");
    terminal.bundleID = "com.apple.Terminal";
    terminal.tab = "zsh";
    setTiles({hidden, tileWith(terminal), tileWith(plainPlace("Plain"))});
    EXPECT_TRUE(store->tabPids().empty());
    store->tiles.modify([](std::vector<Tile>& all) { all[0].hidden = false; });
    EXPECT_EQ(store->tabPids(), std::set<platform::Pid>{chrome});
}

TEST_F(ClosedTest, ATabRenamedInPlaceIsFollowed) {
    setTiles({tileWith(gmailChat())});
    store->refreshClosed(false); // sees the strip
    EXPECT_THAT(store->stripSeen->at(tileAt(0).id), ElementsAre(pulls, gmail));
    lines();

    desktop->rename(desktop->find("chrome.tab.gmail"), "Mail today");
    store->refreshClosed(true); // lost-only: the label no longer reads the name
    EXPECT_EQ(tileAt(0).chat->tab, "Mail today");
    EXPECT_TRUE(closedOf(0).empty());
    EXPECT_THAT(store->stripSeen->at(tileAt(0).id), ElementsAre(pulls, "Mail today"));
    EXPECT_THAT(lines(), ElementsAre("tab renamed: " + gmail + " → Mail today (same place in its strip)"));

    // A name already in the strip is no rename in place: the chat is searched for and marked
    // closed with the label it now reads.
    desktop->rename(desktop->find("chrome.tab.gmail"), pulls);
    store->refreshClosed(false);
    EXPECT_THAT(closedOf(0), ElementsAre(0));
    EXPECT_THAT(lines(), ElementsAre("tab Mail today: closed (its tab now reads \"" + pulls +
                                     "\", none of that name in the window)"));
    EXPECT_EQ(Tabs::budget, 0.4);
}

// Chats pinned to tabs of one strip share the reads of a pass; every pass reads the strip anew,
// so a rename and a closed tab each reach the right tile on the next pass.
TEST_F(ClosedTest, ChatsOnTabsOfOneStripAreEachFollowedByEveryPass) {
    setTiles({tileWith(placeOn(chrome, "chrome.window", pulls, "chrome.tab.pulls")), tileWith(gmailChat())});
    store->refreshClosed(false);
    EXPECT_THAT(store->stripSeen->at(tileAt(0).id), ElementsAre(pulls, gmail));
    EXPECT_THAT(store->stripSeen->at(tileAt(1).id), ElementsAre(pulls, gmail));
    lines();

    desktop->rename(desktop->find("chrome.tab.gmail"), "Mail today");
    store->refreshClosed(false);
    EXPECT_EQ(tileAt(0).chat->tab, pulls);
    EXPECT_EQ(tileAt(1).chat->tab, "Mail today");
    EXPECT_THAT(store->stripSeen->at(tileAt(0).id), ElementsAre(pulls, "Mail today"));
    EXPECT_THAT(store->stripSeen->at(tileAt(1).id), ElementsAre(pulls, "Mail today"));
    EXPECT_THAT(lines(), ElementsAre("tab renamed: " + gmail + " → Mail today (same place in its strip)"));

    desktop->remove(desktop->find("chrome.tab.pulls"));
    store->refreshClosed(false);
    EXPECT_THAT(closedOf(0), ElementsAre(0));
    EXPECT_TRUE(closedOf(1).empty());
    EXPECT_THAT(store->stripSeen->at(tileAt(1).id), ElementsAre("Mail today"));
    EXPECT_THAT(lines(),
                ElementsAre("tab " + pulls + ": closed (its element gone, none of that name in the window)"));
}

TEST_F(ClosedTest, TheWorkingAndClosedPassesOfATickAskAChatTabInOneCall) {
    setTiles({tileWith(gmailChat())});
    store->refreshClosed(false);
    desktop->resetCalls();
    Tabs::Memo memo;
    store->refreshWorking(memo);
    store->refreshClosed(true, memo);
    EXPECT_EQ(desktop->calls(chrome), 1u);
    // On its own a pass asks the tab once as well.
    desktop->resetCalls();
    store->refreshClosed(true);
    EXPECT_EQ(desktop->calls(chrome), 1u);
    EXPECT_TRUE(closedOf(0).empty());
}

TEST_F(ClosedTest, AClosedTabIsMarkedAndFoundAgain) {
    setTiles({tileWith(gmailChat())});
    store->refreshClosed(false);
    lines();

    desktop->remove(desktop->find("chrome.tab.gmail"));
    store->refreshClosed(true);
    EXPECT_THAT(closedOf(0), ElementsAre(0));
    EXPECT_THAT(lines(),
                ElementsAre("tab " + gmail + ": closed (its element gone, none of that name in the window)"));

    // Reopened under its name as a new element: found on the first full pass after a tab
    // notification, with "open again" and no "drawn anew" line. Lost-only passes leave it.
    addTab("gmail.again", gmail, 330);
    store->refreshClosed(true);
    EXPECT_THAT(closedOf(0), ElementsAre(0));
    store->refreshClosed(false);
    EXPECT_THAT(closedOf(0), ElementsAre(0)); // within 120 s of the miss
    store->tabsChanged(chrome);
    store->refreshClosed(false);
    EXPECT_TRUE(closedOf(0).empty());
    EXPECT_EQ(tileAt(0).chat->tabElement, element("gmail.again"));
    EXPECT_THAT(lines(), ElementsAre("tab " + gmail + ": open again"));
    EXPECT_EQ(Tabs::budget, 0.4);
}

TEST_F(ClosedTest, ATerminalTabTakesItsNewLabel) {
    // No search: the new label is the name, and a closed mark goes without a further line.
    loadDesktop("terminal.json");
    makeStore();
    const auto zsh = Tabs::label(element("term.tab.zsh"));
    ASSERT_TRUE(zsh);
    Tile tile = tileWith(placeOn(503, "term.window", zsh, "term.tab.zsh"));
    tile.closed = {0};
    setTiles({tile});
    lines();
    desktop->rename(desktop->find("term.tab.zsh"), "vim notes.txt");
    store->refreshClosed(true); // a closed chat outside a messenger waits for a full pass
    EXPECT_EQ(tileAt(0).chat->tab, zsh);
    store->refreshClosed(false);
    EXPECT_EQ(tileAt(0).chat->tab, "vim notes.txt");
    EXPECT_TRUE(closedOf(0).empty());
    EXPECT_THAT(lines(), ElementsAre("tab renamed: " + *zsh + " → vim notes.txt"));
}

TEST_F(ClosedTest, AChatWithoutItsElementIsSearchedForByName) {
    // Drawn anew: the open chat takes the element that carries its name, with one line.
    Place chat = gmailChat();
    chat.tabElement = element("chrome.tab.pulls");
    chat.tab = pulls;
    desktop->rename(desktop->find("chrome.tab.pulls"), "Changed");
    addTab("pulls.new", pulls, 900);
    Place none = gmailChat();
    none.tabElement.reset();
    none.tab = "Nowhere";
    setTiles({tileWith(chat), tileWith(none)});
    lines();
    store->refreshClosed(false);
    EXPECT_EQ(tileAt(0).chat->tabElement, element("pulls.new"));
    EXPECT_TRUE(closedOf(0).empty());
    EXPECT_THAT(closedOf(1), ElementsAre(0));
    EXPECT_THAT(lines(),
                ElementsAre("tab " + pulls + ": drawn anew, its new element taken", "tab Nowhere: closed"));
}

TEST_F(ClosedTest, AClosedMessengerChatIsSearchedAgainAfterItsInterval) {
    loadDesktop("messenger.json");
    makeStore();
    openSlack();
    setTiles({tileWith(placeOn(slack, "slack.window", std::string("random"), "slack.row.random"))});
    const auto id = tileAt(0).id;
    desktop->remove(desktop->find("slack.row.random"));
    store->refreshClosed(true);
    ASSERT_THAT(closedOf(0), ElementsAre(0));
    // Every pass that may search writes a new miss time; one that may not leaves it.
    auto searchedAt = [&](double wait) {
        loop().advance(wait);
        const double before = store->refindMiss->at(id);
        store->refreshClosed(true);
        return store->refindMiss->at(id) != before;
    };
    desktop->activate(slack);
    EXPECT_FALSE(searchedAt(8));
    EXPECT_TRUE(searchedAt(0.05));
    desktop->activate(app("Front"));
    EXPECT_FALSE(searchedAt(30));
    EXPECT_TRUE(searchedAt(0.05));
    // A tab notification lets the next pass search at once.
    store->tabsChanged(slack);
    EXPECT_FALSE(store->refindMiss->count(id));
    store->refreshClosed(true);
    EXPECT_TRUE(store->refindMiss->count(id));
    EXPECT_EQ(Tabs::budget, 0.4);
}

TEST_F(ClosedTest, TheRulesOfTheSearch) {
    struct Case {
        bool closed;
        std::optional<double> missAgo;
        bool messenger, front, may;
    };
    const std::vector<Case> cases = {
        {false, 1, false, false, true},  {true, std::nullopt, false, false, true},
        {true, 8, true, true, false},    {true, 8.01, true, true, true},
        {true, 30, true, false, false},  {true, 30.01, true, false, true},
        {true, 120, false, true, false}, {true, 120.01, false, false, true},
    };
    for (const auto& c : cases) {
        std::optional<TileStore::Date> miss;
        if (c.missAgo) miss = 1000 - *c.missAgo;
        EXPECT_EQ(TileStore::mayLookAgain(c.closed, miss, 1000, c.messenger, c.front), c.may)
            << c.closed << " " << c.missAgo.value_or(-1) << " " << c.messenger << c.front;
    }
    EXPECT_TRUE(TileStore::holdsForRename(true, 10, 3, 3));
    EXPECT_FALSE(TileStore::holdsForRename(true, 10.01, 3, 3));
    EXPECT_FALSE(TileStore::holdsForRename(true, 1, 3, 2));
    EXPECT_FALSE(TileStore::holdsForRename(false, 1, 3, 3));
    EXPECT_TRUE(TileStore::lostTab(false, std::nullopt, "A"));
    EXPECT_FALSE(TileStore::lostTab(true, std::nullopt, "A"));
    EXPECT_FALSE(TileStore::lostTab(false, std::string("Design"), "Design, pinned"));
    EXPECT_TRUE(TileStore::takesRename("zsh", true, true, {}));
    EXPECT_TRUE(TileStore::takesRename("Plan the launch", true, false, {"Other", "Plan the launch"}));
    EXPECT_FALSE(TileStore::takesRename("Plan the launch", false, false, {"Plan the launch"}));
}

TEST_F(ClosedTest, AClosedChatIsSearchedOnTheShortBudget) {
    // A window of two thousand groups at 4 ms a call: the search for an open chat walks until
    // 0.4 s have passed, the search for a closed one until 0.15 s have, and the budget is 0.4 s
    // again after each.
    std::function<platform::sim::NodeDescription(int)> groups = [&](int depth) {
        auto group = platform::sim::node("AXGroup").frame(0, 0, 100, 100);
        if (depth > 0) group.child(groups(depth - 1)).child(groups(depth - 1));
        return group;
    };
    const auto pid = addApp(groups(10), "Deep");
    constexpr double callCost = 0.004;
    desktop->setCallCost(pid, callCost);
    setTiles({tileWith(placeOn(pid, "Deep.window", std::string("Nowhere")))});
    const double open = timedPass();
    ASSERT_THAT(closedOf(0), ElementsAre(0));
    EXPECT_EQ(Tabs::budget, 0.4);
    store->tabsChanged(pid);
    const double closed = timedPass();
    EXPECT_EQ(Tabs::budget, 0.4);
    EXPECT_GE(open, 0.4);
    EXPECT_LE(open, 0.4 + 5 * callCost);
    EXPECT_LE(closed, TileStore::closedSearchBudget + 5 * callCost);
}

TEST_F(ClosedTest, TheSearchForALostRowOfALargeMessengerEndsWithinItsBudget) {
    // Slack's size at 4 ms a call, a chat far down the list whose element was lost: the pass
    // searches by name, and the search (the walk and the judging of the rows it gathered) stops
    // at the budget in force, 0.4 s for an open chat and 0.15 s for a closed one.
    const support::LargeMessengerShape shape;
    desktop->addApp(support::largeMessenger(shape));
    openSlack();
    setTiles({tileWith(placeOn(slack, "big.window", std::string("chat-250")))});
    const double open = timedPass();
    ASSERT_THAT(closedOf(0), ElementsAre(0));
    store->tabsChanged(slack);
    const double closed = timedPass();
    EXPECT_EQ(Tabs::budget, 0.4);
    EXPECT_LE(open, 0.4 + 5 * shape.callCost);
    EXPECT_LE(closed, TileStore::closedSearchBudget + 5 * shape.callCost);
}

} // namespace
