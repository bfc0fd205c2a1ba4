// Effects of display-list nodes: gradients, inside strokes, masks, transforms, shadows and text.

#include "platform/gfx/Renderer.h"

#include <gtest/gtest.h>

using namespace platform::gfx;

namespace {

const Color red = Color::rgb(1, 0, 0);

// Puts one node alone on a canvas, 40 × 40 points unless told otherwise, so a probed pixel is a
// point of that canvas times the render scale.
DisplayList canvas(Node node, Size size = {40, 40}) {
    DisplayList list;
    list.size = size;
    list.add(std::move(node));
    return list;
}

} // namespace

TEST(RendererEffects, GradientFillAndInsideStroke) {
    Paint gradient;
    // The end points are fractions of the node's frame, here from the middle of its left edge to
    // the middle of its right. Pixel 20 has its centre at 20.5 of 40, so red is about 255 × (1 -
    // 0.5125) = 124, within the 8 levels allowed.
    gradient.gradient =
        LinearGradient{{{Color::rgb(1, 0, 0), 0}, {Color::rgb(0, 0, 1), 1}}, {0, 0.5}, {1, 0.5}};
    auto img = render(canvas(Node::rect({0, 0, 40, 10}, gradient)), 1);
    ASSERT_TRUE(img);
    EXPECT_GT(img->pixel(1, 5).r, 240);
    EXPECT_GT(img->pixel(38, 5).b, 240);
    EXPECT_NEAR(img->pixel(20, 5).r, 128, 8);

    // The last field puts the whole width inside the outline: 4 points from x = 10 cover 10...14.
    // A centred stroke would cover 8...12, painting pixel 9 and leaving 13 clear.
    Paint inside{std::nullopt, Stroke{red, 4, true}};
    img = render(canvas(Node::rect({10, 10, 20, 20}, inside)), 1);
    EXPECT_EQ(img->pixel(10, 20).a, 255) << "the stroke lies inside the edge";
    EXPECT_EQ(img->pixel(13, 20).a, 255);
    EXPECT_EQ(img->pixel(9, 20).a, 0) << "and nothing outside it";
    EXPECT_EQ(img->pixel(20, 20).a, 0);
}

TEST(RendererEffects, MaskTransformAndShadow) {
    // A red square masked by a gradient from opaque to clear.
    Node masked = Node::rect({0, 0, 40, 40}, Paint{red, std::nullopt});
    Paint fade;
    // Both stops are white and differ in alpha alone, so the fade comes from the mask's alpha. At
    // pixel 38 it is 1 - 38.5 / 40, about 10 levels of 255, hence the bound of 12.
    fade.gradient = LinearGradient{{{Color::white(1), 0}, {Color::white(1, 0), 1}}, {0, 0.5}, {1, 0.5}};
    masked.mask.push_back(Node::rect({0, 0, 40, 40}, fade));
    auto img = render(canvas(masked), 1);
    EXPECT_GT(img->pixel(0, 20).a, 240);
    EXPECT_LT(img->pixel(38, 20).a, 12);

    // A 10 × 10 square scaled by 2 about its centre covers (5...25) of its 10 pt offset.
    Node scaled = Node::rect({10, 10, 10, 10}, Paint{red, std::nullopt});
    // The rightmost step applies first, in the node's own coordinates: its corner 0 goes to -5,
    // -10 and then -5, which the frame's offset of 10 puts at 5. The far corner 10 ends at 15, so
    // at 25.
    scaled.transform =
        Affine::translation(5, 5).after(Affine::scaling(2, 2)).after(Affine::translation(-5, -5));
    img = render(canvas(scaled), 1);
    EXPECT_EQ(img->pixel(6, 6).a, 255);
    EXPECT_EQ(img->pixel(4, 6).a, 0);

    // A shadow offset 10 down, cast by the node's own drawing and by a given path.
    Node shadowed = Node::rect({10, 5, 20, 10}, Paint{Color::white(1), std::nullopt});
    // At scale 2 the node covers rows 10...29 and its shadow, 20 pixels lower, rows 30...49, so
    // row 44 meets shadow alone and row 70 lies well past the blur.
    shadowed.shadows.push_back(Shadow{Color::black(), 2, {0, 10}, std::nullopt});
    img = render(canvas(shadowed), 2);
    EXPECT_EQ(img->pixel(40, 20), (Image::Pixel{255, 255, 255, 255})) << "the node over its shadow";
    EXPECT_GT(img->pixel(40, 44).a, 200) << "the shadow 10 pt below";
    EXPECT_EQ(img->pixel(40, 70).a, 0);
    EXPECT_EQ(img->pixel(4, 44).a, 0) << "the shadow keeps the node's outline";

    // The group has no children and no paint, so what shows can come from the shadow's path alone.
    Node glow = Node::group({0, 0, 40, 40});
    glow.shadows.push_back(Shadow{red, 2, {}, Path::ellipse({10, 10, 20, 20})});
    img = render(canvas(glow), 1);
    EXPECT_GT(img->pixel(20, 20).a, 200) << "a shadow path casts a shadow of nothing drawn";
    EXPECT_EQ(img->pixel(2, 2).a, 0);
}

TEST(RendererEffects, TextIsDrawnInItsFrame) {
    TextRun run{"Hello", Font::system(14, FontWeight::bold), Color::white(1), 0, TextAlign::leading, false};
    auto img = render(canvas(Node::text({5, 5, 60, 20}, run), {80, 30}), 2);
    ASSERT_TRUE(img);
    int ink = 0, outside = 0;
    for (int y = 0; y < img->pixelHeight(); ++y)
        for (int x = 0; x < img->pixelWidth(); ++x) {
            // The frame (5, 5, 60, 20) at scale 2 is 10...129 across and 10...49 down. Ink is
            // counted instead of compared with exact glyph pixels, which depend on the font.
            bool inFrame = x >= 10 && x < 130 && y >= 10 && y < 50;
            (inFrame ? ink : outside) += img->pixel(x, y).a > 0;
        }
    EXPECT_GT(ink, 100);
    EXPECT_EQ(outside, 0);
}
