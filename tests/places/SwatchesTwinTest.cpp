// The twin of an outline: the case of the colour row whose colour matches it in OKLab.

#include "places/Swatches.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

double distance(Outline a, Outline b) {
    const auto x = *Swatches::lab(*a.color()), y = *Swatches::lab(*b.color());
    return std::hypot(x.L - y.L, x.a - y.a, x.b - y.b);
}

TEST(SwatchesTwin, EveryColouredOutlineIsItsOwnTwin) {
    EXPECT_EQ(Swatches::twin(Outline::none), std::nullopt);
    for (Outline outline : Outline::everyCase) {
        if (outline == Outline::none) continue;
        EXPECT_EQ(Swatches::twin(outline), outline) << outline.rawValue();
    }
}

TEST(SwatchesTwin, NearNeighboursDoNotTakeTheTwinsPlace) {
    // Gemini's blue lies within the twin distance of the system blue, an earlier case; the exact match
    // still wins over the earlier near one.
    ASSERT_LT(distance(Outline::gemini, Outline::blue), Swatches::twinDistance);
    EXPECT_EQ(Swatches::twin(Outline::gemini), Outline::gemini);
    EXPECT_EQ(Swatches::twin(Outline::blue), Outline::blue);
}

TEST(SwatchesTwin, LabOfReferenceColours) {
    const auto white = *Swatches::lab(platform::gfx::Color::white(1));
    EXPECT_NEAR(white.L, 1, 1e-6);
    EXPECT_NEAR(white.a, 0, 1e-6);
    EXPECT_NEAR(white.b, 0, 1e-6);
    // The published OKLab value of sRGB red.
    const auto red = *Swatches::lab(platform::gfx::Color::rgb(1, 0, 0));
    EXPECT_NEAR(red.L, 0.62796, 1e-4);
    EXPECT_NEAR(red.a, 0.22486, 1e-4);
    EXPECT_NEAR(red.b, 0.12585, 1e-4);
}

} // namespace
