// Layout tables on the fixed measurer: a font of 10 pt advances 5 pt per character and is 12.5 pt per line.

#include "platform/ui/Layout.h"

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// Passed to the Layout::make and renderView calls in these tests, so the text sizes expected below
// follow from character and line counts alone.
const FixedTextMeasurer measurer;
const Font ten = Font::system(10);

// The id is applied after the frame, so the frame looked up later is the w × h one. The rectangle
// has no size of its own and fills it.
View box(double w, double h, std::string id) {
    return rectangle().frame(w, h).id(std::move(id));
}

// A proposal of {} leaves both sides unspecified, so the view settles at its ideal size. Expected
// rects are x, y, width, height from the layout's top-left corner, and frames need list just the
// ids a case is about; the others go unchecked.
struct Case {
    const char* name;
    View view;
    Proposal proposal;
    Size size;
    std::vector<std::pair<std::string, Rect>> frames;
};

// Lays out each view afresh and compares its size, then its listed frames. A wrong size or rect is
// recorded and the loop goes on, with the trace naming the case.
void check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout = Layout::make(c.view, c.proposal, measurer);
        EXPECT_EQ(layout.size(), c.size);
        for (const auto& [id, expected] : c.frames) {
            auto frame = layout.frame(id);
            // ASSERT returns from check, not from the test: an unknown id ends this table early
            // because there is no frame to dereference, while the calling test carries on after
            // the call.
            ASSERT_TRUE(frame) << id;
            EXPECT_EQ(*frame, expected) << id;
        }
    }
}

} // namespace

TEST(Layout, Stacks) {
    // Larger than the content of the cases that use it, which shows that a stack of fixed boxes
    // shrinks to its children: 20 + 5 + 30 = 55 wide and 40 high, not 200 × 100.
    Proposal p{200, 100};
    // Alignment places a child in the stack's cross size: a 10 high box in a 40 high row sits at y
    // 0, 15 or 30, and a 20 wide box trailing in a 40 wide column at x 20. Without a spacing
    // argument children touch, so the spacer between two 10 wide boxes in 100 takes 80 and "b"
    // starts at 90. With no proposal a spacer falls back to its minimum: 10 + 8 + 10 = 28.
    check({
        {"row aligned to the top",
         hstack({box(20, 10, "a"), box(30, 40, "b")}, 5, VAlign::top),
         p,
         {55, 40},
         {{"a", {0, 0, 20, 10}}, {"b", {25, 0, 30, 40}}}},
        {"row centred",
         hstack({box(20, 10, "a"), box(30, 40, "b")}, 5),
         p,
         {55, 40},
         {{"a", {0, 15, 20, 10}}}},
        {"row aligned to the bottom",
         hstack({box(20, 10, "a"), box(30, 40, "b")}, 5, VAlign::bottom),
         p,
         {55, 40},
         {{"a", {0, 30, 20, 10}}}},
        {"column, leading",
         vstack({box(40, 10, "a"), box(20, 10, "b")}, 2, HAlign::leading),
         p,
         {40, 22},
         {{"a", {0, 0, 40, 10}}, {"b", {0, 12, 20, 10}}}},
        {"column, trailing",
         vstack({box(40, 10, "a"), box(20, 10, "b")}, 2, HAlign::trailing),
         p,
         {40, 22},
         {{"b", {20, 12, 20, 10}}}},
        // The text (flexibility 20) is offered half of 90 first and takes its natural 20; the rectangle
        // (unbounded) gets the remaining 70.
        {"least flexible child first",
         hstack({text("abcd", ten).id("t"), rectangle().id("r")}, 10),
         {100, 50},
         {100, 50},
         {{"t", {0, 18.75, 20, 12.5}}, {"r", {30, 0, 70, 50}}}},
        // Two shapes share evenly; a fixed frame takes its own width out of what is left first.
        {"even shares",
         hstack({rectangle().id("a"), box(10, 10, "f"), rectangle().id("b")}, 0),
         {110, 20},
         {110, 20},
         {{"a", {0, 0, 50, 20}}, {"f", {50, 5, 10, 10}}, {"b", {60, 0, 50, 20}}}},
        {"spacer pushes apart",
         hstack({box(10, 10, "a"), spacer(), box(10, 10, "b")}),
         {100, 20},
         {100, 10},
         {{"a", {0, 0, 10, 10}}, {"b", {90, 0, 10, 10}}}},
        {"spacer minimum at the ideal size",
         hstack({text("ab", ten).id("a"), spacer(8), text("cd", ten).id("b")}),
         {},
         {28, 12.5},
         {{"b", {18, 0, 10, 12.5}}}},
        {"vertical spacer",
         vstack({box(10, 10, "a"), spacer(), box(10, 10, "b")}),
         {50, 60},
         {10, 60},
         {{"b", {0, 50, 10, 10}}}},
        {"layered, top trailing",
         zstack({box(40, 30, "a"), box(10, 10, "b")}, Alignment::topTrailing),
         p,
         {40, 30},
         {{"b", {30, 0, 10, 10}}}},
        // Text wraps to the share it is offered: 60 - 10 spacing = 50, half of it 25 (5 characters).
        {"text wraps in a row",
         hstack({text("abcde fghij", ten).id("t"), rectangle().frame(25, 10)}, 10),
         {60, 100},
         {60, 25},
         {{"t", {0, 0, 25, 25}}}},
    });
}

TEST(Layout, PaddingAndFrames) {
    // The cases below start from this one value, so they rely on modifiers returning a new view
    // and leaving text10 as it is.
    View text10 = text("abcdefghij", ten).id("t"); // 50 × 12.5 on one line
    // Insets run top, leading, bottom, trailing: {1, 2, 3, 4} puts the text at (2, 1) and adds 6
    // to the width and 4 to the height. A finite minimum or maximum clamps the child's size, so
    // the padded 56 becomes 80 although 100 is offered, and the text lands at (80 - 56) / 2 + 2 =
    // 14. An infinite maximum takes the offer instead, but not below the minimum. A child larger
    // than its frame keeps its size and is centred past the edges: (20 - 50) / 2 = -15.
    check({
        {"padding per edge",
         text10.padding(EdgeInsets{1, 2, 3, 4}),
         {100, 100},
         {56, 16.5},
         {{"t", {2, 1, 50, 12.5}}}},
        {"fixed frame aligns the child",
         text10.frame(80, 20, Alignment::bottomTrailing),
         {},
         {80, 20},
         {{"t", {30, 7.5, 50, 12.5}}}},
        {"fixed frame with one side",
         text10.frame(std::nullopt, 30),
         {100, 100},
         {50, 30},
         {{"t", {0, 8.75, 50, 12.5}}}},
        {"minimum width",
         text10.frame(FlexFrameMod{.minWidth = 80}),
         {100, 100},
         {80, 12.5},
         {{"t", {15, 0, 50, 12.5}}}},
        {"maximum width wraps the child",
         text10.frame(FlexFrameMod{.maxWidth = 40}),
         {100, 100},
         {40, 25},
         {{"t", {0, 0, 40, 25}}}},
        {"infinite maximum takes the proposal",
         text10.frame(FlexFrameMod{.maxWidth = infinity}),
         {100, 100},
         {100, 12.5},
         {{"t", {25, 0, 50, 12.5}}}},
        {"infinite maximum keeps the minimum",
         text10.frame(FlexFrameMod{.minWidth = 120, .maxWidth = infinity, .alignment = Alignment::leading}),
         {100, 100},
         {120, 12.5},
         {{"t", {0, 0, 50, 12.5}}}},
        {"min and max clamp the padded child",
         text10.padding(EdgeInsets{1, 2, 3, 4}).frame(FlexFrameMod{.minWidth = 80, .maxWidth = 120}),
         {100, 100},
         {80, 16.5},
         {{"t", {14, 1, 50, 12.5}}}},
        {"maximum height",
         rectangle().id("r").frame(FlexFrameMod{.maxHeight = 30}),
         {50, 100},
         {50, 30},
         {{"r", {0, 0, 50, 30}}}},
        {"fixed size overflows its frame",
         text10.fixedSize().frame(20, 20),
         {},
         {20, 20},
         {{"t", {-15, 3.75, 50, 12.5}}}},
        {"one-line text is cut at the proposal",
         text("abcdefghij", ten).oneLine().id("t"),
         {30, 100},
         {30, 12.5},
         {{"t", {0, 0, 30, 12.5}}}},
        {"fixed line height",
         text("abc def ghi", ten).lineHeight(13).id("t"),
         {20, 100},
         {15, 39},
         {{"t", {0, 0, 15, 39}}}},
        {"offset moves nothing in layout",
         hstack({box(10, 10, "a").offset(5, 5), box(10, 10, "b")}),
         {},
         {20, 10},
         {{"a", {0, 0, 10, 10}}, {"b", {10, 0, 10, 10}}}},
    });
}

TEST(Layout, OverlayAlignments) {
    // The id is on the overlay alone, so the cases read where a 10 × 10 box lands on a 100 × 50
    // primary. Centred, that is (100 - 10) / 2 = 45 and (50 - 10) / 2 = 20.
    auto base = [](Alignment a) { return rectangle().frame(100, 50).overlay(box(10, 10, "o"), a); };
    // A background follows the same rule as an overlay: the 60 × 60 one is centred on the 40 × 20
    // primary at (-10, -20) and spills over without enlarging the layout.
    check({
        {"top leading", base(Alignment::topLeading), {}, {100, 50}, {{"o", {0, 0, 10, 10}}}},
        {"top trailing", base(Alignment::topTrailing), {}, {100, 50}, {{"o", {90, 0, 10, 10}}}},
        {"centre", base(Alignment::center), {}, {100, 50}, {{"o", {45, 20, 10, 10}}}},
        {"leading", base(Alignment::leading), {}, {100, 50}, {{"o", {0, 20, 10, 10}}}},
        {"trailing", base(Alignment::trailing), {}, {100, 50}, {{"o", {90, 20, 10, 10}}}},
        {"bottom leading", base(Alignment::bottomLeading), {}, {100, 50}, {{"o", {0, 40, 10, 10}}}},
        // An overlay is proposed the primary's size; the primary alone decides the size.
        {"overlay takes the primary's size",
         box(40, 20, "p").overlay(rectangle().id("o")),
         {},
         {40, 20},
         {{"o", {0, 0, 40, 20}}}},
        {"background behind",
         box(40, 20, "p").background(rectangle().frame(60, 60).id("g")),
         {},
         {40, 20},
         {{"g", {-10, -20, 60, 60}}}},
    });
}

TEST(Layout, GridScrollAndFirstThatFits) {
    std::vector<View> items;
    // Item 5 is taller than the rest, so the middle row grows to 30 and the 20 high items beside
    // it have room to be centred in.
    for (int i = 0; i < 7; ++i)
        items.push_back(box(20, i == 5 ? 30 : 20, "g" + std::to_string(i)));
    // Ten touching rows of 20 make the 200 high content; row i starts at 20 × i.
    std::vector<View> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back(box(50, 20, "i" + std::to_string(i)));
    // Grid cells centre their item: g4 is in column 1, which starts at 38, so x is 38 + 6 = 44,
    // and its row starts at 26, so y is 26 + 5 = 31. Frames inside a scroll include the offset,
    // hence i0 at -120. For i9 centring would ask for 190 - 30 = 160, but the offset stops at 200
    // - 60 = 140, leaving it at 180 - 140 = 40. An id that is not found leaves the offset at 0.
    check({
        // Three columns of 32 with 6 between; rows 20, 30 (item 5) and 20 high with 6 between.
        {"grid",
         grid(3, 32, 6, 6, items),
         {300, 300},
         {108, 82},
         {{"g0", {6, 0, 20, 20}},
          {"g4", {44, 31, 20, 20}},
          {"g5", {82, 26, 20, 30}},
          {"g6", {6, 62, 20, 20}}}},
        // Content 200 high in a 60 high area: i7 (midY 150) is centred at offset 120.
        {"scroll to an id, centred",
         scroll(vstack(rows), "i7"),
         {50, 60},
         {50, 60},
         {{"i7", {0, 20, 50, 20}}, {"i0", {0, -120, 50, 20}}}},
        {"scroll to an id near the end stops at the end",
         scroll(vstack(rows), "i9"),
         {50, 60},
         {50, 60},
         {{"i9", {0, 40, 50, 20}}}},
        {"scroll without a start item",
         scroll(vstack(rows), "none"),
         {50, 60},
         {50, 60},
         {{"i0", {0, 0, 50, 20}}}},
        {"first that fits takes the second when the first is too wide",
         firstThatFits({text("abcdefghij", ten).oneLine().id("wide"), text("abc", ten).id("narrow")},
                       Axes::horizontal),
         {30, 20},
         {15, 12.5},
         {{"narrow", {0, 0, 15, 12.5}}}},
        {"first that fits takes the first when it fits",
         firstThatFits({text("abcdefghij", ten).oneLine().id("wide"), text("abc", ten).id("narrow")},
                       Axes::horizontal),
         {60, 20},
         {50, 12.5},
         {{"wide", {0, 0, 50, 12.5}}}},
    });
    // The table sees the offset only through shifted frames; this reads the content height and
    // offset from the scroll's own element.
    Layout scrolled = Layout::make(scroll(vstack(rows), "i7"), {50, 60}, measurer);
    const auto& els = scrolled.elements();
    // Without this flag the loop would pass silently if no level 0 element held a ScrollNode.
    bool found = false;
    for (const auto& el : els)
        if (el.level == 0 && std::holds_alternative<ScrollNode>(el.view->node)) {
            EXPECT_EQ(el.contentHeight, 200);
            EXPECT_EQ(el.scrollOffset, 120);
            found = true;
        }
    EXPECT_TRUE(found);
    // Offered 30, the 50 wide first candidate is passed over, and looking up its id must then give
    // no frame.
    Layout narrow = Layout::make(
        firstThatFits({text("abcdefghij", ten).oneLine().id("wide"), text("abc", ten).id("narrow")},
                      Axes::horizontal),
        {30, 20}, measurer);
    EXPECT_FALSE(narrow.frame("wide")) << "the candidate not taken is not laid out";
}

TEST(Layout, ImagesKeepTheirAspectWhenAsked) {
    // Twice as wide as high, so a result that lost its aspect shows up in the numbers.
    auto picture = *platform::gfx::Image::bitmap(100, 50);
    // An image that is not resizable keeps 100 × 50 even when offered 10 × 10. Fitting into 40 ×
    // 40 gives 40 × 20, centred at y 10; filling 24 × 24 gives 48 wide, centred at x -12. The clip
    // does not alter the reported frame. In the 520 × 420 case nothing is proposed, so the maximum
    // does not scale the small picture up.
    check({
        {"natural size", image(picture).id("i"), {10, 10}, {100, 50}, {{"i", {0, 0, 100, 50}}}},
        {"stretched", image(picture).resizable().id("i"), {40, 40}, {40, 40}, {{"i", {0, 0, 40, 40}}}},
        {"fit",
         image(picture).resizable(ContentMode::fit).id("i").frame(40, 40),
         {},
         {40, 40},
         {{"i", {0, 10, 40, 20}}}},
        // Filling a 24 pt square: 48 × 24, centred, cut by the clip around it.
        {"fill",
         image(picture).resizable(ContentMode::fill).id("i").frame(24, 24).clipped(),
         {},
         {24, 24},
         {{"i", {-12, 0, 48, 24}}}},
        {"fit inside at most 520 × 420",
         image(picture)
             .resizable(ContentMode::fit)
             .frame(FlexFrameMod{.maxWidth = 520, .maxHeight = 420})
             .id("i"),
         {},
         {100, 50},
         {{"i", {0, 0, 100, 50}}}},
    });
    auto large = *platform::gfx::Image::bitmap(1000, 800);
    // The tighter side sets the scale: 520 / 1000 = 0.52 against 420 / 800 = 0.525, so the height
    // is 800 × 0.52 = 416. Here the id is on the image inside the frame.
    check({{"a large picture scaled down into at most 520 × 420",
            image(large)
                .resizable(ContentMode::fit)
                .id("i")
                .frame(FlexFrameMod{.maxWidth = 520, .maxHeight = 420}),
            {2000, 2000},
            {520, 416},
            {{"i", {0, 0, 520, 416}}}}});
}

TEST(Layout, CustomDrawingTakesTheOfferAndDrawsInItsFrame) {
    // {30, 3} is the size taken when nothing is proposed. The closure is given the size the view
    // ended up with, and draws a node half as wide so that the drawing can be told apart from the
    // view's frame.
    View bar = custom({30, 3}, [](Size size, double) {
        return std::vector<platform::gfx::Node>{platform::gfx::Node::rect(
            {0, 0, size.width / 2, size.height}, {Color::white(1), std::nullopt}, "half")};
    });
    Layout layout = Layout::make(hstack({bar.id("bar"), box(10, 10, "b")}, 10), {}, measurer);
    // The 10 high box sets the row's height, so the bar is centred at (10 - 3) / 2 = 3.5.
    EXPECT_EQ(layout.frame("bar"), (Rect{0, 3.5, 30, 3}));
    auto list = layout.draw();
    const auto* half = list.find("half");
    ASSERT_TRUE(half);
    // The node keeps the coordinates the closure gave it, relative to the view: y is 0 here
    // although the bar sits at 3.5.
    EXPECT_EQ(half->frame, (Rect{0, 0, 15, 3}));
    // x 20 lies beyond the drawn half, which ends at 15, but within the bar's 30 wide frame: hits
    // go by the frame, not by what is painted.
    EXPECT_EQ(layout.hit({20, 5})->id, "bar");
    EXPECT_EQ(Layout::make(bar.frame(FlexFrameMod{.maxWidth = infinity}), {100, 3}, measurer).size().width,
              100);
}

TEST(Layout, ViewsRenderStraightToPictures) {
    // The 30 × 20 canvas at scale 2 is 60 pixels wide, and the 10 × 10 view covers the first 20
    // pixels each way. Pixel (5, 5) is therefore blue, while (25, 5) is past its right edge and
    // stays transparent.
    auto picture = renderView(rectangle().fill(Color::rgb(0, 0, 1)).frame(10, 10), {30, 20}, measurer, 2);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), 60) << "the canvas is the panel";
    EXPECT_EQ(picture->pixel(5, 5), (platform::gfx::Image::Pixel{0, 0, 255, 255}))
        << "the view at the top left";
    EXPECT_EQ(picture->pixel(25, 5).a, 0);
}

TEST(Layout, AccessibilityItemsCarryTheirFrames) {
    // Box "b" has no accessibility label or role, so it must not appear in the list even though it
    // has an id and a frame.
    Layout layout = Layout::make(
        hstack({box(20, 10, "a").accessibility("Claude", "button"), box(30, 10, "b")}, 4), {}, measurer);
    EXPECT_EQ(layout.accessibilityItems(),
              (std::vector<Layout::AccessibilityItem>{{"Claude", "button", {0, 0, 20, 10}}}));
}

// A tile panel's column: the 88 pt tile over the 132 × 30 title box, 1 apart, padded by 24 with the
// trailing room after it. The tile's top-left corner lands at (46, 24) and the panel is 167 high.
TEST(Layout, TilePanelColumnPutsTheTileAt46And24) {
    double trailingRoom = 30;
    // The column is as wide as the title, 132, and centres the tile in it: 24 + (132 - 88) / 2 =
    // 46. The second padding adds room on the trailing side alone, so it widens the panel without
    // moving either child.
    View column = vstack({rectangle().frame(88, 88).id("tile"), empty().frame(132, 30).id("title")}, 1)
                      .padding(24)
                      .padding(EdgeInsets{0, 0, 0, trailingRoom});
    Layout layout = Layout::make(column, {}, measurer);
    // The height is 24 + 88 + 1 + 30 + 24 = 167, and the title starts at 24 + 88 + 1 = 113.
    EXPECT_EQ(layout.size(), (Size{132 + 48 + 30, 167}));
    EXPECT_EQ(layout.frame("tile"), (Rect{46, 24, 88, 88}));
    EXPECT_EQ(layout.frame("title"), (Rect{24, 113, 132, 30}));
}

// The status menu's tile row: eye 22, name column 110 (150 without a context bar), context bar 30,
// glyph 18, 10 apart, padded by 14 and 3, framed to 238 wide with its content leading.
TEST(Layout, MenuRowColumnsSumTo238) {
    for (bool context : {true, false}) {
        SCOPED_TRACE(context);
        // Without the context bar the name column takes over its 30 and one gap of 10. The columns
        // and gaps then come to 210 either way, and the 14 at both sides makes 238.
        double nameColumn = context ? 110 : 150;
        // The 43 characters need 215 on one line, more than either column, so the second candidate
        // is taken. Its text keeps its full width, starts at the leading edge and is clipped at
        // the column less 14.
        View fading =
            firstThatFits(
                {text("A rather long tile name that goes on and on", ten).oneLine(),
                 text("A rather long tile name that goes on and on", ten)
                     .oneLine()
                     .fixedSize()
                     .frame(FlexFrameMod{.maxWidth = nameColumn - 14, .alignment = Alignment::leading})
                     .clipped()},
                Axes::horizontal)
                .id("fading");
        // The 14 held back from the name is the gap of 6 plus the spacer's minimum of 8, so name,
        // gap and spacer fill the column exactly.
        std::vector<View> columns{
            symbol("eye", 13).frame(22, std::nullopt).id("eye"),
            hstack({fading, spacer(8)}, 6).frame(nameColumn, std::nullopt, Alignment::leading).id("name"),
        };
        if (context) columns.push_back(rectangle().frame(30, 19).id("context"));
        columns.push_back(symbol("star.fill", 13).frame(18, std::nullopt).id("glyph"));
        // Padding takes the horizontal amount first: 14 at the sides, and 3 above and below the 19
        // high row, which gives the height of 25.
        View row = hstack(columns, 10)
                       .frame(std::nullopt, 19)
                       .padding(14, 3)
                       .frame(238, std::nullopt, Alignment::leading);
        Layout layout = Layout::make(row, {300, 100}, measurer);
        EXPECT_EQ(layout.size(), (Size{238, 25}));
        EXPECT_EQ(layout.frame("eye")->minX(), 14);
        // Each column starts where the previous one ends plus 10: 14 + 22 + 10 = 46, then 46 + 110
        // + 10 = 166 for the context bar and 166 + 30 + 10 = 206 for the glyph. Without the bar,
        // 46 + 150 + 10 is 206 again.
        EXPECT_EQ(layout.frame("name")->minX(), 46);
        EXPECT_EQ(layout.frame("name")->width(), nameColumn);
        EXPECT_EQ(layout.frame("fading")->width(), nameColumn - 14)
            << "the name is cut at the column less 14";
        if (context) {
            EXPECT_EQ(layout.frame("context")->minX(), 166);
        }
        EXPECT_EQ(layout.frame("glyph")->minX(), 206);
        EXPECT_EQ(layout.frame("glyph")->maxX(), 224);
    }
}

// The glyph picker at 436 wide: 88 at the sides, 84 above the 30 high search box, 10 below it, and
// 5.6 rows of 38 (212.8) of the 7-column grid: 436 × 336.8.
TEST(Layout, GlyphPickerIs436By336Point8) {
    // 260 is the grid's width, 7 × 32 + 6 × 6, so side is 88 and top 84.
    double side = (436 - 260) / 2.0, top = side - 4;
    std::vector<View> cells;
    // 102 cells fill 15 rows, 564 high, or 570 with the padding below. Centring cell 50 needs an
    // offset of 282 - 106.4 = 175.6, well short of the end at 357.2, so the offset is not cut and
    // the centring check below holds.
    for (int i = 0; i < 102; ++i)
        cells.push_back(symbol("star.fill", 17).frame(32, 32).id("cell" + std::to_string(i)));
    View picker = vstack({field(FieldNode{}).frame(std::nullopt, 30).id("search"),
                          scroll(grid(7, 32, 6, 6, cells).padding(EdgeInsets{0, 0, 6, 0}), "cell50")
                              .frame(std::nullopt, 5.6 * 38)
                              .id("scroll")},
                         10)
                      .padding(EdgeInsets{top, side, 0, side});
    // The height is left open, so it is the sum of the parts: 84 + 30 + 10 + 212.8.
    Layout layout = Layout::make(picker, {436, std::nullopt}, measurer);
    EXPECT_EQ(layout.size().width, 436);
    // 5.6 has no exact binary form, so heights that involve it are compared with a tolerance.
    EXPECT_NEAR(layout.size().height, 336.8, 1e-9);
    EXPECT_EQ(layout.frame("search"), (Rect{88, 84, 260, 30}));
    // Cell 50 sits in row 7 (y 266 in the grid, 7 × 38): centred in the 212.8 high area.
    Rect scrollFrame = *layout.frame("scroll");
    Rect cell = *layout.frame("cell50");
    EXPECT_NEAR(cell.midY(), scrollFrame.midY(), 1e-9);
    // Cell 50 is 7 × 7 + 1, so it is in column 1, one step of 32 + 6 from the grid's left edge.
    EXPECT_EQ(cell.minX(), 88 + 38);
}

// The bubble row hangs off the tile's top-left corner moved by (64, 64); neighbours overlap by 6, so
// slot s is centred at (126 + 26 s, 104) in the panel.
TEST(Layout, BubbleSlotsAreCentredAt126Plus26sAnd104) {
    std::vector<View> bubbles;
    for (int s = 0; s < 4; ++s)
        bubbles.push_back(circle().frame(32, 32).id("slot" + std::to_string(s)));
    // The overlay starts at the tile's corner, (46, 24) in the panel. Moved by 64 and with half a
    // bubble added, slot 0 is centred at 46 + 64 + 16 = 126 and 24 + 64 + 16 = 104; the spacing of
    // -6 makes the step 32 - 6 = 26.
    View tile = rectangle()
                    .frame(88, 88)
                    .opacity(0.82)
                    .shadow(Color::black().withAlpha(0.35), 5, {0, 2})
                    .overlay(hstack(bubbles, -6).offset(64, 64), Alignment::topLeading);
    // The extra trailing room widens the panel to the right only, so the tile's corner stays where
    // the centres above need it.
    View panel = vstack({tile, empty().frame(132, 30)}, 1).padding(24).padding(EdgeInsets{0, 0, 0, 30 + 78});
    Layout layout = Layout::make(panel, {}, measurer);
    for (int s = 0; s < 4; ++s) {
        // drawnFrame includes the offset, which frame leaves out as it moves nothing in layout.
        auto drawn = layout.drawnFrame("slot" + std::to_string(s));
        ASSERT_TRUE(drawn);
        EXPECT_EQ(drawn->center(), (Point{126.0 + 26 * s, 104})) << s;
        // Hits must follow the drawn position too, and reach past the tile: its right edge is at
        // 134, while the last slot is centred at 204.
        auto hit = layout.hit({126.0 + 26 * s + (s < 3 ? -2 : 2), 104});
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->id, "slot" + std::to_string(s)) << "the later bubble lies on top of the overlap";
    }
}
