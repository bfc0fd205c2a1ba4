// Desktops described in JSON, hostile values, paged lists.

#include "platform/log.h"
#include "support/DesktopTest.h"

using platform::ax::Element;
using platform::ax::Error;
using platform::ax::Kind;
using platform::ax::Value;
namespace sim = platform::sim;

namespace {

// Reads desktops from JSON text. A test hands its text to use() and then looks elements up by the
// ids written in that text, except in the paged list test, which builds its nodes in code and adds
// them as an application.
class DescriptionTest : public DesktopTest {
  protected:
    // A text that gives no desktop ends this helper before install(), but the calling test runs
    // on, because a fatal assertion returns only from the function it stands in.
    void use(std::string_view json) {
        desktop = sim::Desktop::fromJSON(json);
        ASSERT_TRUE(desktop);
        sim::Desktop::install(desktop);
    }
};

// The five texts are empty, an array, an object cut off in the middle, null and a plain string.
// Each gives a null desktop.
TEST_F(DescriptionTest, TextThatIsNotAnObjectGivesNoDesktop) {
    platform::CapturedLog log;
    for (const char* text : {"", "[1, 2]", "{\"applications\": [", "null", "\"desktop\""})
        EXPECT_FALSE(sim::Desktop::fromJSON(text)) << text;
    // Five texts, five lines: one report per refused text. The count is taken before the load from
    // a file path, so whatever that logs does not matter here.
    EXPECT_EQ(log.lines().size(), 5u);
    EXPECT_FALSE(sim::Desktop::load("/nonexistent/desktop.json"));
}

TEST_F(DescriptionTest, BadEntriesAreSkippedAndTheRestLoads) {
    platform::CapturedLog log;
    // Seven entries are bad: the number as an application, the negative pid, the text inside the
    // frame, the text as a child, the point with one coordinate, the number as an action and the
    // unknown value object. The button sits below several of them and must still load.
    use(R"({"applications": [
        7,
        {"pid": -5, "name": "Odd pid", "windows": [
            {"id": "w", "role": "AXWindow", "frame": [0, 0, "wide", 10], "children": [
                "not a node",
                {"id": "b", "role": "AXButton", "value": {"point": [1]}, "actions": {"AXPress": 3},
                 "attributes": {"AXFoo": {"mystery": 1}, "AXOk": 1}}
            ]}
        ]}
    ]})");
    // A lower bound, so the wording and exact number of the reports may change without breaking
    // the test.
    EXPECT_GE(log.lines().size(), 5u);
    auto b = element("b");
    EXPECT_EQ(b.copyAttribute("AXOk")->asNumber(), 1.0);
    // A value that cannot be read leaves the attribute out altogether, as if the description had
    // not named it. Its neighbour AXOk is kept.
    EXPECT_EQ(b.copyAttribute("AXFoo").error(), Error::attributeUnsupported);
    EXPECT_EQ(b.copyAttribute("AXValue").error(), Error::attributeUnsupported);
    EXPECT_EQ(b.actionNames().value(), std::vector<std::string>{"AXPress"}); // the role's own action stays
    // One bad number drops the whole frame: the position is missing although its own two numbers,
    // 0 and 0, were good.
    EXPECT_EQ(element("w").copyAttribute("AXPosition").error(), Error::attributeUnsupported);
    // The described pid was -5, so the application runs under another, positive one.
    EXPECT_GT(b.pid().value(), 0);
}

TEST_F(DescriptionTest, ValuesOfEveryKindAndOfTheWrongKind) {
    // The kind of a value follows from how it is written in the JSON, not from the attribute's
    // name: AXTitle becomes a number, and AXParent, AXSelected and AXURL stay text.
    use(R"({"applications": [{"pid": 700, "name": "Odd", "windows": [{"id": "w", "role": "AXWindow",
        "children": [{"id": "n", "role": "AXRow", "description": "",
          "attributes": {"AXTitle": 42, "AXChildren": {"refs": []}, "AXParent": "not an element", "AXSelected": "1",
            "AXURL": "https://as-text.example/", "AXTitleUIElement": {"ref": "w"}, "AXMissing": {"ref": "nowhere"},
            "AXRange": {"range": [3, 4]}, "AXRect": {"rect": [1, 2, 3, 4]}, "AXSize": {"size": [5, 6]},
            "AXClasses": ["a", "b"], "AXNothing": null}}]}]}]})");
    auto n = element("n");
    struct Case {
        const char* attribute;
        Kind kind;
    };
    for (auto c :
         {Case{"AXTitle", Kind::number}, Case{"AXDescription", Kind::text},
          Case{"AXChildren", Kind::elements}, Case{"AXParent", Kind::text}, Case{"AXSelected", Kind::text},
          Case{"AXURL", Kind::text}, Case{"AXTitleUIElement", Kind::element}, Case{"AXRange", Kind::range},
          Case{"AXRect", Kind::rect}, Case{"AXSize", Kind::size}, Case{"AXClasses", Kind::texts}}) {
        auto r = n.copyAttribute(c.attribute);
        // Stops at the first unreadable attribute, since the next line reads through the result.
        ASSERT_TRUE(r.ok()) << c.attribute;
        EXPECT_EQ(r->kind(), c.kind) << c.attribute;
    }
    // An empty list of references is still a list of elements, not a missing value.
    EXPECT_TRUE(n.copyAttribute("AXChildren")->asElements()->empty());
    EXPECT_EQ(n.copyAttribute("AXTitleUIElement")->asElement(), element("w"));
    // A reference to an id that no node has ends like an explicit null: the attribute exists but
    // has no value. That differs from attributeUnsupported, which a malformed value gives.
    EXPECT_EQ(n.copyAttribute("AXMissing").error(), Error::noValue);
    EXPECT_EQ(n.copyAttribute("AXNothing").error(), Error::noValue);
}

TEST_F(DescriptionTest, DeepTreesAreCutNotFollowedForever) {
    std::string json = R"({"applications": [{"name": "Deep", "windows": [)";
    // Every round opens one object and one children array, and the second loop closes them with as
    // many "]}" pairs, so the text is valid JSON and its depth is the one thing wrong with it.
    for (int i = 0; i < 400; ++i)
        json += R"({"role": "AXGroup", "children": [)";
    json += R"({"role": "AXButton"})";
    for (int i = 0; i < 400; ++i)
        json += "]}";
    json += "]}]}";
    platform::CapturedLog log;
    use(json);
    EXPECT_FALSE(log.lines().empty());
    // The application survives the cut of its tree. The text describes one application, so the
    // other one counted does not come from it.
    EXPECT_EQ(platform::Workspace::runningApplications().size(), 2u);
}

TEST_F(DescriptionTest, PagedListRevealsRowsPageByPage) {
    // The area is 90 high and a row 30, so a page shows three rows. With eight rows the first
    // visible row can be 0 at the least and 8 - 3 = 5 at the most.
    auto list = sim::node("AXScrollArea").id("list").frame(0, 100, 200, 90).paged(3);
    list.child(sim::node("AXScrollBar").id("bar"));
    for (int i = 0; i < 8; ++i)
        list.child(sim::node("AXButton")
                       .id("row" + std::to_string(i))
                       .title("Chat " + std::to_string(i))
                       .frame(0, 100 + 30 * i, 200, 30));
    addApp(list);
    auto area = element("list");
    auto titles = [&] {
        std::vector<std::string> out;
        auto children = area.copyAttribute("AXChildren")->asElements().value();
        // Children without a readable title are passed over, so the result holds row titles alone.
        for (auto& e : children)
            if (auto t = e.copyAttribute("AXTitle"); t.ok()) out.push_back(*t->asText());
        return out;
    };
    auto bar = area.copyAttribute("AXVerticalScrollBar")->asElement().value();
    EXPECT_EQ(bar, element("bar"));
    EXPECT_EQ(titles(), (std::vector<std::string>{"Chat 0", "Chat 1", "Chat 2"}));
    EXPECT_EQ(bar.copyAttribute("AXValue")->asNumber(), 0.0);

    ASSERT_EQ(area.performAction("AXScrollDownByPage"), Error::success);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Chat 3", "Chat 4", "Chat 5"}));
    // A drawn row stands where the page puts it.
    EXPECT_EQ(element("row3").copyAttribute("AXPosition")->asPoint(), (platform::Point{0, 100}));
    // From row 3 the next page would start at 6 and show two rows, so it stops at 5 and repeats
    // Chat 5. The third scroll is already at the end, where the bar reads 1.
    ASSERT_EQ(area.performAction("AXScrollDownByPage"), Error::success);
    ASSERT_EQ(area.performAction("AXScrollDownByPage"), Error::success);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Chat 5", "Chat 6", "Chat 7"}));
    EXPECT_EQ(bar.copyAttribute("AXValue")->asNumber(), 1.0);

    // The bar works in both directions: it follows the scrolling, and setting it moves the list.
    ASSERT_EQ(bar.setAttribute("AXValue", Value::number(0)), Error::success);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Chat 0", "Chat 1", "Chat 2"}));
    // The point lies between y 100 and 130, the first row's place. Before the scroll back, another
    // row was drawn there.
    EXPECT_EQ(Element::application(desktop->frontPid()).elementAtPosition(50, 110).value(), element("row0"));
}

} // namespace
