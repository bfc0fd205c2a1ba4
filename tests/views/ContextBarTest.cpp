/*
 * Checks the context bar first as a node tree, then as made from a chat's reading, and last as
 * rendered pixels. A bar becomes a `Node`, `listOf` or the picture test puts it on a canvas, and
 * the renderer turns that into an image. Expected pixel positions are points times the scale of 8.
 */
#include "views/ContextBar.h"

#include "platform/gfx/Renderer.h"

#include <gtest/gtest.h>

#include <filesystem>

using platform::gfx::Color;
using platform::gfx::DisplayList;
using platform::gfx::Image;
using platform::gfx::Node;
using platform::gfx::Rect;
using platform::gfx::RectShape;

namespace {

DisplayList listOf(const ContextBar& bar, Rect at = Rect(0, 0, 30, 3)) {
    Node node = bar.node();
    node.frame.origin = at.origin;
    DisplayList list;
    // The canvas size comes from `at` and not from the bar, so even a bar of width 0 gives an
    // image of the full size to compare with.
    list.size = {at.maxX(), at.maxY()};
    list.add(std::move(node));
    return list;
}

const Color background = Color::white(0.16);

} // namespace

TEST(ContextBarTest, FillAndTickInTheDisplayList) {
    const ContextBar bar{0.4, Color::system(Color::System::green), 30, 0.835};
    const Node node = bar.node();

    EXPECT_EQ(node.frame, Rect(0, 0, 30, 3));
    // Children may reach past the bar, so the root has to clip them. It paints nothing itself; its
    // corner radius, half the height of 3, gives the round ends.
    EXPECT_TRUE(node.clipsToFrame);
    ASSERT_TRUE(std::holds_alternative<RectShape>(node.content));
    EXPECT_EQ(std::get<RectShape>(node.content).cornerRadius, 1.5);
    EXPECT_FALSE(node.paint.fill);

    // Track, fill and tick, in this order from the bottom.
    ASSERT_EQ(node.children.size(), 3u);
    const Node& track = node.children[0];
    const Node& fill = node.children[1];
    const Node& tick = node.children[2];
    EXPECT_EQ(track.name, "track");
    EXPECT_EQ(track.frame, Rect(0, 0, 30, 3));
    EXPECT_EQ(track.paint.fill, ContextBar::secondary(platform::gfx::Appearance::dark));
    EXPECT_EQ(track.opacity, 0.25);

    EXPECT_EQ(fill.name, "fill");
    EXPECT_DOUBLE_EQ(fill.frame.origin.x, 0);
    EXPECT_DOUBLE_EQ(fill.frame.width(), 12);
    EXPECT_EQ(fill.frame.height(), 3);
    EXPECT_EQ(fill.paint.fill, bar.color);

    EXPECT_EQ(tick.name, "tick");
    // 30 × 0.835 is 25.05, so the tick of width 1 starts at 24.55.
    EXPECT_DOUBLE_EQ(tick.frame.origin.x, 30 * 0.835 - 0.5); // centred on the mark
    EXPECT_EQ(tick.frame.width(), 1);
    EXPECT_EQ(tick.frame.height(), 3);
    EXPECT_EQ(tick.paint.fill, ContextBar::primary(platform::gfx::Appearance::dark));
    EXPECT_EQ(tick.opacity, 0.5);

    // No mark, no tick; a share below nothing fills nothing.
    const Node plain = ContextBar{-0.2, bar.color}.node();
    EXPECT_EQ(plain.find("tick"), nullptr);
    // The share is cut to 0, not passed on as a negative width, and the fill node stays in the
    // tree.
    ASSERT_NE(plain.find("fill"), nullptr);
    EXPECT_EQ(plain.find("fill")->frame.width(), 0);
}

TEST(ContextBarTest, BarOfAReading) {
    const ContextBar calm = ContextBar::of(ChatContext(80000, 200000));
    EXPECT_DOUBLE_EQ(calm.fraction, 0.4);
    EXPECT_EQ(calm.color, Color::system(Color::System::green));
    EXPECT_EQ(calm.width, 30);
    ASSERT_TRUE(calm.mark);
    // 0.835 of 200000 is 167000, so the mark stands 33000 before the end of the window.
    EXPECT_DOUBLE_EQ(*calm.mark, 0.835);

    const ContextBar big = ContextBar::of(ChatContext(100000, 200000, std::nullopt, false));
    EXPECT_EQ(big.color, ContextBar::yellow);
    EXPECT_EQ(big.color, Color::rgb(1, 0.839, 0.039, 1));
    EXPECT_FALSE(big.mark) << "no tick without auto-compaction";
}

TEST(ContextBarTest, RenderedBarIsClippedToItsRoundedFrame) {
    constexpr double scale = 8;
    const auto render = [&](const ContextBar& bar) {
        auto image = platform::gfx::render(listOf(bar), scale, background);
        // ASSERT needs a function that returns void, so the lambda uses EXPECT and hands back an
        // empty image on failure.
        EXPECT_TRUE(image);
        return image.value_or(Image());
    };
    const Color green = Color::system(Color::System::green);
    const Image marked = render(ContextBar{0.4, green, 30, 0.835});
    const Image plain = render(ContextBar{0.4, green});
    ASSERT_EQ(marked.pixelWidth(), 240);
    ASSERT_EQ(marked.pixelHeight(), 24);

    // The middle of the 24 pixel rows, where the rounded ends reach the full width of the bar.
    const int row = 12;
    // The fill ends at 12 points (96 px); the tick covers 24.55...25.55 points.
    EXPECT_EQ(marked.pixel(40, row), plain.pixel(40, row));
    EXPECT_NE(marked.pixel(40, row), marked.pixel(150, row)) << "fill against track";
    // Two pixels on either side of the fill's end at 96: 94 is still fill, 98 already track.
    EXPECT_EQ(marked.pixel(94, row), marked.pixel(40, row));
    EXPECT_EQ(marked.pixel(98, row), marked.pixel(150, row));
    EXPECT_NE(marked.pixel(200, row), plain.pixel(200, row)) << "the tick";
    // The tick covers about 196 to 204 pixels, so 192 and 208 lie just outside it and 200 inside.
    EXPECT_EQ(marked.pixel(192, row), plain.pixel(192, row));
    EXPECT_EQ(marked.pixel(208, row), plain.pixel(208, row));
    // The rounded corner leaves the canvas corner untouched.
    const Image empty = render(ContextBar{0, Color::clear(), 0});
    EXPECT_EQ(marked.pixel(0, 0), empty.pixel(0, 0));
    EXPECT_NE(marked.pixel(12, row), empty.pixel(12, row));

    // A tick left of the bar (a window below the compaction margin) and a fill
    // past its end are cut off.
    EXPECT_EQ(render(ContextBar{0.4, green, 30, -0.65}).pixel(0, row), plain.pixel(0, row));
    const Image full = render(ContextBar{1, green});
    // The fill would be 48 points wide and the tick would start at 35.5, both past the 30 points
    // of the bar. The whole row must match a full bar.
    const Image over = render(ContextBar{1.6, green, 30, 1.2});
    for (int x = 0; x < full.pixelWidth(); ++x)
        ASSERT_EQ(over.pixel(x, row), full.pixel(x, row)) << x;
}

TEST(ContextBarTest, PictureOfBars) {
    // Four bars on a dark menu background, for people to look at.
    const ContextBar bars[] = {
        ContextBar::of(ChatContext(80000, 200000)),
        ContextBar::of(ChatContext(150000, 200000, 150000)),
        ContextBar::of(ChatContext(84000, 200000, std::nullopt, false, false)),
        ContextBar::of(ChatContext(260000, 200000)),
    };
    DisplayList list;
    // Each bar takes 8 points, 3 of bar and 5 of gap, with 5 more at the end: 37 high for four
    // bars. The width is 30 with 8 on both sides.
    list.size = {46, 8.0 * std::size(bars) + 5};
    for (std::size_t i = 0; i < std::size(bars); ++i) {
        Node node = bars[i].node();
        node.frame.origin = {8, 5.0 + 8.0 * static_cast<double>(i)};
        list.add(std::move(node));
    }
    const auto folder = std::filesystem::path(TOVIRA_TEST_OUTPUT) / "context";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "context-bars.png").string();
    // Removing the old picture keeps a stale file from passing the read below.
    std::filesystem::remove(path);
    ASSERT_TRUE(platform::gfx::renderPNG(list, path, 8, background));
    auto image = Image::read(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 46 * 8);
    // The second bar is big: its fill is yellow.
    const Image::Pixel fill = image->pixel(8 * 8 + 40, (5 + 8 + 1) * 8 + 4);
    EXPECT_GT(fill.r, 240);
    EXPECT_GT(fill.g, 200);
    EXPECT_LT(fill.b, 40);
}
