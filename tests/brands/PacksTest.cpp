/*
 * Checks how an app's name and bundle identifier lead to a logo slug, and how a slug leads to a
 * picture, in two packs of logos. The pure steps, such as normalizing a name or choosing a drawing
 * colour, run on tables of cases. The steps that read files work in the folder of a PackFolder,
 * which has to exist before the first lookup. Indexes, slugs and found pictures are remembered
 * between calls, so the tests write, look up and rewrite in a fixed order.
 */
#include "support/PackFolder.h"

#include "brands/SimpleIcons.h"
#include "brands/SVGLogos.h"

#include <gtest/gtest.h>

using platform::gfx::Color;
using platform::gfx::Image;
using Pixel = Image::Pixel;

// Lowercasing has to come before the ASCII filter: the Kelvin sign is outside ASCII itself and
// would be dropped if the filter ran first. Accented letters are not split into a base letter and
// a mark, so "Café Über" loses both of them whole.
TEST(SVGLogos, NormalizedKeepsAsciiLettersAndDigits) {
    const std::pair<const char*, const char*> cases[] = {
        {"Foo-Bar 2", "foobar2"},
        {"zoom.us", "zoomus"},
        {"Visual Studio Code", "visualstudiocode"},
        {"Caf\u00e9 \u00dcber", "cafber"}, // letters outside ASCII go, even with ASCII look-alikes inside
        {"\u212a", "k"},                   // the Kelvin sign lowercases to an ASCII k
        {"", ""},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(SVGLogos::normalized(in), out) << in;
}

// The full name is looked up first, then again after each suffix word taken off its end: "Foo
// Browser Beta" tries foobrowserbeta, foobrowser and foo. Only when these miss does the bundle
// identifier count, and its last piece must be long enough and occur in the app's name, so that a
// generic or unrelated piece picks no logo.
TEST(SVGLogos, MatchDropsTrailingSuffixWordsThenTriesTheBundleIdentifier) {
    using Names = std::map<std::string, std::string>;
    struct Case {
        Names names;
        const char* app;
        std::optional<std::string> bundle;
        std::optional<std::string> slug;
    };
    // For "com.example.FooBar.." the split at dots leaves FooBar as the last piece; normalized it
    // is foobar, which occurs in foobarstudio and is a key of the table.
    const Case cases[] = {
        {{{"foobrowserbeta", "a"}, {"foo", "c"}}, "Foo Browser Beta", {}, "a"},
        {{{"foobrowser", "b"}, {"foo", "c"}}, "Foo Browser Beta", {}, "b"}, // second lookup
        {{{"foo", "c"}}, "Foo Browser Beta", {}, "c"},                      // third lookup
        {{{"foo", "c"}}, "Foo BETA", {}, "c"},                              // suffix words in any case
        {{{"foo", "c"}}, "  Foo   Helper ", {}, "c"},                       // empty pieces dropped
        {{{"foo", "c"}}, "Foo Pro", {}, std::nullopt},                      // pro is no suffix word
        {{{"foo", "c"}}, "Foo Pro", "com.example.foo", std::nullopt},       // foo is too short
        {{{"foopro", "d"}, {"pro", "c"}}, "Foo Pro", "com.example.foopro", "d"},
        {{{"foo", "c"}}, "Foo Browser Pro", {}, std::nullopt}, // the last word stops the dropping
        {{{"foo", "c"}}, "App Foo", {}, std::nullopt},         // only trailing words are dropped
        {{{"browser", "c"}}, "Browser", {}, "c"},
        {{{"foo", "c"}}, "Foox", "com.example.foo", std::nullopt},
        {{{"foobar", "e"}}, "FooBar Studio", "com.example.foobar", "e"},
        {{{"foobar", "e"}}, "FooBar Studio", "com.example.FooBar..", "e"}, // empty pieces dropped, normalized
        {{{"studio", "s"}}, "FooBar Studio", "com.example.studio", "s"},
        {{{"chrome", "g"}}, "Google Browser", "com.google.chrome", std::nullopt}, // piece not in the name
        {{{"chrome", "g"}}, "Google Chrome", "", std::nullopt},
        {{}, "Foo", "com.example.foo", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SVGLogos::match(c.names, c.app, c.bundle), c.slug)
            << c.app << " / " << c.bundle.value_or("-");
}

TEST(SVGLogos, IndexIsReadOnceAndAMalformedOneIsEmpty) {
    {
        // The index outlives a single lookup, so each index needs its own PackFolder. The block
        // ends this one before the malformed indexes are tried.
        PackFolder pack;
        EXPECT_EQ(SVGLogos::slug("Foo Browser", std::nullopt), "foo");
        EXPECT_EQ(SVGLogos::slug("Gamma Ray", std::nullopt), "gamma");
        EXPECT_EQ(SVGLogos::slug("Nothing", std::nullopt), std::nullopt);
        pack.write("SVGL/index.json", R"({"names": {"nothing": "n"}})");
        EXPECT_EQ(SVGLogos::slug("Nothing", std::nullopt), std::nullopt); // read once
    }
    // The first text still holds a good entry for foo. A reader that kept the good entries and
    // skipped the bad one would find it, so a miss shows that the table is taken whole or not at
    // all.
    const char* broken[] = {
        R"({"names": {"foo": "foo", "bar": 3}})", // one value of the wrong kind spoils the table
        R"({"names": ["foo"]})",
        R"(["names"])",
        R"({"names": {"foo": "foo")",
        "",
    };
    for (const char* text : broken) {
        PackFolder pack;
        pack.write("SVGL/index.json", text);
        EXPECT_EQ(SVGLogos::slug("Foo", std::nullopt), std::nullopt) << text;
    }
    PackFolder empty("");
    EXPECT_EQ(SVGLogos::slug("Foo", std::nullopt), std::nullopt);
}

// The share is taken of all pixels, transparent ones included: 30 of 200 is exactly 15 % and
// clears the fringe, 29 of 200 is 14.5 % and leaves it.
TEST(SVGLogos, FaintFringeIsClearedFromFifteenPercent) {
    // 200 pixels: opaque blue, some faint ones (alpha 1...39, the last one exactly 39), one of alpha 40
    // and the rest transparent.
    auto picture = [](int faint) {
        Image img = *Image::bitmap(20, 10);
        // Index i runs row by row, so the blue half fills rows 0 to 4. The faint run starts at 100
        // and with 45 pixels ends at 144, which leaves index 150 free for the pixel of alpha 40.
        // Blue equals alpha because the colours are premultiplied.
        for (int i = 0; i < 200; ++i) {
            Pixel p{0, 0, 0, 0};
            if (i < 100)
                p = {0, 0, 255, 255};
            else if (i < 100 + faint)
                p = {0, 0, std::uint8_t(i == 99 + faint ? 39 : 1 + i % 39),
                     std::uint8_t(i == 99 + faint ? 39 : 1 + i % 39)};
            else if (i == 150)
                p = {0, 0, 40, 40};
            img.setPixel(i % 20, i / 20, p);
        }
        return img;
    };
    struct Case {
        int faint;
        bool cleared;
    };
    for (Case c : {Case{20, false}, Case{29, false}, Case{30, true}, Case{45, true}}) {
        // A fresh folder for each count, as the same slug is asked for again and a found picture
        // would be remembered.
        PackFolder pack;
        Image original = picture(c.faint);
        pack.writePNG("SVGL/fringe.png", original);
        auto got = SVGLogos::image("fringe");
        ASSERT_TRUE(got) << c.faint;
        EXPECT_EQ(got->size(), original.size());
        int faintLeft = 0;
        for (int i = 0; i < 200; ++i) {
            Pixel p = got->pixel(i % 20, i / 20);
            if (p.a >= 1 && p.a <= 39) ++faintLeft;
            // A cleared pixel must be zero in its colour channels too, since colour left under
            // alpha 0 is not a valid premultiplied pixel.
            if (p.a == 0) {
                EXPECT_EQ(p, Pixel{}) << i;
            }
        }
        EXPECT_EQ(faintLeft, c.cleared ? 0 : c.faint) << c.faint;
        // Index 150 is pixel (10, 7). Alpha 40 is just above the faint range, so it stays even
        // when the fringe is cleared.
        EXPECT_EQ(got->pixel(150 % 20, 150 / 20).a, 40);
        EXPECT_EQ(got->pixel(0, 0), (Pixel{0, 0, 255, 255}));
    }
}

TEST(SVGLogos, OnlyFoundPicturesAreRemembered) {
    PackFolder pack;
    // This miss comes before the file exists. Were it remembered, the lookup after the write would
    // fail as well.
    EXPECT_FALSE(SVGLogos::image("later"));
    pack.writePNG("SVGL/later.png", solidImage(4, 4, {0, 255, 0, 255}));
    auto found = SVGLogos::image("later");
    ASSERT_TRUE(found);
    // The new file differs in size and colour, so sharing pixels with the first picture shows that
    // the file was not read again.
    pack.writePNG("SVGL/later.png", solidImage(8, 8, {255, 0, 0, 255}));
    auto again = SVGLogos::image("later");
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->sharesPixelsWith(*found));

    pack.write("SVGL/broken.png", "not a picture");
    EXPECT_FALSE(SVGLogos::image("broken"));
    // Slugs that are no plain file names never reach the file system.
    pack.writePNG("outside.png", solidImage(4, 4, {0, 255, 0, 255}));
    // The picture just written lies one folder above SVGL, so "../outside" would load if the slug
    // were simply joined to the path.
    for (const char* bad : {"../outside", "..", "Foo", "a/b", "", "foo png"})
        EXPECT_FALSE(SVGLogos::image(bad)) << bad;
    // A plain slug still loads, so the refusals above come from the slugs and not from the folder.
    EXPECT_TRUE(SVGLogos::image("foo"));
}

// Two things are kept apart here: the decoded pack, which reloadPackForTesting reads again, and
// the slug answers, which survive that reload, hits and misses alike.
TEST(SimpleIcons, SlugResultsAreRememberedOnlyWhileThereIsAPack) {
    PackFolder pack("");
    EXPECT_EQ(SimpleIcons::slug("Bar", std::nullopt), std::nullopt); // no pack, nothing remembered
    pack.write("SimpleIcons.json", R"({"icons": {}, "names": {"bar": "first"}})");
    SimpleIcons::reloadPackForTesting();
    EXPECT_EQ(SimpleIcons::slug("Bar", std::nullopt), "first");
    EXPECT_EQ(SimpleIcons::slug("Qux", std::nullopt), std::nullopt); // a remembered miss

    // Both answers differ in the new pack, so getting the old ones shows that they come from
    // memory.
    pack.write("SimpleIcons.json", R"({"icons": {}, "names": {"bar": "second", "qux": "q"}})");
    SimpleIcons::reloadPackForTesting();
    EXPECT_EQ(SimpleIcons::slug("Bar", std::nullopt), "first");
    EXPECT_EQ(SimpleIcons::slug("Qux", std::nullopt), std::nullopt);
    // The key is the name and the bundle identifier.
    EXPECT_EQ(SimpleIcons::slug("Qux", std::string("com.example.qux")), "q");
    EXPECT_EQ(SimpleIcons::slug("Bar", std::string("")), "first"); // an empty identifier keys like none
}

// One bad member anywhere costs the whole pack. In the third text the names are in order, yet the
// number 5 in place of a path means that even the slug of Bar is not found.
TEST(SimpleIcons, StrictDecodingLeavesNoPackAtAll) {
    const char* broken[] = {
        R"({"names": {"bar": "badge"}})",
        R"({"icons": {"badge": ["000000", "M0 0H1Z"]}})",
        R"({"icons": {"badge": ["000000", 5]}, "names": {"bar": "badge"}})",
        R"({"icons": {"badge": "000000"}, "names": {"bar": "badge"}})",
        R"({"icons": {"badge": ["000000", "M0 0H1Z"]}, "names": {"bar": ["badge"]}})",
        R"({"icons": [], "names": {}})",
        "{",
    };
    for (const char* text : broken) {
        PackFolder pack;
        pack.write("SimpleIcons.json", text);
        EXPECT_EQ(SimpleIcons::pack(), nullptr) << text;
        EXPECT_EQ(SimpleIcons::slug("Bar", std::nullopt), std::nullopt) << text;
        EXPECT_FALSE(SimpleIcons::image("badge")) << text;
    }
    // The standard pack decodes, so the failures above are due to their texts.
    PackFolder pack;
    ASSERT_NE(SimpleIcons::pack(), nullptr);
    EXPECT_EQ(SimpleIcons::slug("Bar", std::nullopt), "badge");
}

// The line lies between luminance 0.111 and 0.127; anything darker is drawn white. The fill is the
// text meant for the drawing and the knockout the same choice as a colour. They part ways for
// unreadable text, where the fill stays as given and the knockout is white.
TEST(SimpleIcons, DarkColoursAreDrawnWhite) {
    struct Case {
        const char* colour;
        const char* fill;
        Color knockout;
    };
    const Case cases[] = {
        {"000000", "FFFFFF", Color::rgb(1, 1, 1)},
        {"FFFFFF", "FFFFFF", Color::rgb(1, 1, 1)},
        {"4A154B", "FFFFFF", Color::rgb(1, 1, 1)},          // luminance about 0.03
        {"0000FF", "FFFFFF", Color::rgb(1, 1, 1)},          // 0.0722: blue alone is too dark
        {"FF0000", "FF0000", Color::rgb(1, 0, 0)},          // 0.2126
        {"808080", "808080", Color::rgb255(128, 128, 128)}, // 0.216
        {"5E5E5E", "FFFFFF", Color::rgb(1, 1, 1)},          // 0.111: just below the line
        {"646464", "646464", Color::rgb255(100, 100, 100)}, // 0.127: just above
        {"+0000ff", "FFFFFF", Color::rgb(1, 1, 1)},         // a sign is allowed
        {"zz", "zz", Color::rgb(1, 1, 1)},                  // unreadable counts as white
        {"", "", Color::rgb(1, 1, 1)},
    };
    for (const auto& c : cases) {
        auto t = SimpleIcons::tint(c.colour);
        EXPECT_EQ(t.fill, c.fill) << c.colour;
        EXPECT_NEAR(t.knockout.red, c.knockout.red, 1e-9) << c.colour;
        EXPECT_NEAR(t.knockout.green, c.knockout.green, 1e-9) << c.colour;
        EXPECT_NEAR(t.knockout.blue, c.knockout.blue, 1e-9) << c.colour;
    }
    // The three channel weights add up to 1.
    EXPECT_DOUBLE_EQ(SimpleIcons::luminance(Color::rgb(1, 1, 1)), 1);
}

// Both strings are placed inside quoted attributes, so a quote or an ampersand in them would
// change the document. They are checked before it is built, and a refusal gives no document.
TEST(SimpleIcons, DocumentsTakeOnlyHexColoursAndPathData) {
    auto doc = SimpleIcons::document("19C37D", "M0 0h24v24H0z");
    ASSERT_TRUE(doc);
    EXPECT_EQ(*doc, R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 24 24">)"
                    R"(<path fill="#19C37D" d="M0 0h24v24H0z"/></svg>)");
    EXPECT_TRUE(SimpleIcons::document("ffffff", "M1.5e-3,2 L3 4 a1 1 0 0 1 2 2 Z"));
    const std::pair<const char*, const char*> unsafe[] = {
        {R"(FF0000"/><image href="file:///etc/passwd"/><path d=")", "M0 0H24V24Z"},
        {"FF00", "M0 0H24V24Z"},
        {"FF0000", R"(M0 0H24V24Z"/><image href="x)"},
        {"FF0000", "M0 0H24V24Z&amp;"},
        {"FF0000", ""},
        {"FF0000", "M0 0H24V24Z\f"}, // no XML document may hold a form feed
    };
    for (auto [fill, path] : unsafe)
        EXPECT_FALSE(SimpleIcons::document(fill, path)) << fill << " " << path;

    // The same check holds on the way from a pack to a picture. The pack decodes, since its
    // entries have the right shape, and "fine" still draws beside the two refused ones.
    PackFolder pack;
    pack.write(
        "SimpleIcons.json",
        R"({"icons": {"evil": ["FF0000\"/><image href=\"file:///etc/passwd\"/><path d=\"", "M0 0H24V24Z"],)"
        R"("evilpath": ["FF0000", "M0 0H24V24Z\"/><image href=\"x"], "fine": ["FF0000", "M0 0H24V24Z"]},)"
        R"("names": {}})");
    EXPECT_FALSE(SimpleIcons::image("evil"));
    EXPECT_FALSE(SimpleIcons::image("evilpath"));
    EXPECT_TRUE(SimpleIcons::image("fine"));
}

TEST(SimpleIcons, PlainLogosAreDrawnAsTheyAre) {
    PackFolder pack;
    for (const char* bad : {"short", "long", "missing"})
        EXPECT_FALSE(SimpleIcons::image(bad)) << bad;

    auto plain = SimpleIcons::image("plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->size(), (platform::gfx::Size{64, 64}));
    // 64 points at four pixels a point give 256.
    EXPECT_EQ(plain->pixelWidth(), 256); // not trimmed
    EXPECT_EQ(plain->pixel(128, 128), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(plain->pixel(20, 20).a, 0);

    // This plus spans units 4 to 20 of 24, so the middle of the picture, pixel 128, is inside it.
    // The pack was read above, so the new text takes effect only after the reset.
    pack.write("SimpleIcons.json",
               R"({"icons": {"plain": ["000000", "M9 4H15V9H20V15H15V20H9V15H4V9H9Z"]}, "names": {}})");
    SimpleIcons::resetForTesting();
    auto dark = SimpleIcons::image("plain");
    ASSERT_TRUE(dark);
    EXPECT_EQ(dark->pixel(128, 128), (Pixel{255, 255, 255, 255}));
}
