#include "brands/GlyphMass.h"

#include "platform/gfx/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using platform::gfx::Color;
using platform::gfx::Image;
using platform::gfx::Node;
using platform::gfx::Path;
using platform::gfx::Rect;

namespace {

constexpr double pxPerPt = 4;

// A glyph of `width` × `height` points drawn at 4 pixels per point, as the symbol renderer
// hands glyphs over (point size = the glyph's natural size).
Image glyph(double width, double height, const std::vector<Node>& shapes) {
    platform::gfx::DisplayList list;
    list.size = {width, height};
    for (const auto& s : shapes)
        list.add(s);
    return *platform::gfx::render(list, pxPerPt);
}

const Color white = Color::white(1);

platform::gfx::Paint filled() {
    platform::gfx::Paint paint;
    paint.fill = white;
    return paint;
}

platform::gfx::Paint stroked(double width) {
    platform::gfx::Paint paint;
    paint.stroke = platform::gfx::Stroke{white, width};
    return paint;
}

Image square(double side) {
    return glyph(side, side, {Node::rect({0, 0, side, side}, filled())});
}

Image disc(double diameter) {
    return glyph(diameter, diameter, {Node::ellipse({0, 0, diameter, diameter}, filled())});
}

Image ring(double diameter, double line) {
    Rect r{line / 2, line / 2, diameter - line, diameter - line};
    return glyph(diameter, diameter, {Node::ellipse(r, stroked(line))});
}

// The synthetic symbol set, and how often each name was asked for.
struct Synthetic {
    std::map<std::string, Image, std::less<>> shapes{
        {"square", square(20)},
        {"disc", disc(24)},
        {"bar", glyph(30, 2, {Node::rect({0, 0, 30, 2}, filled())})},
        {"big.square", square(40)},
        {"ring", ring(44, 1.5)},
        {"dot", square(4)},
        {"blank", *Image::bitmap(40, 40)},
    };
    std::map<std::string, int, std::less<>> asked;

    Synthetic() {
        GlyphMass::setProviderForTesting([this](std::string_view name) -> std::optional<Image> {
            ++asked[std::string(name)];
            auto hit = shapes.find(name);
            if (hit == shapes.end()) return std::nullopt;
            return hit->second;
        });
    }
    ~Synthetic() { GlyphMass::setProviderForTesting({}); }
};

} // namespace

TEST(GlyphMass, WeighsInkHullAndRoundness) {
    // A 20 pt square: ink = hull = 400 pt², fill 1, roundness P²/(4πA) = 4/π.
    auto sq = GlyphMass::weighImage(square(20));
    EXPECT_NEAR(sq.mass, 400 * std::pow(4 / std::numbers::pi, 2), 0.5);
    EXPECT_NEAR(sq.extent, 20, 1e-9);

    // A 30 × 2 pt bar: P = 256 px, A = 960 px², so roundness 65536 / (3840π), squared.
    auto bar = GlyphMass::weighImage(glyph(30, 2, {Node::rect({0, 0, 30, 2}, filled())}));
    EXPECT_NEAR(bar.mass, 60 * std::pow(65536 / (3840 * std::numbers::pi), 2), 0.5);
    EXPECT_NEAR(bar.extent, 30, 1e-9);

    // A disc is about as round as a hull of pixel rows gets: mass ≈ its area.
    auto round = GlyphMass::weighImage(disc(24));
    EXPECT_NEAR(round.mass, std::numbers::pi * 144, 0.05 * std::numbers::pi * 144);
    EXPECT_NEAR(round.extent, 24, 0.5);

    // A thin ring fills little of its hull, so its roundness barely counts: ink^0.7 × hull^0.3.
    auto thin = GlyphMass::weighImage(ring(44, 1.5));
    const double ink = std::numbers::pi * (22 * 22 - 20.5 * 20.5), hull = std::numbers::pi * 22 * 22;
    EXPECT_NEAR(thin.mass, std::pow(ink, 0.7) * std::pow(hull, 0.3),
                0.08 * std::pow(ink, 0.7) * std::pow(hull, 0.3));
    EXPECT_NEAR(thin.extent, 44, 0.5);

    EXPECT_EQ(GlyphMass::weighImage(*Image::bitmap(40, 40)), GlyphMass::Weighing{});
    EXPECT_EQ(GlyphMass::weighImage(Image()), GlyphMass::Weighing{});
}

TEST(GlyphMass, FactorStaysWithinItsBoundsAndTheExtentCap) {
    Synthetic symbols;
    const double squareMass = 400 * std::pow(4 / std::numbers::pi, 2);
    struct Case {
        const char* name;
        double factor;
        double tolerance;
    };
    const Case cases[] = {
        {"square", std::pow(680 / squareMass, 0.4), 2e-3}, // ≈ 1.019: about average
        {"disc", std::pow(680 / (std::numbers::pi * 144), 0.4), 0.03},
        {"bar", 0.82, 0},           // long and thin weighs a lot: the floor
        {"big.square", 0.82, 0},    // the floor
        {"ring", 48.0 / 44, 0.015}, // light enough for 1.35, held by the 48 pt cap
        {"dot", 1.35, 0},           // the ceiling
    };
    for (const auto& c : cases) {
        const double f = GlyphMass::factor(c.name);
        EXPECT_NEAR(f, c.factor, c.tolerance) << c.name;
        EXPECT_GE(f, GlyphMass::smallestFactor) << c.name;
        EXPECT_LE(f, GlyphMass::largestFactor) << c.name;
        EXPECT_LE(f * GlyphMass::weigh(c.name).extent, 48 + 1e-9) << c.name;
    }
    // The ring's mass alone would let it grow past the cap.
    EXPECT_GT(std::pow(680 / GlyphMass::weigh("ring").mass, 0.4), 48.0 / 44 + 0.1);

    // Weighed once per name.
    for (const auto& c : cases)
        EXPECT_EQ(symbols.asked[c.name], 1) << c.name;
}

TEST(GlyphMass, UnweighableNamesGiveOneAndAreTriedAgain) {
    Synthetic symbols;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GlyphMass::factor("no.such.symbol"), 1);
        EXPECT_EQ(GlyphMass::factor("blank"), 1); // drawn, but no ink
    }
    EXPECT_EQ(symbols.asked["no.such.symbol"], 3);
    EXPECT_EQ(symbols.asked["blank"], 3);

    // A name that later draws something is weighed then, and kept.
    symbols.shapes["no.such.symbol"] = square(20);
    EXPECT_NEAR(GlyphMass::factor("no.such.symbol"), GlyphMass::factor("square"), 1e-12);
    GlyphMass::factor("no.such.symbol");
    EXPECT_EQ(symbols.asked["no.such.symbol"], 4);
}

TEST(GlyphMass, BundleSymbolsAreWeighed) {
    GlyphMass::setProviderForTesting({});
    for (const char* name : {"star.fill", "link", "cube.fill", "pencil"}) {
        auto w = GlyphMass::weigh(name);
        EXPECT_GT(w.mass, 0) << name;
        EXPECT_GT(w.extent, 10) << name;
        EXPECT_LE(w.extent, 48) << name;
    }
    // The solid cube weighs more than the open link.
    EXPECT_LT(GlyphMass::factor("cube.fill"), GlyphMass::factor("link"));
    EXPECT_EQ(GlyphMass::factor("no.such.symbol"), 1);
    EXPECT_EQ(GlyphMass::weigh("no.such.symbol"), GlyphMass::Weighing{});
}

namespace {

// The names of the bundle's symbols, in byte order.
std::vector<std::string> bundleSymbolNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TOVIRA_SOURCE_DIR) /
                                                                 "resources" / "Symbols"))
        if (entry.path().extension() == ".svg") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string shortest(double v) {
    char buffer[64];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    return std::string(buffer, end);
}

} // namespace

// The recorded weighings are the bundle's symbols weighed now, to the last bit. When the artwork or
// the weighing changes, the test writes the table as it should be beside its other output.
TEST(GlyphMass, RecordedWeighingsAreTheBundleSymbolsWeighedNow) {
    GlyphMass::setProviderForTesting({});
    const auto names = bundleSymbolNames();
    ASSERT_GT(names.size(), 100u);
    std::string table;
    for (const auto& name : names) {
        const auto fresh = GlyphMass::weighSymbol(name);
        ASSERT_GT(fresh.mass, 0) << name;
        table += "{\"" + name + "\", " + shortest(fresh.mass) + ", " + shortest(fresh.extent) + "},\n";
        EXPECT_EQ(GlyphMass::recorded(name), fresh) << name;
    }
    EXPECT_EQ(GlyphMass::recorded("no.such.symbol"), std::nullopt);

    const auto source = std::filesystem::path(TOVIRA_SOURCE_DIR) / "src" / "brands" / "GlyphWeights.inc";
    std::ifstream in(source);
    std::stringstream recorded;
    recorded << in.rdbuf();
    const std::string header = recorded.str().substr(0, recorded.str().find("\n{"));
    if (recorded.str() != header + "\n" + table) {
        const auto fresh = std::filesystem::path(TOVIRA_TEST_OUTPUT) / "brands" / "GlyphWeights.inc";
        std::filesystem::create_directories(fresh.parent_path());
        std::ofstream(fresh) << header << "\n" << table;
        ADD_FAILURE() << source << " is not the bundle's weighings: copy " << fresh << " over it";
    }
}

// Sizing the bundle's glyphs (the glyph picker's first opening) draws and weighs none of them, and
// gives the factors a fresh weighing gives.
TEST(GlyphMass, BundleGlyphsAreSizedWithoutDrawingAny) {
    GlyphMass::setProviderForTesting({});
    const auto names = bundleSymbolNames();
    std::vector<double> factors;
    for (const auto& name : names)
        factors.push_back(GlyphMass::factor(name));
    EXPECT_EQ(GlyphMass::weighingsForTesting(), 0);

    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto w = GlyphMass::weighSymbol(names[i]);
        const double byMass = std::pow(GlyphMass::averageMass / w.mass, 0.4);
        const double byExtent = GlyphMass::largestExtent / std::max(w.extent, 1.0);
        EXPECT_EQ(factors[i],
                  std::max(std::min({byMass, byExtent, GlyphMass::largestFactor}), GlyphMass::smallestFactor))
            << names[i];
    }
    EXPECT_EQ(GlyphMass::weighingsForTesting(), int(names.size()));
}
