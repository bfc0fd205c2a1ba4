// Sidebar chat lists on simulated containers: counts, close buttons, the
// unwrapping of wrapper groups, row roles and subroles, the share of rows, the
// width and column tests, the selection marker, and list membership.

#include "ax/Tabs.h"

#include "platform/sim/Desktop.h"
#include "support/DesktopTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::ax::Element;
using platform::sim::Desktop;
using platform::sim::node;
using platform::sim::NodeDescription;
using Ids = std::vector<std::string>;

// A node that tells who it is through "AXIdentifier" (read only by the test).
NodeDescription named(NodeDescription description, const std::string& id) {
    // The same string is used twice: as the key by which a test fetches the element from the
    // desktop, and as an attribute that can be read back from an Element that Tabs returned.
    return description.id(id).attr("AXIdentifier", id);
}

// A sidebar row 260 points wide, 28 high, at the given left edge and y.
NodeDescription row(const std::string& id, double y, std::string role = "AXRow", double x = 140,
                    double width = 260) {
    // role is moved from here, which is why the next line reads the role back from the description
    // and not from the parameter.
    NodeDescription description = named(node(std::move(role)), id).frame(x, y, width, 28);
    // Only outline rows get a subrole by default; buttons, links and check boxes stay without one
    // unless a case sets it. A later call to subrole in a case replaces this value.
    if (description.attributes["AXRole"] == platform::sim::Stored(std::string("AXRow")))
        description.subrole("AXOutlineRow");
    return description;
}

// An outline row that has the "AXSelected" attribute, as table rows do.
NodeDescription selectable(const std::string& id, double y) {
    // The value is false on purpose: having the attribute is what marks a list that can show a
    // selection, whether or not this row is selected.
    return row(id, y).attr("AXSelected", false);
}

NodeDescription group() {
    return node("AXGroup");
}

NodeDescription heading(const std::string& title) {
    return node("AXHeading").title(title).frame(150, 0, 200, 20);
}

// `count` selectable rows named prefix0, prefix1, ... one under the other.
std::vector<NodeDescription> rows(const std::string& prefix, int count, double y = 100) {
    // The step of 28 equals the height of a row, so the rows touch: with y 100 they start at 100,
    // 128 and 156.
    std::vector<NodeDescription> list;
    for (int i = 0; i < count; ++i)
        list.push_back(selectable(prefix + std::to_string(i), y + 28 * i));
    return list;
}

// The names that rows gives for the same prefix and count, in the same order, for use as the
// expected result.
Ids ids(const std::string& prefix, int count) {
    Ids list;
    for (int i = 0; i < count; ++i)
        list.push_back(prefix + std::to_string(i));
    return list;
}

// Lets a case be written as headings + rows + headings, read from left to right as the order of
// the children. Both sides are taken by value and the right one is moved over piece by piece.
std::vector<NodeDescription> operator+(std::vector<NodeDescription> a, std::vector<NodeDescription> b) {
    for (auto& description : b)
        a.push_back(std::move(description));
    return a;
}

// A test describes children, container puts them in a window of a new application, and rowsOf runs
// Tabs::listItems and gives the identifiers of the rows. All containers of one test share a
// desktop, and many cases reuse names such as "r0". Results are therefore read through
// "AXIdentifier" and not looked up by key; a test that does fetch elements by key must choose
// names that occur once.
class TabsLists : public DesktopTest {
  protected:
    // A window holding a container with these children; gives the container.
    Element container(std::vector<NodeDescription> children, std::string role = "AXGroup") {
        // Numbered from 1 within each test, so the first container is "container1", a name the
        // membership test relies on.
        const std::string key = "container" + std::to_string(++added);
        NodeDescription list = node(role).id(key).frame(140, 100, 260, 600);
        // The empty role stands for a container whose role cannot be read.
        if (role.empty()) list.attributes.erase("AXRole");
        for (auto& child : children)
            list.child(std::move(child));
        NodeDescription window = node("AXWindow").id("window" + std::to_string(added)).title("Window");
        window.child(std::move(list));
        platform::sim::AppDescription app;
        app.bundleID = "com.example.app" + std::to_string(added);
        app.name = "App";
        app.windows.push_back(std::move(window));
        desktop->addApp(std::move(app));
        return desktop->element(key);
    }

    // The identifiers of the rows a container gives; nothing when it is no list.
    std::optional<Ids> rowsOf(const Element& list) {
        // Keeps "no list" apart from a list, so that a refused container can't pass for one with
        // no rows.
        auto found = Tabs::listItems(list);
        if (!found) return std::nullopt;
        Ids names;
        for (const Element& element : *found) {
            auto id = element.copyAttribute("AXIdentifier");
            // A row without an identifier shows as "?". That happens when a wrapper group is
            // returned in place of the row inside it, and makes the comparison fail visibly.
            names.push_back(id.ok() ? id->asText().value_or("?") : "?");
        }
        return names;
    }

    // GoogleTest makes a new fixture object for each test, so the count starts again at 0.
    int added = 0;
};

// Wraps a description in `levels` plain groups.
NodeDescription wrapped(NodeDescription inner, int levels) {
    // With 0 levels the description comes back as it was.
    for (int i = 0; i < levels; ++i)
        inner = group().child(std::move(inner));
    return inner;
}

TEST_F(TabsLists, RecognisesSidebarsByTheirShape) {
    struct Case {
        const char* why;
        std::vector<NodeDescription> children;
        std::optional<Ids> rows;
    };
    std::vector<Case> cases;
    cases.push_back({"three selectable rows", rows("r", 3), ids("r", 3)});
    cases.push_back({"two children are too few", rows("r", 2), std::nullopt});
    // Five good rows would pass the other tests; the one close button is enough to refuse them
    // all.
    cases.push_back({"a close button anywhere",
                     rows("r", 5) + std::vector{node("AXButton").subrole("AXCloseButton")}, std::nullopt});

    // Wrappers: a group that wraps one element stands for it, four levels deep at most.
    {
        // The expected names are those of the inner buttons: the result holds the unwrapped
        // elements, not the groups that are the container's children.
        std::vector<NodeDescription> children;
        for (int i = 0; i < 3; ++i)
            children.push_back(
                wrapped(row("b" + std::to_string(i), 100 + 28 * i, "AXButton").attr("AXSelected", false), 2));
        cases.push_back({"buttons two wrapper levels deep", std::move(children), ids("b", 3)});
    }
    {
        std::vector<NodeDescription> children;
        for (int i = 0; i < 3; ++i)
            children.push_back(wrapped(selectable("d" + std::to_string(i), 100 + 28 * i), 4));
        cases.push_back({"rows under four wrappers are reached", std::move(children), ids("d", 3)});
    }
    {
        // After four groups are taken off, a group is still left. It has no row role, so the
        // container shows no rows at all.
        std::vector<NodeDescription> children;
        for (int i = 0; i < 3; ++i)
            children.push_back(wrapped(selectable("d" + std::to_string(i), 100 + 28 * i), 5));
        cases.push_back({"the fifth wrapper stands for the row", std::move(children), std::nullopt});
    }
    {
        // Images don't count as a second element, so the group still has one row to stand for.
        std::vector<NodeDescription> children;
        for (int i = 0; i < 3; ++i)
            children.push_back(group()
                                   .child(node("AXImage"))
                                   .child(selectable("i" + std::to_string(i), 100 + 28 * i))
                                   .child(node("AXImage")));
        cases.push_back(
            {"a group of a row and two images stands for the row", std::move(children), ids("i", 3)});
    }
    {
        // With two rows inside there is no single element to stand for the group. It stays a plain
        // group, and the six rows below it are not seen.
        std::vector<NodeDescription> children;
        for (int i = 0; i < 3; ++i)
            children.push_back(group()
                                   .child(selectable("p" + std::to_string(i), 100 + 56 * i))
                                   .child(selectable("q" + std::to_string(i), 128 + 56 * i)));
        cases.push_back({"a group of two rows stands for itself", std::move(children), std::nullopt});
    }

    // The first six children must show a row.
    cases.push_back({"six headings and texts before the rows",
                     std::vector{heading("A"), heading("B"), node("AXStaticText").value(std::string("c")),
                                 heading("D"), heading("E"), heading("F")} +
                         rows("r", 5),
                     std::nullopt});
    // The sixth child is the first row, just in time. The headings also don't lower the share of
    // rows: five rows among ten children would be half, far less than the cases below require.
    cases.push_back(
        {"five headings then rows",
         std::vector{heading("A"), heading("B"), heading("C"), heading("D"), heading("E")} + rows("r", 5),
         ids("r", 5)});

    // Rows as a share of the content.
    cases.push_back({"ten rows under four section headings",
                     std::vector{heading("Starred")} + rows("a", 3, 130) + std::vector{heading("Channels")} +
                         rows("b", 3, 250) + std::vector{heading("Direct messages")} + rows("c", 2, 370) +
                         std::vector{heading("Apps")} + rows("d", 2, 450),
                     Ids{"a0", "a1", "a2", "b0", "b1", "b2", "c0", "c1", "d0", "d1"}});
    // Plain groups do count as content: three rows of five is 60 percent and too little, while
    // four of five, in the next case, is 80 percent and enough.
    cases.push_back(
        {"three rows beside two plain groups", rows("r", 3) + std::vector{group(), group()}, std::nullopt});
    cases.push_back({"four rows beside one plain group", rows("r", 4) + std::vector{group()}, ids("r", 4)});
    // The same numbers as three rows beside two plain groups, yet accepted: the subrole takes both
    // groups out of the count, which leaves three rows of three.
    cases.push_back(
        {"empty groups are no content",
         rows("r", 3) + std::vector{group().subrole("AXEmptyGroup"), group().subrole("AXEmptyGroup")},
         ids("r", 3)});
    // The added row has the role and the marker but not the subrole of the others. It counts
    // against them, and three of four, 75 percent, is still too little.
    cases.push_back(
        {"rows of another subrole are content but no rows",
         rows("r", 3) + std::vector{row("x", 300).subrole("AXSortButton").attr("AXSelected", false)},
         std::nullopt});
    // Links outnumber buttons three to two and become the rows; the two buttons are then left out
    // of the count, or 60 percent would fail. The links carry no selection marker and pass without
    // one, unlike the outline rows further down.
    cases.push_back(
        {"links with a new-chat and a settings button",
         std::vector{row("new", 60, "AXButton")} +
             std::vector{row("l0", 100, "AXLink"), row("l1", 128, "AXLink"), row("l2", 156, "AXLink")} +
             std::vector{row("settings", 500, "AXButton")},
         Ids{"l0", "l1", "l2"}});
    // Here the links are held against the buttons, so only three of six elements are rows.
    cases.push_back(
        {"three buttons and three links tie: buttons lead, links are content",
         std::vector{row("b0", 100, "AXButton"), row("l0", 128, "AXLink"), row("b1", 156, "AXButton"),
                     row("l1", 184, "AXLink"), row("b2", 212, "AXButton"), row("l2", 240, "AXLink")},
         std::nullopt});
    cases.push_back(
        {"check boxes win by count",
         std::vector{row("c0", 100, "AXCheckBox").subrole("AXToggleButton").attr("AXARIACurrent", "true"),
                     row("c1", 128, "AXCheckBox").subrole("AXToggleButton"),
                     row("c2", 156, "AXCheckBox").subrole("AXToggleButton")},
         Ids{"c0", "c1", "c2"}});

    // Width and column.
    {
        std::vector<NodeDescription> narrow;
        for (int i = 0; i < 4; ++i)
            narrow.push_back(
                row("n" + std::to_string(i), 100 + 28 * i, "AXRow", 140, 120).attr("AXSelected", false));
        // Copied, not moved, because the next case adds a fifth row to the same vector.
        cases.push_back({"rows all 120 points wide", narrow, std::nullopt});
        // One row of 150 points is enough for the whole list, and the narrow ones are returned
        // with it.
        narrow.push_back(row("n4", 212, "AXRow", 140, 150).attr("AXSelected", false));
        cases.push_back({"one row of 150 points among narrower ones", narrow, ids("n", 5)});
    }
    cases.push_back({"rows without any frame",
                     std::vector{named(node("AXRow"), "f0").attr("AXSelected", false),
                                 named(node("AXRow"), "f1").attr("AXSelected", false),
                                 named(node("AXRow"), "f2").attr("AXSelected", false)},
                     std::nullopt});
    {
        std::vector<NodeDescription> split;
        // The division drops the remainder, so s0 and s1 share y 100 and s2 and s3 share y 128: a
        // grid of two columns. Each column holds three of six rows, below the seven in ten that
        // are needed.
        for (int i = 0; i < 6; ++i)
            split.push_back(row("s" + std::to_string(i), 100 + 28 * (i / 2), "AXRow", i % 2 ? 340 : 140)
                                .attr("AXSelected", false));
        cases.push_back({"rows split evenly between two columns", split, std::nullopt});
    }
    {
        // Seven of ten rows in the largest column is just enough; six is not.
        std::vector<NodeDescription> seven, six;
        // The edges 140 and 160 are different columns. When seven rows agree, the three others are
        // still part of the result: the test judges the list and does not filter it.
        for (int i = 0; i < 10; ++i) {
            seven.push_back(row("s" + std::to_string(i), 100 + 28 * i, "AXRow", i < 7 ? 140 : 160)
                                .attr("AXSelected", false));
            six.push_back(row("s" + std::to_string(i), 100 + 28 * i, "AXRow", i < 6 ? 140 : 160)
                              .attr("AXSelected", false));
        }
        cases.push_back({"seven of ten rows in one column", seven, ids("s", 10)});
        cases.push_back({"six of ten rows in one column", six, std::nullopt});
    }
    // All three must fall together for this to pass, as two of three is only 67 percent. Edges
    // count in whole points, so 3.4 is taken as 3.
    cases.push_back({"left edges from -3 to 3 share a column",
                     std::vector{row("e0", 100, "AXRow", -3.4).attr("AXSelected", false),
                                 row("e1", 128, "AXRow", 0).attr("AXSelected", false),
                                 row("e2", 156, "AXRow", 3.4).attr("AXSelected", false)},
                     ids("e", 3)});
    cases.push_back({"left edges of -4, 0 and 4 are three columns",
                     std::vector{row("e0", 100, "AXRow", -4).attr("AXSelected", false),
                                 row("e1", 128, "AXRow", 0).attr("AXSelected", false),
                                 row("e2", 156, "AXRow", 3.5).attr("AXSelected", false)},
                     std::nullopt});
    // Only 140 and 400 remain, and two edges are too few to refuse a list for being split. 1e300
    // is finite but dropped as well; with it there would be three edges in three columns. Turning
    // any of the three dropped values into an int is undefined in C++.
    cases.push_back({"left edges that are not finite are left out of the column test",
                     std::vector{row("e0", 100, "AXRow", 140).attr("AXSelected", false),
                                 row("e1", 128, "AXRow", NAN).attr("AXSelected", false),
                                 row("e2", 156, "AXRow", INFINITY).attr("AXSelected", false),
                                 row("e3", 184, "AXRow", 1e300).attr("AXSelected", false),
                                 row("e4", 212, "AXRow", 400).attr("AXSelected", false)},
                     ids("e", 5)});
    // Again just two edges, 140 and 400, are left, so the split is not held against the list. The
    // undrawn rows remain in the result.
    cases.push_back({"rows of zero width are left out of the column test",
                     std::vector{row("z0", 100, "AXRow", 140).attr("AXSelected", false),
                                 row("z1", 128, "AXRow", 500, 0).attr("AXSelected", false),
                                 row("z2", 156, "AXRow", 900, 0).attr("AXSelected", false),
                                 row("z3", 184, "AXRow", 400).attr("AXSelected", false)},
                     ids("z", 4)});

    // The selection marker.
    cases.push_back({"rows that mark no selection",
                     std::vector{row("m0", 100), row("m1", 128), row("m2", 156)}, std::nullopt});
    // Any text in this attribute will do, even "false", and it may be on a row other than the
    // first.
    cases.push_back(
        {"a row whose current marker reads false",
         std::vector{row("m0", 100), row("m1", 128).attr("AXARIACurrent", "false"), row("m2", 156)},
         ids("m", 3)});
    cases.push_back({"an empty current marker",
                     std::vector{row("m0", 100).attr("AXARIACurrent", ""), row("m1", 128), row("m2", 156)},
                     std::nullopt});
    // Compare the case of the current marker, which is found on the second row. "AXSelected" on
    // the second row doesn't help when the first one lacks it.
    cases.push_back({"only the first row is asked for its attribute names",
                     std::vector{row("m0", 100), row("m1", 128).attr("AXSelected", true), row("m2", 156)},
                     std::nullopt});

    // The description is moved out of the case, so each case can be run only once.
    for (auto& c : cases)
        EXPECT_EQ(rowsOf(container(std::move(c.children))), c.rows) << c.why;
}

TEST_F(TabsLists, ChildCountLimits) {
    // 400 children may be a list, 401 never are.
    EXPECT_EQ(rowsOf(container(rows("r", 400, 0))), ids("r", 400));
    // The same rows with one more, so the count alone decides.
    EXPECT_EQ(rowsOf(container(rows("r", 401, 0))), std::nullopt);
}

TEST_F(TabsLists, WidthAndColumnAreMeasuredOnTheFirst200Rows) {
    // Narrow rows first: the wide ones after the 200th are never measured.
    std::vector<NodeDescription> narrowFirst;
    // If all 250 rows were measured, the 50 rows of 300 points would make this a list, since one
    // wide row is enough.
    for (int i = 0; i < 250; ++i)
        narrowFirst.push_back(row("r" + std::to_string(i), 28 * i, "AXRow", 140, i < 200 ? 120 : 300)
                                  .attr("AXSelected", false));
    EXPECT_EQ(rowsOf(container(std::move(narrowFirst))), std::nullopt);

    // A second column after the 200th row does not split the list, and the
    // result holds every row, not only the measured ones.
    std::vector<NodeDescription> oneColumnFirst;
    // Counted over all 300 rows, the larger column would hold 200, or 67 percent, and the list
    // would be refused. Over the first 200 it holds every row.
    for (int i = 0; i < 300; ++i)
        oneColumnFirst.push_back(
            row("r" + std::to_string(i), 28 * i, "AXRow", i < 200 ? 140 : 600).attr("AXSelected", false));
    EXPECT_EQ(rowsOf(container(std::move(oneColumnFirst))), ids("r", 300));
}

TEST_F(TabsLists, AWindowIsNeverAList) {
    // Three selectable rows pass in a group, so the role of the container is what refuses them
    // here.
    EXPECT_EQ(rowsOf(container(rows("r", 3), "AXWindow")), std::nullopt);
    // A container whose role cannot be read is judged by its children.
    EXPECT_EQ(rowsOf(container(rows("s", 3), "")), ids("s", 3));
}

TEST_F(TabsLists, MembershipLooksUpThreeLevels) {
    // A row straight in the list, one inside a wrapper group, and one three
    // wrappers down: the list gives all three, but the last one is four levels
    // below the list and is not found from below.
    container({selectable("direct", 100), wrapped(selectable("wrapped", 128), 1),
               wrapped(selectable("deep", 156), 3), group().child(named(node("AXStaticText"), "caption"))});
    // The list is the parent, one level up; for "wrapped" below it is two levels up, past the
    // group.
    EXPECT_TRUE(Tabs::isListItem(desktop->element("direct")));
    EXPECT_TRUE(Tabs::isListItem(desktop->element("wrapped")));
    // The third row, after "direct" and "wrapped". Seen from the list, three wrappers are within
    // the four that are taken off, so the two directions reach different depths.
    EXPECT_EQ(Tabs::listItems(desktop->element("container1"))->at(2), desktop->element("deep"));
    EXPECT_FALSE(Tabs::isListItem(desktop->element("deep")));
    // Its group unwraps to a plain text, which is neither a row nor content. If it were content,
    // three rows of four would be too few and the checks above would fail as well.
    EXPECT_FALSE(Tabs::isListItem(desktop->element("caption")));
    // Being a list does not make the container a member of one; the window above it gives no rows.
    EXPECT_FALSE(Tabs::isListItem(desktop->element("container1")));

    // An element that is gone has no parent to ask.
    desktop->remove(desktop->find("direct"));
    EXPECT_FALSE(Tabs::isListItem(desktop->element("direct")));
}

} // namespace
