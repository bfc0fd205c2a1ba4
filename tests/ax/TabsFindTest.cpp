// Tabs on simulated windows: finding a tab or chat row by its cleaned name,
// finding any pressable element by name, tab strips, the rename test and the
// rule for keeping a stored element.

#include "ax/Tabs.h"

#include "platform/log.h"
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

// Each test builds a small accessibility tree, installs it as the current desktop through show and
// hands the window's Element to Tabs. An Element says little in a failure message, so keyOf turns
// results back into the keys given while the tree was built. Because show replaces the desktop,
// keyOf compares against the tree of the latest show; a test that loops over cases must check one
// result before it shows the next window.
class TabsFind : public DesktopTest {
  protected:
    // Installs a fresh desktop with one application showing `content` in a
    // window keyed "window"; gives the window.
    Element show(NodeDescription content, double callCost = 0) {
        // A new desktop for each call keeps the keys unique: the cases reuse "tab", "row1" and
        // "go", which would otherwise name elements in several windows at once.
        desktop = Desktop::make();
        Desktop::install(desktop);
        platform::sim::AppDescription app;
        app.bundleID = "com.example.chat";
        app.name = "Chat";
        app.callCost = callCost;
        app.windows.push_back(
            node("AXWindow").id("window").title("Chat").frame(0, 0, 1400, 900).child(std::move(content)));
        desktop->addApp(std::move(app));
        return desktop->element("window");
    }

    std::optional<std::string> keyOf(const std::optional<Element>& element) const {
        if (!element) return std::nullopt;
        // Only these keys are recognised. A test that needs another one, such as "row4" for a
        // fourth sidebar row, must add it here, or a correct hit is reported as unexpected. find
        // is asked first because a tree may hold only some of the keys.
        for (const char* key : {"tab", "row1", "row2", "row3", "other", "go", "inner", "later"})
            if (desktop->find(key) && desktop->element(key) == *element) return std::string(key);
        // An element without a known key is kept apart from no element: if a search wrongly gave
        // the second tab or the "Home" row, a case that expects nothing would still fail.
        return std::string("<unexpected element>");
    }
};

// A browser-style tab strip whose tabs carry these titles; the first tab is
// keyed "tab".
NodeDescription strip(const std::vector<std::string>& titles) {
    NodeDescription group = node("AXTabGroup").frame(300, 0, 1000, 30);
    double x = 300;
    for (const auto& title : titles) {
        NodeDescription tab = node("AXRadioButton").title(title).value(0.0).frame(x, 0, 180, 30);
        // Comparing doubles exactly works here, since x starts as 300 and then becomes 480, 660
        // and so on. Without titles there is no tab and the key does not exist.
        if (x == 300) tab.id("tab");
        group.child(std::move(tab));
        x += 180;
    }
    return group;
}

struct Row {
    std::string name;
    // The full width of the sidebar. A case gives 0 for a row that is in the tree but not drawn.
    double width = 260;
};

// A sidebar chat list: a selected "Home" row, the given rows (keyed "row1",
// "row2", ...) and a last "Settings" row.
NodeDescription sidebar(const std::vector<Row>& rows) {
    NodeDescription list = node("AXGroup").frame(0, 40, 260, 800);
    double y = 40;
    // Works on y and list by reference, so the order of calls is the order in the tree and on
    // screen: "Home" at y 40, row1 at 70, row2 at 100.
    auto add = [&](const std::string& key, const std::string& name, double width, bool selected) {
        NodeDescription row =
            node("AXRow").subrole("AXOutlineRow").attr("AXSelected", selected).frame(0, y, width, 28);
        // The row itself gets no title, so its name can only be read from this text inside it.
        row.child(node("AXStaticText").value(name));
        if (!key.empty()) row.id(key);
        list.child(std::move(row));
        y += 30;
    };
    add("", "Home", 260, true);
    // Raised before each use, so the keys start at "row1", as keyOf expects.
    int n = 0;
    for (const auto& row : rows)
        add("row" + std::to_string(++n), row.name, row.width, false);
    add("", "Preferences", 260, false);
    return list;
}

NodeDescription window(const std::vector<std::string>& tabs, const std::vector<Row>& rows) {
    // The strip is put before the sidebar, so a walk comes to the rows last; the budget test
    // depends on this.
    return node("AXGroup").child(strip(tabs)).child(sidebar(rows));
}

TEST_F(TabsFind, FindsTabsBeforeRowsAndOnlyOneRow) {
    // The number counts the visible rows when there are several, and all rows of the name when
    // none is visible. Three rows with one of zero width therefore give 2, and so do two rows of
    // zero width.
    const std::string ambiguous = "tab Alpha: 2 chats carry this name, none taken";
    struct Case {
        const char* why;
        std::vector<std::string> tabs;
        std::vector<Row> rows;
        std::string wanted;
        std::optional<std::string> found;
        // Compared as a whole, so an empty list demands silence. The message is expected even
        // where a tab wins over two rows: the rows are counted although their result is not used.
        std::vector<std::string> log;
    };
    // Width only settles a tie. A lone row of zero width is still found; of two rows the drawn one
    // is taken; with two drawn or two undrawn rows the search gives nothing rather than guess.
    const std::vector<Case> cases = {
        {"a tab and a row of the name: the tab", {"Alpha", "Beta"}, {{"Alpha"}}, "Alpha", "tab", {}},
        {"one row of the name", {"Beta"}, {{"Gamma"}, {"Alpha"}}, "Alpha", "row2", {}},
        {"two rows, one of zero width: the visible one",
         {"Beta"},
         {{"Alpha", 0}, {"Alpha"}},
         "Alpha",
         "row2",
         {}},
        {"two visible rows and no tab: none",
         {"Beta"},
         {{"Alpha"}, {"Alpha"}},
         "Alpha",
         std::nullopt,
         {ambiguous}},
        {"two visible rows and a tab: the tab",
         {"Alpha"},
         {{"Alpha"}, {"Alpha"}},
         "Alpha",
         "tab",
         {ambiguous}},
        {"two rows, neither visible: none",
         {"Beta"},
         {{"Alpha", 0}, {"Alpha", 0}},
         "Alpha",
         std::nullopt,
         {ambiguous}},
        {"one row of zero width", {"Beta"}, {{"Alpha", 0}}, "Alpha", "row1", {}},
        {"three rows, two visible: the count is 2",
         {"Beta"},
         {{"Alpha"}, {"Alpha", 0}, {"Alpha"}},
         "Alpha",
         std::nullopt,
         {ambiguous}},
        {"the wanted name is cleaned", {"Alpha"}, {}, "✳ Alpha (has unread messages)", "tab", {}},
        {"the labels are cleaned", {"⠋ Alpha"}, {}, "Alpha", "tab", {}},
        {"names are compared exactly", {"alpha"}, {{"Alpha beta"}}, "Alpha", std::nullopt, {}},
        {"a view tab is no chat", {"Settings"}, {}, "Settings", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        const Element win = show(window(c.tabs, c.rows));
        // Made anew for each case and after the window is up, so that the lines compared below
        // come from this one search.
        platform::CapturedLog log;
        EXPECT_EQ(keyOf(Tabs::find(c.wanted, win)), c.found) << c.why;
        EXPECT_EQ(log.lines(), c.log) << c.why;
    }
}

TEST_F(TabsFind, FindRespectsTheBudget) {
    // Every call costs 10 ms: the walk runs out long before it reaches the
    // sidebar under a budget of 0.05 s, and finds the row under the default.
    const Element win = show(window({"Beta"}, {{"Alpha"}}), 0.01);
    {
        // At 0.01 s a call, 0.05 s pays for five calls. Running out of time looks the same to the
        // caller as a name that is not there. The block ends this scope before the next one
        // begins.
        Tabs::BudgetScope scope(0.05);
        EXPECT_EQ(Tabs::find("Alpha", win), std::nullopt);
    }
    Tabs::BudgetScope scope(5);
    EXPECT_EQ(keyOf(Tabs::find("Alpha", win)), "row1");
}

TEST_F(TabsFind, FindAnyTakesTheFirstDrawnPressableOfTheName) {
    struct Case {
        const char* why;
        NodeDescription content;
        std::string name;
        std::optional<std::string> found;
    };
    std::vector<Case> cases;
    cases.push_back({"a link of the name",
                     node("AXGroup").child(node("AXLink").id("go").title("Go").frame(0, 0, 50, 20)), "Go",
                     "go"});
    // The button has the right name but no width, so it is passed over while the walk still goes
    // into it. The link inside is met before the row beside it, which shows that children come
    // before later siblings.
    cases.push_back({"zero width: its children come next",
                     node("AXGroup")
                         .child(node("AXButton")
                                    .id("go")
                                    .title("Go")
                                    .frame(0, 0, 0, 20)
                                    .child(node("AXLink").id("inner").title("Go").frame(0, 0, 40, 20)))
                         .child(node("AXRow").id("later").description("Go").frame(0, 30, 50, 20)),
                     "Go", "inner"});
    cases.push_back({"zero width: a later sibling next",
                     node("AXGroup")
                         .child(node("AXButton").id("go").title("Go").frame(0, 0, 0, 20))
                         .child(node("AXRow").id("later").description("Go").frame(0, 30, 50, 20)),
                     "Go", "later"});
    // An element whose frame cannot be read counts as not drawn, just like one of zero width.
    cases.push_back(
        {"no frame", node("AXGroup").child(node("AXButton").id("go").title("Go")), "Go", std::nullopt});
    // The radio button is drawn and has the name, yet is no match: tabs are the business of
    // Tabs::find, not of this search.
    cases.push_back({"other roles are passed over",
                     node("AXGroup")
                         .child(node("AXStaticText").id("go").description("Go").frame(0, 0, 50, 20))
                         .child(node("AXRadioButton").id("other").title("Go").frame(0, 0, 50, 20)),
                     "Go", std::nullopt});
    cases.push_back({"the element's label is cleaned",
                     node("AXGroup").child(node("AXButton").id("go").description("✳ Go").frame(0, 0, 50, 20)),
                     "Go", "go"});
    // Same element as in the case before. Its label is cleaned to "Go", while the name passed in
    // keeps its mark, so the two can't be equal. Tabs::find differs here, as it cleans the wanted
    // name too.
    cases.push_back({"the given name is not cleaned",
                     node("AXGroup").child(node("AXButton").id("go").description("✳ Go").frame(0, 0, 50, 20)),
                     "✳ Go", std::nullopt});
    cases.push_back({"a row named by its text",
                     node("AXGroup").child(
                         node("AXRow").id("go").frame(0, 0, 50, 20).child(node("AXStaticText").value("Go"))),
                     "Go", "go"});
    // Labels are read in NFC, so the wanted name is compared in NFC too.
    cases.push_back({"a decomposed name finds the composed label",
                     node("AXGroup").child(node("AXButton").id("go").title("Caf\u00e9").frame(0, 0, 50, 20)),
                     "Cafe\u0301", "go"});
    // The two spellings look alike but differ in bytes: the composed letter takes two in UTF-8,
    // the plain letter with its combining accent three. Without normalising both sides, a byte
    // comparison would fail in either direction.
    cases.push_back({"a composed name finds the decomposed label",
                     node("AXGroup").child(node("AXLink").id("go").title("Cafe\u0301").frame(0, 0, 50, 20)),
                     "Caf\u00e9", "go"});
    // Not const, because the tree is moved out of the case. show runs while the arguments are
    // evaluated, so keyOf already looks at the new desktop.
    for (auto& c : cases)
        EXPECT_EQ(keyOf(Tabs::findAny(c.name, show(std::move(c.content)))), c.found) << c.why;
}

TEST_F(TabsFind, FindAnyLimits) {
    // Depth: the window is level 0, so a button under 59 groups is at level 60.
    for (int groups : {58, 59}) {
        // Built from the inside out. With 58 groups the button is at level 59, the deepest one
        // that is read; one group more puts it out of reach.
        NodeDescription deep = node("AXButton").id("go").title("Go").frame(0, 0, 50, 20);
        for (int i = 0; i < groups; ++i)
            deep = node("AXGroup").child(std::move(deep));
        EXPECT_EQ(keyOf(Tabs::findAny("Go", show(std::move(deep)))),
                  groups == 58 ? std::optional<std::string>("go") : std::nullopt)
            << groups;
    }
    // Count: the window, a group and 5998 groups use up 6000 elements.
    for (int groups : {5997, 5998}) {
        // With 5997 small groups, the window and this group bring the count to 5999 and the button
        // is the 6000th element, still examined. With 5998 it is the 6001st.
        NodeDescription crowd = node("AXGroup");
        for (int i = 0; i < groups; ++i)
            crowd.child(node("AXGroup"));
        crowd.child(node("AXButton").id("go").title("Go").frame(0, 0, 50, 20));
        EXPECT_EQ(keyOf(Tabs::findAny("Go", show(std::move(crowd)))),
                  groups == 5997 ? std::optional<std::string>("go") : std::nullopt)
            << groups;
    }
    // Time: the clock is read at every element.
    NodeDescription slow = node("AXGroup");
    for (int i = 0; i < 10; ++i)
        slow.child(node("AXGroup"));
    // The 13th element, after the window, the outer group and ten empty groups. At 0.01 s or more
    // for each, a budget of 0.1 s is gone before the walk gets here.
    slow.child(node("AXButton").id("go").title("Go").frame(0, 0, 50, 20));
    const Element win = show(std::move(slow), 0.01);
    {
        Tabs::BudgetScope scope(0.1);
        EXPECT_EQ(Tabs::findAny("Go", win), std::nullopt);
    }
    // The short scope has ended, so the budget that held before it is back and is enough for the
    // same tree.
    EXPECT_EQ(keyOf(Tabs::findAny("Go", win)), "go");
}

TEST_F(TabsFind, StripNamesTheTabsBesideATab) {
    const Element win =
        show(node("AXGroup").child(node("AXTabGroup")
                                       .child(node("AXRadioButton").id("tab").title("✳ Alpha"))
                                       .child(node("AXRadioButton"))             // no label: left out
                                       .child(node("AXButton").title("New tab")) // no tab
                                       .child(node("AXRadioButton").description("Beta"))
                                       .child(node("AXRadioButton").id("other").title("Alpha"))));
    // Names come in strip order, cleaned, and a name that occurs twice stays twice. isRename
    // compares strips position by position, so a dropped duplicate would shift the names after it.
    EXPECT_EQ(Tabs::strip(desktop->element("tab")), (std::vector<std::string>{"Alpha", "Beta", "Alpha"}));
    (void)win;
    // A tab that is gone has no parent and so no strip.
    desktop->remove(desktop->find("tab"));
    EXPECT_TRUE(Tabs::strip(desktop->element("tab")).empty());
}

// A rename needs strips of equal length that differ at exactly one position, with the old name
// there before and the new one after. The new name must also be absent from the earlier strip:
// {"D", "B"} to {"D", "D"} changes one place from B to D and is still refused.
TEST_F(TabsFind, RenameTable) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* why;
        Names before;
        Names after;
        std::string oldName;
        std::string newName;
        bool rename;
    };
    const std::vector<Case> cases = {
        {"one name changed", {"A", "B", "C"}, {"A", "D", "C"}, "B", "D", true},
        {"two names changed", {"A", "B", "C"}, {"A", "D", "E"}, "B", "D", false},
        {"the new name was there before", {"D", "B"}, {"D", "D"}, "B", "D", false},
        {"a tab more", {"A", "B"}, {"A", "D", "C"}, "B", "D", false},
        {"a tab fewer", {"A", "B", "C"}, {"A", "D"}, "B", "D", false},
        {"empty strips", {}, {}, "B", "D", false},
        {"another tab was the one that changed", {"A", "B", "C"}, {"A", "D", "C"}, "A", "D", false},
        {"changed to another name", {"A", "B", "C"}, {"A", "E", "C"}, "B", "D", false},
        {"nothing changed", {"A", "B"}, {"A", "B"}, "B", "D", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tabs::isRename(c.before, c.after, c.oldName, c.newName), c.rename) << c.why;
}

TEST_F(TabsFind, StillOpenKeepsOrSearches) {
    // Plain ints stand in for elements: 1 is the stored one and 7 what the search gives, so the
    // result tells which way was taken.
    struct Case {
        const char* why;
        std::optional<int> stored;
        std::optional<std::string> label;
        std::string wanted;
        bool mayLook;
        std::optional<int> result;
        // Checked as well as the result, because a search costs calls in real use: none may run
        // when the label fits or when looking is not allowed.
        int searches;
    };
    // When the label no longer fits and looking is not allowed, the stored element is given up,
    // not kept on trust. With nothing stored a search runs even though the label function would
    // answer "Alpha". Only the wanted name is cleaned, so a label function has to return names
    // that are already clean.
    const std::vector<Case> cases = {
        {"label still fits", 1, "Alpha", "Alpha", true, 1, 0},
        {"label fits the cleaned wanted name", 1, "Alpha", "Alpha (has unread messages)", false, 1, 0},
        {"label changed: search", 1, "Beta", "Alpha", true, 7, 1},
        {"label changed: no look", 1, "Beta", "Alpha", false, std::nullopt, 0},
        {"no label: search", 1, std::nullopt, "Alpha", true, 7, 1},
        {"no label: no look", 1, std::nullopt, "Alpha", false, std::nullopt, 0},
        {"nothing stored: search", std::nullopt, "Alpha", "Alpha", true, 7, 1},
        {"the stored label is compared as given", 1, "✳ Alpha", "Alpha", false, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        int searches = 0;
        const auto result = Tabs::stillOpen(
            c.stored, [&](int) { return c.label; }, c.wanted, c.mayLook,
            [&]() -> std::optional<int> {
                ++searches;
                return 7;
            });
        EXPECT_EQ(result, c.result) << c.why;
        EXPECT_EQ(searches, c.searches) << c.why;
    }
}

TEST_F(TabsFind, StillOpenWithElementsAndTheTabSearch) {
    const Element win = show(window({"Alpha", "Beta"}, {}));
    const std::optional<Element> stored = desktop->element("tab");
    auto search = [&] { return Tabs::find("Alpha", win); };
    // Looking is not allowed here, so the stored element can only come back because its label
    // fits.
    EXPECT_EQ(Tabs::stillOpen(stored, Tabs::label, "Alpha", false, search), stored);
    // Renamed in the application: the stored element no longer carries the name.
    desktop->rename(desktop->find("tab"), "Gamma");
    // The search does run, but the strip now reads Gamma and Beta, so it finds no Alpha either.
    EXPECT_EQ(Tabs::stillOpen(stored, Tabs::label, "Alpha", true, search), std::nullopt);
    // The search still asks for Alpha and would find nothing, so this result shows that the stored
    // element was kept by its new label.
    EXPECT_EQ(Tabs::stillOpen(stored, Tabs::label, "Gamma", true, search), stored);
}

} // namespace
