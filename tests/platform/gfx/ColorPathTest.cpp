/*
 * Checks colour conversions and vector paths against known numbers. Colours are read as hue,
 * saturation and brightness, rebuilt from those values, parsed from and written to hex text, and
 * taken through the linear and OKLab forms. Most comparisons allow a small error, while results
 * that must come out exactly use plain equality. The path tests build shapes and then look at both
 * the element list and the bounds, since a wrong corner or a stray element may leave one of the
 * two unchanged.
 */
#include "platform/gfx/Color.h"
#include "platform/gfx/Path.h"

#include <gtest/gtest.h>

using platform::gfx::Color;
using platform::gfx::Path;
using platform::gfx::Rect;

TEST(Color, HueSaturationBrightnessReadAndRebuild) {
    struct Case {
        Color color;
        double hue, saturation, brightness;
    };
    const Case cases[] = {
        {Color::rgb(1, 0, 0), 0, 1, 1},
        {Color::rgb(0, 1, 0), 1.0 / 3, 1, 1},
        {Color::rgb(0, 0, 1), 2.0 / 3, 1, 1},
        {Color::rgb(1, 0, 1), 5.0 / 6, 1, 1}, // magenta: the hue wraps below 1
        {Color::rgb(0.5, 0.25, 0.25), 0, 0.5, 0.5},
        {Color::white(0.4), 0, 0, 0.4}, // a grey has no hue and no saturation
        {Color::black(), 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color.description());
        EXPECT_NEAR(c.color.hue(), c.hue, 1e-12);
        EXPECT_NEAR(c.color.saturation(), c.saturation, 1e-12);
        EXPECT_NEAR(c.color.brightness(), c.brightness, 1e-12);
        // The colour is rebuilt from the table's numbers, not from the values just read, so an
        // error in reading cannot cancel an equal error in building.
        Color back = Color::hsb(c.hue, c.saturation, c.brightness, 0.5);
        EXPECT_NEAR(back.red, c.color.red, 1e-12);
        EXPECT_NEAR(back.green, c.color.green, 1e-12);
        EXPECT_NEAR(back.blue, c.color.blue, 1e-12);
        EXPECT_EQ(back.alpha, 0.5);
    }
    // A hue of 1 is the same as 0; saturation and brightness are clamped.
    EXPECT_EQ(Color::hsb(1, 1, 1), Color::rgb(1, 0, 0));
    // Saturation 3 and brightness 2 both come down to 1, while the hue of 0.5 is left as it is.
    EXPECT_EQ(Color::hsb(0.5, 3, 2), Color::hsb(0.5, 1, 1));
}

TEST(Color, HexTexts) {
    EXPECT_EQ(Color::hex("#19C37D"), Color::rgb255(0x19, 0xc3, 0x7d));
    EXPECT_EQ(Color::hex("ffffff"), Color::rgb(1, 1, 1));
    // Eight digits carry the alpha in the last two: 0x80 is 128, hence 128 / 255.
    EXPECT_EQ(Color::hex("#00000080")->alpha, 128 / 255.0);
    // Refused are a wrong number of digits (0, 3, 5 or 7), letters beyond F, and a leading space.
    for (const char* bad : {"", "#", "fff", "#19C37", "19C37DZ", "GGGGGG", "#19C37D0", " 19C37D"})
        EXPECT_FALSE(Color::hex(bad)) << bad;
    // Components are limited to 0...1 before they are written, and halves round up: 1.2 gives FF,
    // 0.5 * 255 = 127.5 gives 80, and -1 gives 00.
    EXPECT_EQ(Color::rgb(1.2, 0.5, -1).hexString(), "#FF8000");
    EXPECT_NE(Color::rgb(0.5, 0.5, 0.5).description(), Color::rgb(0.5, 0.5, 0.5, 0.9).description());
}

TEST(Color, TransferFunctionAndOKLab) {
    // 0.04045 is where the straight part of the sRGB curve meets the power part, so the list has
    // values on both sides of the join and on it.
    for (double c : {0.0, 0.02, 0.04045, 0.2, 0.5, 1.0})
        EXPECT_NEAR(Color::encoded(Color::linear(c)), c, 1e-7);
    EXPECT_NEAR(Color::linear(0.5), 0.214041, 1e-6);
    EXPECT_NEAR(Color::linear(0.04), 0.04 / 12.92, 1e-15); // the straight part near black
    struct Case {
        Color color;
        double L, a, b;
    };
    const Case cases[] = {
        {Color::rgb(1, 1, 1), 1, 0, 0},
        {Color::black(), 0, 0, 0},
        {Color::rgb(1, 0, 0), 0.627955, 0.224863, 0.125846},
        {Color::rgb(0, 1, 0), 0.866440, -0.233888, 0.179498},
        {Color::rgb(0, 0, 1), 0.452014, -0.032457, -0.311528},
    };
    for (const auto& c : cases) {
        auto lab = c.color.oklab();
        EXPECT_NEAR(lab.L, c.L, 1e-4) << c.color.description();
        EXPECT_NEAR(lab.a, c.a, 1e-4) << c.color.description();
        EXPECT_NEAR(lab.b, c.b, 1e-4) << c.color.description();
    }
}

TEST(Color, SystemColoursDependOnTheAppearance) {
    using S = Color::System;
    const S all[] = {S::red, S::orange, S::yellow, S::green, S::teal, S::blue, S::indigo, S::purple, S::pink};
    for (S s : all) {
        // Without a second argument the appearance is the dark one.
        Color dark = Color::system(s), light = Color::system(s, platform::gfx::Appearance::light);
        EXPECT_NE(dark, light);
        EXPECT_EQ(dark.alpha, 1);
    }
    EXPECT_EQ(Color::system(S::blue).hexString(), "#0A84FF");
}

TEST(Path, ShapesCloseAndKeepTheirBounds) {
    Path rounded = Path::roundedRect({10, 20, 40, 10}, 50); // radius limited to 5
    ASSERT_TRUE(rounded.bounds());
    EXPECT_EQ(*rounded.bounds(), Rect(10, 20, 40, 10));
    EXPECT_EQ(rounded.elements().back().op, Path::Op::close);
    // The first straight edge starts after the (limited) corner.
    EXPECT_EQ(rounded.elements()[0].points[0].x, 15);

    Path ellipse = Path::ellipse({0, 0, 20, 10});
    EXPECT_EQ(*ellipse.bounds(), Rect(0, 0, 20, 10));
    EXPECT_EQ(ellipse.elements().size(), 6u); // move, four quarter curves, close

    // A line without a current point starts a subpath; a close without one does nothing.
    Path p;
    // The close is ignored, the first line turns into a move to (3, 4), and the second is a real
    // line, which leaves two elements.
    p.close().line({3, 4}).line({5, 4});
    ASSERT_EQ(p.elements().size(), 2u);
    EXPECT_EQ(p.elements()[0].op, Path::Op::move);
    // The line from (3, 4) to (5, 4) moves to (4, 5)...(6, 5). A flat path still has bounds, here
    // of height 0, unlike the empty path below, which has none.
    EXPECT_EQ(*p.translated(1, 1).bounds(), Rect(4, 5, 2, 0));
    EXPECT_FALSE(Path().bounds());
}
