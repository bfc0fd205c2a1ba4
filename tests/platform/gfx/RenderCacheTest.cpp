// Renders through a cache: what did not change is taken from it, every render has exactly the pixels
// of a render without it, and the cache keeps to its budget.

#include "platform/gfx/Renderer.h"

#include <gtest/gtest.h>

using namespace platform::gfx;

namespace {

// The text and the inner group have fixed places, and only the outer group takes the position.
// Moving the title therefore changes nothing inside it.
Node titled(std::string text, Point at) {
    TextRun run{
        std::move(text), Font::system(10, FontWeight::medium), Color::white(1), 13, TextAlign::center, false};
    Node inner = Node::group({0, 0, 132, 20}, {Node::text({6, 2, 120, 13}, run)});
    inner.shadows.push_back(Shadow{Color::black().withAlpha(0.75), 1, {0, 0.5}, std::nullopt});
    Node outer = Node::group({at.x, at.y, 132, 20}, {inner}, "title");
    outer.shadows.push_back(Shadow{Color::black().withAlpha(0.45), 4, {}, std::nullopt});
    return outer;
}

// The glow colours both the outline and the first shadow, so a new glow changes the tile but
// neither the ring nor the title.
Node tile(Color glow) {
    Node face =
        Node::roundedRect({20, 10, 88, 88}, 30, Paint{Color::rgb(0.16, 0.16, 0.18), Stroke{glow, 2, true}});
    face.shadows.push_back(Shadow{glow.withAlpha(0.45), 7, {}, std::nullopt});
    face.shadows.push_back(Shadow{Color::black().withAlpha(0.35), 5, {0, 2}, std::nullopt});
    return face;
}

// The group has no children. Its shadow brings its own outline, the ellipse, so there is something
// to draw even without content.
Node ring() {
    Node glow = Node::group({130, 20, 40, 40}, {}, "ring");
    glow.shadows.push_back(Shadow{Color::rgb(0.3, 0.8, 0.9), 5, {}, Path::ellipse({4, 4, 32, 32})});
    return glow;
}

DisplayList panel(std::string title, double titleOpacity, Point titleAt, Color glow) {
    DisplayList list;
    list.size = {200, 140};
    list.add(tile(glow)).add(ring());
    // The opacity sits on a group around the title, not on the title itself, so a fade leaves the
    // title's own drawing as it was and reusable.
    Node fade = Node::group({0, 0, 200, 140}, {titled(std::move(title), titleAt)});
    fade.opacity = titleOpacity;
    list.add(fade);
    return list;
}

const Color teal = Color::rgb(0.2, 0.7, 0.75);

} // namespace

TEST(RenderCache, UnchangedNodesAreReusedWithTheSamePixels) {
    RenderCache cache;
    struct Step {
        const char* what;
        DisplayList list;
        bool reuses; // whether anything drawn before is taken from the cache
        bool makes;  // whether anything is drawn afresh
    };
    // The steps share one cache, so their order matters: each one may reuse whatever the earlier
    // ones left. At scale 2, moving from x = 30 to 31.5 is 3 whole pixels, but 31.75 is 3.5
    // pixels, and the half pixel changes the edges, so the title must be drawn again.
    const Step steps[] = {
        {"first render", panel("Refactor the parser", 1, {30, 104}, teal), false, true},
        {"the same again", panel("Refactor the parser", 1, {30, 104}, teal), true, false},
        {"only the title's fade changes", panel("Refactor the parser", 0.4, {30, 104}, teal), true, false},
        {"the title moved by whole pixels", panel("Refactor the parser", 1, {31.5, 105}, teal), true, false},
        {"the title moved within a pixel", panel("Refactor the parser", 1, {31.75, 105}, teal), true, true},
        {"the title's words changed", panel("Refactor the lexer", 1, {30, 104}, teal), true, true},
        {"the glow's colour changed", panel("Refactor the parser", 1, {30, 104}, Color::rgb(0.9, 0.5, 0.3)),
         true, true},
    };
    for (const auto& step : steps) {
        // The counters run on through all the steps, so only the difference across one render
        // tells what that step did. The fresh render gets no cache and does not touch them.
        const auto before = cache.counts();
        const auto cached = render(step.list, 2, std::nullopt, &cache);
        const auto fresh = render(step.list, 2);
        ASSERT_TRUE(cached && fresh) << step.what;
        EXPECT_TRUE(*cached == *fresh) << step.what << ": the cache changed the picture";
        const auto after = cache.counts();
        EXPECT_EQ(after.reused > before.reused, step.reuses) << step.what;
        EXPECT_EQ(after.made > before.made, step.makes) << step.what;
    }
    // One frame of the panel is three drawings with five masks; each of the later frames that drew
    // afresh added its own.
    EXPECT_GE(cache.counts().drawings, 3u);
}

TEST(RenderCache, KeepsToItsBudgetDroppingTheLeastRecentlyUsed) {
    const auto frame = panel("Refactor the parser", 1, {30, 104}, teal);
    // A first cache only measures what one frame takes, so the budget below follows the real size
    // of the drawings and not a fixed number.
    RenderCache sizing;
    render(frame, 2, std::nullopt, &sizing);
    const std::size_t oneFrame = sizing.counts().bytes;
    ASSERT_GT(oneFrame, 0u);

    RenderCache cache(oneFrame * 2);
    for (int i = 0; i < 12; ++i) {
        // The titles differ in all twelve frames, but the glow repeats after ten: frame 10 has the
        // glow of frame 0, and frame 11 that of frame 1.
        render(panel("Title " + std::to_string(i), 1, {30, 104}, Color::rgb(0.1 * (i % 10), 0.5, 0.5)), 2,
               std::nullopt, &cache);
        EXPECT_LE(cache.counts().bytes, oneFrame * 2) << i;
    }
    // The last frame's drawings survived; the first frame's are gone.
    auto counts = cache.counts();
    // This is frame 11 again, whose red is 0.1 * (11 % 10) = 0.1. Nothing may be drawn afresh for
    // it.
    render(panel("Title 11", 1, {30, 104}, Color::rgb(0.1, 0.5, 0.5)), 2, std::nullopt, &cache);
    EXPECT_EQ(cache.counts().made, counts.made);
    counts = cache.counts();
    render(panel("Title 0", 1, {30, 104}, Color::rgb(0, 0.5, 0.5)), 2, std::nullopt, &cache);
    // The tile with this glow was also part of frame 10, so the title is what must be drawn anew;
    // one new drawing is enough for the check.
    EXPECT_GT(cache.counts().made, counts.made);

    cache.clear();
    EXPECT_EQ(cache.counts().bytes, 0u);
}

TEST(RenderCache, ADrawingFarLargerThanTheCanvasIsCutToWhatShowsAndNotKept) {
    // A band 20,000 pt long with a shadow 10 pt below it, on a 100 pt canvas.
    Node band = Node::rect({-10000, 20, 20000, 20}, Paint{Color::white(1), std::nullopt});
    band.shadows.push_back(Shadow{Color::black(), 4, {0, 10}, std::nullopt});
    DisplayList list;
    list.size = {100, 100};
    list.add(band);
    RenderCache cache;
    auto image = render(list, 2, Color::rgb(0.5, 0.5, 0.5), &cache);
    ASSERT_TRUE(image);
    // Pixels are twice the points: y = 60 is 30 pt, in the middle of the band at 20...40.
    EXPECT_EQ(image->pixel(100, 60), (Image::Pixel{255, 255, 255, 255})) << "the band";
    // 45 pt lies below the band but inside its shadow, which covers 30...50 before blurring. It is
    // tested against nearly black, as the blur may let a little of the grey through.
    EXPECT_LT(image->pixel(100, 90).r, 8) << "its shadow, 10 pt down";
    EXPECT_EQ(image->pixel(100, 160), (Image::Pixel{128, 128, 128, 255})) << "clear of both";
    // Only the visible part was drawn, which would be wrong for the same band at another position,
    // so nothing is kept.
    EXPECT_EQ(cache.counts().drawings, 0u);
}
