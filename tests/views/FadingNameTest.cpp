// FadingName: whole on one or two lines, cut to two lines with the second fading out, never an
// ellipsis; nothing for an empty name. With the fixed measurer a 10 pt character is 5 pt wide, so
// the 120 pt title box holds 24 characters a line.

#include "views/FadingName.h"

#include "platform/ui/Layout.h"
#include "views/PanelViews.h"

#include <gtest/gtest.h>

using platform::gfx::Color;
namespace ui = platform::ui;
using namespace panelviews;

namespace {

ui::FixedTextMeasurer measurer;

ui::Layout underATile(const std::string& name) {
    return ui::Layout::make(FadingName{name}.body(), ui::Proposal{120, 26}, measurer);
}

bool drawsEllipsis(const platform::gfx::Node& node) {
    if (auto* text = std::get_if<platform::gfx::TextContent>(&node.content))
        if (text->run.text.find("…") != std::string::npos) return true;
    for (const auto& child : node.children)
        if (drawsEllipsis(child)) return true;
    return false;
}

} // namespace

TEST(FadingName, OneTwoAndThreeLines) {
    struct Case {
        std::string text;
        bool whole;
        double height;
    } cases[] = {
        {"Release", true, 13},
        {"Plan the release of the new parser", true, 26},                                // two lines
        {"Plan the release of the new parser and the notes that go with it", false, 26}, // three lines
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto l = underATile(c.text);
        EXPECT_EQ(l.frame("fadingName.whole").has_value(), c.whole);
        EXPECT_EQ(l.frame("fadingName.cut").has_value(), !c.whole);
        EXPECT_EQ(l.size().height, c.height);
        EXPECT_LE(l.size().width, 120);
        for (const auto& node : l.draw().nodes)
            EXPECT_FALSE(drawsEllipsis(node));
    }
}

TEST(FadingName, TheCutShowsTheFirstLineWholeAndFadesTheSecond) {
    const ui::View view =
        FadingName{"Plan the release of the new parser and the notes that go with it"}.body();
    const ui::View* cut = findId(view, "fadingName.cut");
    ASSERT_TRUE(cut);
    const auto* mask = modifierOf<ui::MaskMod>(cut);
    ASSERT_TRUE(mask);
    const auto& halves = std::get<ui::StackNode>(mask->view->node);
    ASSERT_EQ(halves.children.size(), 2u);
    const auto& first = std::get<ui::ShapeNode>(halves.children[0].node);
    EXPECT_EQ(std::get<Color>(*first.fill), Color::white(1));
    const auto& second = std::get<ui::ShapeNode>(halves.children[1].node);
    const auto& gradient = std::get<platform::gfx::LinearGradient>(*second.fill);
    ASSERT_EQ(gradient.stops.size(), 3u);
    EXPECT_EQ(gradient.stops[0].location, 0);
    EXPECT_EQ(gradient.stops[1].location, 0.6);
    EXPECT_EQ(gradient.stops[2].location, 1);
    EXPECT_EQ(gradient.stops[1].color.alpha, 1);
    EXPECT_EQ(gradient.stops[2].color.alpha, 0);
    EXPECT_EQ(gradient.start, (platform::gfx::Point{0, 0.5}));
    EXPECT_EQ(gradient.end, (platform::gfx::Point{1, 0.5}));

    // Each half is one line high, and the mask covers the 26 pt box.
    const auto l = underATile("Plan the release of the new parser and the notes that go with it");
    EXPECT_EQ(l.frame("fadingName.cut")->height(), 26);
}

TEST(FadingName, EmptyTextDrawsNothing) {
    const ui::View view = FadingName{""}.body();
    EXPECT_TRUE(std::holds_alternative<ui::EmptyNode>(view.node));
    const auto l = underATile("");
    EXPECT_TRUE(l.draw().nodes.empty());
}
