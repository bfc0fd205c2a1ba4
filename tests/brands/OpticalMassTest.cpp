#include "brands/OpticalMass.h"

#include "platform/defaults.h"
#include "platform/files.h"
#include "platform/gfx/Renderer.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>

using platform::gfx::Color;
using platform::gfx::Image;
using Fix = OpticalMass::Fix;

namespace {

// An opaque white picture of the given pixel size (one point per pixel).
Image solid(int width, int height, std::uint8_t alpha = 255) {
    Image image = *Image::bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, {alpha, alpha, alpha, alpha});
    return image;
}

// A disc filling a square picture of `side` pixels.
Image disc(int side) {
    platform::gfx::DisplayList list;
    list.size = {double(side), double(side)};
    platform::gfx::Paint paint;
    paint.fill = Color::white(1);
    list.add(platform::gfx::Node::ellipse({0, 0, double(side), double(side)}, paint));
    return *platform::gfx::render(list);
}

// Points the bundle resources at a folder of this test and the standard defaults at memory,
// and forgets what OpticalMass read, on the way in and out.
class Bundle {
  public:
    Bundle() : folder_(freshTestFolder("optical-mass")) {
        platform::files::setResourceFolderForTesting(folder_);
        platform::Defaults::useInMemoryStandardForTesting();
        OpticalMass::resetForTesting();
    }
    ~Bundle() {
        OpticalMass::resetForTesting();
        platform::files::setResourceFolderForTesting(std::nullopt);
        platform::Defaults::useInMemoryStandardForTesting();
    }
    void write(const std::string& name, std::string_view text) { writeFile(folder_ / name, text); }

  private:
    std::filesystem::path folder_;
};

} // namespace

TEST(OpticalMass, ScaleBringsTheFarthestInkToTheInscribedCircle) {
    Bundle bundle;
    // Corner pixel of a full-bleed square: centre (0.5, 0.5), 63.5·√2 ≈ 89.8 px from (64, 64).
    const double corner = 0.5 / (63.5 * std::sqrt(2.0) / 128);
    // A wide picture is fitted 128 × 64 and centred: its corner pixel lies at (0.5, 32.5).
    const double wideCorner = 0.5 / (std::hypot(63.5, 31.5) / 128);
    // A 96 px square of ink in the middle of a transparent 128 px picture: its farthest pixel
    // centre (16.5, 16.5) lies 47.5·√2 px from the centre.
    Image centred = *Image::bitmap(128, 128);
    for (int y = 16; y < 112; ++y)
        for (int x = 16; x < 112; ++x)
            centred.setPixel(x, y, {255, 255, 255, 255});
    const double centredScale = 0.5 / (47.5 * std::sqrt(2.0) / 128);
    Image faint = solid(40, 40, 64); // alpha 64 is no ink
    Image dot = *Image::bitmap(128, 128);
    dot.setPixel(64, 64, {255, 255, 255, 255});

    struct Case {
        const char* key;
        Image image;
        double scale;
        double tolerance;
    };
    const Case cases[] = {
        {"square", solid(64, 64), corner, 1e-3}, // ≈ 0.713, drawn twice as large
        {"square-big", solid(300, 300), corner, 1e-3},
        {"disc", disc(256), 1.0, 0.02}, // ink up to the inscribed circle
        {"wide", solid(200, 100), wideCorner, 1e-3},
        {"centred", centred, centredScale, 1e-3},  // ≈ 0.953
        {"empty", *Image::bitmap(50, 50), 1.6, 0}, // no ink at all
        {"faint", faint, 1.6, 0},
        {"dot", dot, 1.6, 0}, // r ≤ 0.05
        {"zero", Image(), 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(OpticalMass::scale(c.image, c.key), c.scale, c.tolerance) << c.key;
    EXPECT_NEAR(corner, 0.713, 5e-4);
}

TEST(OpticalMass, ScaleIsKeptPerKeyEvenForAnotherPicture) {
    Bundle bundle;
    EXPECT_EQ(OpticalMass::scale(Image(), "app:com.example.zero"), 1);
    EXPECT_EQ(OpticalMass::scale(solid(64, 64), "app:com.example.zero"), 1); // the first answer stays
    Image pointless = solid(16, 16).withSize({0, 16});
    EXPECT_EQ(OpticalMass::scale(pointless, "site:example.org"), 1);
    EXPECT_EQ(OpticalMass::scale(*Image::bitmap(16, 16), "site:example.org"), 1);

    const double square = OpticalMass::scale(solid(64, 64), "claude");
    EXPECT_EQ(OpticalMass::scale(*Image::bitmap(8, 8), "claude"), square);
    // Another key measures afresh.
    EXPECT_EQ(OpticalMass::scale(*Image::bitmap(8, 8), "codex"), 1.6);
}

TEST(OpticalMass, CorrectionTablesParse) {
    struct Case {
        const char* text;
        OpticalMass::Table table;
    };
    const Case cases[] = {
        {R"({"claude": [1.1, 0, -0.5]})", {{"claude", {1.1, 0, -0.5}}}},
        {R"({"claude": [1.1, 0]})", {}}, // not three numbers: dropped
        {R"({"a": [1, 2, 3, 4], "b": [2, 0, 1], "c": []})", {{"b", {2, 0, 1}}}},
        {R"({"a": [1, 2, 3], "b": "big"})", {}},       // a value that is not an array
        {R"({"a": [1, 2, 3], "b": [1, "2", 3]})", {}}, // an array of something else
        {R"({"a": [true, 0, 0]})", {}},                // a Boolean is no number
        {R"({"site:example.org": [1, 0, 0], "sv:slack": [0.9, 1, 2]})",
         {{"site:example.org", {1, 0, 0}}, {"sv:slack", {0.9, 1, 2}}}},
        {R"([1.1, 0, 0])", {}},
        {R"({"claude": [1.1, 0, -0.5])", {}}, // not JSON
        {"", {}},
        {"{}", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpticalMass::parse(c.text), c.table) << c.text;
}

TEST(OpticalMass, FixCombinesWeightsOnlyWhenVisualMassIsOn) {
    {
        Bundle bundle; // "visualMass" absent
        bundle.write("MarkOverrides.json", R"({"claude": [1.1, 0, -0.5], "codex": [1.1, 0]})");
        bundle.write("MarkWeights.json", R"({"claude": [2, 1, 1], "gemini": [0.5, 0, 2]})");
        EXPECT_EQ(OpticalMass::fix("claude"), (Fix{1.1, 0, -0.5}));
        EXPECT_EQ(OpticalMass::fix("codex"), Fix{}); // ignored member
        EXPECT_EQ(OpticalMass::fix("gemini"), Fix{});
        EXPECT_EQ(OpticalMass::fix("app:com.example.unknown"), Fix{});
        EXPECT_TRUE(OpticalMass::weights().empty());
        // Turning it on later changes nothing until the next start.
        platform::Defaults::standard().setBool("visualMass", true);
        EXPECT_EQ(OpticalMass::fix("gemini"), Fix{});
    }
    {
        Bundle bundle;
        bundle.write("MarkOverrides.json", R"({"claude": [1.1, 0, -0.5], "codex": [1.1, 0]})");
        bundle.write("MarkWeights.json", R"({"claude": [2, 1, 1], "gemini": [0.5, 0, 2]})");
        platform::Defaults::standard().setBool("visualMass", false);
        EXPECT_EQ(OpticalMass::fix("gemini"), Fix{});
    }
    {
        Bundle bundle;
        bundle.write("MarkOverrides.json", R"({"claude": [1.1, 0, -0.5], "codex": [1.1, 0]})");
        bundle.write("MarkWeights.json", R"({"claude": [2, 1, 1], "gemini": [0.5, 0, 2]})");
        platform::Defaults::standard().setBool("visualMass", true);
        EXPECT_EQ(OpticalMass::fix("claude"), (Fix{2.2, 1, 0.5}));
        EXPECT_EQ(OpticalMass::fix("gemini"), (Fix{0.5, 0, 2}));
        EXPECT_EQ(OpticalMass::fix("codex"), Fix{});
    }
    {
        Bundle bundle; // no files at all, or one that is not JSON
        bundle.write("MarkWeights.json", "{not json");
        platform::Defaults::standard().setBool("visualMass", true);
        EXPECT_TRUE(OpticalMass::overrides().empty());
        EXPECT_TRUE(OpticalMass::weights().empty());
        EXPECT_EQ(OpticalMass::fix("claude"), Fix{});
    }
}

TEST(OpticalMass, BundledTablesFollowTheirFormat) {
    // The tables shipped in resources/ are tuning data; whatever they hold must parse whole.
    for (const char* name : {"MarkOverrides.json", "MarkWeights.json"}) {
        const std::string text = slurp(std::filesystem::path(TOVIRA_SOURCE_DIR) / "resources" / name);
        ASSERT_FALSE(text.empty()) << name;
        auto json = nlohmann::json::parse(text, nullptr, false);
        ASSERT_TRUE(json.is_object()) << name;
        EXPECT_EQ(OpticalMass::parse(text).size(), json.size()) << name;
    }
}
