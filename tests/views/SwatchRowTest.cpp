// The row of outline swatches: which cases it shows, where, how "none" looks, and what a click picks;
// a picture of two rows.
#include "views/SwatchRow.h"

#include "platform/ui/Host.h"
#include "platform/ui/Layout.h"
#include "support/VirtualLoopTest.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace platform::ui;

namespace {

const FixedTextMeasurer fixed;

std::vector<std::string> names(const std::vector<Outline>& outlines) {
    std::vector<std::string> out;
    for (const Outline o : outlines)
        out.emplace_back(o.rawValue());
    return out;
}

} // namespace

TEST(SwatchesTest, StandardRedShowsFourteenWithNoneFilledRed) {
    // The standard outline gets no swatch of its own, since "none" already stands for it. That is
    // why red leaves 14 swatches and a standard of none leaves 15.
    const auto shown = Swatches::order(Outline::red);
    ASSERT_EQ(shown.size(), 14u);
    EXPECT_EQ(shown.front().value, Outline::none);
    for (const Outline o : shown)
        EXPECT_NE(o.value, Outline::red);
    // "none" borrows the standard's colour and the others use their own. With no standard colour
    // to borrow there is no fill at all.
    EXPECT_EQ(Swatches::fill(Outline::none, Outline::red), Outline(Outline::red).color());
    EXPECT_EQ(Swatches::fill(Outline::blue, Outline::red), Outline(Outline::blue).color());
    EXPECT_FALSE(Swatches::fill(Outline::none, Outline::none));
    // The gaps share what is left of the width: 436 - 2 * 28 - 14 * 16 - 6 = 150 over 13 gaps. A
    // fifteenth swatch takes 16 more points, which gives 134 over 14.
    EXPECT_DOUBLE_EQ(Swatches::spacing(14), 150.0 / 13);
    EXPECT_EQ(names(Swatches::order(Outline::none)).size(), 15u);
    EXPECT_DOUBLE_EQ(Swatches::spacing(15), 134.0 / 14);
    EXPECT_EQ(Swatches::width, 436);
    ASSERT_TRUE(Swatches::twin(Outline::gemini));
    EXPECT_EQ(Swatches::twin(Outline::gemini)->value, Outline::gemini);
    EXPECT_FALSE(Swatches::twin(Outline::none));
}

TEST(SwatchesTest, RowFillsItsWidthWhateverTheCount) {
    struct Case {
        Outline standard;
        std::size_t count;
        double spacing;
    };
    for (const Case c : {Case{Outline::red, 14, 150.0 / 13}, Case{Outline::none, 15, 134.0 / 14}}) {
        SCOPED_TRACE(std::string(c.standard.rawValue()));
        const View row = Swatches::body(Outline::none, c.standard, {});
        // With no size proposed, the 436 points must come from the swatches, gaps and margins
        // themselves and not from a container stretching the row.
        const Layout layout = Layout::make(row, Proposal::unspecified(), fixed);
        EXPECT_NEAR(layout.size().width, 436, 1e-9);
        EXPECT_NEAR(layout.size().height, 28, 1e-9);
        const auto shown = Swatches::order(c.standard);
        ASSERT_EQ(shown.size(), c.count);
        const auto first = layout.frame("none");
        ASSERT_TRUE(first);
        EXPECT_DOUBLE_EQ(first->minX(), 28);
        EXPECT_EQ(first->size, Size(16, 16));
        // 6 extra points after "none", then the even spacing.
        EXPECT_NEAR(layout.frame(shown[1].rawValue())->minX(), 28 + 16 + 6 + c.spacing, 1e-9);
        // Starts at 2 because the step from "none" to the first colour also holds the 6 extra
        // points. The steps checked here are equal, about 27.54 points for 14 swatches.
        for (std::size_t i = 2; i < shown.size(); ++i)
            EXPECT_NEAR(layout.frame(shown[i].rawValue())->minX() -
                            layout.frame(shown[i - 1].rawValue())->minX(),
                        16 + c.spacing, 1e-9);
        EXPECT_NEAR(layout.frame(shown.back().rawValue())->maxX(), 436 - 28, 1e-9);
    }
}

TEST(SwatchesTest, ClickPicksOnlyInsideTheCircle) {
    // Declared before the host, whose pick callback refers to it.
    std::vector<std::string> picked;
    Host host(
        [&](Locals&) {
            return Swatches::body(Outline::teal, Outline::red,
                                  [&](Outline o) { picked.emplace_back(o.rawValue()); });
        },
        {436, 28}, fixed);
    // Read from the host's own layout, so the taps follow the swatch if the spacing changes. The
    // corner tap below lies 7.5 points from the centre on both axes, about 10.6 away, beyond the
    // circle's radius of 8.
    const Rect teal = *host.layout().frame("teal");
    EXPECT_TRUE(host.tap(teal.center()));
    host.tap({teal.minX() + 0.5, teal.minY() + 0.5}); // the frame's corner, outside the circle
    host.tap(host.layout().frame("none")->center());
    // Two entries for three taps: the corner tap added nothing, and "none" can be picked like a
    // colour.
    EXPECT_EQ(picked, (std::vector<std::string>{"teal", "none"}));
}

TEST(SwatchesTest, PictureOfTwoRows) {
    PangoTextMeasurer measurer;
    Host host(
        [](Locals&) {
            return vstack({Swatches::body(Outline::none, Outline::red, {}),
                           Swatches::body(Outline::gemini, Outline::none, {})})
                .background(fill(Color::rgb(0.17, 0.17, 0.19, 1)));
        },
        {436, 56}, measurer);
    const auto folder = std::filesystem::path(TOVIRA_TEST_OUTPUT) / "menus";
    std::filesystem::create_directories(folder);
    auto image = host.render(3, 0);
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->writePNG((folder / "swatches.png").string()));
    // The first swatch of the top row is filled red; of the bottom row it is a ring, empty inside.
    const auto red = *Outline(Outline::red).color();
    // The picture is drawn at 3 pixels a point. The first swatch runs from 28 to 44, so its centre
    // is at 36, and 14 is half the row's height.
    const auto px = image->pixel(36 * 3, 14 * 3);
    EXPECT_NEAR(px.r, red.red * 255, 3);
    EXPECT_NEAR(px.g, red.green * 255, 3);
    // The lower row starts at y 28 and its first swatch is centred on (36, 42). The point (32, 38)
    // is about 5.7 points from there, within the ring's radius of 8.
    const auto ringInside = image->pixel(int(32 * 3), int((28 + 10) * 3));
    // x 5 lies in the 28-point left margin, where nothing but the background is drawn. An equal
    // red value means the ring has no fill.
    const auto ground = image->pixel(5 * 3, 40 * 3);
    EXPECT_EQ(ringInside.r, ground.r);
}
