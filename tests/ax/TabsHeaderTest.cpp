// Header reading on simulated windows: which texts stand above a field, the
// topmost band, the pick of the one wide header, and the walk's limits.

#include "ax/Tabs.h"

#include "platform/sim/Desktop.h"
#include "support/DesktopTest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::ax::Element;
using platform::sim::Desktop;
using platform::sim::node;
using platform::sim::NodeDescription;
using Entry = Tabs::HeaderEntry;

NodeDescription text(const std::string& value, double x, double y, double width, double height = 20) {
    return node("AXStaticText").value(value).frame(x, y, width, height);
}

// The field every header test reads above: x 400 to 800, top at y 500.
constexpr double fieldLeft = 400, fieldTop = 500, fieldWidth = 400;
const platform::Rect fieldBox{{fieldLeft, fieldTop}, {fieldWidth, 60}};

class TabsHeader : public DesktopTest {
  protected:
    // A window (key "window") holding these elements and the field (key "field").
    Element show(std::vector<NodeDescription> content, double callCost = 0,
                 double fieldWidthNow = fieldWidth) {
        desktop = Desktop::make();
        Desktop::install(desktop);
        NodeDescription window = node("AXWindow").id("window").title("Chat").frame(0, 0, 1200, 900);
        for (auto& description : content)
            window.child(std::move(description));
        window.child(node("AXTextArea").id("field").frame(fieldLeft, fieldTop, fieldWidthNow, 60));
        platform::sim::AppDescription app;
        app.bundleID = "com.example.chat";
        app.name = "Chat";
        app.callCost = callCost;
        app.windows.push_back(std::move(window));
        pid = desktop->addApp(std::move(app));
        return desktop->element("window");
    }

    std::optional<std::string> nameAboveField() {
        return Tabs::headerName(desktop->element("field"), desktop->element("window"));
    }

    bool named(const std::string& label, double budget = 0.4) {
        return Tabs::headerNames(label, fieldBox, desktop->element("window"), budget);
    }

    platform::Pid pid = 0;
};

TEST_F(TabsHeader, WhatStandsAboveTheField) {
    struct Case {
        const char* why;
        NodeDescription element;
        bool above;
    };
    std::vector<Case> cases = {
        {"bottom edge on the field's top edge", text("Budget", 500, 480, 200), true},
        {"overlapping the field by half a point", text("Budget", 500, 480.5, 200), false},
        {"centre on the field's left edge", text("Budget", 300, 100, 200), true},
        {"centre on the field's right edge", text("Budget", 700, 100, 200), true},
        {"centre just left of the field", text("Budget", 299, 100, 200), false},
        {"wider than the field, centred within it", text("Budget", 200, 100, 800), true},
        {"top above the main display", text("Budget", 500, -1, 200), false},
        {"top on the main display's edge", text("Budget", 500, 0, 200), true},
        {"a button", node("AXButton").title("Budget").frame(500, 100, 200, 30), true},
        {"a heading", node("AXHeading").title("Budget").frame(500, 100, 200, 30), false},
        {"a text without a frame", node("AXStaticText").value(std::string("Budget")), false},
    };
    for (auto& c : cases) {
        show({std::move(c.element)});
        EXPECT_EQ(named("Budget"), c.above) << c.why;
    }
}

TEST_F(TabsHeader, TextsAreTheLabelThenTheValue) {
    // A button carries its label; a text field in a header its value; a static
    // text its value, and its description as label when it has one.
    show({node("AXButton").title("✳ Project X").value(std::string("3 members")).frame(450, 100, 200, 30),
          text("Weekly", 500, 140, 100).description("Sync")});
    EXPECT_TRUE(named("Project X"));
    EXPECT_TRUE(named("3 members"));
    EXPECT_TRUE(named("Sync"));
    EXPECT_TRUE(named("Weekly"));
    EXPECT_FALSE(named("✳ Project X")) << "labels are compared cleaned";
}

TEST_F(TabsHeader, ElementsWithoutTextAreWalkedThrough) {
    // A button without text gives no entry, yet the text inside it is read.
    show({node("AXButton").title("").frame(450, 100, 300, 30).child(text("Roadmap", 460, 105, 280))});
    EXPECT_TRUE(named("Roadmap"));
    EXPECT_EQ(nameAboveField(), "Roadmap");

    // A button and the text inside it are both entries.
    show({node("AXButton").title("Roadmap").frame(450, 100, 300, 30).child(text("Q3", 460, 105, 280))});
    EXPECT_TRUE(named("Roadmap"));
    EXPECT_TRUE(named("Q3"));
    EXPECT_EQ(nameAboveField(), "Roadmap");
}

TEST(TabsHeaderBand, KeepsTheTopmostSixtyPointsInOrder) {
    const std::vector<Entry> entries = {
        {160.5, 300, {"too low"}},         {100, 120, {"first"}},
        {160, 90, {"lowest kept"}},        {130, 80, {"middle"}},
        {100, 200, {"second at the top"}},
    };
    const std::vector<Entry> band = {{100, 120, {"first"}},
                                     {100, 200, {"second at the top"}},
                                     {130, 80, {"middle"}},
                                     {160, 90, {"lowest kept"}}};
    EXPECT_EQ(Tabs::headerBand(entries), band);
    EXPECT_TRUE(Tabs::headerBand({}).empty());
}

TEST(TabsHeaderPick, TheWidestEntryAtLeast100PointsWide) {
    struct Case {
        const char* why;
        std::vector<Entry> band;
        std::optional<std::string> name;
    };
    const std::vector<Case> cases = {
        {"exactly 100 wide", {{100, 100, {"✳ Plan"}}}, "Plan"},
        {"99.9 wide, beside a narrower good text",
         {{100, 99.9, {"Plan"}}, {110, 60, {"Roadmap"}}},
         std::nullopt},
        {"the widest, not the first", {{100, 120, {"Small"}}, {110, 400, {"Large", "value"}}}, "Large"},
        {"equally wide: the first in band order", {{100, 300, {"Top"}}, {120, 300, {"Lower"}}}, "Top"},
        {"an empty band", {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tabs::headerPick(c.band), c.name) << c.why;
}

TEST_F(TabsHeader, NameOfTheChatAboveTheField) {
    struct Case {
        const char* why;
        std::vector<NodeDescription> content;
        std::optional<std::string> name;
    };
    std::vector<Case> cases;
    cases.push_back({"the header", {text("Project X", 450, 60, 300)}, "Project X"});
    cases.push_back({"the band is cut below the top 60 points",
                     {text("Title", 450, 60, 120), text("Long status line far below", 400, 121, 400)},
                     "Title"});
    cases.push_back({"a wider text within the band",
                     {text("Title", 450, 60, 120), text("Members: 12", 400, 120, 400)},
                     "Members: 12"});
    cases.push_back({"equal width at the same top: the one met first",
                     {text("First", 450, 60, 200), text("Second", 500, 60, 200)},
                     "First"});
    cases.push_back({"equal width: the higher one",
                     {text("Lower", 450, 80, 200), text("Higher", 500, 60, 200)},
                     "Higher"});
    cases.push_back({"a narrow header names nothing", {text("Ana", 560, 60, 80)}, std::nullopt});
    cases.push_back({"nothing above", {text("Below", 450, 600, 300)}, std::nullopt});
    for (auto& c : cases) {
        show(std::move(c.content));
        EXPECT_EQ(nameAboveField(), c.name) << c.why;
    }
}

TEST_F(TabsHeader, NoFieldOrAFieldOfNoWidthWalksNothing) {
    show({text("Project X", 450, 60, 300)}, 0, 0);
    desktop->resetCalls();
    EXPECT_EQ(nameAboveField(), std::nullopt);
    EXPECT_EQ(desktop->calls(pid), 2u) << "only the field's position and size are read";
    EXPECT_EQ(Tabs::headerName(std::nullopt, desktop->element("window")), std::nullopt);
    EXPECT_EQ(desktop->calls(pid), 2u);
}

TEST_F(TabsHeader, TheDeadlineIsCheckedEvery50Elements) {
    // Fifty texts above the field, each costing several calls of 1 ms: the
    // deadline passes early, but the clock is read only at the 50th element,
    // so the window and the first 49 texts are examined and the 50th is not.
    std::vector<NodeDescription> texts;
    for (int i = 1; i <= 50; ++i)
        texts.push_back(text("Text " + std::to_string(i), 450, 100, 300));
    show(std::move(texts), 0.001);
    EXPECT_TRUE(named("Text 1", 0.005));
    EXPECT_TRUE(named("Text 49", 0.005));
    EXPECT_FALSE(named("Text 50", 0.005));
    // With time to spare, the 50th is read too; with none, not even the first.
    EXPECT_TRUE(named("Text 50", 10));
    EXPECT_FALSE(named("Text 1", 0));
}

TEST_F(TabsHeader, TheWalkStopsAtLevel59And6000Elements) {
    // A header text at level 59 is read, one at level 60 is not.
    for (int level : {59, 60}) {
        NodeDescription inner = text("Deep", 450, 60, 300);
        for (int i = level - 1; i >= 1; --i)
            inner = node("AXGroup").child(std::move(inner));
        show({std::move(inner)});
        EXPECT_EQ(named("Deep"), level == 59) << "level " << level;
    }

    // The window and 9999 texts: the 5999th text is the 6000th element.
    NodeDescription many = node("AXGroup");
    for (int i = 0; i < 9998; ++i)
        many.child(text("Text " + std::to_string(i), 450, 100, 300));
    show({std::move(many)});
    EXPECT_TRUE(named("Text 5997"));
    EXPECT_FALSE(named("Text 5998"));
}

} // namespace
