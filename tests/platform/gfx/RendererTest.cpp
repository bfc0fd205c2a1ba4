#include "platform/gfx/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;
using namespace platform::gfx;
using Pixel = Image::Pixel;

namespace {

const Color red = Color::rgb(1, 0, 0);
const Color blue = Color::rgb(0, 0, 1);

Paint fill(Color c) {
    return Paint{c, std::nullopt};
}

} // namespace

TEST(Renderer, RectangleAndCirclePixels) {
    DisplayList list;
    list.size = {40, 20};
    list.add(Node::rect({2, 3, 10, 5}, fill(red), "box"));
    list.add(Node::ellipse({20, 0, 20, 20}, fill(blue), "disc"));
    auto img = render(list, 2);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixelWidth(), 80);
    EXPECT_EQ(img->pixelHeight(), 40);
    EXPECT_EQ(img->size(), (Size{40, 20}));

    // The rectangle covers pixels 4...23 across and 6...15 down, with crisp edges.
    struct Probe {
        int x, y;
        Pixel expected;
    };
    const Probe probes[] = {
        {4, 6, {255, 0, 0, 255}},   {23, 15, {255, 0, 0, 255}}, {3, 6, {0, 0, 0, 0}},
        {24, 10, {0, 0, 0, 0}},     {10, 5, {0, 0, 0, 0}},      {10, 16, {0, 0, 0, 0}},
        {60, 20, {0, 0, 255, 255}}, // the disc's centre
        {42, 2, {0, 0, 0, 0}},      // a corner of its frame, outside the circle
        {79, 39, {0, 0, 0, 0}},
    };
    for (const auto& p : probes)
        EXPECT_EQ(img->pixel(p.x, p.y), p.expected) << p.x << "," << p.y;

    // Inside the circle of radius 20 px around (60, 20) and outside it, away from the anti-aliased rim.
    for (int y = 0; y < 40; ++y)
        for (int x = 40; x < 80; ++x) {
            double d = std::hypot(x + 0.5 - 60, y + 0.5 - 20);
            Pixel px = img->pixel(x, y);
            if (d < 19) {
                EXPECT_EQ(px.a, 255) << x << "," << y;
            }
            if (d > 21) {
                EXPECT_EQ(px.a, 0) << x << "," << y;
            }
            if (d > 19.9 && d < 20.1) {
                EXPECT_TRUE(px.a > 40 && px.a < 215) << x << "," << y << " " << int(px.a);
            }
            EXPECT_EQ(px.r, 0);
            EXPECT_EQ(px.b, px.a); // pure blue, premultiplied
        }
}

TEST(Renderer, OpacityClipStrokeAndNesting) {
    DisplayList list;
    list.size = {30, 10};
    // Half-opaque group: two overlapping children composite first, then fade as one.
    Node group = Node::group({0, 0, 10, 10});
    group.opacity = 0.5;
    group.add(Node::rect({0, 0, 10, 10}, fill(red))).add(Node::rect({0, 0, 5, 10}, fill(blue)));
    list.add(group);
    // A child larger than its clipping parent, which is placed at (10, 0).
    Node clipper = Node::roundedRect({10, 0, 10, 10}, 0, Paint{});
    clipper.clipsToFrame = true;
    clipper.add(Node::rect({-5, -5, 30, 30}, fill(red)));
    list.add(clipper);
    // A stroke of width 2 centred on the outline of an unfilled square.
    list.add(Node::rect({23, 1, 6, 8}, Paint{std::nullopt, Stroke{blue, 2}}));

    auto img = render(list, 1, Color::black());
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixel(2, 5), (Pixel{0, 0, 128, 255})); // half blue over black, not half of red-then-blue
    EXPECT_EQ(img->pixel(7, 5), (Pixel{128, 0, 0, 255}));
    EXPECT_EQ(img->pixel(10, 0), (Pixel{255, 0, 0, 255})); // inside the clip
    EXPECT_EQ(img->pixel(20, 5), (Pixel{0, 0, 0, 255}));   // the child's overflow is cut off
    EXPECT_EQ(img->pixel(21, 5), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(img->pixel(22, 5), (Pixel{0, 0, 255, 255})); // the stroke covers 22...24 around x = 23
    EXPECT_EQ(img->pixel(23, 5), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(img->pixel(24, 5), (Pixel{0, 0, 0, 255})); // unfilled inside

    EXPECT_FALSE(render(DisplayList{}, 1)); // no canvas
}

TEST(Renderer, ImagesStretchOverTheirFrameAndListsWritePng) {
    Image checker = *Image::bitmap(2, 2);
    checker.setPixel(0, 0, {255, 255, 255, 255});
    checker.setPixel(1, 1, {255, 255, 255, 255});

    DisplayList list;
    list.size = {88, 88};
    list.add(Node::roundedRect({4, 4, 80, 80}, 20, fill(Color::white(0.16)), "tile"));
    Node ring =
        Node::ellipse({24, 24, 40, 40}, Paint{std::nullopt, Stroke{Color::system(Color::System::teal), 3}});
    ring.name = "ring";
    list.add(ring);
    list.add(Node::image({34, 34, 20, 20}, checker, "mark"));
    ASSERT_NE(list.find("mark"), nullptr);
    EXPECT_EQ(list.find("ring")->paint.stroke->width, 3);

    auto img = render(list, 2);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixel(70, 70), (Pixel{255, 255, 255, 255})); // top-left quarter of the picture
    EXPECT_NEAR(img->pixel(100, 70).r, 41, 1);                  // top-right quarter: the tile shows through
    EXPECT_EQ(img->pixel(100, 70).a, 255);
    EXPECT_EQ(img->pixel(9, 9).a, 0); // the tile's rounded corner

    auto dir = fs::path(TOVIRA_TEST_OUTPUT) / "gfx";
    fs::create_directories(dir);
    auto file = dir / "display-list.png";
    fs::remove(file);
    ASSERT_TRUE(renderPNG(list, file.string(), 2));
    auto back = Image::read(file.string());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 176);
}
