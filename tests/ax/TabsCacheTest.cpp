// The open-state cache: the cache rule, the chat-switching keys, and cached
// answers of a messenger's sidebar rows on the virtual clock, with their
// background refresh.

#include "ax/Tabs.h"

#include "platform/loop/Clock.h"
#include "platform/sim/Desktop.h"
#include "support/DesktopTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::Pid;
using platform::ax::Element;
using platform::sim::Desktop;
using platform::sim::node;
using Step = Tabs::CacheStep;

TEST(TabsCacheRule, Table) {
    struct Case {
        std::optional<double> age;
        bool refreshing;
        double sinceInput;
        Step step;
    };
    const std::vector<Case> cases = {
        {std::nullopt, false, 100, Step::now},
        {std::nullopt, true, 0, Step::now},
        // Young answers are kept, whatever the input.
        {0, false, 0, Step::known},
        {1.4, false, 0, Step::known},
        {1.5, false, 0, Step::knownAndRefresh},
        // No input since 10 s before the answer: kept up to 15 s.
        {5, false, 15, Step::known},
        {14.9, false, 24.9, Step::known},
        {15, false, 25, Step::knownAndRefresh},
        {100, false, 1e9, Step::knownAndRefresh},
        // An input later than 1 s before the answer makes it due.
        {5, false, 5.5, Step::knownAndRefresh},
        {5, false, 2, Step::knownAndRefresh},
        {5, false, 6, Step::known},
        {5, false, 5.99, Step::knownAndRefresh},
        // While a refresh runs the answer is used however old it is.
        {5, true, 2, Step::known},
        {1000, true, 1e9, Step::known},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tabs::cacheStep(c.age, c.refreshing, c.sinceInput), c.step)
            << "age " << c.age.value_or(-1) << " refreshing " << c.refreshing << " since input "
            << c.sinceInput;
    }
}

TEST(TabsCacheRule, ChatSwitchingKeys) {
    for (std::int64_t key : {123, 124, 125, 126, 36, 76, 48, 53}) {
        EXPECT_TRUE(Tabs::switchesChat(key, false, false)) << key;
    }
    for (std::int64_t key : {0, 9, 49, 51, 117, 122, 127, -1}) {
        EXPECT_FALSE(Tabs::switchesChat(key, false, false)) << key;
        EXPECT_TRUE(Tabs::switchesChat(key, true, false)) << key;
        EXPECT_TRUE(Tabs::switchesChat(key, false, true)) << key;
    }
}

// A messenger: a sidebar of chat rows left, a header naming the open chat above
// the focused message field.
class TabsCache : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();

        platform::sim::AppDescription app;
        app.bundleID = "com.example.messenger";
        app.name = "Messenger";
        app.focused = "field";
        app.windows.push_back(
            node("AXWindow")
                .id("window")
                .title("Messenger")
                .frame(0, 0, 1000, 1000)
                .child(node("AXGroup")
                           .id("sidebar")
                           .frame(0, 0, 250, 1000)
                           .child(node("AXButton").id("alpha").title("Alpha").frame(0, 60, 250, 40))
                           .child(node("AXButton").id("beta").title("Beta").frame(0, 100, 250, 40))
                           .child(node("AXStaticText").id("note").value("Alpha").frame(0, 140, 250, 20)))
                .child(node("AXStaticText").id("header").value("Alpha").frame(300, 20, 600, 30))
                .child(node("AXTextArea").id("field").frame(300, 900, 600, 40)));
        pid = desktop->addApp(std::move(app));
        window = desktop->element("window");
    }

    bool cached(const std::string& key, std::string_view label) {
        return Tabs::isOpenCached(desktop->element(key), label, pid, window);
    }

    // The header above the field now names another chat.
    void headerNames(const std::string& name) { desktop->set(desktop->find("header"), "AXValue", name); }

    // Calls into the messenger made by `fn`.
    template <class F> std::uint64_t callsOf(F&& fn) {
        desktop->resetCalls();
        fn();
        return desktop->calls(pid);
    }

    Pid pid = 0;
    Element window;
};

TEST_F(TabsCache, FirstAnswerIsComputedThenServedFromTheCache) {
    EXPECT_TRUE(cached("alpha", "Alpha"));
    EXPECT_FALSE(cached("beta", "Beta"));

    // A second later the answer comes from the cache, with one read: the role.
    headerNames("Beta");
    loop().advance(1);
    EXPECT_EQ(callsOf([&] { EXPECT_TRUE(cached("alpha", "Alpha")); }), 1u);
    EXPECT_EQ(callsOf([&] { EXPECT_FALSE(cached("beta", "Beta")); }), 1u);
}

TEST_F(TabsCache, OnlyRowsButtonsLinksAndCheckBoxesAreAskedAndCached) {
    // A static text is never open and leaves nothing in the cache: the button
    // asked next under the same label computes its own answer.
    EXPECT_FALSE(cached("note", "Alpha"));
    EXPECT_TRUE(cached("alpha", "Alpha"));

    desktop->set(desktop->find("alpha"), "AXRole", std::string("AXCheckBox"));
    Tabs::resetOpenCache();
    EXPECT_TRUE(cached("alpha", "Alpha"));
    desktop->set(desktop->find("alpha"), "AXRole", std::string("AXGroup"));
    EXPECT_FALSE(cached("alpha", "Alpha"));
}

TEST_F(TabsCache, AnswerStaysWithoutInputAndIsRefreshedAfterOne) {
    // The last input came 10 s before the answer was taken.
    Tabs::noteInput();
    loop().advance(10);
    EXPECT_TRUE(cached("alpha", "Alpha"));
    headerNames("Beta");

    loop().advance(5);
    EXPECT_TRUE(cached("alpha", "Alpha")); // known: the old answer
    loop().drain();
    EXPECT_TRUE(cached("alpha", "Alpha"));

    // A chat-switching input makes the 5 s old answer due: it is given once
    // more while the refresh runs in the background.
    Tabs::noteInput();
    EXPECT_TRUE(cached("alpha", "Alpha"));
    loop().drain();
    EXPECT_FALSE(cached("alpha", "Alpha"));

    // After an input, a new answer is kept until it is 1.5 s old.
    headerNames("Alpha");
    Tabs::noteInput();
    loop().advance(1);
    EXPECT_FALSE(cached("alpha", "Alpha"));
    loop().drain();
    EXPECT_FALSE(cached("alpha", "Alpha"));
    loop().advance(0.5);
    EXPECT_FALSE(cached("alpha", "Alpha"));
    loop().drain();
    EXPECT_TRUE(cached("alpha", "Alpha"));
}

TEST_F(TabsCache, FifteenSecondAnswerIsRefreshedUnlessARefreshRuns) {
    Tabs::noteInput();
    loop().advance(10);
    EXPECT_TRUE(cached("alpha", "Alpha"));
    headerNames("Beta");

    platform::clock::pass(15);
    EXPECT_TRUE(cached("alpha", "Alpha")); // starts the refresh
    // While the refresh has not landed, the old answer stays, however old.
    platform::clock::pass(100);
    EXPECT_EQ(callsOf([&] { EXPECT_TRUE(cached("alpha", "Alpha")); }), 1u);

    // The refresh lands on the main loop and is the new answer.
    loop().drain();
    EXPECT_FALSE(cached("alpha", "Alpha"));
}

TEST_F(TabsCache, DueRefreshOfASelectedRowStoresTrueWithoutATask) {
    headerNames("Beta");
    EXPECT_FALSE(cached("alpha", "Alpha"));
    desktop->set(desktop->find("alpha"), "AXValue", 1.0);

    Tabs::noteInput();
    loop().advance(1.5);
    EXPECT_TRUE(cached("alpha", "Alpha"));
    // No refresh was started: nothing lands that could store the header's
    // answer (not open) over it.
    loop().advance(1);
    EXPECT_TRUE(cached("alpha", "Alpha"));
}

TEST_F(TabsCache, DueRefreshWithoutAFocusedElementStoresFalse) {
    EXPECT_TRUE(cached("alpha", "Alpha"));
    desktop->set(desktop->find("field"), "AXFocused", false);

    Tabs::noteInput();
    loop().advance(1.5);
    EXPECT_FALSE(cached("alpha", "Alpha"));
    loop().advance(1);
    EXPECT_FALSE(cached("alpha", "Alpha"));
}

TEST_F(TabsCache, DueRefreshWithAFocusedElementOfNoWidthStoresFalse) {
    EXPECT_TRUE(cached("alpha", "Alpha"));
    desktop->set(desktop->find("field"), "AXSize", platform::Size{0, 40});

    Tabs::noteInput();
    loop().advance(1.5);
    EXPECT_FALSE(cached("alpha", "Alpha"));
}

TEST_F(TabsCache, RefreshComparesTheRowsOwnLabelUnderTheCallersKey) {
    // The caller knows the row by an older name; the refresh reads the row's
    // label, which the header names.
    headerNames("Beta");
    EXPECT_FALSE(cached("alpha", "Old name"));
    headerNames("Alpha");
    Tabs::noteInput();
    loop().advance(1.5);
    EXPECT_FALSE(cached("alpha", "Old name"));
    loop().drain();
    EXPECT_TRUE(cached("alpha", "Old name"));
    // Another label is another key, computed afresh.
    headerNames("Beta");
    EXPECT_FALSE(cached("alpha", "Alpha"));
}

TEST_F(TabsCache, RefreshWalksWithTheBudgetInForceWhenItStarts) {
    Tabs::noteInput();
    EXPECT_TRUE(cached("alpha", "Alpha"));
    loop().advance(1.5);
    {
        // No time for the header walk: the refresh finds no header.
        Tabs::BudgetScope none(0);
        EXPECT_TRUE(cached("alpha", "Alpha"));
    }
    loop().drain();
    EXPECT_FALSE(cached("alpha", "Alpha"));
}

TEST_F(TabsCache, ResetDropsARefreshStillUnderWay) {
    EXPECT_TRUE(cached("alpha", "Alpha"));
    headerNames("Beta");
    Tabs::noteInput();
    loop().advance(1.5);
    EXPECT_TRUE(cached("alpha", "Alpha"));
    Tabs::resetOpenCache();
    headerNames("Alpha");
    loop().drain();
    // The old refresh (header Beta: not open) stored nothing after the reset.
    EXPECT_TRUE(cached("alpha", "Alpha"));
}

// The refresh on a worker thread: the main thread goes on, and the answer
// lands only through the main loop.
class TabsCacheThreads : public TabsCache {
  protected:
    void SetUp() override {
        TabsCache::SetUp();
        loop().setBackgroundInline(false);
    }
};

TEST_F(TabsCacheThreads, RefreshRunsOffTheMainThreadAndLandsOnIt) {
    EXPECT_TRUE(cached("alpha", "Alpha"));
    headerNames("Beta");
    Tabs::noteInput();
    loop().advance(1.5);
    EXPECT_TRUE(cached("alpha", "Alpha"));

    // Only one refresh per key: asking again while it runs starts none.
    platform::clock::pass(20);
    EXPECT_TRUE(cached("alpha", "Alpha"));

    // Waits on the real clock, up to 10 s however loaded the machine is.
    bool landed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!landed && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        loop().drain();
        // Answers younger than 1.5 s are never refreshed: asking does not
        // start another refresh once the new answer is in.
        landed = !cached("alpha", "Alpha");
    }
    EXPECT_TRUE(landed);
}

} // namespace
