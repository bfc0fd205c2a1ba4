// Element probes: a busy terminal title, a dialog over an input field, the
// pressable element inside a row.

#include "ax/Tabs.h"

#include "platform/sim/Desktop.h"
#include "support/DesktopTest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::Pid;
using platform::ax::Element;
using platform::sim::Desktop;
using platform::sim::node;
using platform::sim::NodeDescription;

// Checks three probes of Tabs: whether a terminal title shows a busy agent, whether a dialog lies
// over an input field, and which element inside a row can be pressed. The first works on plain
// strings. The others run on a simulated desktop: the fixture's add() wraps a described tree in a
// new application, at() fetches elements by key, and the looping tests quit the application after
// each case so that the next can use the same keys.
TEST(TabsTerminalWorking, TitlesThatShowABusyAgent) {
    struct Case {
        std::string title;
        bool busy;
    };
    // Leading blanks are skipped before the first glyph is judged, but a line feed is not. Braille
    // counts from U+2801, since U+2800 is the blank pattern. The glyph ✳ does not mean busy,
    // although Tabs::base cuts it from titles like the others.
    const std::vector<Case> cases = {
        {"◐ claude", true},
        {"◓", true},
        {"◑ task", true},
        {"◒ task", true},
        {"✶ Thinking", true},
        {"✻ Pondering", true},
        {"✽ x", true},
        {"✢ x", true},
        {"· x", true},
        {"✦ x", true},
        {"⠋ building", true},
        {"\u2801", true},
        {"\u28FF", true},
        {"   ⠙ after spaces", true},
        {"\t\u00A0\u3000✻ after a tab and wide spaces", true},
        {"\u2800 blank braille", false},
        {"claude", false},
        {"✳ Claude Code", false},
        {"", false},
        {"    ", false},
        {"\t \u2003", false},
        // A line break is not trimmed: the title begins with it.
        {"\n✻ next line", false},
        {"claude ✻", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tabs::terminalWorking(c.title), c.busy) << c.title;
}

class TabsProbes : public DesktopTest {
  protected:
    // One application with one window holding `content`; returns its window.
    Element add(NodeDescription content) {
        platform::sim::AppDescription app;
        // The counter goes up before its first use, so the first application is app1 and its
        // window is window1; the later lines rely on the same number.
        app.bundleID = "com.example.app" + std::to_string(++apps);
        app.name = "App";
        app.windows.push_back(node("AXWindow")
                                  .id("window" + std::to_string(apps))
                                  .frame(0, 0, 1000, 1000)
                                  .child(std::move(content)));
        // pid keeps only the latest application, the one that quit() and setCallCost() in the
        // tests then act on.
        pid = desktop->addApp(std::move(app));
        return desktop->element("window" + std::to_string(apps));
    }

    Element at(const std::string& key) { return desktop->element(key); }

    Pid pid = 0;
    int apps = 0;
};

// Covers x 100 to 700 and y 800 to 840; the dialog frames in the tests are chosen against these
// edges.
NodeDescription field() {
    return node("AXTextArea").id("field").frame(100, 800, 600, 40);
}

NodeDescription sheet(const std::string& key, double x, double y, double w, double h) {
    return node("AXSheet").id(key).frame(x, y, w, h);
}

TEST_F(TabsProbes, DialogOverTheFieldBySizeAndPlace) {
    struct Case {
        std::string what;
        NodeDescription dialog;
        bool overField; // counts for the field
        bool anywhere;  // counts when no field is given
    };
    // Both sides of a dialog must be longer than 40: 41 by 41 counts, while 40 by 100 does not,
    // though it spans y 750 to 850 across the field. Touching is enough: a dialog from y 700 with
    // height 100 ends at 800, exactly the field's top. Without a frame there is no size to judge,
    // so such a dialog fails even when no field is given.
    const std::vector<Case> cases = {
        {"sheet 41 by 41 over the field", sheet("d", 200, 790, 41, 41), true, true},
        {"sheet 40 by 100 over the field", sheet("d", 200, 750, 40, 100), false, false},
        {"sheet 100 by 40 over the field", sheet("d", 200, 790, 100, 40), false, false},
        {"application dialog", node("AXGroup").subrole("AXApplicationDialog").frame(0, 700, 800, 200), true,
         true},
        {"dialog", node("AXWindow").subrole("AXDialog").frame(0, 700, 800, 200), true, true},
        {"dialog elsewhere", node("AXGroup").subrole("AXDialog").frame(0, 0, 300, 300), false, true},
        {"dialog touching the field's top edge", node("AXGroup").subrole("AXDialog").frame(0, 700, 300, 100),
         true, true},
        {"group that is no dialog", node("AXGroup").subrole("AXStandard").frame(0, 700, 800, 200), false,
         false},
        {"dialog without a frame", node("AXGroup").subrole("AXDialog"), false, false},
    };
    for (const auto& c : cases) {
        // The dialog is a sibling of the field, not its ancestor, so the rule about dialogs
        // holding the field stays out of these cases.
        Element window = add(node("AXGroup").child(field()).child(c.dialog));
        EXPECT_EQ(Tabs::dialogOver(at("field"), window), c.overField) << c.what;
        EXPECT_EQ(Tabs::dialogOver(std::nullopt, window), c.anywhere) << c.what << " (no field)";
        desktop->quit(pid);
    }
}

TEST_F(TabsProbes, DialogHoldingTheFieldDoesNotCountButOneInsideItDoes) {
    Element window = add(node("AXGroup")
                             .subrole("AXDialog")
                             .id("outer")
                             .frame(0, 0, 1000, 1000)
                             .child(node("AXGroup").child(field())));
    // The outer dialog is large and covers the field, so only its holding the field can rule it
    // out.
    EXPECT_FALSE(Tabs::dialogOver(at("field"), window));

    // A second dialog inside the first, over the field, not holding it.
    desktop->addChild(desktop->find("outer"), sheet("inner", 100, 780, 200, 100));
    EXPECT_TRUE(Tabs::dialogOver(at("field"), window));

    // A field whose frame cannot be read: any dialog not holding it counts.
    desktop->remove(desktop->find("inner"));
    desktop->set(desktop->find("field"), "AXSize", platform::sim::NoValue{});
    // Only the outer dialog is left here, so an unreadable field frame does not lift the rule
    // about holding it.
    EXPECT_FALSE(Tabs::dialogOver(at("field"), window));
    // Ends at 50 in both directions, clear of the field's usual place, yet passes the size rule.
    // It can count only because the place is no longer compared.
    desktop->addChild(desktop->find("outer"), sheet("far", 0, 0, 50, 50));
    EXPECT_TRUE(Tabs::dialogOver(at("field"), window));
}

TEST_F(TabsProbes, DialogWalkStopsBelowLevel49) {
    for (int depth : {49, 50}) {
        // The window is level 0 and the chain starts at level 1.
        NodeDescription chain = sheet("deep", 0, 0, 100, 100);
        // Wraps the sheet from the inside out. For depth 49 the loop adds 48 groups, which fill
        // levels 1 to 48 and put the sheet at level 49.
        for (int level = depth - 1; level >= 1; --level)
            chain = node("AXGroup").child(std::move(chain));
        Element window = add(std::move(chain));
        EXPECT_EQ(Tabs::dialogOver(std::nullopt, window), depth == 49) << depth;
        desktop->quit(pid);
    }
}

TEST_F(TabsProbes, DialogWalkEndsAtTheCheckpointAfterItsTime) {
    // Each call into the application costs 5 ms: the walk has spent its
    // 0.2 seconds long before its checkpoint at the 50th element, after which
    // nothing more is looked at.
    for (int before : {40, 60}) {
        NodeDescription content = node("AXGroup");
        for (int i = 0; i < before; ++i)
            content.child(node("AXStaticText"));
        // Counting the window and the group, the sheet is the 43rd element after 40 texts and the
        // 63rd after 60. The first is reached before the checkpoint although the time is already
        // spent; the second is not.
        content.child(sheet("late", 0, 0, 100, 100));
        Element window = add(std::move(content));
        desktop->setCallCost(pid, 0.005);
        EXPECT_EQ(Tabs::dialogOver(std::nullopt, window), before == 40) << before;
        desktop->quit(pid);
    }
}

TEST_F(TabsProbes, PressableInsideARow) {
    struct Case {
        std::string what;
        NodeDescription row;
        std::optional<std::string> answer;
    };
    // A button wins over a pressable group even when it lies deeper; the group is only the
    // fallback. Depth is counted from the row's children as level 1, so three groups put a button
    // at level 4, the last one searched. The button "dumb" is built without node() and has a role
    // but no press action.
    const std::vector<Case> cases = {
        {"a pressable group and deeper a button: the button",
         node("AXRow").id("row").child(node("AXGroup").id("group").action("AXPress").child(
             node("AXCell").child(node("AXButton").id("button")))),
         "button"},
        {"only a pressable group: the group",
         node("AXRow").id("row").child(node("AXGroup").child(node("AXGroup").id("group").action("AXPress"))),
         "group"},
        {"a link", node("AXRow").id("row").child(node("AXLink").id("link").action("AXPress")), "link"},
        {"the first of two buttons",
         node("AXRow").id("row").child(node("AXButton").id("first")).child(node("AXButton").id("second")),
         "first"},
        {"a button without the press action is passed over",
         node("AXRow").id("row").child(NodeDescription{}.id("dumb").role("AXButton")), std::nullopt},
        {"a button 4 levels down",
         node("AXRow").id("row").child(node("AXGroup").child(
             node("AXGroup").child(node("AXGroup").child(node("AXButton").id("deep"))))),
         "deep"},
        {"a button 5 levels down is too deep",
         node("AXRow").id("row").child(node("AXGroup").child(node("AXGroup").child(
             node("AXGroup").child(node("AXGroup").child(node("AXButton").id("deeper")))))),
         std::nullopt},
        {"the row itself is never the answer", node("AXButton").id("row"), std::nullopt},
    };
    for (const auto& c : cases) {
        add(c.row);
        auto found = Tabs::pressableInside(at("row"));
        if (c.answer) {
            // ASSERT leaves the test at once, so the next line never dereferences an empty
            // optional.
            ASSERT_TRUE(found) << c.what;
            // Compares the element itself, which tells the first of two like buttons from the
            // second.
            EXPECT_EQ(*found, at(*c.answer)) << c.what;
        } else {
            EXPECT_FALSE(found) << c.what;
        }
        desktop->quit(pid);
    }
}

} // namespace
