/*
 * Checks symbol drawing from name to pixels: each test asks for a picture by name, size, weight,
 * colour and scale, then judges it by its dimensions, its summed alpha or single pixels. Requests
 * that cannot be met are expected to give an empty optional. Loaded documents outlast a call, so
 * the fixture forgets them around each test, and a test that changes the resource folder has to
 * forget them again after the change. Pictures are reused as well, which the caching test observes
 * through shared pixels.
 */
#include "platform/gfx/Symbols.h"

#include "platform/files.h"
#include "platform/log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

using platform::gfx::Color;
using platform::gfx::Image;
using platform::gfx::Symbols;
using platform::gfx::SymbolWeight;

namespace {

// Every symbol name the views, menus and status item draw: the glyph table in its order, then the
// symbols of the bubbles, hints, preview, menu rows and status item.
// clang-format off
const std::vector<std::string> namedSymbols = {
    "star.fill", "bolt.fill", "flame.fill", "leaf.fill", "sparkles", "heart.fill", "music.note",
    "headphones", "paintbrush.pointed.fill", "hammer.fill", "wrench.and.screwdriver.fill", "terminal.fill",
    "doc.text.fill", "book.fill", "chart.bar.fill", "globe", "cart.fill", "camera.fill", "gamecontroller.fill",
    "cube.fill", "house.fill", "person.fill", "moon.fill", "flag.fill", "bubble.left.fill", "envelope.fill",
    "paperplane.fill", "phone.fill", "bell.fill", "calendar", "clock.fill", "alarm.fill", "folder.fill",
    "tray.full.fill", "archivebox.fill", "doc.on.doc.fill", "note.text", "list.bullet", "checklist", "pencil",
    "scissors", "paperclip", "link", "magnifyingglass", "lightbulb.fill", "brain.head.profile", "atom",
    "flask.fill", "cpu.fill", "server.rack", "externaldrive.fill", "keyboard.fill", "desktopcomputer",
    "laptopcomputer", "iphone", "gearshape.fill", "slider.horizontal.3", "lock.fill", "key.fill", "shield.fill",
    "eye.fill", "bookmark.fill", "tag.fill", "gift.fill", "bag.fill", "creditcard.fill", "dollarsign.circle.fill",
    "building.columns.fill", "briefcase.fill", "graduationcap.fill", "paintpalette.fill", "photo.fill",
    "film.fill", "mic.fill", "speaker.wave.2.fill", "guitars.fill", "pianokeys", "cup.and.saucer.fill",
    "fork.knife", "sun.max.fill", "cloud.fill", "snowflake", "drop.fill", "mountain.2.fill", "tree.fill",
    "pawprint.fill", "ant.fill", "airplane", "car.fill", "bicycle", "map.fill", "mappin", "location.fill",
    "trophy.fill", "target", "puzzlepiece.fill", "dice.fill", "crown.fill", "figure.run", "cross.case.fill",
    "pills.fill", "stethoscope",
    // Bubbles, lesson hints, picture preview, menu rows, context menu and status item.
    "pin", "pin.fill", "xmark", "eye", "eye.slash", "arrow.counterclockwise", "cursorarrow", "xmark.circle.fill",
    "checkmark",
};
// clang-format on

const Color white = Color::white(1);

// Total ink of an image: the sum of its alpha values.
double ink(const Image& image) {
    // A fully opaque pixel counts 255, so 40 of them make 10200. The sum grows with size and
    // scale, so only pictures drawn at the same size and scale can be compared.
    double total = 0;
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x)
            total += image.pixel(x, y).a;
    return total;
}

// Integer division picks the pixel right of and below the middle when a side is even: column 34 of
// 68. The image must not be empty.
Image::Pixel centre(const Image& image) {
    return image.pixel(image.pixelWidth() / 2, image.pixelHeight() / 2);
}

class SymbolsTest : public ::testing::Test {
  protected:
    void SetUp() override { Symbols::forgetDocuments(); }
    // Runs even when a failed assertion ends a test early, so a temporary resource folder never
    // carries over. The folder is restored before the documents are forgotten, so later loads come
    // from the usual place.
    void TearDown() override {
        platform::files::setResourceFolderForTesting(std::nullopt);
        Symbols::forgetDocuments();
    }
};

TEST_F(SymbolsTest, EveryNamedSymbolRendersItsOwnPicture) {
    // The count is pinned, so a change to the list has to be made here too.
    EXPECT_EQ(namedSymbols.size(), 111u);
    // Maps the pixels of each picture to the symbol that first produced them, so a clash can name
    // both symbols.
    std::map<std::vector<std::uint8_t>, std::string> seen;
    for (const auto& name : namedSymbols) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Symbols::exists(name));
        auto image = Symbols::image(name, 34, SymbolWeight::medium, white, 2);
        ASSERT_TRUE(image.has_value());
        ASSERT_FALSE(image->isEmpty());
        // A glyph at 34 pt is a glyph-sized picture, trimmed to its ink.
        EXPECT_GT(image->size().width, 8);
        EXPECT_GT(image->size().height, 8);
        EXPECT_LT(image->size().width, 48);
        EXPECT_LT(image->size().height, 48);
        // Sizes in points are not rounded: at scale 2 a picture 69 pixels wide measures 34.5
        // points.
        EXPECT_DOUBLE_EQ(image->size().width, image->pixelWidth() / 2.0);
        EXPECT_GT(ink(*image), 255.0 * 40) << "hardly any ink";
        // No two symbols share their artwork.
        std::vector<std::uint8_t> bytes(image->data(),
                                        image->data() + image->bytesPerRow() * image->pixelHeight());
        // The bytes alone don't give the shape, since 2 by 8 and 4 by 4 pixels take equally many.
        // The low byte of the width is enough, because widths under 48 points stay below 96 pixels
        // at scale 2.
        bytes.push_back(std::uint8_t(image->pixelWidth() & 0xff));
        // When the key already exists, emplace keeps the old entry and returns it, so it->second
        // is the earlier symbol's name.
        auto [it, inserted] = seen.emplace(std::move(bytes), name);
        EXPECT_TRUE(inserted) << "same picture as " << it->second;
    }
}

TEST_F(SymbolsTest, UnknownAndMalformedNamesGiveNoImage) {
    // Covers upper case, misplaced dots, spaces, path separators, a file extension, a newline and
    // excessive length. The last entry passes its length of 9 explicitly, because the literal
    // alone would end at the zero byte and become "star".
    const std::vector<std::string> refused = {
        "",
        "no.such.symbol",
        "Star.Fill",
        "star..fill",
        ".star",
        "star.",
        "star fill",
        "star/fill",
        "../Marks/claude",
        "star.fill.svg",
        "star.fill\n",
        std::string(200, 'a'),
        std::string("star\0fill", 9),
    };
    platform::CapturedLog log;
    for (const auto& name : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Symbols::exists(name));
        EXPECT_FALSE(Symbols::image(name, 34, SymbolWeight::medium, white).has_value());
    }
    // A missing symbol is logged once, however often it is asked for.
    EXPECT_FALSE(Symbols::image("no.such.symbol", 13, SymbolWeight::regular, white).has_value());
    // The name has been asked for at 34 and at 13 points in different weights, and still only one
    // line may exist. Each matching line adds one.
    int lines = 0;
    for (const auto& line : log.lines())
        lines += line == "symbols: no symbol named no.such.symbol";
    EXPECT_EQ(lines, 1);
}

TEST_F(SymbolsTest, SizesThatCannotBeDrawnGiveNoImage) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN needs its own case because every ordered comparison with it is false, so a plain "size
    // <= 0" test would let it through. 1e9 is finite and positive but too large to draw.
    for (double size : {0.0, -5.0, nan, inf, 1e9}) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(Symbols::image("star.fill", size, SymbolWeight::medium, white).has_value());
    }
    for (double scale : {0.0, -1.0, nan, inf}) {
        SCOPED_TRACE(scale);
        EXPECT_FALSE(Symbols::image("star.fill", 34, SymbolWeight::medium, white, scale).has_value());
    }
    // The span type is spelled out to choose the palette form; a palette without colours leaves
    // nothing to paint with.
    EXPECT_FALSE(Symbols::image("star.fill", 34, SymbolWeight::medium, std::span<const Color>{}).has_value());
}

TEST_F(SymbolsTest, PointSizeSetsTheNaturalSize) {
    auto big = Symbols::image("star.fill", 34, SymbolWeight::medium, white, 2);
    auto small = Symbols::image("star.fill", 17, SymbolWeight::medium, white, 2);
    ASSERT_TRUE(big && small);
    // About as large as the point size, like a glyph of a font at that size.
    EXPECT_NEAR(big->size().width, 34, 4);
    EXPECT_NEAR(big->size().height, 34, 4);
    // The tolerance allows for whole-pixel trimming: 68 pixels against 33 instead of 34 already
    // gives a ratio of 2.06.
    EXPECT_NEAR(big->size().width / small->size().width, 2.0, 0.15);
    // The scale changes the pixels, not the point size.
    auto sharp = Symbols::image("star.fill", 34, SymbolWeight::medium, white, 4);
    ASSERT_TRUE(sharp);
    // Half a point is one pixel at scale 2, the most that rounding to the coarser grid should
    // shift the width.
    EXPECT_NEAR(sharp->size().width, big->size().width, 0.5);
    EXPECT_NEAR(sharp->pixelWidth(), 2 * big->pixelWidth(), 2);
}

TEST_F(SymbolsTest, HeavierWeightsDrawMoreInk) {
    // Listed from lightest to heaviest, because the loop below compares each weight with the one
    // before it.
    const SymbolWeight weights[] = {SymbolWeight::ultraLight, SymbolWeight::thin,   SymbolWeight::light,
                                    SymbolWeight::regular,    SymbolWeight::medium, SymbolWeight::semibold,
                                    SymbolWeight::bold,       SymbolWeight::heavy,  SymbolWeight::black};
    // A stroked symbol grows with every step; a solid one never shrinks and grows past regular.
    for (const char* name : {"xmark", "star.fill"}) {
        SCOPED_TRACE(name);
        std::vector<double> inks;
        for (auto w : weights) {
            auto image = Symbols::image(name, 34, w, white, 2);
            ASSERT_TRUE(image);
            inks.push_back(ink(*image));
        }
        for (std::size_t i = 1; i < inks.size(); ++i) {
            // The outline must gain ink at every step. The solid symbol may stay level between
            // light weights, and the factor 0.999 forgives a loss of a tenth of a percent from
            // edge smoothing.
            if (std::string(name) == "xmark")
                EXPECT_GT(inks[i], inks[i - 1]) << "weight " << i;
            else
                EXPECT_GE(inks[i], inks[i - 1] * 0.999) << "weight " << i;
        }
        // Index 3 is regular, so black has to carry over 5 percent more ink than regular for both
        // symbols.
        EXPECT_GT(inks.back(), inks[3] * 1.05);
    }
}

TEST_F(SymbolsTest, OneColourPaintsTheInk) {
    auto red = Symbols::image("star.fill", 34, SymbolWeight::medium, Color::rgb(1, 0, 0), 2);
    ASSERT_TRUE(red);
    EXPECT_EQ(centre(*red), (Image::Pixel{255, 0, 0, 255}));

    auto faint = Symbols::image("star.fill", 34, SymbolWeight::medium, Color::rgb(0, 0, 1, 0.5), 2);
    ASSERT_TRUE(faint);
    auto p = centre(*faint);
    // Half of 255 is 127.5, so alpha lands near 128. Blue is stored multiplied by alpha and has
    // the same value instead of 255.
    EXPECT_NEAR(p.a, 128, 2);
    EXPECT_NEAR(p.b, 128, 2); // premultiplied
    EXPECT_EQ(p.r, 0);
}

TEST_F(SymbolsTest, DrawingAgainReusesThePictureOnlyForTheSameRequest) {
    auto first = Symbols::image("heart.fill", 34, SymbolWeight::medium, white, 2);
    auto again = Symbols::image("heart.fill", 34, SymbolWeight::medium, white, 2);
    ASSERT_TRUE(first && again);
    // Equal pixels would not prove reuse; both images have to share the same storage.
    EXPECT_TRUE(again->sharesPixelsWith(*first));

    // Any difference in the request is a different picture.
    auto red = Symbols::image("heart.fill", 34, SymbolWeight::medium, Color::rgb(1, 0, 0), 2);
    auto faint = Symbols::image("heart.fill", 34, SymbolWeight::medium, white.withAlpha(0.5), 2);
    auto bold = Symbols::image("heart.fill", 34, SymbolWeight::black, white, 2);
    auto sharp = Symbols::image("heart.fill", 34, SymbolWeight::medium, white, 3);
    ASSERT_TRUE(red && faint && bold && sharp);
    EXPECT_EQ(centre(*red), (Image::Pixel{255, 0, 0, 255}));
    // At half opacity the alpha is about 128, well below the 255 of a wrongly reused opaque
    // picture.
    EXPECT_LT(centre(*faint).a, 200);
    EXPECT_GT(ink(*bold), ink(*first));
    EXPECT_NE(sharp->pixelWidth(), first->pixelWidth());
    // Read again after all the other drawings, to show that none of them painted into the shared
    // picture.
    EXPECT_EQ(centre(*first), (Image::Pixel{255, 255, 255, 255}));
}

TEST_F(SymbolsTest, TwoLayerSymbolTakesAPaletteOrCutsItsCrossOut) {
    // The remove button of the picture preview: the cross white, the disc black at 0.75.
    const Color palette[] = {Color::white(1), Color::rgb(0, 0, 0, 0.75)};
    // Palette colours go to the layers in order: the first paints the cross, the second the disc.
    auto button = Symbols::image("xmark.circle.fill", 22, SymbolWeight::regular, palette, 2);
    ASSERT_TRUE(button);
    EXPECT_EQ(centre(*button), (Image::Pixel{255, 255, 255, 255})) << "the cross crosses the centre";
    // Half way between the centre and the top edge, on the vertical axis: disc, no cross.
    auto disc = button->pixel(button->pixelWidth() / 2, button->pixelHeight() / 5);
    EXPECT_EQ(disc.r, 0);
    // 0.75 of 255 is 191.25. Red is 0 here because the disc is black, while the white cross would
    // give 255.
    EXPECT_NEAR(disc.a, 191, 2);

    auto single = Symbols::image("xmark.circle.fill", 22, SymbolWeight::regular, Color::rgb(1, 0, 0), 2);
    ASSERT_TRUE(single);
    // The disc sets the outer edge in both forms, so cutting the cross out does not change the
    // trimmed width.
    EXPECT_EQ(single->pixelWidth(), button->pixelWidth());
    EXPECT_EQ(centre(*single).a, 0) << "the cross is cut out of the disc";
    EXPECT_EQ(single->pixel(single->pixelWidth() / 2, single->pixelHeight() / 5),
              (Image::Pixel{255, 0, 0, 255}));
}

TEST_F(SymbolsTest, BrokenOrMissingArtworkGivesNoImage) {
    auto folder = std::filesystem::temp_directory_path() / "tovira-symbols-test";
    // Clears what an interrupted earlier run may have left, so the folder holds just the files
    // written below.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "Symbols");
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before anything reads them. This one is cut off with its elements still open.
    std::ofstream(folder / "Symbols" / "broken.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\"><g class=\"fill\">";
    std::ofstream(folder / "Symbols" / "garbage.svg") << "\x89PNG not a document at all";
    std::ofstream(folder / "Symbols" / "square.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">\n"
           "<g class=\"fill\" fill=\"currentColor\" stroke=\"none\">\n<path d=\"M2 "
           "2h20v20H2z\"/>\n</g>\n</svg>\n";
    platform::files::setResourceFolderForTesting(folder);
    // Has to follow the folder change: a document already loaded from the previous folder could
    // otherwise answer for the new one.
    Symbols::forgetDocuments();

    platform::CapturedLog log;
    EXPECT_FALSE(Symbols::image("broken", 34, SymbolWeight::medium, white).has_value());
    EXPECT_FALSE(Symbols::image("garbage", 34, SymbolWeight::medium, white).has_value());
    // This name draws in the other tests but has no file in the temporary folder, so a picture
    // here would mean the folder change was ignored.
    EXPECT_FALSE(Symbols::image("star.fill", 34, SymbolWeight::medium, white).has_value());
    EXPECT_TRUE(log.contains("symbols: no symbol named star.fill"));

    // A well-formed document of the same folder draws: 20 units of a 34 pt symbol are 34 pt.
    auto square = Symbols::image("square", 34, SymbolWeight::regular, white, 1);
    ASSERT_TRUE(square);
    // The path spans 20 of the 24 units, so one unit is 1.7 points and the path measures 34. The
    // margins of 2 units are trimmed; with them the width would be 40.8.
    EXPECT_NEAR(square->size().width, 34, 1);
    EXPECT_EQ(centre(*square), (Image::Pixel{255, 255, 255, 255}));
    // The resource folder setting still names the deleted folder at this point; TearDown resets
    // it.
    std::filesystem::remove_all(folder);
}

} // namespace
