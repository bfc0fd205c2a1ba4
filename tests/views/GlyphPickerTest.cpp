// The thin scroll view (thumb geometry, fades on the virtual clock, what counts as activity) and the
// glyph picker (search, start item, size, picking); a picture of the picker searched and scrolled.
#include "views/GlyphPicker.h"
#include "views/ThinScrollView.h"

#include "platform/ui/Host.h"
#include "platform/ui/Layout.h"
#include "support/VirtualLoopTest.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace platform::ui;
using Thumb = ThinScrollView::Thumb;

namespace {

// The fixed character widths keep the exact coordinates below independent of the fonts installed.
const FixedTextMeasurer fixed;

std::vector<std::string> names(std::string_view query) {
    std::vector<std::string> out;
    for (auto n : GlyphPicker::matching(query))
        out.emplace_back(n);
    return out;
}

// A column of `rows` 10-point rows in a scroll view `viewport` high.
View column(Locals& local, int rows, std::string startAt = {}) {
    std::vector<View> items;
    for (int i = 0; i < rows; ++i)
        items.push_back(rectangle().frame(50, 10).id("row" + std::to_string(i)));
    // The id "list" prefixes the names read further down, such as "list.thumb.bar". The rows
    // touch, so 100 of them are 1000 high and row n starts at 10n.
    return ThinScrollView{"list", vstack(std::move(items)), std::move(startAt)}.body(local);
}

class ThinScroll : public VirtualLoopTest {
  protected:
    // Updates first, because a pointer move, a scroll or a timer may have changed state since the
    // last build. The flag tells whether the thumb should show, not how far its fade has got.
    bool shown(Host& host) {
        host.update();
        return host.locals().get(LocalKey<bool>{"list.thumb"});
    }
    // The animation record on the thumb as last built.
    std::optional<Animation> thumbAnimation(Host& host) {
        host.update();
        // A negative index means the thumb was not built, as when the content fits. That gives no
        // animation, as does a thumb without an animation modifier.
        const int e = host.layout().element("list.thumb");
        if (e < 0) return std::nullopt;
        if (auto* a = host.layout().elements()[e].view->find<AnimationMod>()) return a->animation;
        return std::nullopt;
    }
};

} // namespace

TEST(ThinScrollGeometry, ThumbHeightTravelAndPosition) {
    struct Case {
        double viewport, content, offset;
        std::optional<Thumb> thumb;
    };
    // A thumb is its height, its travel and how far it has moved. The track is the viewport less
    // 6: for 200 over 400 it is 194, the thumb 194 × 200 ÷ 400 = 97, the travel 194 − 97 = 97, and
    // offset 100 of a possible 200 moves it 48.5. In a viewport of 20 the least height exceeds the
    // track of 14, so the travel stops at 0.
    const Case cases[] = {
        {100, 1000, 0, Thumb{20, 74, 0}},     // the least height: 94 × 100 ÷ 1000 is 9.4
        {100, 1000, 900, Thumb{20, 74, 74}},  // at the end
        {200, 400, 100, Thumb{97, 97, 48.5}}, // scrolled halfway
        {200, 400, -30, Thumb{97, 97, 0}},    // bouncing above the top
        {200, 400, 260, Thumb{97, 97, 97}},   // and past the bottom
        {20, 400, 200, Thumb{20, 0, 0}},      // no travel at all
        {100, 100, 0, std::nullopt},          // content that fits: no thumb
        {100, 60, 0, std::nullopt},           {0, 60, 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThinScrollView::thumb(c.viewport, c.content, c.offset), c.thumb)
            << c.viewport << " " << c.content << " " << c.offset;
    // NaN compares false with everything and can slip through a clamp; the thumb must still get a
    // real position, the top.
    const auto nan = ThinScrollView::thumb(100, 1000, std::nan(""));
    ASSERT_TRUE(nan);
    EXPECT_EQ(nan->moved, 0);
}

TEST_F(ThinScroll, FadesInOnEntryAndOutAfterIdling) {
    Host host([](Locals& local) { return column(local, 100); }, {100, 100}, fixed);
    host.update();
    loop().drain();
    EXPECT_FALSE(shown(host)) << "nothing moved yet";
    // The bar has its frame even while hidden. Being 3 wide and 3 from the right edge puts it at
    // 100 − 3 − 3 = 94.
    const auto thumb = host.layout().drawnFrame("list.thumb.bar");
    ASSERT_TRUE(thumb);
    EXPECT_EQ(*thumb, Rect(94, 3, 3, 20)) << "3 from the trailing edge and the top";

    host.pointerMoved(Point{50, 50});
    EXPECT_TRUE(shown(host));
    EXPECT_EQ(thumbAnimation(host), (Animation{Curve::easeOut(), 0.15, "1"}));
    host.pointerMoved(std::nullopt); // leaving changes nothing at once
    // 1.19 and then 1.21 seconds bracket the idle time of 1.2. No virtual time passes between
    // entering and leaving, so it runs from both alike.
    loop().advance(1.19);
    EXPECT_TRUE(shown(host));
    loop().advance(0.02);
    EXPECT_FALSE(shown(host));
    EXPECT_EQ(thumbAnimation(host), (Animation{Curve::easeOut(), 0.4, "0"}));
}

TEST_F(ThinScroll, ScrollingIsActivityBeyondHalfAPoint) {
    Host host([](Locals& local) { return column(local, 100); }, {100, 100}, fixed);
    host.update();
    loop().drain();
    host.scroll({50, 50}, 0.5);
    host.update();
    loop().drain();
    EXPECT_FALSE(shown(host)) << "half a point is not activity";
    // The offset is now 0.9, yet the thumb stays hidden: a move is measured from the offset just
    // before it, so small moves do not add up.
    host.scroll({50, 50}, 0.4);
    host.update();
    loop().drain();
    EXPECT_FALSE(shown(host));
    EXPECT_NEAR(host.locals().get(LocalKey<ScrollMetrics>{"list.thumb.metrics"}).offset, 0.9, 1e-9);
    host.scroll({50, 50}, 100);
    host.update();
    loop().drain();
    EXPECT_TRUE(shown(host));
    // Scrolling on keeps it shown, with no new fade-in, until 1.2 s after the last move.
    loop().advance(1);
    // This move comes 1 s after the first and restarts the idle time. At the next check 2 s have
    // passed since the first move but 1 s since this one.
    host.scroll({50, 50}, 100);
    host.update();
    loop().drain();
    loop().advance(1);
    EXPECT_TRUE(shown(host));
    EXPECT_EQ(thumbAnimation(host)->value, "1");
    loop().advance(0.25);
    EXPECT_FALSE(shown(host));
    // Content 1000 high in 100: the thumb (20 high) has moved 74 × 200 ÷ 900 down its track.
    EXPECT_NEAR(host.layout().drawnFrame("list.thumb.bar")->minY(), 3 + 74 * 200.9 / 900, 1e-9);
}

TEST_F(ThinScroll, StartItemIsCentredAndShowsTheThumb) {
    Host host([](Locals& local) { return column(local, 100, "row50"); }, {100, 100}, fixed);
    host.update();
    loop().drain();
    // Row 50 spans 500 to 510, so its middle is 505; half the viewport less gives the offset that
    // centres it.
    EXPECT_EQ(host.scrollOffset(), 505 - 50);
    // No pointer has entered, so the jump to the start item has shown the thumb by itself.
    EXPECT_TRUE(shown(host));
    loop().advance(1.25);
    EXPECT_FALSE(shown(host));

    Host fits([](Locals& local) { return column(local, 5); }, {100, 100}, fixed);
    fits.update();
    loop().drain();
    fits.pointerMoved(Point{50, 50});
    fits.update();
    EXPECT_FALSE(fits.layout().frame("list.thumb")) << "content that fits has no thumb";
}

TEST(GlyphPickerSearch, MatchesNamesPartsAndWords) {
    using V = std::vector<std::string>;
    // "sparkles", "cpu.fill" and "target" do not contain "ai" and match through their search
    // words; the other two match by name. Both kinds are mixed in one order.
    EXPECT_EQ(names("ai"), (V{"sparkles", "brain.head.profile", "cpu.fill", "airplane", "target"}));
    EXPECT_EQ(names("AI "), names("ai"));
    EXPECT_EQ(names("mu"), (V{"music.note", "headphones", "guitars.fill", "pianokeys"}));
    EXPECT_EQ(names("set"), (V{"gearshape.fill", "slider.horizontal.3"}));
    EXPECT_EQ(names("pin"), V{"mappin"});
    EXPECT_EQ(names("3d"), V{"cube.fill"});
    EXPECT_EQ(names("doc.t"), V{"doc.text.fill"});
    // The query is exactly the word list of "checklist", yet finds nothing: words are compared one
    // at a time, so a query with an inner space cannot span two of them.
    EXPECT_EQ(names("tasks todo"), V{});
    EXPECT_EQ(names("   ").size(), 102u);
    EXPECT_EQ(names("").front(), "star.fill");
    // Counted from the table itself. Equal counts mean that no glyph without ".fill" in its name
    // comes in through its words.
    std::size_t fills = 0;
    for (auto n : GlyphPicker::glyphs)
        fills += n.find(".fill") != std::string_view::npos;
    EXPECT_EQ(names("fill").size(), fills);
    EXPECT_EQ(GlyphPicker::words("checklist"), "tasks todo");
    EXPECT_EQ(GlyphPicker::words("moon.fill"), "");
}

TEST(GlyphPickerSearch, StartGlyphAndSizes) {
    EXPECT_EQ(GlyphPicker::startGlyph("archivebox.fill"), std::nullopt);
    EXPECT_EQ(GlyphPicker::startGlyph("doc.on.doc.fill"), "doc.on.doc.fill");
    EXPECT_EQ(GlyphPicker::startGlyph(std::nullopt), std::nullopt);
    EXPECT_EQ(GlyphPicker::startGlyph("no.such.glyph"), std::nullopt);
    // The sizes add up: 88 on either side of the 260-point search box is 436; 84 above, 30 for the
    // box, a gap of 10 and a grid of 212.8 make 336.8. The layout test below measures the same
    // parts.
    EXPECT_EQ(GlyphPicker::width, 436);
    EXPECT_DOUBLE_EQ(GlyphPicker::height, 336.8);
    EXPECT_EQ(GlyphPicker::side, 88);
    EXPECT_EQ(GlyphPicker::top, 84);
    EXPECT_DOUBLE_EQ(GlyphPicker::cellRadius, 32.0 * 30 / 88);
    EXPECT_EQ(GlyphPicker::ringColour(std::nullopt), platform::gfx::Color::white(0.6, 1));
}

class GlyphPickerView : public VirtualLoopTest {};

TEST_F(GlyphPickerView, LayoutSearchAndPick) {
    // Declared before the picker and the host because the callback holds a reference to it. A pick
    // without a name is recorded as "-".
    std::vector<std::string> picked;
    GlyphPicker picker{"doc.on.doc.fill", Outline(Outline::teal).color(),
                       [&](const std::optional<std::string>& n) { picked.push_back(n.value_or("-")); }};
    Host host([picker](Locals& local) { return picker.body(local); },
              {GlyphPicker::width, GlyphPicker::height}, fixed);
    host.update();
    loop().drain();
    const Layout& layout = host.layout();
    EXPECT_NEAR(layout.size().width, 436, 1e-9);
    EXPECT_NEAR(layout.size().height, 336.8, 1e-9);
    const Rect search = *layout.frame("searchBox");
    EXPECT_EQ(search, Rect(88, 84, 260, 30));
    EXPECT_EQ(layout.frame("search")->width(), 260 - 16);
    const Rect grid = *layout.frame("glyphGrid");
    EXPECT_DOUBLE_EQ(grid.minY(), 84 + 30 + 10);
    // The grid takes the height that is left, 336.8 − 124.
    EXPECT_NEAR(grid.height(), 212.8, 1e-9);
    EXPECT_EQ(layout.frame("star.fill")->minX(), 88);
    EXPECT_EQ(layout.frame("star.fill")->size, Size(32, 32));
    // The current glyph is centred in the grid's area.
    EXPECT_NEAR(layout.frame("doc.on.doc.fill")->midY(), grid.midY(), 1e-6);

    ASSERT_TRUE(host.focus("search"));
    host.type("ai");
    host.update();
    loop().drain();
    EXPECT_EQ(host.locals().get(GlyphPicker::queryKey), "ai");
    ASSERT_TRUE(host.layout().frame("target"));
    EXPECT_FALSE(host.layout().frame("star.fill"));
    ASSERT_TRUE(host.tap(host.layout().frame("target")->center()));
    // The whole list is compared, so a tap that called back twice would fail.
    EXPECT_EQ(picked, std::vector<std::string>{"target"});
}

TEST_F(GlyphPickerView, PictureSearchedAndScrolled) {
    // The pictures are for looking at, so text is measured with Pango instead of the fixed widths.
    PangoTextMeasurer measurer;
    const auto folder = std::filesystem::path(TOVIRA_TEST_OUTPUT) / "menus";
    std::filesystem::create_directories(folder);
    const Color ground = Color::rgb(0.17, 0.17, 0.19, 1);

    GlyphPicker searched{"sparkles", Outline(Outline::claude).color(), {}};
    Host one([searched](Locals& local) { return searched.body(local); },
             {GlyphPicker::width, GlyphPicker::height}, measurer);
    one.update();
    ASSERT_TRUE(one.focus("search"));
    one.type("ai");
    one.update();
    loop().drain();
    // "sparkles" is the current glyph and also matches "ai", so the picture shows its ring
    // together with a hovered cell.
    one.pointerMoved(one.layout().frame("cpu.fill")->center());
    one.update();
    auto image = one.render(2, 0, ground);
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->writePNG((folder / "glyph-picker-search.png").string()));

    GlyphPicker scrolled{"doc.on.doc.fill", std::nullopt, {}};
    Host two([scrolled](Locals& local) { return scrolled.body(local); },
             {GlyphPicker::width, GlyphPicker::height}, measurer);
    two.update();
    loop().drain();
    two.scroll({218, 250}, 60);
    two.update();
    loop().drain();
    two.update();
    EXPECT_GT(*two.scrollOffset(), 0);
    image = two.render(2, 10, ground);
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->writePNG((folder / "glyph-picker-scrolled.png").string()));
}

TEST_F(GlyphPickerView, HoverFillNeverOnTheCurrentGlyph) {
    GlyphPicker picker{std::nullopt, std::nullopt, {}}; // rings "star.fill"
    Host host([picker](Locals& local) { return picker.body(local); },
              {GlyphPicker::width, GlyphPicker::height}, fixed);
    host.update();
    loop().drain();
    const auto sample = [&](std::string_view id) {
        host.update();
        const Rect r = *host.layout().frame(id);
        // At scale 1 a pixel is a point. Four points in from the left edge, at mid-height, is
        // inside the 32-point cell but well away from its centre.
        return host.render(1, 0)->pixel(int(r.minX() + 4), int(r.midY()));
    };
    const auto quietBolt = sample("bolt.fill");
    const auto quietStar = sample("star.fill");
    host.pointerMoved(host.layout().frame("bolt.fill")->center());
    EXPECT_GT(sample("bolt.fill").r, quietBolt.r) << "a hovered cell is filled";
    host.pointerMoved(host.layout().frame("star.fill")->center());
    EXPECT_EQ(sample("star.fill").r, quietStar.r) << "the current glyph's cell is not";
    EXPECT_EQ(sample("bolt.fill").r, quietBolt.r) << "leaving the cell clears it";
}

TEST_F(GlyphPickerView, BlankQueryShowsEverythingButOpensAtTheTop) {
    GlyphPicker picker{"doc.on.doc.fill", std::nullopt, {}};
    Host blank([picker](Locals& local) { return picker.body(local); },
               {GlyphPicker::width, GlyphPicker::height}, fixed);
    // Set before the first update, so that the first build already has the query.
    blank.locals().set(GlyphPicker::queryKey, "   ");
    blank.update();
    loop().drain();
    EXPECT_EQ(blank.scrollOffset(), 0);
    EXPECT_TRUE(blank.layout().frame("stethoscope"));

    // The same picker with no query stored opens scrolled to its current glyph, which shows that
    // the offset of 0 above comes from the blank query.
    Host open([picker](Locals& local) { return picker.body(local); },
              {GlyphPicker::width, GlyphPicker::height}, fixed);
    open.update();
    loop().drain();
    EXPECT_GT(*open.scrollOffset(), 0);
}
