#include "brands/Knockout.h"

#include "platform/gfx/Renderer.h"
#include "platform/gfx/Svg.h"
#include "support/PackFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using platform::gfx::Color;
using platform::gfx::Image;
using platform::gfx::Size;
using Pixel = Image::Pixel;

TEST(Knockout, HullAreaOfRowSpans) {
    using S = Knockout::Span;
    struct Case {
        std::vector<S> spans;
        double area;
    };
    const Case cases[] = {
        {{}, 1},                                 // nothing: at least 1
        {{{0, 0, 0}}, 1},                        // one pixel
        {{{3, 2, 11}}, 10},                      // one row of ten
        {{{0, 0, 9}, {1, 0, 9}, {2, 0, 9}}, 30}, // a 10 x 3 block
        {{{0, 0, 0}, {1, 0, 1}, {2, 0, 2}}, 7},  // a staircase: hull (0,0) (1,0) (3,2) (3,3) (0,3)
        {{{0, 0, 9}, {1, 0, 0}, {2, 0, 0}}, 21}, // an L: hull (0,0) (10,0) (10,1) (1,3) (0,3)
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Knockout::hullArea(c.spans), c.area) << c.spans.size();
}

TEST(Knockout, TrimmedCentresASquareOnTheInk) {
    Image canvas = *Image::bitmap(Knockout::side, Knockout::side);
    for (int y = 100; y < 140; ++y)
        for (int x = 50; x < 70; ++x)
            canvas.setPixel(x, y, {255, 255, 255, 255});
    canvas.setPixel(10, 10, {20, 20, 20, 20}); // alpha 20 is no ink
    Image t = Knockout::trimmed(canvas);
    EXPECT_EQ(t.pixelWidth(), 40); // the taller side
    EXPECT_EQ(t.pixelHeight(), 40);
    EXPECT_EQ(t.size(), (Size{64, 64}));
    // Square left = (50 + 69) / 2 - 20 = 39, top = (100 + 139) / 2 - 20 = 99.
    EXPECT_EQ(t.pixel(50 - 39, 100 - 99).a, 255);
    EXPECT_EQ(t.pixel(10, 1).a, 0);
    EXPECT_EQ(t.pixel(0, 0).a, 0);

    // Near the edge the square is pushed back inside.
    Image corner = *Image::bitmap(Knockout::side, Knockout::side);
    for (int y = 250; y < 256; ++y)
        for (int x = 0; x < 30; ++x)
            corner.setPixel(x, y, {255, 255, 255, 255});
    Image c = Knockout::trimmed(corner);
    EXPECT_EQ(c.pixelWidth(), 30);
    EXPECT_EQ(c.pixel(0, 29).a, 255);
    EXPECT_EQ(c.pixel(29, 29).a, 255);

    Image blank = *Image::bitmap(Knockout::side, Knockout::side);
    EXPECT_TRUE(Knockout::trimmed(blank).sharesPixelsWith(blank));
}

TEST(Knockout, BadgesBecomeTheirCutOutLogo) {
    PackFolder pack;
    auto badge = SimpleIcons::image("badge");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->size(), (Size{64, 64}));
    // The plus spans 16 of the 24 units: about 171 pixels, trimmed to a square around it.
    EXPECT_NEAR(badge->pixelWidth(), 171, 3);
    EXPECT_EQ(badge->pixelWidth(), badge->pixelHeight());
    int mid = badge->pixelWidth() / 2;
    EXPECT_EQ(badge->pixel(mid, mid), (Pixel{0xE0, 0x1E, 0x5A, 255})); // the logo, in the brand colour
    EXPECT_EQ(badge->pixel(mid, 3), (Pixel{0xE0, 0x1E, 0x5A, 255}));   // an arm of the plus
    EXPECT_EQ(badge->pixel(3, 3), Pixel{});                            // the badge around it is gone

    auto dark = SimpleIcons::image("darkbadge"); // black badge: drawn white, knocked out in white
    ASSERT_TRUE(dark);
    EXPECT_LT(dark->pixelWidth(), 256);
    EXPECT_EQ(dark->pixel(dark->pixelWidth() / 2, dark->pixelHeight() / 2), (Pixel{255, 255, 255, 255}));

    auto dir = std::filesystem::path(TOVIRA_TEST_OUTPUT) / "gfx";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(badge->writePNG((dir / "knockout-badge.png").string()));
}

TEST(Knockout, OtherShapesAreNoBadges) {
    PackFolder pack;
    struct Case {
        const char* slug;
        const char* why;
    };
    const Case cases[] = {
        {"plain", "no holes: the outside reaches around the logo"},
        {"blob", "the hole fills its own hull"},
        {"smallbadge", "the badge spans less than 80 % of the square"},
    };
    for (const auto& c : cases) {
        auto rendered = SimpleIcons::image(c.slug);
        ASSERT_TRUE(rendered) << c.slug;
        EXPECT_EQ(rendered->pixelWidth(), 256) << c.why; // the rendered icon, untouched
    }

    // Pictures of any shape are fitted into the square first: a wide badge works the same way.
    auto wide = platform::gfx::svg::render(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="128" height="64" viewBox="0 0 48 24">)"
        R"(<path fill="#FFFFFF" d="M24 0A12 12 0 1 1 24 24A12 12 0 1 1 24 0Z M21 4V9H16V15H21V20H27V15H32V9H27V4Z"/></svg>)");
    ASSERT_TRUE(wide);
    auto g = Knockout::glyph(*wide, Color::rgb(0, 1, 0));
    EXPECT_FALSE(g) << "fitted, the disc spans only half the square's height";
    EXPECT_FALSE(Knockout::glyph(Image{}, Color::rgb(0, 1, 0)));
}
