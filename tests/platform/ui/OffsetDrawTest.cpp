// Offsets move what they hold when drawn, by the same amount as hit testing and `drawnFrame` move it,
// whether the offset wraps a bare shape or further modifiers (a shadow, an overlay's content).

#include "platform/ui/Layout.h"
#include "platform/ui/TextMeasure.h"

#include <gtest/gtest.h>

using namespace platform::ui;

TEST(OffsetDraw, DrawnWhereHitAndDrawnFrameSayTheViewIs) {
    FixedTextMeasurer measurer;
    const Color red = Color::rgb(1, 0, 0);
    const View square = rectangle().fill(red).frame(10, 10);
    const View trees[] = {
        square.id("moved").offset(20, 5),
        square.id("moved").shadow(Color::black().withAlpha(0.3), 1).offset(20, 5),
        zstack({square.opacity(1).id("moved")}).offset(20, 5),
        rectangle()
            .fill(Color::clear())
            .frame(10, 10)
            .overlay(square.id("moved").offset(20, 5), Alignment::topLeading),
    };
    for (std::size_t i = 0; i < std::size(trees); ++i) {
        const View root = trees[i].frame(40, 20, Alignment::topLeading);
        auto layout = Layout::make(root, Proposal::of({40, 20}), measurer);
        EXPECT_EQ(layout.drawnFrame("moved"), Rect(20, 5, 10, 10)) << i;
        auto image = renderView(root, {40, 20}, measurer, 1);
        ASSERT_TRUE(image) << i;
        EXPECT_EQ(image->pixel(25, 10).r, 255) << i; // inside the moved square
        EXPECT_EQ(image->pixel(25, 10).a, 255) << i;
        EXPECT_EQ(image->pixel(5, 5).a, 0) << i; // where it stood before the offset
    }
}
