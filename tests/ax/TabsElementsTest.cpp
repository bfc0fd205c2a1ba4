// Tabs on simulated elements: children, frames, the tab test, display names and
// the chat-or-page test.

#include "ax/Tabs.h"

#include "platform/sim/Desktop.h"
#include "support/DesktopTest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::sim::Desktop;
using platform::sim::node;
using platform::sim::NodeDescription;

// Every added tree becomes an application of its own on the same desktop. Earlier trees stay
// there, so tests that add several give each looked-up element a different key.
class TabsElements : public DesktopTest {
  protected:
    // Adds one window holding `content` and gives the element of `key`.
    platform::ax::Element add(NodeDescription content, const std::string& key) {
        // The counter goes up here, before the bundle ID below uses it, so window and application
        // share one number.
        NodeDescription window = node("AXWindow").id("window" + std::to_string(++windows)).title("Window");
        window.child(std::move(content));
        platform::sim::AppDescription app;
        app.bundleID = "com.example.app" + std::to_string(windows);
        app.name = "App";
        app.windows.push_back(std::move(window));
        desktop->addApp(std::move(app));
        // The key may belong to a node at any depth of the content, not just its root; the tab
        // tests use this to wrap an element in a parent.
        return desktop->element(key);
    }

    // The test framework builds a new fixture for each test, so numbering starts again at window1.
    int windows = 0;
};

NodeDescription text(std::string value) {
    return node("AXStaticText").value(std::move(value));
}

TEST_F(TabsElements, ChildrenInOrderOrNoneWhenUnreadable) {
    auto list =
        add(node("AXList").id("list").child(node("AXRow").id("a")).child(node("AXRow").id("b")), "list");
    auto children = Tabs::children(list);
    // Guards the two index reads below.
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0], desktop->element("a"));
    EXPECT_EQ(children[1], desktop->element("b"));

    // Children of the wrong kind, and children of an element that is gone.
    auto odd = add(node("AXGroup").id("odd").attr("AXChildren", std::string("three rows")), "odd");
    EXPECT_TRUE(Tabs::children(odd).empty());
    // The handle in list outlives the node it refers to. Reading through it must give an empty
    // list, the same answer as for unreadable children.
    desktop->remove(desktop->find("list"));
    EXPECT_TRUE(Tabs::children(list).empty());
}

// A missing half and a wrongly typed half are treated differently: without a value there is no
// frame at all, while a value of another kind only turns that half into zeros.
TEST_F(TabsElements, FrameNeedsBothHalves) {
    auto whole = add(node("AXButton").id("whole").frame(10, 20, 30, 40), "whole");
    EXPECT_EQ(Tabs::frame(whole), (platform::Rect{{10, 20}, {30, 40}}));

    auto noSize = add(node("AXButton").id("noSize").attr("AXPosition", platform::Point{10, 20}), "noSize");
    EXPECT_EQ(Tabs::frame(noSize), std::nullopt);

    auto emptySize = add(node("AXButton")
                             .id("emptySize")
                             .attr("AXPosition", platform::Point{10, 20})
                             .attr("AXSize", platform::sim::NoValue{}),
                         "emptySize");
    // An attribute that exists but holds no value counts the same as one that is absent.
    EXPECT_EQ(Tabs::frame(emptySize), std::nullopt);

    // A half of another kind counts as zero; the frame is still given.
    auto oddPosition = add(node("AXButton")
                               .id("oddPosition")
                               .attr("AXPosition", std::string("top left"))
                               .attr("AXSize", platform::Size{30, 40}),
                           "oddPosition");
    EXPECT_EQ(Tabs::frame(oddPosition), (platform::Rect{{0, 0}, {30, 40}}));
}

// The role is checked before anything else. AXTab is enough by itself; AXRadioButton also needs
// either an AXTabGroup parent or the AXTabButton subrole. The AXButton case has both of those and
// is still refused, because its role is neither.
TEST_F(TabsElements, TabTest) {
    struct Case {
        const char* why;
        NodeDescription parent;
        NodeDescription element;
        bool tab;
    };
    std::vector<Case> cases = {
        {"a tab", node("AXGroup"), node("AXTab"), true},
        {"radio button under a tab group", node("AXTabGroup"), node("AXRadioButton"), true},
        {"tab button anywhere", node("AXGroup"), node("AXRadioButton").subrole("AXTabButton"), true},
        {"plain radio button", node("AXGroup"), node("AXRadioButton"), false},
        {"button under a tab group", node("AXTabGroup"), node("AXButton").subrole("AXTabButton"), false},
        {"no role", node("AXTabGroup"), NodeDescription{}, false},
        {"role of another kind", node("AXTabGroup"), NodeDescription{}.attr("AXRole", 3.0), false},
    };
    int n = 0;
    for (auto& c : cases) {
        // All the cases share one desktop, so each needs a key of its own.
        const std::string key = "element" + std::to_string(++n);
        c.parent.child(c.element.id(key));
        EXPECT_EQ(Tabs::isTab(add(c.parent, key)), c.tab) << c.why;
    }
}

// The first source with text wins: description, then title, then, for a row, the texts below it.
// The choice is made before status glyphs are stripped, so "✳ ⠋" is chosen as a non-empty
// description and ends as an empty name, without trying the title. An empty name therefore differs
// from nullopt, which means no source was found. Rows are searched four levels down, and a
// trailing "(direct message)" is dropped.
TEST_F(TabsElements, LabelSources) {
    struct Case {
        const char* why;
        NodeDescription element;
        std::optional<std::string> label;
    };
    std::vector<Case> cases = {
        {"description first", node("AXRadioButton").description("✳ Inbox").title("Other"), "Inbox"},
        {"glyph-only description gives the empty name, not the title",
         node("AXRadioButton").description("✳ ⠋").title("Title"), ""},
        {"empty description falls to the title", node("AXRadioButton").description("").title("⠙ Notes"),
         "Notes"},
        {"description of another kind falls to the title",
         node("AXRadioButton").attr("AXDescription", 4.0).title("Notes"), "Notes"},
        {"button without texts has no name", node("AXButton").child(text("Hidden")), std::nullopt},
        {"row named after its first static text",
         node("AXRow").child(node("AXCell").child(text("")).child(text("Ana (direct message)"))), "Ana"},
        {"a description below counts whatever the role",
         node("AXRow").child(node("AXGroup").child(node("AXImage").description("Bo")).child(text("Later"))),
         "Bo"},
        {"static text of another kind is passed over",
         node("AXRow").child(node("AXStaticText").value(7.0)).child(text("Cy")), "Cy"},
        {"text four levels down",
         node("AXRow").child(
             node("AXGroup").child(node("AXGroup").child(node("AXGroup").child(text("Deep"))))),
         "Deep"},
        {"text five levels down is out of reach",
         node("AXRow").child(node("AXGroup").child(
             node("AXGroup").child(node("AXGroup").child(node("AXGroup").child(text("Too deep")))))),
         std::nullopt},
        {"row without any text", node("AXRow").child(node("AXGroup")), std::nullopt},
    };
    int n = 0;
    for (auto& c : cases) {
        const std::string key = "labelled" + std::to_string(++n);
        EXPECT_EQ(Tabs::label(add(c.element.id(key), key)), c.label) << c.why;
    }
}

// The description was readable when the element was made, so nullopt here shows that the label is
// read afresh through the handle.
TEST_F(TabsElements, LabelOfAnElementThatIsGone) {
    auto tab = add(node("AXRadioButton").id("gone").description("Inbox"), "gone");
    desktop->remove(desktop->find("gone"));
    EXPECT_EQ(Tabs::label(tab), std::nullopt);
}

// The match is case-sensitive, starts at the first character and must end at the end of the name
// or at a comma. In the last case U+0301 is a combining accent that merges with the comma into one
// visible character, so no plain comma follows "Chats" and the name is refused.
TEST(TabsViewNames, ExactOrFollowedByAComma) {
    struct Case {
        const char* name;
        bool view;
    };
    const Case cases[] = {
        {"Chats", true},   {"Chats, 3 unread", true}, {"Files & links", true},
        {"Context", true}, {"Chats,", true},          {"Chatsworth", false},
        {"chats", false},  {"Chats 3", false},        {"My Chats", false},
        {"", false},       {"Chats,\u0301 3", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tabs::isViewName(c.name), c.view) << c.name;
    // The count and both ends are pinned, so adding or dropping a view name has to be matched
    // here.
    EXPECT_EQ(Tabs::viewNames.size(), 22u);
    EXPECT_EQ(Tabs::viewNames.front(), "Contacts");
    EXPECT_EQ(Tabs::viewNames.back(), "Context");
}

// True means a chat, false a page. A tab is a page by its name, by its shape or by a shortcut
// hint. The shape needs both width below 60 and height above width: 30 by 40 is a page, while 30
// by 20 and 60 by 80 are not. A hint needs modifiers followed by a short key: "12" passes, no key
// or "ABCD" does not.
TEST_F(TabsElements, ChatOrPageByTheTabsOwnLook) {
    struct Case {
        const char* why;
        NodeDescription tab;
        bool chat;
    };
    std::vector<Case> cases = {
        {"a named chat", node("AXRadioButton").description("Ana").frame(0, 0, 120, 24), true},
        {"a view name", node("AXRadioButton").description("Contacts"), false},
        {"a view name with a count", node("AXRadioButton").title("Chats, 3 unread"), false},
        {"narrow and upright", node("AXRadioButton").description("Ana").frame(0, 0, 30, 40), false},
        {"narrow but flat", node("AXRadioButton").description("Ana").frame(0, 0, 30, 20), true},
        {"60 wide is wide enough", node("AXRadioButton").description("Ana").frame(0, 0, 60, 80), true},
        {"shortcut hint", node("AXRadioButton").description("Inbox (⌘1)"), false},
        {"hint with two modifiers", node("AXRadioButton").description("Notes (⌃⇧12)"), false},
        {"modifier without a key", node("AXRadioButton").description("Notes (⌘)"), true},
        {"too long for a hint", node("AXRadioButton").description("Notes (⌘ABCD)"), true},
        {"hint in the title", node("AXRadioButton").title("Home (⌥2)"), false},
        // An empty description is still the tab's own text: the title is not looked at.
        {"empty description hides the title's hint", node("AXRadioButton").description("").title("Home (⌘1)"),
         true},
    };
    int n = 0;
    for (auto& c : cases) {
        const std::string key = "tab" + std::to_string(++n);
        // Each tab is the only child of its group, so no sibling's hint can sway the answer.
        EXPECT_EQ(Tabs::isChatOrPage(add(node("AXTabGroup").child(c.tab.id(key)), key)), c.chat) << c.why;
    }
}

TEST_F(TabsElements, ShortcutStripHasNoChats) {
    auto strip = node("AXTabGroup")
                     .child(node("AXRadioButton").id("home").description("Home (⌘1)"))
                     .child(node("AXRadioButton").id("ana").description("Ana"));
    add(strip, "ana");
    // Nothing about this tab marks it as a page; the answer comes from its sibling's "(⌘1)". One
    // hinted tab makes the whole strip a strip of pages.
    EXPECT_FALSE(Tabs::isChatOrPage(desktop->element("ana")));

    // A hint on something that is not a tab does not count.
    auto mixed = node("AXTabGroup")
                     .child(node("AXButton").id("new").description("New tab (⌘T)"))
                     .child(node("AXRadioButton").id("bo").description("Bo"));
    add(mixed, "bo");
    // Here the sibling with the hint is an AXButton under the tab group, which the tab test
    // rejects, so it is left out of the strip check.
    EXPECT_TRUE(Tabs::isChatOrPage(desktop->element("bo")));
}

// Siblings are reached through AXParent. When that has no value, or one of another kind, the strip
// check is skipped and only the tab's own look counts.
TEST_F(TabsElements, TabWithoutAReadableParentIsJudgedAlone) {
    // The strip around it carries a shortcut hint, but the tab cannot name its parent.
    auto strip =
        node("AXTabGroup")
            .child(node("AXRadioButton").id("home").description("Home (⌘1)"))
            .child(node("AXRadioButton")
                       .id("orphan")
                       .description("Ana")
                       .attr("AXParent", platform::sim::NoValue{}))
            .child(node("AXRadioButton").id("odd").description("Bo").attr("AXParent", std::string("x")))
            .child(node("AXRadioButton")
                       .id("hinted")
                       .description("Cy (⌘3)")
                       .attr("AXParent", platform::sim::NoValue{}));
    add(strip, "orphan");
    EXPECT_TRUE(Tabs::isChatOrPage(desktop->element("orphan")));
    EXPECT_TRUE(Tabs::isChatOrPage(desktop->element("odd")));
    // The missing parent does not excuse the tab from its own hint, "(⌘3)".
    EXPECT_FALSE(Tabs::isChatOrPage(desktop->element("hinted")));
}

// The budget is shared state that other calls read, so each scope must restore what it found on
// leaving. Nested scopes unwind in reverse order: 0.4, 1.2, 0.15, then 1.2 and 0.4 again.
TEST(TabsBudget, ScopePutsThePreviousValueBack) {
    EXPECT_EQ(Tabs::budget, 0.4);
    {
        Tabs::BudgetScope capture(1.2);
        EXPECT_EQ(Tabs::budget, 1.2);
        {
            Tabs::BudgetScope recheck(0.15);
            EXPECT_EQ(Tabs::budget, 0.15);
            // The inner scope remembers the value it replaced, the outer scope's 1.2, not the
            // default 0.4.
            EXPECT_EQ(recheck.previous(), 1.2);
        }
        EXPECT_EQ(Tabs::budget, 1.2);
    }
    EXPECT_EQ(Tabs::budget, 0.4);
}

} // namespace
