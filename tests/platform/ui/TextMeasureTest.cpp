/*
 * Holds two text measurers to one wrapping behaviour. The fixed one has simple metrics, so its
 * results are compared with exact numbers; the Pango one depends on the fonts of the machine, so
 * it is checked by ranges and by comparing its answers with one another.
 */
#include "platform/ui/TextMeasure.h"

#include <gtest/gtest.h>

using namespace platform::ui;

TEST(FixedTextMeasurer, WrapsAtSpacesAndBreaksLongWords) {
    FixedTextMeasurer m; // 10 pt: 5 per character, 12.5 per line
    Font ten = Font::system(10);
    struct Case {
        const char* text;
        double width;
        TextMeasurer::Wrapped expected;
    };
    const Case cases[] = {
        {"abc def", 100, {1, 35}},
        {"abc def", 35, {1, 35}},      // exactly fits
        {"abc def", 34.9, {2, 15}},    // one character short: the second word wraps
        {"abcdefghij", 20, {3, 20}},   // a long word breaks between characters (4 + 4 + 2)
        {"ab\ncdef gh", 100, {2, 35}}, // an explicit break always breaks
        {"", 100, {0, 0}},
        {"äöü", 100, {1, 15}}, // characters, not bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(m.wrap(c.text, ten, c.width), c.expected) << c.text << " at " << c.width;
    // The widest line counts: "cdef" is 4 characters of 5, so 20; the break itself adds nothing.
    EXPECT_EQ(m.naturalWidth("ab\ncdef", ten), 20);
    EXPECT_EQ(m.lineHeight(ten), 12.5);
    // Width 20 holds four characters, so each word gets its own line; the 13 passed in replaces
    // the natural 12.5, giving 2 * 13 = 26.
    EXPECT_EQ(m.wrappedHeight("abc def", ten, 20, 13), 26);
}

TEST(PangoTextMeasurer, MeasuresRealTextConsistently) {
    PangoTextMeasurer m;
    Font ten = Font::system(10, FontWeight::medium);
    Font twenty = Font::system(20, FontWeight::medium);
    std::string name = "Release notes for the spring update";
    double w10 = m.naturalWidth(name, ten);
    EXPECT_GT(w10, 100);
    EXPECT_NEAR(m.naturalWidth(name, twenty), 2 * w10, 0.02 * w10) << "unhinted widths scale with the size";
    // The 1% slack lets a bold face that is no wider than medium pass.
    EXPECT_GT(m.naturalWidth(name, Font::system(10, FontWeight::bold)), w10 * 0.99);
    EXPECT_GT(m.lineHeight(ten), 10);
    EXPECT_LT(m.lineHeight(ten), 16);

    auto one = m.wrap(name, ten, w10);
    EXPECT_EQ(one.lines, 1) << "the natural width holds the text on one line";
    // Two lines of 0.6 offer 1.2 times the natural width, which leaves room to break at a space.
    auto two = m.wrap(name, ten, w10 * 0.6);
    EXPECT_EQ(two.lines, 2);
    EXPECT_LE(two.width, w10 * 0.6);
    EXPECT_EQ(m.wrap(name, ten, w10 * 0.6), two) << "answers are the same when asked again";
    EXPECT_EQ(m.wrap("", ten, 50).lines, 0);
}
