// The bundle's brand artwork as the product finds it: the assistants' marks through the brand
// pictures, everyday applications through the logo collection and the glyph pack, and the shape of
// the two packs' files.

#include "brands/BrandIcons.h"
#include "brands/SVGLogos.h"
#include "platform/Caches.h"
#include "platform/files.h"
#include "platform/gfx/Image.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

// A missing or malformed file gives a discarded value instead of an exception. is_object() is
// false for it, so callers check that before they index into the result.
nlohmann::json readJSON(const std::string& relative) {
    std::ifstream in(std::filesystem::path(TOVIRA_RESOURCE_DIR) / relative);
    return nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
}

class BundleArtworkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Drops a resource folder that another test may have set, then resets the caches so that
        // no picture loaded from it is used here.
        platform::files::setResourceFolderForTesting(std::nullopt);
        platform::caches::resetAll();
    }
};

TEST_F(BundleArtworkTest, EveryAssistantKeyHasAPicture) {
    for (const char* key : {"claude", "claudecode", "openai", "codex", "gemini", "kimi", "cursor", "grok",
                            "grokbot", "copilot", "antigravity"}) {
        SCOPED_TRACE(key);
        auto image = BrandIcons::image(key);
        ASSERT_TRUE(image.has_value());
        EXPECT_FALSE(image->isEmpty());
        // A mark, not an empty square: some opaque ink near the middle of the picture.
        int inked = 0;
        // Scans the middle half in both directions: for a 64 pixel square that is columns and rows
        // 16 to 47. Each pixel more than half opaque adds one.
        for (int y = image->pixelHeight() / 4; y < 3 * image->pixelHeight() / 4; ++y)
            for (int x = image->pixelWidth() / 4; x < 3 * image->pixelWidth() / 4; ++x)
                inked += image->pixel(x, y).a > 128;
        EXPECT_GT(inked, 10);
    }
}

TEST_F(BundleArtworkTest, EverydayApplicationsFindALogoOrGlyph) {
    struct Case {
        const char* app;
        const char* bundleID;
        const char* key;
    };
    // The prefix of the expected key tells the source: "sv:" the logo collection, "si:" the glyph
    // pack. Several applications may share a key, as Chrome and Chrome Canary do, and "Code" is
    // expected to reach the same logo as "Visual Studio Code".
    const Case cases[] = {
        {"Google Chrome", "com.google.Chrome", "sv:googlechrome"},
        {"Google Chrome Canary", "com.google.Chrome.canary", "sv:googlechrome"},
        {"Slack", "com.tinyspeck.slackmacgap", "sv:slack"},
        {"iTerm2", "com.googlecode.iterm2", "si:iterm2"},
        {"Visual Studio Code", "com.microsoft.VSCode", "sv:visualstudiocode"},
        {"Code", "com.microsoft.VSCode", "sv:visualstudiocode"},
        {"Discord", "com.hnc.Discord", "sv:discord"},
        {"Firefox", "org.mozilla.firefox", "sv:firefox"},
        {"Ghostty", "com.mitchellh.ghostty", "si:ghostty"},
        {"GitHub Desktop", "com.github.GitHubClient", "si:github"},
        {"zoom.us", "us.zoom.xos", "sv:zoom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.app);
        auto key = BrandIcons::key(c.app, std::string(c.bundleID), "");
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(*key, c.key);
        // A key alone is not enough; it also has to lead to a picture that can be drawn.
        auto image = BrandIcons::image(*key);
        ASSERT_TRUE(image.has_value());
        EXPECT_FALSE(image->isEmpty());
    }
}

TEST_F(BundleArtworkTest, PackFilesHoldNormalizedNamesOfExistingSlugs) {
    const std::regex normalizedName("^[a-z0-9]+$");

    auto index = readJSON("SVGL/index.json");
    ASSERT_TRUE(index.is_object());
    ASSERT_TRUE(index["names"].is_object());
    EXPECT_GT(index["names"].size(), 80u);
    for (const auto& [name, slug] : index["names"].items()) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::regex_match(name, normalizedName));
        // Normalizing a stored name must leave it unchanged, or a lookup by normalized name could
        // not match it.
        EXPECT_EQ(SVGLogos::normalized(name), name);
        ASSERT_TRUE(slug.is_string());
        // The slug is the file name without its extension, so every name in the index has to lead
        // to a readable PNG.
        auto png = platform::files::resource(slug.get<std::string>(), "png", "SVGL");
        ASSERT_TRUE(png.has_value()) << slug;
        auto image = platform::gfx::Image::read(png->string());
        ASSERT_TRUE(image.has_value()) << slug;
        // The longer side is limited to 128 pixels; the other may be shorter, since logos need not
        // be square.
        EXPECT_LE(std::max(image->pixelWidth(), image->pixelHeight()), 128);
    }

    auto pack = readJSON("SimpleIcons.json");
    ASSERT_TRUE(pack.is_object());
    ASSERT_TRUE(pack["icons"].is_object());
    ASSERT_TRUE(pack["names"].is_object());
    EXPECT_GT(pack["icons"].size(), 3000u);
    // Six upper-case hex digits without a leading "#"; lower case fails.
    const std::regex colour("^[0-9A-F]{6}$");
    for (const auto& [slug, entry] : pack["icons"].items()) {
        // Each icon is a pair of strings with the colour first. The assertion comes before
        // entry[0] is read as a string.
        ASSERT_TRUE(entry.is_array() && entry.size() == 2 && entry[0].is_string() && entry[1].is_string())
            << slug;
        EXPECT_TRUE(std::regex_match(entry[0].get<std::string>(), colour)) << slug;
    }
    for (const auto& [name, slug] : pack["names"].items()) {
        ASSERT_TRUE(std::regex_match(name, normalizedName)) << name;
        // Different names may share a slug, but each slug has to exist among the icons.
        ASSERT_TRUE(slug.is_string() && pack["icons"].contains(slug.get<std::string>())) << name;
    }
    // Aliases of the package are names too: X was called Twitter.
    EXPECT_EQ(pack["names"].value("twitter", ""), "x");

    // These two only have to parse as JSON objects; their entries are not checked here.
    for (const char* tuning : {"MarkOverrides.json", "MarkWeights.json"})
        EXPECT_TRUE(readJSON(tuning).is_object());
}

} // namespace
