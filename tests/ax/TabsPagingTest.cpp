// Paging a lazily drawn chat list until a wanted row is drawn, on the
// simulated desktop and the virtual clock.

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

// One pass waits twice 0.12 seconds.
constexpr double pass = 0.24;

// A sidebar list of `rows` buttons "Chat 1", "Chat 2", ... (keys "chat1", ...)
// that draws `page` of them at a time (all of them when 0), with a scroll bar
// when paged.
NodeDescription chatList(int rows, int page, double right = 250, const std::string& key = "list") {
    NodeDescription list = node("AXScrollArea").id(key).frame(0, 50, right, 200);
    if (page > 0) list.paged(page).child(node("AXScrollBar").id(key + ".bar"));
    for (int i = 1; i <= rows; ++i) {
        list.child(node("AXButton")
                       .id(key + ".chat" + std::to_string(i))
                       .title("Chat " + std::to_string(i))
                       .frame(0, 50 + 40.0 * (i - 1), right, 40));
    }
    return list;
}

class TabsPaging : public DesktopTest {
  protected:
    // A messenger window with the given sidebar content and a message field
    // whose left edge is at x = 300.
    Element add(NodeDescription sidebar) {
        platform::sim::AppDescription app;
        app.bundleID = "com.example.messenger" + std::to_string(++apps);
        app.name = "Messenger";
        app.windows.push_back(node("AXWindow")
                                  .id("window" + std::to_string(apps))
                                  .frame(0, 0, 1000, 1000)
                                  .child(std::move(sidebar))
                                  .child(node("AXTextArea").id("field").frame(300, 900, 600, 40)));
        pid = desktop->addApp(std::move(app));
        return desktop->element("window" + std::to_string(apps));
    }

    Element at(const std::string& key) { return desktop->element(key); }

    // Runs revealRow on a list that needs no paging: it ends without waiting.
    std::optional<Element> reveal(const std::string& name, const Element& window, bool withField = true) {
        std::optional<Element> field;
        if (withField) field = at("field");
        auto task = Tabs::revealRow(name, field, window);
        loop().drain();
        EXPECT_TRUE(task.isDone()) << name;
        EXPECT_EQ(elapsed(), 0) << name;
        if (!task.isDone()) return std::nullopt;
        return task.result();
    }

    // Checks that a paging task ends after `seconds` of waiting, not before.
    template <class T> void endsAfter(platform::Task<T>& task, double seconds, const std::string& what = {}) {
        loop().advance(seconds - 0.01);
        EXPECT_FALSE(task.isDone()) << what;
        loop().advance(0.02);
        EXPECT_TRUE(task.isDone()) << what;
    }

    // Scroll position of a paged list (0 at the top, 1 at the end).
    double scrolled(const std::string& list) {
        return at(list + ".bar").copyAttribute("AXValue")->asNumber().value_or(-1);
    }

    platform::Pid pid = 0;
    int apps = 0;
};

TEST_F(TabsPaging, DrawnRowIsGivenWithoutScrolling) {
    Element window = add(chatList(30, 5));
    at("list.bar").setAttribute("AXValue", platform::ax::Value::number(0.4));
    const double before = scrolled("list");
    ASSERT_GT(before, 0);

    auto row = reveal("Chat 14", window);
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, at("list.chat14"));
    EXPECT_EQ(scrolled("list"), before);
}

TEST_F(TabsPaging, PagesFromTheTopUntilTheRowIsDrawn) {
    Element window = add(chatList(30, 5));
    at("list.bar").setAttribute("AXValue", platform::ax::Value::number(1));

    // Chat 2 is drawn once the list is back at the top: the first pass finds it.
    auto task = Tabs::revealRow("Chat 2", at("field"), window);
    endsAfter(task, 0.12);
    ASSERT_TRUE(task.isDone());
    ASSERT_TRUE(task.result());
    EXPECT_EQ(*task.result(), at("list.chat2"));

    // Chat 23 stands on the fifth page: four pages down, found at the fifth pass.
    at("list.bar").setAttribute("AXValue", platform::ax::Value::number(1));
    auto later = Tabs::revealRow("Chat 23", at("field"), window);
    endsAfter(later, 4 * pass + 0.12);
    ASSERT_TRUE(later.isDone());
    ASSERT_TRUE(later.result());
    EXPECT_EQ(*later.result(), at("list.chat23"));
}

TEST_F(TabsPaging, StopsAtTheEndOfTheList) {
    // 30 rows, 5 a page: the sixth page no longer moves the list.
    Element window = add(chatList(30, 5));
    auto task = Tabs::revealRow("Chat 31", at("field"), window);
    endsAfter(task, 6 * pass);
    ASSERT_TRUE(task.isDone());
    EXPECT_FALSE(task.result());
    EXPECT_EQ(scrolled("list"), 1.0);
}

TEST_F(TabsPaging, GivesUpAfterFortyPassesWhileTheListKeepsMoving) {
    // 300 rows, 5 a page: 40 pages reach rows 201 to 205 and the list is not at
    // its end; the last look after the passes finds a row drawn by the last page.
    Element window = add(chatList(300, 5));
    for (const auto& [name, found] :
         std::vector<std::pair<std::string, bool>>{{"Chat 203", true}, {"Chat 250", false}}) {
        at("list.bar").setAttribute("AXValue", platform::ax::Value::number(0));
        auto task = Tabs::revealRow(name, at("field"), window);
        endsAfter(task, 40 * pass, name);
        ASSERT_TRUE(task.isDone()) << name;
        EXPECT_EQ(task.result().has_value(), found) << name;
        if (found) {
            EXPECT_EQ(*task.result(), at("list.chat203"));
        }
    }
}

TEST_F(TabsPaging, ListWithoutLabelsIsEndedByItsScrollBar) {
    // Twelve unlabelled rows, five a page: offsets 0, 5, 7; at 7 the bar reads 1.
    NodeDescription list = node("AXScrollArea")
                               .id("list")
                               .frame(0, 50, 250, 200)
                               .paged(5)
                               .child(node("AXScrollBar").id("list.bar"));
    for (int i = 0; i < 12; ++i)
        list.child(node("AXButton").frame(0, 50 + 40.0 * i, 250, 40));
    Element window = add(std::move(list));
    auto task = Tabs::revealRow("Chat 1", at("field"), window);
    endsAfter(task, 2 * pass);
    ASSERT_TRUE(task.isDone());
    EXPECT_FALSE(task.result());
}

std::string describe(const platform::sim::Stored& value) {
    if (auto* text = std::get_if<std::string>(&value)) return "text \"" + *text + "\"";
    if (auto* number = std::get_if<double>(&value)) return "number " + std::to_string(*number);
    return "other";
}

TEST_F(TabsPaging, ScrollBarValueReadAsNumberOrDecimalText) {
    // A list whose scroll bar tells its place through a value of its own, one
    // that cannot be set (so scrolling to the top leaves it as it is).
    struct Case {
        platform::sim::Stored value;
        bool ends;
    };
    const std::vector<Case> cases = {
        {1.0, true},
        {0.999, true},
        {0.998, false},
        {std::string("1"), true},
        {std::string("0.9995"), true},
        {std::string("1e0"), true},
        {std::string("0.5"), false},
        {std::string("full"), false},
        {std::string(""), false},
    };
    for (const auto& c : cases) {
        // Every row drawn, so paging never changes the first label.
        NodeDescription list = chatList(4, 0);
        list.child(NodeDescription{}.id("list.bar").role("AXScrollBar").value(c.value));
        list.attr("AXVerticalScrollBar", platform::sim::ref("list.bar"));
        Element window = add(std::move(list));
        auto task = Tabs::revealRow("Chat 9", at("field"), window);
        endsAfter(task, c.ends ? pass : 40 * pass, describe(c.value));
        desktop->quit(pid);
    }
}

TEST_F(TabsPaging, WhichScrollAreaIsTheChatList) {
    struct Case {
        std::string what;
        NodeDescription sidebar;
        std::optional<std::string> row; // the row given for "Chat 1"
    };
    const std::vector<Case> cases = {
        {"right edge 1 point right of the field", chatList(3, 0, 301), "list.chat1"},
        {"right edge 2 points right of the field", chatList(3, 0, 302), std::nullopt},
        {"two buttons", chatList(2, 0), std::nullopt},
        {"three buttons", chatList(3, 0), "list.chat1"},
        {"outer list before the inner one",
         node("AXGroup").child(chatList(3, 0, 250, "outer").child(chatList(3, 0, 250, "inner"))),
         "outer.chat1"},
        {"earlier list before a later one",
         node("AXGroup")
             .child(node("AXGroup").child(chatList(3, 0, 250, "early")))
             .child(chatList(3, 0, 250, "late")),
         "early.chat1"},
    };
    for (const auto& c : cases) {
        Element window = add(c.sidebar);
        auto row = reveal("Chat 1", window);
        if (c.row) {
            ASSERT_TRUE(row) << c.what;
            EXPECT_EQ(*row, at(*c.row)) << c.what;
        } else {
            EXPECT_FALSE(row) << c.what;
        }
        desktop->quit(pid);
    }

    // Without a field there is no left limit.
    Element window = add(chatList(3, 0, 900));
    auto row = reveal("Chat 1", window, false);
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, at("list.chat1"));
}

TEST_F(TabsPaging, RowOfZeroWidthIsNotDrawn) {
    // A list without a scroll bar is paged without the end test: all 40 passes.
    NodeDescription list = chatList(3, 0);
    list.child(node("AXButton").id("ghost").title("Ghost").frame(0, 200, 0, 40));
    Element window = add(std::move(list));
    auto task = Tabs::revealRow("Ghost", at("field"), window);
    endsAfter(task, 40 * pass);
    ASSERT_TRUE(task.isDone());
    EXPECT_FALSE(task.result());
}

TEST_F(TabsPaging, CancelledWaitsAreSkippedAndThePassesGoOn) {
    Element window = add(chatList(300, 5));
    auto task = Tabs::revealRow("Chat 203", at("field"), window);
    task.cancel();
    loop().drain();
    ASSERT_TRUE(task.isDone());
    ASSERT_TRUE(task.result());
    EXPECT_EQ(*task.result(), at("list.chat203"));
    EXPECT_EQ(elapsed(), 0);
}

} // namespace
