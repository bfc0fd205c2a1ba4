// Draws every brand mark, site icon and application icon of the fixture desktops in bubbles, as a
// tile shows them, to <build>/test-output/marks/marks.png for looking at: each row once fitted only
// (above) and once optically sized (below), so the sizing can be judged side by side.

#include "views/ChatMark.h"

#include "ax/AppKinds.h"
#include "brands/BrandIcons.h"
#include "brands/GlyphMass.h"
#include "brands/OpticalMass.h"
#include "platform/defaults.h"
#include "platform/gfx/Renderer.h"
#include "platform/gfx/Symbols.h"
#include "platform/ui/Layout.h"
#include "store/Glyphs.h"
#include "store/TileLayout.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

using platform::gfx::Color;
using platform::gfx::DisplayList;
using platform::gfx::Image;
using platform::gfx::Node;
using platform::gfx::Paint;
using platform::gfx::Path;
using platform::gfx::Rect;
namespace ui = platform::ui;

namespace {

constexpr double markSide = 18; // the mark's box inside a bubble

Paint fill(Color c) {
    Paint p;
    p.fill = c;
    return p;
}

Image symbol(const char* name, double size, Color c) {
    return platform::gfx::symbolImage(name, size, platform::gfx::SymbolWeight::semibold, c, 4)
        .value_or(Image());
}

// Draws `nodes` on a transparent canvas of `side` points at 4 pixels per point.
Image picture(double side, std::vector<Node> nodes) {
    DisplayList list;
    list.size = {side, side};
    for (auto& n : nodes)
        list.add(std::move(n));
    return *platform::gfx::render(list, 4);
}

Node centred(const Image& glyph, double side, double scale = 1) {
    const double w = glyph.size().width * scale, h = glyph.size().height * scale;
    return Node::image({(side - w) / 2, (side - h) / 2, w, h}, glyph);
}

// An application icon drawn the way the platform's icons are: a rounded square with a margin
// around it, a symbol on it.
Image appIcon(Color colour, const char* glyph) {
    return picture(64, {Node::roundedRect({6, 6, 52, 52}, 12, fill(colour)),
                        centred(symbol(glyph, 28, Color::white(1)), 64)});
}

// Site icons come in every shape: full-bleed squares, discs, bare glyphs with margins, wide logos.
Image siteIcon(std::size_t style, Color colour, const char* glyph) {
    switch (style % 4) {
    case 0: // full-bleed square
        return picture(
            32, {Node::rect({0, 0, 32, 32}, fill(colour)), centred(symbol(glyph, 18, Color::white(1)), 32)});
    case 1: // disc
        return picture(32, {Node::ellipse({0, 0, 32, 32}, fill(colour)),
                            centred(symbol(glyph, 16, Color::white(1)), 32)});
    case 2: // a bare glyph with a wide transparent margin
        return picture(32, {centred(symbol(glyph, 14, colour), 32)});
    default: { // a wide logo
        DisplayList list;
        list.size = {48, 24};
        list.add(Node::roundedRect({0, 2, 48, 20}, 6, fill(colour)));
        auto glyphImage = symbol(glyph, 14, Color::white(1));
        list.add(Node::image({(48 - glyphImage.size().width) / 2, (24 - glyphImage.size().height) / 2,
                              glyphImage.size().width, glyphImage.size().height},
                             glyphImage));
        return *platform::gfx::render(list, 4);
    }
    }
}

// A bubble as the bubble row draws it: a 32 pt disc, a faint border inside its edge, the mark in
// an 18 pt box in the middle.
ui::View bubble(ui::View mark) {
    return ui::zstack({ui::circle().fill(Color::rgb(0.17, 0.18, 0.20)), mark.frame(markSide, markSide),
                       ui::circle().strokeInside(Color::white(1, 0.14), 1)})
        .frame(bubbleSize, bubbleSize);
}

struct FixtureApp {
    std::string name, bundleID;
};

} // namespace

TEST(MarkSheet, EveryMarkOfTheFixturesInBubbles) {
    platform::Defaults::useInMemoryStandardForTesting();
    OpticalMass::resetForTesting();
    BrandIcons::resetForTesting();

    // The applications and web hosts of the fixture desktops.
    std::vector<FixtureApp> apps;
    std::set<std::string> hosts, seen;
    const std::regex address(R"(https?://([^/"?#]+))");
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(TOVIRA_FIXTURES) + "/desktops")) {
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        auto json = nlohmann::json::parse(text);
        for (const auto& app : json.value("applications", nlohmann::json::array())) {
            FixtureApp a{app.value("name", ""), app.value("bundleID", "")};
            if (seen.insert(a.bundleID).second) apps.push_back(a);
        }
        for (std::sregex_iterator m(text.begin(), text.end(), address), end; m != end; ++m)
            hosts.insert((*m)[1]);
    }
    std::sort(apps.begin(), apps.end(), [](auto& a, auto& b) { return a.name < b.name; });
    ASSERT_GE(apps.size(), 10u);
    ASSERT_GE(hosts.size(), 8u);

    const Color palette[] = {Color::rgb255(0, 122, 255), Color::rgb255(255, 59, 48),
                             Color::rgb255(52, 199, 89), Color::rgb255(255, 149, 0),
                             Color::rgb255(88, 86, 214), Color::rgb255(40, 40, 40),
                             Color::rgb255(255, 45, 85), Color::rgb255(90, 200, 250)};
    const char* glyphs[] = {"globe",     "bolt.fill",     "star.fill",        "leaf.fill",
                            "book.fill", "terminal.fill", "bubble.left.fill", "doc.text.fill"};

    std::vector<std::vector<MarkPicture>> rows;
    // The assistants' brand marks.
    std::vector<MarkPicture> agents;
    for (auto key : BrandIcons::agents.keys)
        if (auto image = BrandIcons::image(key)) agents.push_back({*image, std::string(key)});
    EXPECT_EQ(agents.size(), BrandIcons::agents.keys.size());
    rows.push_back(agents);
    // The brand marks of the fixture applications.
    std::vector<MarkPicture> brands;
    for (const auto& a : apps)
        if (auto key = BrandIcons::key(a.name, a.bundleID, ""))
            if (auto image = BrandIcons::image(*key)) brands.push_back({*image, *key});
    EXPECT_GE(brands.size(), 6u);
    rows.push_back(brands);
    // Their application icons.
    std::vector<MarkPicture> icons;
    for (std::size_t i = 0; i < apps.size(); ++i)
        icons.push_back({appIcon(palette[i % 8], glyphs[i % 8]), "app:" + apps[i].bundleID});
    rows.push_back(icons);
    // The site icons of their hosts.
    std::vector<MarkPicture> sites;
    std::size_t i = 0;
    for (const auto& host : hosts) {
        sites.push_back(
            {siteIcon(i, palette[(i + 3) % 8 == 5 ? 7 : (i + 3) % 8], glyphs[(i + 5) % 8]), "site:" + host});
        ++i;
    }
    rows.push_back(sites);

    // Each row fitted only, then optically sized as a live mark.
    std::vector<ui::View> lines;
    for (const auto& row : rows) {
        std::vector<ui::View> plain, sized;
        for (const auto& mark : row) {
            plain.push_back(bubble(mark.view(1)));
            sized.push_back(bubble(ChatMark::draw(mark)));
            const double scale = OpticalMass::scale(mark.image, mark.key);
            EXPECT_GT(scale, 0.5) << mark.key;
            EXPECT_LE(scale, 1.6) << mark.key;
        }
        lines.push_back(ui::hstack(std::move(plain), 8));
        lines.push_back(ui::hstack(std::move(sized), 8).padding(ui::EdgeInsets{.bottom = 12}));
    }
    ui::View sheet = ui::vstack(std::move(lines), 4, ui::HAlign::leading)
                         .padding(12)
                         .background(ui::fill(Color::rgb(0.10, 0.10, 0.11)));
    ui::FixedTextMeasurer measurer;
    auto list = ui::Layout::make(sheet, ui::Proposal::unspecified(), measurer).draw();

    const auto folder = std::filesystem::path(TOVIRA_TEST_OUTPUT) / "marks";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(platform::gfx::renderPNG(list, (folder / "marks.png").string(), 4));
    OpticalMass::resetForTesting();
}

// The glyph table as tiles draw their glyphs, 34 pt medium in a 42 pt frame: each glyph at the base
// size (left) and at its mass factor (right), to <build>/test-output/marks/glyphs.png.
TEST(MarkSheet, GlyphTableAtItsMassFactors) {
    std::vector<ui::View> rows;
    for (std::size_t start = 0; start < Glyphs::names.size(); start += Glyphs::perRow) {
        std::vector<ui::View> plain, weighed;
        for (std::size_t i = start; i < std::min(start + Glyphs::perRow, Glyphs::names.size()); ++i) {
            const std::string name(Glyphs::names[i]);
            const double factor = GlyphMass::factor(name);
            EXPECT_GT(GlyphMass::weigh(name).mass, 0) << name; // every glyph of the table can be weighed
            EXPECT_GE(factor, GlyphMass::smallestFactor) << name;
            EXPECT_LE(factor, GlyphMass::largestFactor) << name;
            auto cell = [&](double size) {
                return ui::symbol(name, size, platform::gfx::SymbolWeight::medium)
                    .frame(42, 42)
                    .background(ui::roundedRect(8).fill(Color::rgb(0.16, 0.16, 0.18)));
            };
            plain.push_back(cell(34));
            weighed.push_back(cell(34 * factor));
        }
        rows.push_back(ui::hstack({ui::hstack(std::move(plain), 4), ui::hstack(std::move(weighed), 4)}, 24,
                                  ui::VAlign::top));
    }
    ui::View sheet = ui::vstack(std::move(rows), 4, ui::HAlign::leading)
                         .foreground(Color::white(1))
                         .padding(12)
                         .background(ui::fill(Color::rgb(0.10, 0.10, 0.11)));
    ui::FixedTextMeasurer measurer;
    auto list = ui::Layout::make(sheet, ui::Proposal::unspecified(), measurer).draw();
    const auto folder = std::filesystem::path(TOVIRA_TEST_OUTPUT) / "marks";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(platform::gfx::renderPNG(list, (folder / "glyphs.png").string(), 2));
}
