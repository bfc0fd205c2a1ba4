// Tabs on simulated windows: the bounded walk, input kinds, the message input
// below a tab strip, the stop-button probe and its cache.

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

using platform::sim::Desktop;
using platform::sim::node;
using platform::sim::NodeDescription;

class TabsFields : public DesktopTest {
  protected:
    // Adds an application with one window holding `content`; gives its pid.
    platform::Pid add(NodeDescription content, double callCost = 0) {
        NodeDescription window = node("AXWindow").id("window" + std::to_string(++windows)).title("Window");
        window.frame(0, 0, 1000, 800);
        window.child(std::move(content));
        platform::sim::AppDescription app;
        app.bundleID = "com.example.app" + std::to_string(windows);
        app.name = "App";
        app.callCost = callCost;
        app.windows.push_back(std::move(window));
        return desktop->addApp(std::move(app));
    }

    int windows = 0;
};

// A tab strip 200 to 600 wide whose bottom edge is at 100, holding the anchor tab.
NodeDescription strip() {
    return node("AXTabGroup")
        .id("strip")
        .frame(200, 60, 400, 40)
        .child(node("AXRadioButton").id("anchor").title("Chat").frame(210, 65, 100, 30));
}

NodeDescription area(const std::string& key, double x, double y, double w, double h) {
    return node("AXTextArea").id(key).frame(x, y, w, h);
}

// --- the bounded walk ----------------------------------------------------------

// A tree of ints: node n has the children listed for it.
struct IntTree {
    std::vector<std::vector<int>> kids;
    std::vector<int> operator()(int n) const {
        return n < static_cast<int>(kids.size()) ? kids[n] : std::vector<int>{};
    }
};

TEST_F(TabsFields, WalkIsPreOrderWithChildrenLastFirst) {
    IntTree tree{{{1, 2}, {3, 4}, {5}}};
    std::vector<int> seen;
    Tabs::walk(0, tree, 6000, platform::clock::continuous() + 1, [&](int n) { seen.push_back(n); });
    EXPECT_EQ(seen, (std::vector<int>{0, 2, 5, 1, 4, 3}));
}

TEST_F(TabsFields, WalkLimits) {
    // A chain 0 -> 1 -> ... -> 99: depth 59 is the deepest visited.
    IntTree chain;
    for (int i = 0; i < 99; ++i)
        chain.kids.push_back({i + 1});
    std::vector<int> seen;
    Tabs::walk(0, chain, 6000, platform::clock::continuous() + 1, [&](int n) { seen.push_back(n); });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 59);

    // A wide root: the limit counts every visit, the root included.
    IntTree wide{{std::vector<int>(100)}};
    for (int i = 0; i < 100; ++i)
        wide.kids[0][i] = i + 1;
    int visits = 0;
    Tabs::walk(0, wide, 30, platform::clock::continuous() + 1, [&](int) { ++visits; });
    EXPECT_EQ(visits, 30);

    // The clock is read every 50 visits only: time runs out after the 26th
    // visit, and the walk notices at the 50th.
    visits = 0;
    Tabs::walk(0, wide, 6000, platform::clock::continuous() + 0.255, [&](int) {
        ++visits;
        platform::clock::pass(0.01);
    });
    EXPECT_EQ(visits, 50);

    // A deadline already gone ends the walk before the root.
    visits = 0;
    Tabs::walk(0, wide, 6000, platform::clock::continuous(), [&](int) { ++visits; });
    EXPECT_EQ(visits, 0);
}

// --- input kinds -----------------------------------------------------------------

TEST_F(TabsFields, InputKinds) {
    using Kind = Tabs::InputKind;
    struct Case {
        std::optional<std::string> role;
        std::optional<std::string> description;
        Kind kind;
    };
    const std::vector<Case> cases = {
        {"AXTextArea", "Message", Kind{"AXTextArea", "Message"}},
        {"AXTextField", std::nullopt, Kind{"AXTextField", std::nullopt}},
        {"AXButton", "Send", Kind{"AXTextArea", std::nullopt}},
        {std::nullopt, "Message", Kind{"AXTextArea", std::nullopt}},
        {"AXTextAreaX", std::nullopt, Kind{"AXTextArea", std::nullopt}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tabs::inputKind(c.role, c.description), c.kind) << c.role.value_or("<none>");
        EXPECT_EQ(Tabs::isTextInput(c.role), c.role == "AXTextArea" || c.role == "AXTextField");
    }
}

// --- the field below a strip ---------------------------------------------------------

TEST_F(TabsFields, WhichFieldsQualify) {
    struct Case {
        const char* why;
        NodeDescription field;
        bool found;
    };
    std::vector<Case> cases = {
        {"below the strip", area("f", 250, 700, 300, 40), true},
        {"top 1 point above the strip's bottom", area("f", 250, 99, 300, 40), true},
        {"top 1.5 points above the strip's bottom", area("f", 250, 98.5, 300, 40), false},
        {"zero height", area("f", 250, 700, 300, 0), false},
        {"zero width", area("f", 400, 700, 0, 40), false},
        {"centre on the strip's right edge", area("f", 500, 700, 200, 40), true},
        {"centre right of the strip", area("f", 501, 700, 200, 40), false},
        {"centre on the strip's left edge", area("f", 100, 700, 200, 40), true},
        {"a text field when no sample says so", node("AXTextField").id("f").frame(250, 700, 300, 40), false},
        {"no frame", node("AXTextArea").id("f"), false},
    };
    for (auto& c : cases) {
        desktop = Desktop::make();
        Desktop::install(desktop);
        add(node("AXGroup").child(strip()).child(std::move(c.field)));
        const auto found =
            Tabs::field(element("anchor"), std::nullopt, element("window" + std::to_string(windows)));
        EXPECT_EQ(found.has_value(), c.found) << c.why;
        if (found && c.found) {
            EXPECT_EQ(*found, element("f")) << c.why;
        }
    }
}

TEST_F(TabsFields, LowestFieldWinsAndTiesGoToTheFirstMet) {
    add(node("AXGroup")
            .child(strip())
            .child(area("high", 250, 200, 300, 40))
            .child(area("lowA", 250, 700, 300, 40))
            .child(area("lowB", 260, 700, 300, 40))
            .child(area("mid", 250, 400, 300, 40)));
    // The walk meets the later sibling first, so of the two lowest "lowB" wins.
    EXPECT_EQ(Tabs::field(element("anchor"), std::nullopt, element("window1")), element("lowB"));
}

TEST_F(TabsFields, SampleFieldSetsRoleAndDescription) {
    add(node("AXGroup")
            .child(strip())
            .child(node("AXTextField").id("search").description("Search").frame(250, 750, 300, 20))
            .child(area("lowArea", 250, 760, 300, 20))
            .child(node("AXTextField").id("message").description("Message").frame(250, 700, 300, 20))
            .child(node("AXTextField").id("sample").description("Message").frame(0, 0, 10, 10)));
    const auto window = element("window1");
    EXPECT_EQ(Tabs::field(element("anchor"), element("sample"), window), element("message"));
    // A sample that is no text input gives a text area of any description.
    EXPECT_EQ(Tabs::field(element("anchor"), element("anchor"), window), element("lowArea"));
}

TEST_F(TabsFields, NoFieldWithoutAParentFrame) {
    add(node("AXGroup")
            .child(node("AXTabGroup").id("bare").child(node("AXRadioButton").id("anchor").title("Chat")))
            .child(area("f", 0, 700, 300, 40)));
    EXPECT_EQ(Tabs::field(element("anchor"), std::nullopt, element("window1")), std::nullopt);
    // An anchor that is gone has no parent.
    desktop->remove(desktop->find("anchor"));
    EXPECT_EQ(Tabs::field(element("anchor"), std::nullopt, element("window1")), std::nullopt);
}

TEST_F(TabsFields, FieldSearchEndsWithTheBudget) {
    // 60 empty groups come before the field in the walk (which visits the last
    // child first); every call costs 2 ms, so a budget of 0.1 s runs out before
    // the field and the default 0.4 s does not.
    NodeDescription content = node("AXGroup").child(strip()).child(area("f", 250, 700, 300, 40));
    for (int i = 0; i < 60; ++i)
        content.child(node("AXGroup"));
    add(std::move(content), 0.002);
    {
        Tabs::BudgetScope scope(0.1);
        EXPECT_EQ(Tabs::field(element("anchor"), std::nullopt, element("window1")), std::nullopt);
    }
    EXPECT_EQ(Tabs::field(element("anchor"), std::nullopt, element("window1")), element("f"));
}

// --- stop buttons ------------------------------------------------------------------

TEST_F(TabsFields, StopButtonTexts) {
    struct Case {
        std::optional<std::string> description;
        std::optional<std::string> title;
        std::optional<std::string> help;
        bool stop;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "Stop", std::nullopt, true},
        {std::nullopt, "Stop generating", std::nullopt, true},
        {"", "Stop", std::nullopt, true}, // the joined text begins with a space
        {"Stop response", std::nullopt, std::nullopt, true},
        {"Stop", "Response", std::nullopt, true}, // joined with one space
        {std::nullopt, std::nullopt, "Stop", true},
        {std::nullopt, "STOP.", std::nullopt, true},
        {std::nullopt, "Cancel (⌃C)", std::nullopt, true},
        {std::nullopt, "Cancel (⌃C) request", std::nullopt, true},
        {std::nullopt, "Don't stop", std::nullopt, false},
        {std::nullopt, "Stopwatch", std::nullopt, false},
        {"Send", "Stop", std::nullopt, false},
        {std::nullopt, "Cancel", std::nullopt, false},
        {std::nullopt, "Send", "Stop", false},
        {std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        NodeDescription button = node("AXButton").id("button");
        if (c.description) button.description(*c.description);
        if (c.title) button.title(*c.title);
        if (c.help) button.attr("AXHelp", *c.help);
        desktop = Desktop::make();
        Desktop::install(desktop);
        add(node("AXGroup").child(node("AXGroup").child(std::move(button))));
        EXPECT_EQ(Tabs::hasStopButton(element("window1")), c.stop)
            << c.description.value_or("<none>") << " | " << c.title.value_or("<none>") << " | "
            << c.help.value_or("<none>");
        windows = 0;
    }
}

TEST_F(TabsFields, StopProbeOnlyLooksAtButtons) {
    add(node("AXGroup")
            .child(node("AXStaticText").value("Stop"))
            .child(node("AXLink").title("Stop"))
            .child(node("AXButton").title("Send").child(node("AXButton").id("inner").title("Stop"))));
    // A button that is no stop button still has its children probed.
    EXPECT_TRUE(Tabs::hasStopButton(element("window1")));
    desktop->remove(desktop->find("inner"));
    EXPECT_FALSE(Tabs::hasStopButton(element("window1")));
}

TEST_F(TabsFields, StopProbeLimits) {
    // Too deep: the button sits at depth 60 (the window is depth 0).
    NodeDescription deep = node("AXButton").title("Stop");
    for (int i = 0; i < 59; ++i)
        deep = node("AXGroup").child(std::move(deep));
    add(std::move(deep));
    EXPECT_FALSE(Tabs::hasStopButton(element("window1")));

    // Depth 59 is still probed.
    NodeDescription reachable = node("AXButton").title("Stop");
    for (int i = 0; i < 58; ++i)
        reachable = node("AXGroup").child(std::move(reachable));
    add(std::move(reachable));
    EXPECT_TRUE(Tabs::hasStopButton(element("window2")));

    // Many elements: the window, its group and 3998 groups fill 4000 counts
    // before the button (children are probed last first, the button is first).
    // With one group fewer the button is the 4000th element and is probed.
    for (int groups : {3998, 3997}) {
        NodeDescription crowd = node("AXGroup").child(node("AXButton").title("Stop"));
        for (int i = 0; i < groups; ++i)
            crowd.child(node("AXGroup"));
        add(std::move(crowd));
        EXPECT_EQ(Tabs::hasStopButton(element("window" + std::to_string(windows))), groups == 3997);
    }

    // Slow answers: about 200 groups take longer than 0.15 s at 1 ms a call.
    NodeDescription slow = node("AXGroup").child(node("AXButton").title("Stop"));
    for (int i = 0; i < 200; ++i)
        slow.child(node("AXGroup"));
    const auto pid = add(std::move(slow), 0.001);
    EXPECT_FALSE(Tabs::hasStopButton(element("window5")));
    desktop->setCallCost(pid, 0);
    EXPECT_TRUE(Tabs::hasStopButton(element("window5")));
}

TEST_F(TabsFields, ShowsStopAnswersFromTheLastFinishedProbe) {
    const auto pid = add(node("AXGroup").child(node("AXButton").id("button").title("Stop generating")));
    const auto window = element("window1");

    // The first call answers false; the probe has run (inline here) but its
    // answer waits for the main loop.
    EXPECT_FALSE(Tabs::showsStop(window));
    const auto afterFirst = desktop->calls(pid);
    EXPECT_GT(afterFirst, 0u);

    // While that probe has not landed no second one starts.
    EXPECT_FALSE(Tabs::showsStop(element("window1")));
    EXPECT_EQ(desktop->calls(pid), afterFirst);

    loop().drain();
    EXPECT_TRUE(Tabs::showsStop(window)); // and a new probe starts
    EXPECT_GT(desktop->calls(pid), afterFirst);

    // The assistant finished: the next answer still is the last probe's.
    desktop->rename(desktop->find("button"), "Send");
    loop().drain();
    EXPECT_TRUE(Tabs::showsStop(window));
    loop().drain();
    EXPECT_FALSE(Tabs::showsStop(window));
}

TEST_F(TabsFields, ShowsStopProbesOffTheMainThread) {
    loop().setBackgroundInline(false);
    add(node("AXGroup").child(node("AXButton").title("Stop")));
    const auto window = element("window1");
    EXPECT_FALSE(Tabs::showsStop(window));
    // Waits on the real clock, up to 10 s however loaded the machine is.
    bool answered = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!answered && std::chrono::steady_clock::now() < deadline) {
        loop().drain();
        answered = Tabs::showsStop(window);
        if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(answered);
    // Let the probe started by the last call land before the loop is reset.
    for (int i = 0; i < 50; ++i) {
        loop().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

namespace {

// A browser's window: below the strip its own input (a find bar, lowest of all) and a web page
// holding the message input, `depth` groups below the web area.
NodeDescription browserContent(int depth) {
    NodeDescription input = area("message", 250, 600, 300, 40);
    for (int i = 0; i < depth; ++i)
        input = node("AXGroup").child(std::move(input));
    return node("AXGroup")
        .child(strip())
        .child(area("find", 250, 700, 300, 40))
        .child(node("AXWebArea").id("page").frame(0, 100, 1000, 700).child(std::move(input)));
}

TEST_F(TabsFields, OnlyInputsOfAPageWhenAsked) {
    struct Case {
        int depth;   // groups between the web area and the input
        bool inPage; // the input is found within 40 elements of the way up
    };
    for (const Case c : {Case{0, true}, Case{38, true}, Case{39, false}}) {
        SCOPED_TRACE(c.depth);
        desktop = Desktop::make();
        Desktop::install(desktop);
        windows = 0;
        add(browserContent(c.depth));
        const auto window = element("window1");
        EXPECT_EQ(Tabs::inPage(element("message")), c.inPage);
        EXPECT_FALSE(Tabs::inPage(element("find")));
        EXPECT_EQ(Tabs::field(element("anchor"), std::nullopt, window), element("find"));
        const auto inPage = Tabs::field(element("anchor"), std::nullopt, window, true);
        EXPECT_EQ(inPage, c.inPage ? std::optional(element("message")) : std::nullopt);
        EXPECT_TRUE(Tabs::showsPage(window));
    }

    // A window whose page is not there, and one whose page sits far down its tree.
    desktop = Desktop::make();
    Desktop::install(desktop);
    windows = 0;
    add(node("AXGroup").child(strip()).child(area("find", 250, 700, 300, 40)));
    EXPECT_FALSE(Tabs::showsPage(element("window1")));
    NodeDescription deep = node("AXWebArea");
    for (int i = 0; i < 80; ++i)
        deep = node("AXGroup").child(std::move(deep));
    add(std::move(deep));
    EXPECT_TRUE(Tabs::showsPage(element("window2")));
}

} // namespace
