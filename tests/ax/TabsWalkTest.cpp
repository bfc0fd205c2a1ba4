// The window walk, the selection rules, the tab or row around a field and the
// open-row test on simulated windows.

#include "ax/Tabs.h"

#include "platform/sim/Desktop.h"
#include "support/DesktopTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::ax::Element;
using platform::sim::Desktop;
using platform::sim::node;
using platform::sim::NodeDescription;

// A sidebar chat row named by the static text inside it.
NodeDescription chatRow(const std::string& key, const std::string& name, double y, double x = 0,
                        double width = 260) {
    // The row carries no title or description of its own, so its label has to come from the text
    // child. Rows are 28 points high, which is why callers stack them at y 100, 128 and 156.
    return node("AXRow")
        .id(key)
        .subrole("AXOutlineRow")
        .frame(x, y, width, 28)
        .child(node("AXStaticText").value(name).frame(x + 20, y + 5, 120, 18));
}

// A column of rows under a plain group.
NodeDescription sidebar(std::vector<NodeDescription> rows, double x = 0, double y = 100, double width = 260,
                        double height = 600) {
    // The group's frame is set apart from the rows' frames and nothing ties the two together. The
    // split view test uses this to stretch the band across a 1400-point window while its rows stay
    // 260 wide.
    NodeDescription list = node("AXGroup").frame(x, y, width, height);
    // The rows are added in vector order, and the walk test expects their labels back in that
    // order.
    for (auto& row : rows)
        list.child(std::move(row));
    return list;
}

// A browser-style tab: a radio button whose value tells whether it is selected.
NodeDescription chatTab(const std::string& key, const std::string& title, double x, double y,
                        bool selected = false) {
    // The value is stored as a number, one of the forms the selection rules accept; a text "1"
    // would not count as selected. The width is fixed at 180, so tabs that stand side by side
    // start 180 apart, such as 300, 480 and 660.
    return node("AXRadioButton").id(key).title(title).value(selected ? 1.0 : 0.0).frame(x, y, 180, 30);
}

NodeDescription tabStrip(double x, double y, double width, std::vector<NodeDescription> tabs) {
    // Tab frames share the strip's coordinates and are not relative to it: a strip at x 300 holds
    // its first tab at x 300. The strip is as high as its tabs, so its bottom edge is y + 30.
    NodeDescription strip = node("AXTabGroup").frame(x, y, width, 30);
    for (auto& tab : tabs)
        strip.child(std::move(tab));
    return strip;
}

NodeDescription input(const std::string& key, double x, double y, double width, double height = 60) {
    // The strip tests measure from the middle of this frame, so the height matters: a field at y
    // 800 with the default height of 60 has its middle at y 830.
    return node("AXTextArea").id(key).frame(x, y, width, height);
}

NodeDescription headerText(const std::string& text, double x, double y, double width) {
    // The text is the element's value, not its title. At y 60 the header ends at y 80, well above
    // the fields that stand at y 800.
    return node("AXStaticText").value(text).frame(x, y, width, 20);
}

NodeDescription windowNamed(const std::string& title) {
    // The id is fixed because show() and the tests look the window up under the key "window".
    // Reusing it is possible since show() builds a new desktop for each window.
    return node("AXWindow").id("window").title(title).frame(0, 0, 1400, 900);
}

// Tests here build their windows in code instead of loading a desktop file. A test that calls
// show() again must fetch its elements again through show() or at(), because they belong to the
// desktop that was current when they were looked up.
class TabsWalk : public DesktopTest {
  protected:
    // Installs a desktop with one application showing this window (key
    // "window"); gives the window.
    Element show(NodeDescription window, std::string focused = {}, double callCost = 0) {
        // A fresh desktop for each call keeps the call counts, keys and focus of one case out of
        // the next, which the table-driven tests rely on when they show many windows in a loop.
        desktop = Desktop::make();
        Desktop::install(desktop);
        platform::sim::AppDescription app;
        app.bundleID = "com.example.chat";
        app.name = "Chat";
        // This is the key of the focused node. Left empty, the application has no focused element,
        // which the open-row test needs for its second half.
        app.focused = std::move(focused);
        // The cost is in seconds per call: 0.001 makes each call take 1 ms of simulated time. At
        // the default of 0 the clock stands still while the tree is read, so the time budget does
        // not end a search.
        app.callCost = callCost;
        app.windows.push_back(std::move(window));
        // The process id is kept for the tests that count calls or ask isOpen, which takes it as
        // an argument.
        pid = desktop->addApp(std::move(app));
        return desktop->element("window");
    }

    Element at(const std::string& key) { return desktop->element(key); }

    // The labels of elements, in order.
    static std::vector<std::string> labels(const std::vector<Element>& elements) {
        std::vector<std::string> names;
        for (const Element& e : elements)
            names.push_back(Tabs::label(e).value_or("?"));
        return names;
    }

    // The key of the element a search gave, or "none".
    std::string keyOf(const std::optional<Element>& found, const std::vector<std::string>& keys) {
        // The three outcomes stay distinct: "none" for an empty result, a key for a listed
        // element, and "another element" for a hit the test did not list. A wrong answer therefore
        // cannot pass as no answer.
        if (!found) return "none";
        for (const auto& key : keys)
            if (at(key) == *found) return key;
        return "another element";
    }

    platform::Pid pid = 0;
};

// --- the window walk ----------------------------------------------------------------

TEST_F(TabsWalk, GathersChatTabsAndSidebarRowsInWalkOrder) {
    NodeDescription window = windowNamed("Chat");
    // "Settings" stands between two chats and is absent from the expected list, so a strip can
    // hold tabs that are chats beside one that is not.
    window.child(tabStrip(300, 0, 900,
                          {chatTab("t1", "Inbox", 300, 0, true), chatTab("t2", "Settings", 480, 0),
                           chatTab("t3", "Notes", 660, 0)}));
    // Just the first row carries a marker, yet all three are expected: the walk lists rows whether
    // or not they are selected.
    window.child(sidebar({chatRow("r1", "Ana", 100).attr("AXARIACurrent", "page"), chatRow("r2", "Bo", 128),
                          chatRow("r3", "Cy", 156)}));
    // Tabs under a picture or a text are never reached; one under a plain group is.
    window.child(node("AXImage").child(node("AXTab").description("In a picture")));
    window.child(node("AXStaticText").child(node("AXTab").description("In a text")));
    window.child(node("AXGroup").child(node("AXTab").description("In a group")));
    Element win = show(std::move(window));

    // The whole vector is compared, which checks the order as well as the content: the strip, then
    // the sidebar, then the lone tab, as they were added to the window.
    EXPECT_EQ(labels(Tabs::all(win)),
              (std::vector<std::string>{"Inbox", "Notes", "Ana", "Bo", "Cy", "In a group"}));
}

TEST_F(TabsWalk, AShortcutHintAnywhereInAStripDropsEveryTabOfItAndIsReadOncePerStrip) {
    // Two strips: in the first only the last tab carries a hint, so none of its
    // tabs is a chat; the second has no hint and all of its tabs are chats.
    const int n = 12;
    std::vector<NodeDescription> hinted, plain;
    for (int i = 0; i < n; ++i) {
        std::string title = "Tab " + std::to_string(i);
        // The hint sits on the last tab on purpose. A walk that judged each tab by itself, or by
        // the tabs before it, would still list "Tab 0" to "Tab 10".
        if (i == n - 1) title += " (⌘9)";
        // Tabs are 180 wide but start 60 apart here, so they overlap. That does not keep the plain
        // ones from being found.
        hinted.push_back(chatTab("h" + std::to_string(i), title, 300 + 60.0 * i, 0));
        plain.push_back(chatTab("p" + std::to_string(i), "Chat " + std::to_string(i), 300 + 60.0 * i, 40));
    }
    NodeDescription window = windowNamed("Chat");
    window.child(tabStrip(300, 0, 900, std::move(hinted)));
    window.child(tabStrip(300, 40, 900, std::move(plain)));
    Element win = show(std::move(window));

    // The counter keeps running, so the cost of the walk is the difference between two readings.
    const std::uint64_t before = desktop->calls(pid);
    const auto found = Tabs::all(win);
    const std::uint64_t walkCalls = desktop->calls(pid) - before;
    // This has to be an ASSERT: front() and back() below are undefined on an empty vector.
    ASSERT_EQ(found.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(labels(found).front(), "Chat 0");
    EXPECT_EQ(labels(found).back(), "Chat 11");
    // Scanning every sibling again for every tab would cost n reads of the
    // strip's children and n·n sibling tests; reading each strip once keeps the
    // walk linear in the tabs.
    std::uint64_t quadratic = 0;
    // Asked about one tab at a time, isChatOrPage has no earlier reading of the strip to share, so
    // the sum stands for the cost of scanning per tab. It covers just the 12 plain tabs, while the
    // walk also reads the window and the hinted strip and must still come out cheaper.
    for (const Element& tab : found) {
        const std::uint64_t start = desktop->calls(pid);
        EXPECT_TRUE(Tabs::isChatOrPage(tab));
        quadratic += desktop->calls(pid) - start;
    }
    // Comparing two measured costs avoids a fixed call count that would break whenever a test of a
    // tab reads one attribute more or less.
    EXPECT_LT(walkCalls, quadratic);
}

TEST_F(TabsWalk, ExaminesNothingBelowLevel59) {
    for (int level : {59, 60}) {
        NodeDescription inner = node("AXTab").description("Deep");
        // The window is level 0. For level 59 the loop adds 58 groups at levels 1 to 58, which
        // puts the tab at 59; for level 60 it adds one more.
        for (int i = level - 1; i >= 1; --i)
            inner = node("AXGroup").child(std::move(inner));
        NodeDescription window = windowNamed("Deep");
        window.child(std::move(inner));
        EXPECT_EQ(labels(Tabs::all(show(std::move(window)))).size(), level == 59 ? 1u : 0u)
            << "level " << level;
    }
}

TEST_F(TabsWalk, ExaminesAtMost6000Elements) {
    // The window, a container and 9998 elements: the 6000th element in walk
    // order is examined, the 6001st is not.
    NodeDescription container = node("AXGroup");
    // Child i is element i + 3 in walk order, counting from one after the window and the
    // container. So i = 5997 is the 6000th element and i = 5998 the 6001st.
    for (int i = 0; i < 9998; ++i) {
        if (i == 5997)
            container.child(node("AXTab").description("Examined"));
        else if (i == 5998)
            container.child(node("AXTab").description("Beyond the limit"));
        else
            container.child(node("AXGroup"));
    }
    NodeDescription window = windowNamed("Big");
    window.child(std::move(container));
    // Calls cost nothing here, so it is the element limit and not the time budget that ends the
    // walk.
    EXPECT_EQ(labels(Tabs::all(show(std::move(window)))), std::vector<std::string>{"Examined"});
}

// A full binary tree of plain groups, `levels` deep, with a chat tab as its
// first and as its last leaf.
NodeDescription groupTree(int levels, bool first = true, bool last = true) {
    if (levels == 0) return node("AXGroup");
    // The last level is built by hand because its two children are the leaves that may be tabs.
    // Recursion from a larger number ends here and does not reach the case of 0 levels.
    if (levels == 1) {
        NodeDescription leaf = node("AXGroup");
        leaf.child(first ? node("AXTab").description("First") : node("AXGroup"));
        leaf.child(last ? node("AXTab").description("Last") : node("AXGroup"));
        return leaf;
    }
    // Each flag is passed down one side only: "first" to the left half and "last" to the right.
    // That leaves one tab at either end of the walk and plain groups between them.
    return node("AXGroup")
        .child(groupTree(levels - 1, first, false))
        .child(groupTree(levels - 1, false, last));
}

TEST_F(TabsWalk, ReadsTheClockAtEveryElement) {
    // Each call into the application costs 1 ms; a plain group costs two calls
    // (its role and its children).
    NodeDescription window = windowNamed("Slow");
    // Ten levels make 2047 elements. At about two calls of 1 ms each, a full walk would take some
    // 4 s, far beyond the budget of 0.1 s. "First" lies behind the window and ten groups, about 22
    // ms in, so it is reached; "Last" is not.
    window.child(groupTree(10));
    Element win = show(std::move(window), {}, 0.001);
    Tabs::BudgetScope budget(0.1);

    const double start = elapsed();
    const auto found = Tabs::all(win);
    const double spent = elapsed() - start;
    EXPECT_EQ(labels(found), std::vector<std::string>{"First"});
    // The walk stops at the first element after the deadline: it overruns the
    // budget by at most one element's calls, not by a stretch of elements.
    EXPECT_GE(spent, 0.1);
    // The margin is one plain group's two calls, 2 ms, plus half a call for rounding.
    EXPECT_LE(spent, 0.1 + 0.0025);
}

TEST_F(TabsWalk, NoBudgetExaminesNothing) {
    NodeDescription window = windowNamed("Chat");
    window.child(tabStrip(0, 0, 400, {chatTab("t1", "Inbox", 0, 0, true)}));
    Element win = show(std::move(window));
    // Counting starts after the window is set up, so the zero below speaks for the walk alone.
    desktop->resetCalls();
    Tabs::BudgetScope none(0);
    EXPECT_TRUE(Tabs::all(win).empty());
    // Not even the window's own role is read: the deadline has to be checked before the first
    // call, not after it.
    EXPECT_EQ(desktop->calls(pid), 0u);
}

// --- selection ------------------------------------------------------------------------

TEST_F(TabsWalk, SelectionRules) {
    struct Case {
        const char* why;
        std::string windowTitle;
        NodeDescription element;
        bool selected;
        // Wraps the element on its way to the window (a web page around it).
        std::function<NodeDescription(NodeDescription)> around = {};
    };
    // Every case names its element "it", since the loop below looks it up by that key after the
    // window has been built.
    auto slackRow = [](const std::string& name) { return chatRow("it", name, 100); };
    auto link = [](const std::string& name) {
        return node("AXLink").id("it").title(name).frame(0, 100, 260, 28);
    };
    auto webArea = [](std::optional<std::string> title, int groups) {
        return [title, groups](NodeDescription inner) {
            // The groups go between the element and the page. Counting the element as the first,
            // 38 groups make the page the 40th and 39 make it the 41st. At the 40th the page title
            // overrules the window title; at the 41st it is out of reach and the window title
            // decides.
            for (int i = 0; i < groups; ++i)
                inner = node("AXGroup").child(std::move(inner));
            NodeDescription page = node("AXWebArea");
            // Without a title the attribute is left unset, which lets the search pass this page
            // and go on to the one around it.
            if (title) page.title(*title);
            return page.child(std::move(inner));
        };
    };
    // The chat name is the part before " (Channel)". It has to match in full: a row called "gen"
    // is not selected although the title begins with it.
    const std::string slack = "general (Channel) - Team - Slack";
    std::vector<Case> cases = {
        {"Slack row named in the title", slack, slackRow("general").attr("AXARIACurrent", "page"), true},
        {"Slack row of another chat", slack, slackRow("random").attr("AXARIACurrent", "page"), false},
        {"Slack row marked false", slack, slackRow("general").attr("AXARIACurrent", "false"), false},
        {"Slack row without a marker is not selected by other means", slack,
         slackRow("general").attr("AXSelected", true), false},
        {"Slack row before the workspace", "general - Team - Slack",
         slackRow("general").attr("AXARIACurrent", "true"), true},
        {"Slack row whose name only begins the title", slack, slackRow("gen").attr("AXARIACurrent", "page"),
         false},
        {"Slack button of another chat", slack,
         node("AXButton").id("it").description("random").attr("AXARIACurrent", "page"), false},
        {"Slack button named in the title", slack,
         node("AXButton").id("it").description("general").attr("AXARIACurrent", "page"), true},
        {"Slack button without a name", slack, node("AXButton").id("it").attr("AXARIACurrent", "page"), true},

        {"value 1", "Browser", chatTab("it", "Page", 0, 0, true), true},
        {"value 0", "Browser", chatTab("it", "Page", 0, 0, false), false},
        {"value true", "Browser", node("AXRadioButton").id("it").title("Page").value(true), true},
        {"value text 1", "Browser", node("AXRadioButton").id("it").title("Page").value(std::string("1")),
         false},
        {"selected", "Mail", chatRow("it", "Ana", 100).attr("AXSelected", true), true},
        {"selected 0", "Mail", chatRow("it", "Ana", 100).attr("AXSelected", 0.0), false},
        {"current page", "Mail", chatRow("it", "Ana", 100).attr("AXARIACurrent", "page"), true},
        {"current false", "Mail", chatRow("it", "Ana", 100).attr("AXARIACurrent", "false"), false},
        {"current empty", "Mail", chatRow("it", "Ana", 100).attr("AXARIACurrent", ""), false},

        {"Kimi link named by its page", "Kimi", link("Trip plan"), true, webArea("Trip plan - Kimi", 2)},
        {"Kimi link of another page", "Kimi", link("Budget"), false, webArea("Trip plan - Kimi", 2)},
        {"Kimi window title alone", "Kimi", link("Trip plan"), false},
        {"Kimi window title naming the link", "Trip plan - Kimi", link("Trip plan"), true},
        {"Kimi page as the 40th element looked at", "Trip plan - Kimi", link("Trip plan"), false,
         webArea("Budget - Kimi", 38)},
        {"Kimi page as the 41st element is out of reach", "Trip plan - Kimi", link("Trip plan"), true,
         webArea("Budget - Kimi", 39)},
        {"Kimi page without a title is passed over", "Kimi", link("Trip plan"), true,
         [&](NodeDescription inner) {
             return webArea("Trip plan - Kimi", 1)(webArea(std::nullopt, 1)(std::move(inner)));
         }},

        {"Discord direct message", "@frontdesk - Discord", link("frontdesk"), true},
        {"Discord channel", "general - Discord", link("general"), true},
        {"Discord link of another chat", "@frontdesk - Discord", link("front"), false},
        {"Discord button", "general - Discord",
         node("AXButton").id("it").title("general").frame(0, 100, 260, 28), false},
        {"a link named in a Slack title", "frontdesk - Slack", link("frontdesk"), false},
        {"a link in another application", "frontdesk - Mail", link("frontdesk"), false},
    };
    // The reference is not const because each case's element is moved into its window, so a case
    // can be used just once.
    for (auto& c : cases) {
        NodeDescription content = c.around ? c.around(std::move(c.element)) : std::move(c.element);
        NodeDescription window = windowNamed(c.windowTitle);
        window.child(std::move(content));
        show(std::move(window));
        EXPECT_EQ(Tabs::isSelected(at("it")), c.selected) << c.why;
    }
}

// --- the tab around a field ------------------------------------------------------------

TEST_F(TabsWalk, SidebarRowLeftOfTheFieldWithinOnePoint) {
    // The rows start at x 0, so their width is also their right edge. The field starts at 400: an
    // edge at 401 overlaps by the one point allowed, and 402 is too far. The current row is then
    // refused even though no other row is selected.
    for (double width : {401.0, 402.0}) {
        NodeDescription window = windowNamed("Chat");
        window.child(sidebar({chatRow("a", "Ana", 100, 0, width).attr("AXARIACurrent", "page"),
                              chatRow("b", "Bo", 128, 0, width), chatRow("c", "Cy", 156, 0, width)},
                             0, 100, width));
        window.child(input("field", 400, 800, 800));
        show(std::move(window), "field");
        EXPECT_EQ(keyOf(Tabs::tab(at("field"), at("window")), {"a", "b", "c"}), width == 401 ? "a" : "none")
            << "row right edge at " << width;
    }
}

TEST_F(TabsWalk, CurrentMarkerNarrowsSelectedRows) {
    struct Case {
        const char* why;
        std::vector<std::string> markers;
        std::string found;
    };
    // Every row has AXSelected set, so selection alone leaves three candidates. A single real
    // marker cuts them to one; three markers leave the tie, and a tie gives no answer.
    const std::vector<Case> cases = {
        {"one of three marks itself current", {"", "page", ""}, "b"},
        {"all three mark themselves current", {"page", "page", "page"}, "none"},
        {"a false marker is no mark", {"false", "page", "false"}, "b"},
    };
    for (const auto& c : cases) {
        std::vector<NodeDescription> rows;
        const std::vector<std::string> keys = {"a", "b", "c"};
        for (std::size_t i = 0; i < keys.size(); ++i) {
            NodeDescription row =
                chatRow(keys[i], "Chat " + keys[i], 100 + 28.0 * i).attr("AXSelected", true);
            // An empty string in the table means that the row has no marker attribute at all, not
            // that it has an empty one.
            if (!c.markers[i].empty()) row.attr("AXARIACurrent", c.markers[i]);
            rows.push_back(std::move(row));
        }
        NodeDescription window = windowNamed("Chat");
        window.child(sidebar(std::move(rows)));
        // No header text stands above the field, so a tie between rows cannot be settled by name.
        window.child(input("field", 400, 800, 800));
        show(std::move(window), "field");
        EXPECT_EQ(keyOf(Tabs::tab(at("field"), at("window")), keys), c.found) << c.why;
    }
}

TEST_F(TabsWalk, HeaderAboveTheFieldNamesTheRowWhenNoneIsSelected) {
    struct Case {
        const char* why;
        std::vector<std::string> rowNames;
        std::string header;
        std::string found;
    };
    // The header is compared after cleaning: "Conversation: Project X" and "✳ Project X" both
    // become "Project X". With two rows of that name the search gives nothing rather than the
    // first of them.
    const std::vector<Case> cases = {
        {"the header names a row", {"Ana", "Project X", "Bo"}, "Project X", "r1"},
        {"a conversation header", {"Ana", "Project X", "Bo"}, "Conversation: Project X", "r1"},
        {"the header is cleaned", {"Ana", "Project X", "Bo"}, "✳ Project X", "r1"},
        {"two rows of that name", {"Project X", "Project X", "Bo"}, "Project X", "none"},
        {"the header names no row", {"Ana", "Project X", "Bo"}, "Weekly sync", "none"},
    };
    for (const auto& c : cases) {
        std::vector<NodeDescription> rows;
        const std::vector<std::string> keys = {"r0", "r1", "r2"};
        for (std::size_t i = 0; i < keys.size(); ++i)
            rows.push_back(chatRow(keys[i], c.rowNames[i], 100 + 28.0 * i).attr("AXSelected", false));
        NodeDescription window = windowNamed("Chat");
        window.child(sidebar(std::move(rows)));
        window.child(headerText(c.header, 500, 60, 400));
        window.child(input("field", 400, 800, 800));
        show(std::move(window), "field");
        EXPECT_EQ(keyOf(Tabs::tab(at("field"), at("window")), keys), c.found) << c.why;
    }
}

TEST_F(TabsWalk, RowNamedLikeALoneTabWins) {
    NodeDescription window = windowNamed("Mail");
    // Tab and row are both selected and both labelled "Inbox", so the result shows which kind is
    // preferred when the names agree. In the split view test the names differ and the tab is
    // taken.
    window.child(tabStrip(300, 0, 900, {chatTab("tab", "Inbox", 300, 0, true)}));
    // The row is selected without a current marker, so the tab is not narrowed away.
    window.child(sidebar({chatRow("other", "Drafts", 100).attr("AXSelected", false),
                          chatRow("row", "Inbox", 128).attr("AXSelected", true),
                          chatRow("sent", "Sent", 156).attr("AXSelected", false)}));
    window.child(input("field", 400, 800, 800));
    show(std::move(window), "field");
    EXPECT_EQ(keyOf(Tabs::tab(at("field"), at("window")), {"tab", "row"}), "row");
}

TEST_F(TabsWalk, SplitViewTakesTheStripNearestAboveTheField) {
    // A full-width strip on top, two panes with a strip each, a selected
    // sidebar row of another name, and the field in the right pane. The rows
    // sit in a band that spans the window and ends nearer above the field than
    // any strip: only because tabs are preferred is the row not the answer.
    NodeDescription window = windowNamed("Editor");
    window.child(
        tabStrip(300, 0, 1100, {chatTab("top", "Overview", 300, 0, true), chatTab("top2", "Log", 480, 0)}));
    window.child(tabStrip(300, 100, 500,
                          {chatTab("left", "Notes", 300, 100, true), chatTab("left2", "Todo", 480, 100)}));
    window.child(tabStrip(800, 100, 600,
                          {chatTab("right", "Plan", 800, 100, true), chatTab("right2", "Ideas", 980, 100)}));
    window.child(sidebar({chatRow("row", "Elsewhere", 100).attr("AXSelected", true),
                          chatRow("r2", "Bo", 128).attr("AXSelected", false),
                          chatRow("r3", "Cy", 156).attr("AXSelected", false)},
                         0, 100, 1400, 140));
    // The field's middle is at (1100, 730). The left strip ends at x 800 and is out; the top strip
    // and the right one both span 1100. Their bottoms are at 30 and 130, so the right one is
    // nearer.
    window.child(input("field", 820, 700, 560));
    show(std::move(window), "field");
    EXPECT_EQ(keyOf(Tabs::tab(at("field"), at("window")), {"top", "left", "right", "row"}), "right");
}

TEST_F(TabsWalk, StripMustSpanTheFieldsMiddleAndEndAboveIt) {
    // The field's middle is (500, 520). The strip under test holds a selected
    // tab; another selected tab sits in a strip below the field, which never
    // qualifies.
    struct Case {
        const char* why;
        double x, width, bottom;
        bool found;
    };
    // The frame tested is the strip's, not the tab's. Left edge 501 is one point past the middle
    // at 500, and 199 + 300 = 499 is one point short of it; both are tolerated, two points are
    // not. The strip without width fails although its tabs are 180 wide.
    const std::vector<Case> cases = {
        {"left edge 1 point right of the middle", 501, 300, 100, true},
        {"left edge 2 points right of the middle", 502, 300, 100, false},
        {"right edge 1 point left of the middle", 199, 300, 100, true},
        {"right edge 2 points left of the middle", 198, 300, 100, false},
        {"bottom 1 point below the middle", 300, 400, 521, true},
        {"bottom 1.5 points below the middle", 300, 400, 521.5, false},
        {"a strip of no width", 500, 0, 100, false},
    };
    for (const auto& c : cases) {
        NodeDescription window = windowNamed("Editor");
        window.child(node("AXTabGroup")
                         .frame(c.x, c.bottom - 30, c.width, 30)
                         .child(chatTab("tested", "Plan", c.x, c.bottom - 30, true))
                         .child(chatTab("other", "Ideas", c.x + 180, c.bottom - 30)));
        // The second selected tab is needed: a lone one would be the answer wherever it stood, and
        // the position would go untested. This strip spans the field's middle sideways but ends at
        // y 880, far below 520.
        window.child(tabStrip(0, 850, 1000,
                              {chatTab("below", "Below", 0, 850, true), chatTab("b2", "More", 180, 850)}));
        window.child(input("field", 400, 500, 200, 40));
        show(std::move(window), "field");
        EXPECT_EQ(keyOf(Tabs::tab(at("field"), at("window")), {"tested", "below"}),
                  c.found ? "tested" : "none")
            << c.why;
    }
}

TEST_F(TabsWalk, OneCandidateWhateverItsPlaceAndTwoNeedAField) {
    // One selected tab, far below and right of the field: it is the answer.
    NodeDescription one = windowNamed("Browser");
    one.child(
        tabStrip(900, 850, 400, {chatTab("tab", "Page", 900, 850, true), chatTab("t2", "Other", 1080, 850)}));
    one.child(input("field", 0, 100, 200));
    show(std::move(one), "field");
    // With one candidate the place is not weighed, so a tab that would fail the strip test above
    // is still returned, with or without a field.
    EXPECT_EQ(keyOf(Tabs::tab(at("field"), at("window")), {"tab"}), "tab");
    EXPECT_EQ(keyOf(Tabs::tab(std::nullopt, at("window")), {"tab"}), "tab");

    // Two selected tabs and no field: no answer.
    NodeDescription two = windowNamed("Browser");
    two.child(tabStrip(0, 0, 400, {chatTab("a", "Left", 0, 0, true), chatTab("a2", "L2", 180, 0)}));
    two.child(tabStrip(600, 0, 400, {chatTab("b", "Right", 600, 0, true), chatTab("b2", "R2", 780, 0)}));
    show(std::move(two));
    // Both tabs qualify equally, and without a field there is no position to choose by.
    EXPECT_EQ(keyOf(Tabs::tab(std::nullopt, at("window")), {"a", "b"}), "none");
}

TEST_F(TabsWalk, WithoutAFieldARowMustBeALinkOrMarkedCurrent) {
    struct Case {
        const char* why;
        NodeDescription selectedRow;
        std::string found;
    };
    // The first two cases differ just in the marker. Its presence is enough, even as "false",
    // because the row is already selected through AXSelected.
    std::vector<Case> cases = {
        {"a selected row without a marker", chatRow("it", "Ana", 100).attr("AXSelected", true), "none"},
        {"a selected row marked false is still a row that marks",
         chatRow("it", "Ana", 100).attr("AXSelected", true).attr("AXARIACurrent", "false"), "it"},
        {"a current link",
         node("AXLink").id("it").title("Ana").frame(0, 100, 260, 28).attr("AXARIACurrent", "page"), "it"},
    };
    for (auto& c : cases) {
        // The role has to be read before the row is moved into the sidebar below. The siblings
        // then take the same role, so the list is made of one kind of element.
        const bool link = c.selectedRow.attributes["AXRole"] == platform::sim::Stored(std::string("AXLink"));
        NodeDescription window = windowNamed("Chat");
        auto sibling = [&](const std::string& name, double y) {
            return link ? node("AXLink").title(name).frame(0, y, 260, 28)
                        : chatRow("", name, y).attr("AXSelected", false);
        };
        window.child(sidebar({std::move(c.selectedRow), sibling("Bo", 128), sibling("Cy", 156)}));
        show(std::move(window));
        EXPECT_EQ(keyOf(Tabs::tab(std::nullopt, at("window")), {"it"}), c.found) << c.why;
    }
}

// --- open rows ------------------------------------------------------------------------------

TEST_F(TabsWalk, OpenRowBySelectionOrByTheHeaderAboveTheFocusedField) {
    // The window is built by a function because show() takes it over, and the test needs the same
    // window twice: with the field focused and without.
    auto window = [] {
        NodeDescription win = windowNamed("Chat");
        win.child(sidebar({chatRow("ana", "Ana", 100).attr("AXSelected", false),
                           chatRow("bo", "Bo", 128).attr("AXSelected", true),
                           chatRow("cy", "Cy", 156).attr("AXSelected", false)}));
        win.child(headerText("Ana", 500, 60, 300));
        win.child(input("field", 400, 800, 800));
        return win;
    };
    Element win = show(window(), "field");
    // Two rows count as open at once here: isOpen accepts either sign and does not look for a
    // single winner as Tabs::tab does.
    EXPECT_TRUE(Tabs::isOpen(at("ana"), pid, win)) << "named in the header";
    EXPECT_TRUE(Tabs::isOpen(at("bo"), pid, win)) << "selected";
    EXPECT_FALSE(Tabs::isOpen(at("cy"), pid, win)) << "neither";

    // Without a focused element the header is not read.
    win = show(window());
    // The field and the header are still in the window, and only the focus is gone. The answer for
    // "ana" flips, while "bo" keeps its own through AXSelected.
    EXPECT_FALSE(Tabs::isOpen(at("ana"), pid, win));
    EXPECT_TRUE(Tabs::isOpen(at("bo"), pid, win));
}

} // namespace
