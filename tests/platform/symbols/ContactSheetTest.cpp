// Draws every symbol, brand mark and logo of the bundle, and a choice of glyph-pack marks, at the sizes
// a tile shows them, on a dark canvas, into TOVIRA_TEST_OUTPUT/symbols/contact-sheet.png, for people to look
// at.

#include "brands/BrandIcons.h"
#include "platform/files.h"
#include "platform/gfx/DisplayList.h"
#include "platform/gfx/Renderer.h"
#include "platform/gfx/Symbols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace platform::gfx;

namespace {

std::vector<std::string> stems(const std::string& subdirectory, const std::string& extension) {
    std::vector<std::string> names;
    auto folder = std::filesystem::path(TOVIRA_RESOURCE_DIR) / subdirectory;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == extension) names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Lays pictures out in rows of cells.
struct Sheet {
    static constexpr int columns = 12;
    static constexpr double cell = 48;
    DisplayList list;
    int count = 0;
    double top = 8;

    void newSection() {
        if (count % columns) top += cell;
        count = 0;
        top += 8;
    }
    Rect nextCell() {
        Rect r{8 + (count % columns) * cell, top, cell, cell};
        if (++count % columns == 0) top += cell;
        return r;
    }
    // A picture centred in the next cell at its own point size.
    void addNatural(const Image& image, const std::string& name) {
        Rect c = nextCell();
        Size s = image.size();
        list.add(
            Node::image({c.midX() - s.width / 2, c.midY() - s.height / 2, s.width, s.height}, image, name));
    }
    // A mark as a bubble shows it: an 18 pt square inside a 32 pt disc.
    void addInBubble(const Image& image, const std::string& name) {
        Rect c = nextCell();
        list.add(Node::ellipse({c.midX() - 16, c.midY() - 16, 32, 32}, Paint{Color::white(0.18), {}}));
        Size s = image.size();
        double f = std::min(18 / s.width, 18 / s.height);
        list.add(
            Node::image({c.midX() - s.width * f / 2, c.midY() - s.height * f / 2, s.width * f, s.height * f},
                        image, name));
    }
};

TEST(ContactSheet, DrawsEverySymbolMarkAndLogo) {
    Sheet sheet;
    int symbols = 0, marks = 0, logos = 0;
    for (const auto& name : stems("Symbols", ".svg")) {
        auto image = Symbols::image(name, 34, SymbolWeight::medium, Color::white(1), 2);
        ASSERT_TRUE(image) << name;
        sheet.addNatural(*image, name);
        ++symbols;
    }
    sheet.newSection();
    for (const auto& key : stems("Marks", ".png")) {
        auto path = platform::files::resource(key, "png", "Marks");
        ASSERT_TRUE(path) << key;
        auto image = Image::read(path->string());
        ASSERT_TRUE(image) << key;
        sheet.addInBubble(*image, key);
        ++marks;
    }
    sheet.newSection();
    for (const auto& slug : stems("SVGL", ".png")) {
        auto image =
            Image::read((std::filesystem::path(TOVIRA_RESOURCE_DIR) / "SVGL" / (slug + ".png")).string());
        ASSERT_TRUE(image) << slug;
        sheet.addInBubble(*image, slug);
        ++logos;
    }
    sheet.newSection();
    // Applications whose marks come from the glyph pack, as the brand pictures draw them (dark
    // colours turned white, badges knocked out).
    int glyphs = 0;
    for (const char* app : {"iTerm2", "Ghostty",    "Warp",      "Alacritty", "WezTerm",     "GitHub Desktop",
                            "X",      "Linear",     "Zed",       "Steam",     "Unity",       "Ollama",
                            "Neovim", "1Password",  "Bitwarden", "Raycast",   "Thunderbird", "Evernote",
                            "VLC",    "OBS Studio", "Postico",   "TablePlus", "Anki",        "Bear"}) {
        auto key = BrandIcons::key(app, std::nullopt, "");
        if (!key || key->rfind("si:", 0) != 0) continue;
        auto image = BrandIcons::image(*key);
        ASSERT_TRUE(image) << app;
        sheet.addInBubble(*image, *key);
        ++glyphs;
    }
    sheet.newSection();
    EXPECT_GE(glyphs, 12);
    EXPECT_GE(symbols, 111);
    EXPECT_GE(marks, 9);
    EXPECT_GT(logos, 50);

    sheet.list.size = {16 + Sheet::columns * Sheet::cell, sheet.top + 8};
    auto folder = std::filesystem::path(TOVIRA_TEST_OUTPUT) / "symbols";
    std::filesystem::create_directories(folder);
    auto file = folder / "contact-sheet.png";
    ASSERT_TRUE(renderPNG(sheet.list, file.string(), 2, Color::rgb255(30, 30, 34)));
    auto written = Image::read(file.string());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->pixelWidth(), int(2 * sheet.list.size.width));
}

} // namespace
