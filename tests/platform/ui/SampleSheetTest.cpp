// A sheet of every primitive of the view layer, drawn with real text at 1x and 2x and written under the
// build folder for looking at; pixel probes check that fills, masks, shadows and layers landed where the
// layout put them.

#include "platform/gfx/Layer.h"
#include "platform/ui/Host.h"

#include "support/VirtualLoopTest.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace platform::ui;
using platform::gfx::Image;

namespace {

// The sheet's background and also what the probes expect wherever nothing should be drawn. Rounded
// to bytes it is (56, 56, 64), so changing it shifts the limits worked out in the test below.
const Color ground = Color::rgb(0.22, 0.22, 0.25);
// Full in one channel and zero in the others, so a probe can tell them apart by comparing the red
// and blue bytes even where a blur has weakened them.
const Color red = Color::rgb(1, 0, 0);
const Color blue = Color::rgb(0, 0, 1);

View caption(std::string s) {
    return text(std::move(s), Font::system(10, FontWeight::medium)).foreground(Label::secondary);
}

// Each word is set in the weight it names, so a wrong weight shows up when the picture is looked
// at.
View weights() {
    const std::pair<FontWeight, const char*> all[] = {
        {FontWeight::ultraLight, "ultraLight"},
        {FontWeight::thin, "thin"},
        {FontWeight::light, "light"},
        {FontWeight::regular, "regular"},
        {FontWeight::medium, "medium"},
        {FontWeight::semibold, "semibold"},
        {FontWeight::bold, "bold"},
        {FontWeight::heavy, "heavy"},
        {FontWeight::black, "black"},
    };
    std::vector<View> words;
    for (const auto& [w, name] : all)
        words.push_back(text(name, Font::system(13, w)));
    return hstack(std::move(words), 10, VAlign::bottom);
}

View symbols() {
    std::vector<View> row;
    // The equal 34 pt frames keep the spacing even although the symbols differ in width. These
    // symbols are given no colour and rely on the foreground set on the whole row; the circled
    // cross after them brings its own two.
    for (const char* name :
         {"star.fill", "bolt.fill", "cursorarrow", "arrow.counterclockwise", "xmark", "globe"})
        row.push_back(symbol(name, 22, SymbolWeight::medium).frame(34, 34));
    row.push_back(symbol("xmark.circle.fill", 22, SymbolWeight::regular,
                         {Color::white(1), Color::black().withAlpha(0.75)})
                      .frame(34, 34));
    return hstack(std::move(row), 6).foreground(Color::white(1));
}

View shapes() {
    // The triangle's bounds are 44 by 40, the same as the frame it gets in the row, so the path is
    // shown at its own size.
    Path triangle;
    triangle.move({22, 0}).line({44, 40}).line({0, 40}).close();
    // The ids "circle" and "square" are how the test finds these two frames. The gap of 12 matters
    // to it as well, since one probe looks 2 pt to the right of the square and must meet bare
    // ground there.
    return hstack(
        {
            circle().fill(Color::system(Color::System::blue)).frame(40, 40).id("circle"),
            capsule().fill(Color::system(Color::System::green)).frame(70, 30),
            rectangle().fill(red).frame(40, 40).id("square"),
            roundedRect(20, false).fill(Color::white(0.8)).frame(60, 60),
            roundedRect(20, true).fill(Color::white(0.8)).frame(60, 60),
            shape(Shape::of(triangle)).fill(Color::system(Color::System::orange)).frame(44, 40),
            roundedRect(30)
                .strokeInside(Color::white(1, 0.9), 2)
                .frame(88, 88)
                .background(material(Material::hudWindow).clipShape(Shape::continuousRoundedRect(30))),
            rectangle()
                .fill(linearGradient(
                    {{Color::system(Color::System::purple), 0}, {Color::system(Color::System::teal), 1}}))
                .frame(60, 40),
        },
        12);
}

View fading() {
    // Only the alpha changes along the gradient, because a mask hides by alpha. On the 120 pt bar
    // it is 1 up to 90, one half at 105 and 0 at 120.
    LinearGradient fade =
        linearGradient({{Color::white(1), 0}, {Color::white(1), 0.75}, {Color::white(1, 0), 1}});
    // The text keeps its natural width through fixedSize, then is cut to a box of at most 160. The
    // mask comes after the frame and the clip, so the fade ends at the edge of the box and not at
    // the end of the hidden text.
    return hstack(
        {
            text("A tile name much too long for its box", Font::system(13, FontWeight::medium))
                .oneLine()
                .fixedSize()
                .frame(FlexFrameMod{.maxWidth = 160, .alignment = Alignment::leading})
                .clipped()
                .mask(fade)
                .foreground(Color::white(1)),
            rectangle().fill(red).frame(120, 12).mask(fade).id("fadebar"),
        },
        20);
}

View shadows() {
    // The first box throws one shadow down and one up by the same 8 pt, so each can be probed on a
    // side where it dominates. The gap of 30 leaves room for the probe 20 pt to the right of the
    // box.
    return hstack(
        {
            rectangle()
                .fill(Color::white(0.95))
                .frame(50, 30)
                .shadow(red, 4, {0, 8})
                .shadow(blue, 4, {0, -8})
                .id("shadowed"),
            text("Title shadows", Font::system(13, FontWeight::medium))
                .foreground(Color::white(1, 0.9))
                .shadow(Color::black().withAlpha(0.75), 1, {0, 0.5})
                .shadow(Color::black().withAlpha(0.45), 4),
            zstack({material(Material::hudWindow), fill(Color::rgb(0.09, 0.09, 0.11, 0.55)),
                    symbol("star.fill", 34, SymbolWeight::medium).foreground(Color::white(1))})
                .frame(88, 88)
                .clipShape(Shape::continuousRoundedRect(30))
                .overlay(roundedRect(30).strokeInside(Color::system(Color::System::teal), 2))
                .shadow(Color::system(Color::System::teal).withAlpha(0.45), 7),
        },
        30);
}

// The front ring of a bubble row: a 2 pt ring of radius 15 with a glow seen only outside a disc of 16.
std::shared_ptr<const platform::gfx::ShapeLayer> ringLayer() {
    using namespace platform::gfx;
    // Everything here is measured from the centre (68, 16) of an 84 by 32 frame. The test and the
    // padding in layers() use the same centre, so the three have to change together.
    auto root = std::make_shared<ShapeLayer>();
    root->frame = {0, 0, 84, 32};
    root->fillColor = std::nullopt;
    Color c = Color::system(Color::System::pink);
    ShapeLayer glow;
    glow.frame = root->frame;
    glow.fillColor = std::nullopt;
    // The shadow is cast by this path alone, as the layer has neither a fill nor a path of its
    // own. The circle has radius 16, the outer edge of the ring's stroke, so the glow starts where
    // the ring ends.
    glow.shadowPath = Path::ellipse({68 - 16, 0, 32, 32});
    glow.shadowColor = c;
    glow.shadowOpacity = 0.75;
    glow.shadowRadius = 5;
    auto outside = std::make_shared<ShapeLayer>();
    outside->frame = {0, 0, 84, 32};
    outside->fillRule = FillRule::evenOdd;
    // With the even-odd rule the disc inside the rectangle counts as a hole, so the mask lets
    // through only what lies outside radius 16. The rectangle runs from (32, -20) to (104, 52), 20
    // pt beyond the disc on each side, which leaves room for a glow of radius 5. This layer keeps
    // its default fill, unlike the others, because the fill is what makes the mask opaque.
    outside->path = Path::rect({68 - 36, -20, 72, 72}).addEllipse({68 - 16, 0, 32, 32});
    glow.mask = outside;
    ShapeLayer ring;
    ring.frame = root->frame;
    ring.fillColor = std::nullopt;
    ring.strokeColor = c;
    ring.lineWidth = 2;
    ring.path = Path::ellipse({68 - 15, 1, 30, 30});
    // The glow and the ring are locals handed over here, so they must be fully set up before this
    // line.
    root->sublayers = {glow, ring};
    return root;
}

// A picture of diagonal colour bands, 60 × 30 pixels.
Image bands() {
    auto img = *Image::bitmap(60, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) {
            // The sum x + y is constant along a diagonal, and each band is 10 of those steps wide.
            // Pixel (0, 0) gives band 0, the middle (30, 15) gives 45 / 10 = 4 and so band 1, and
            // (59, 29) gives 88 / 10 = 8 and so band 2.
            int band = ((x + y) / 10) % 3;
            img.setPixel(x, y,
                         band == 0   ? Image::Pixel{230, 80, 60, 255}
                         : band == 1 ? Image::Pixel{250, 200, 60, 255}
                                     : Image::Pixel{60, 140, 230, 255});
        }
    return img;
}

View pictures() {
    // The field already holds text, and the test focuses it by the id "search" before rendering.
    FieldNode search;
    search.text = "star";
    search.caretColor = Color::system(Color::System::teal);
    search.font = Font::system(12);
    std::vector<View> cells;
    // Each cell carries its symbol name as id, and the scroll view below is given one of them,
    // "map.fill", so the two spellings must agree. The corner radius scales a 30 pt corner on an
    // 88 pt tile down to 26 pt, about 8.9.
    for (const char* name :
         {"star.fill", "bolt.fill", "flame.fill", "leaf.fill", "heart.fill", "globe", "house.fill",
          "bell.fill", "tag.fill", "gift.fill", "cloud.fill", "map.fill", "lock.fill", "key.fill"})
        cells.push_back(symbol(name, 15, SymbolWeight::medium)
                            .frame(26, 26)
                            .background(roundedRect(26 * 30 / 88.0).fill(Color::white(1, 0.08)))
                            .id(name));
    // The 60 by 30 picture is shown both ways. Filling 24 by 24 scales it by 0.8 to 48 by 24 and
    // cuts 12 pt from either side; fitting 60 by 60 leaves it at 60 by 30 with the pale background
    // showing above and below.
    return hstack(
        {
            image(bands())
                .resizable(ContentMode::fill)
                .frame(24, 24)
                .clipShape(Shape::continuousRoundedRect(5))
                .overlay(roundedRect(5).strokeInside(Color::white(1, 0.7), 1))
                .id("thumb"),
            image(bands()).resizable(ContentMode::fit).frame(60, 60).background(fill(Color::white(1, 0.1))),
            text("A name that wraps to two centred lines", Font::system(10, FontWeight::medium))
                .lineHeight(13)
                .multilineAlignment(TextAlign::center)
                .foreground(Color::white(1, 0.9))
                .frame(120, std::nullopt),
            vstack({field(std::move(search))
                        .padding(6, 4)
                        .overlay(roundedRect(6).strokeInside(Color::system(Color::System::teal), 1))
                        .frame(150, std::nullopt)
                        .id("search"),
                    scroll(grid(5, 26, 4, 4, cells), "map.fill").frame(150, 56).id("picker")},
                   6)
                .foreground(Color::white(1)),
        },
        20);
}

View layers() {
    // The padding of 52 before the 32 pt circle makes the view 84 by 32, the size of the ring
    // layer, and puts the circle's centre at (68, 16), where the ring is drawn.
    return hstack({circle()
                       .fill(Color::rgb(0.16, 0.16, 0.184))
                       .frame(32, 32)
                       .padding(EdgeInsets{0, 52, 0, 0})
                       .overlay(layer(ringLayer(), {84, 32}).allowsHitTesting(false).id("ring")),
                   caption("shape layer: ring, glow outside a disc")},
                  16);
}

View sheet() {
    // The background is applied after the frame has been stretched to all the space offered, so
    // the ground covers the whole canvas and not just the rows.
    return vstack({caption("text in each weight"), weights(), caption("symbols"), symbols(),
                   caption("shapes"), shapes(), caption("a gradient mask fading text"), fading(),
                   caption("two stacked shadows"), shadows(),
                   caption("images, wrapped text, a text field over a scrolled grid"), pictures(), layers()},
                  10, HAlign::leading)
        .padding(20)
        .frame(FlexFrameMod{.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading})
        .background(fill(ground));
}

class SampleSheet : public VirtualLoopTest {};

} // namespace

// One host is rendered at both scales, and the same probes run on each picture. The frames come
// from the layout by id, so rows can move without breaking a probe, but sizes, gaps and offsets
// inside a row are relied on.
TEST_F(SampleSheet, EveryPrimitiveLandsWhereTheLayoutSays) {
    PangoTextMeasurer measurer;
    Host host([](Locals&) { return sheet(); }, {760, 660}, measurer);
    host.focus("search");
    std::string folder = std::string(TOVIRA_TEST_OUTPUT) + "/views";
    // An existing folder is no error here, so the test can run again over its earlier output.
    std::filesystem::create_directories(folder);
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        auto image = host.render(scale, 0);
        ASSERT_TRUE(image);
        ASSERT_TRUE(image->writePNG(folder + "/sample-sheet@" + std::to_string(int(scale)) + "x.png"));
        const Layout& layout = host.layout();
        // Points become pixels by scaling and then dropping the fraction: (10.5, 4) is pixel (10,
        // 4) at 1x and (21, 8) at 2x.
        auto px = [&](Point p) { return image->pixel(int(p.x * scale), int(p.y * scale)); };
        // Compares the three colour bytes after rounding the expected colour; alpha is not looked
        // at.
        auto near = [](Image::Pixel p, Color c, int tolerance = 3) {
            return std::abs(p.r - int(c.red * 255 + 0.5)) <= tolerance &&
                   std::abs(p.g - int(c.green * 255 + 0.5)) <= tolerance &&
                   std::abs(p.b - int(c.blue * 255 + 0.5)) <= tolerance;
        };

        Rect circleFrame = *layout.frame("circle");
        EXPECT_TRUE(near(px(circleFrame.center()), Color::system(Color::System::blue)));
        // This corner point is about 27 pt from the centre of a circle of radius 20, so a plain
        // square fill would fail here.
        EXPECT_TRUE(near(px({circleFrame.minX() + 1, circleFrame.minY() + 1}), ground))
            << "outside the circle";
        Rect square = *layout.frame("square");
        EXPECT_TRUE(near(px({square.minX() + 2, square.minY() + 2}), red));
        EXPECT_TRUE(near(px({square.maxX() + 2, square.midY()}), ground));

        // The gradient mask: opaque up to 75 % of the bar, then fading to nothing at its right end.
        Rect bar = *layout.frame("fadebar");
        EXPECT_TRUE(near(px({bar.minX() + 2, bar.midY()}), red));
        EXPECT_TRUE(near(px({bar.minX() + 0.7 * bar.width(), bar.midY()}), red));
        // 0.875 lies midway between the stops at 0.75 and 1, so half the red shows over the
        // ground: 0.5 × 255 + 0.5 × 56 is about 155.
        auto mid = px({bar.minX() + 0.875 * bar.width(), bar.midY()});
        EXPECT_GT(mid.r, 110);
        EXPECT_LT(mid.r, 170) << "half way through the fade";
        // Half a point before the end the mask still has an alpha near 0.017, which adds about 3
        // to the red byte, hence the wider tolerance.
        EXPECT_TRUE(near(px({bar.maxX() - 0.5, bar.midY()}), ground, 8));

        // Two stacked shadows: red 8 below, blue 8 above, nothing far to the side.
        Rect box = *layout.frame("shadowed");
        // Moved down by 8, the red shadow's edge lies 8 below the box, so this point is 4 inside
        // it. The probe above mirrors it for blue. Blur and overlap mix the colours, so the
        // channels are compared with each other.
        auto below = px({box.midX(), box.maxY() + 4});
        auto above = px({box.midX(), box.minY() - 4});
        EXPECT_GT(below.r, below.b + 60) << "the red shadow below";
        EXPECT_GT(above.b, above.r + 60) << "the blue shadow above";
        EXPECT_TRUE(near(px({box.maxX() + 20, box.midY()}), ground));
        EXPECT_TRUE(near(px(box.center()), Color::white(0.95)));

        // The thumbnail fills its 24 pt square with the picture's middle, inside a white border.
        ASSERT_TRUE(layout.frame("thumb"));
        Rect thumb = *layout.frame("thumb");
        // The middle of the picture is in the yellow band, far from the ground in red and green.
        auto inside = px({thumb.midX(), thumb.midY()});
        EXPECT_GT(inside.a, 250);
        EXPECT_FALSE(near(inside, ground, 20));
        // Without the clip the scaled picture would reach 12 pt past the square on this side.
        EXPECT_TRUE(near(px({thumb.minX() - 2, thumb.midY()}), ground)) << "nothing of the picture outside";

        // The ring layer: the stroke on radius 15 around (68, 16) of its frame, the glow outside radius 16
        // and none of it inside the disc.
        Rect ring = *layout.frame("ring");
        Point c{ring.minX() + 68, ring.minY() + 16};
        // The top of the ring, in the middle of its stroke. The wide tolerance allows for the
        // smoothed edges of a thin curve.
        auto stroke = px({c.x, c.y - 15});
        EXPECT_TRUE(near(stroke, Color::system(Color::System::pink), 40));
        // This is 2 pt outside the disc and also 2 pt above the layer's own frame, so it fails too
        // if the layer is cut to its bounds.
        auto glow = px({c.x, c.y - 18});
        EXPECT_GT(glow.r, int(ground.red * 255) + 15) << "the glow outside the ring";
        EXPECT_TRUE(near(px({c.x, c.y}), Color::rgb(0.16, 0.16, 0.184))) << "no glow inside the disc";
    }
}
