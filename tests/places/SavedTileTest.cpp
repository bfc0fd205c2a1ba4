// Saved tiles: their JSON object, and the stored tile list with its byte-exact round trip and its
// reading past a damaged tile.

#include "places/SavedPlace.h"
#include "platform/log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

const std::string idText = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
const platform::UUID id = *platform::UUID::parse(idText);

SavedTile fullTile() {
    return SavedTile(id, "claude",
                     SavedPlace("com.anthropic.claudefordesktop", "Claude", "Claude", std::nullopt,
                                "Fix the build", std::nullopt, std::nullopt, std::nullopt),
                     SavedPlace("com.google.Chrome", "Google Chrome", "PR #12 \"login\" / review",
                                "github.com", "PR #12", "https://github.com/a/b/pull/12"),
                     "Work ✳ ünïcode", "hammer", true,
                     std::vector<SavedPlace>{SavedPlace("com.apple.Terminal", "Terminal", "zsh"),
                                             SavedPlace("com.moonshot.kimichat", "Kimi", "Kimi", std::nullopt,
                                                        std::nullopt, std::nullopt, std::nullopt, "chat:9")},
                     true, "orange");
}

TEST(SavedTile, AnIdentifierAndAnOutlineWriteOnlyTheirKeys) {
    EXPECT_EQ(SavedTile(id, "red").json().dump(), R"({"id":")" + idText + R"(","outline":"red"})");
}

TEST(SavedTile, PresentFalseAndEmptyValuesAreWritten) {
    SavedTile tile(id, "none");
    tile.hidden = false;
    tile.more = std::vector<SavedPlace>{};
    tile.outlineByHand = false;
    EXPECT_EQ(tile.json().dump(),
              R"({"id":")" + idText +
                  R"(","outline":"none","hidden":false,"more":[],"outlineByHand":false})");
}

TEST(SavedTile, EveryKeyIsWrittenInItsOrder) {
    EXPECT_EQ(
        fullTile().json().dump(),
        R"({"id":")" + idText + R"(","outline":"claude",)" +
            R"("chat":{"bundleID":"com.anthropic.claudefordesktop","appName":"Claude","title":"Claude",)"
            R"("tab":"Fix the build"},)"
            R"("result":{"bundleID":"com.google.Chrome","appName":"Google Chrome",)"
            R"("title":"PR #12 \"login\" / review","host":"github.com","tab":"PR #12",)"
            R"("url":"https://github.com/a/b/pull/12"},)"
            R"("name":"Work ✳ ünïcode","glyph":"hammer","hidden":true,)"
            R"("more":[{"bundleID":"com.apple.Terminal","appName":"Terminal","title":"zsh"},)"
            R"({"bundleID":"com.moonshot.kimichat","appName":"Kimi","title":"Kimi","page":"chat:9"}],)"
            R"("outlineByHand":true,"drawn":"orange"})");
}

TEST(SavedTile, DecodingReadsEveryFieldBack) {
    const auto tile = SavedTile::decode(nlohmann::json::parse(fullTile().json().dump()));
    ASSERT_TRUE(tile);
    const SavedTile expected = fullTile();
    EXPECT_EQ(tile->id, expected.id);
    EXPECT_EQ(tile->outline, expected.outline);
    EXPECT_EQ(tile->chat, expected.chat);
    EXPECT_EQ(tile->result, expected.result);
    EXPECT_EQ(tile->name, expected.name);
    EXPECT_EQ(tile->glyph, expected.glyph);
    EXPECT_EQ(tile->hidden, expected.hidden);
    EXPECT_EQ(tile->more, expected.more);
    EXPECT_EQ(tile->outlineByHand, expected.outlineByHand);
    EXPECT_EQ(tile->drawn, expected.drawn);
}

TEST(SavedTile, DecodingFollowsTheKeyTable) {
    const std::string head = R"({"id":")" + idText + R"(","outline":"red")";
    const std::string place = R"({"bundleID":"b","appName":"A","title":"T"})";
    struct Case {
        std::string object;
        bool decodes;
    };
    const std::vector<Case> cases = {
        {head + "}", true},
        {head + R"(,"chat":null,"result":null,"name":null,"glyph":null,"hidden":null,"more":null,)"
                R"("outlineByHand":null,"drawn":null})",
         true},
        {head + R"(,"colour":"blue","chat ":5})", true},
        {head + R"(,"more":[)" + place + "," + place + "]}", true},
        {R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","outline":"red"})", true},
        // Identity: required, a UUID string.
        {R"({"outline":"red"})", false},
        {R"({"id":null,"outline":"red"})", false},
        {R"({"id":"","outline":"red"})", false},
        {R"({"id":"tile-1","outline":"red"})", false},
        {R"({"id":"E621E1F8C36C495A93FC0C247A3E6E5F","outline":"red"})", false},
        {R"({"id":"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}","outline":"red"})", false},
        {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5G","outline":"red"})", false},
        {R"({"id":" E621E1F8-C36C-495A-93FC-0C247A3E6E5F","outline":"red"})", false},
        {R"({"id":"E621E1F8-C36C-495A-93FC0-C247A3E6E5F","outline":"red"})", false},
        {R"({"id":42,"outline":"red"})", false},
        // Outline: required text.
        {R"({"id":")" + idText + R"("})", false},
        {R"({"id":")" + idText + R"(","outline":1})", false},
        // Wrong JSON types of optional keys.
        {head + R"(,"hidden":1})", false},
        {head + R"(,"hidden":"true"})", false},
        {head + R"(,"outlineByHand":0})", false},
        {head + R"(,"name":false})", false},
        {head + R"(,"drawn":["red"]})", false},
        {head + R"(,"chat":"Claude"})", false},
        {head + R"(,"result":{"bundleID":"b","appName":"A"}})", false},
        {head + R"(,"more":)" + place + "}", false},
        {head + R"(,"more":[)" + place + ",null]}", false},
        {head + R"(,"more":[)" + place + R"(,{"bundleID":"b"}]})", false},
        {"[]", false},
    };
    for (const auto& c : cases) {
        std::string why;
        const auto tile = SavedTile::decode(nlohmann::json::parse(c.object), &why);
        EXPECT_EQ(tile.has_value(), c.decodes) << c.object;
        EXPECT_EQ(why.empty(), c.decodes) << c.object << ": " << why;
    }
}

TEST(SavedTile, IdentifiersAreWrittenInUpperCase) {
    const auto tile = SavedTile::decode(
        nlohmann::json::parse(R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","outline":"red"})"));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->id, id);
    EXPECT_EQ(tile->id.uuidString(), idText);
}

TEST(SavedTile, AnOutlineThatNamesNoCaseIsKeptAsWritten) {
    const auto tile = SavedTile::decode(
        nlohmann::json::parse(R"({"id":")" + idText + R"(","outline":"Mauve","drawn":"chartreuse"})"));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->outline, "Mauve");
    EXPECT_EQ(tile->drawn, "chartreuse");
    EXPECT_EQ(tile->json().dump(), R"({"id":")" + idText + R"(","outline":"Mauve","drawn":"chartreuse"})");
}

TEST(SavedTileList, OurOwnBytesReadBackAndWriteTheSameBytes) {
    std::vector<SavedTile> tiles = {fullTile(), SavedTile(platform::UUID::make(), "none"),
                                    SavedTile(platform::UUID::make(), "gemini")};
    tiles[2].more = std::vector<SavedPlace>{};
    tiles[2].hidden = false;
    const std::string bytes = SavedTile::encodeList(tiles);

    platform::CapturedLog log;
    const auto reading = SavedTile::decodeList(bytes);
    EXPECT_TRUE(reading.complete());
    ASSERT_EQ(reading.tiles.size(), 3u);
    EXPECT_EQ(reading.tiles[1].id, tiles[1].id);
    EXPECT_EQ(SavedTile::encodeList(reading.tiles), bytes);
    EXPECT_TRUE(log.lines().empty());

    EXPECT_EQ(SavedTile::encodeList({}), "[]");
    EXPECT_TRUE(SavedTile::decodeList("[]").complete());
}

TEST(SavedTileList, ADamagedTileCostsOnlyItself) {
    const std::string good = SavedTile(id, "red").json().dump();
    const std::string other = R"({"id":"00000000-0000-4000-8000-000000000002","outline":"blue"})";
    const std::string bytes = "[" + good + R"(,{"id":"E621E1F8","outline":"teal"},)" + other + R"(,7])";

    platform::CapturedLog log;
    const auto reading = SavedTile::decodeList(bytes);
    EXPECT_TRUE(reading.isList);
    EXPECT_FALSE(reading.complete());
    EXPECT_EQ(reading.skipped, 2u);
    ASSERT_EQ(reading.tiles.size(), 2u);
    EXPECT_EQ(reading.tiles[0].outline, "red");
    EXPECT_EQ(reading.tiles[1].outline, "blue");
    const std::vector<std::string> expected = {
        R"(saved tiles: left out tile 2 of 4: "id" is not a UUID)",
        R"(saved tiles: left out tile 4 of 4: a saved tile is not an object)",
    };
    EXPECT_EQ(log.lines(), expected);
}

TEST(SavedTileList, BytesThatAreNoListReadNothing) {
    for (const std::string bytes : {"", "{", R"({"id":"x"})", "[{]", "null", "\"[]\"", "[1,2"}) {
        platform::CapturedLog log;
        const auto reading = SavedTile::decodeList(bytes);
        EXPECT_FALSE(reading.isList) << bytes;
        EXPECT_TRUE(reading.tiles.empty()) << bytes;
        EXPECT_EQ(log.lines().size(), 1u) << bytes;
    }
}

} // namespace
