// Saved tiles: their JSON object, and the stored tile list with its byte-exact round trip and its
// reading past a damaged tile.

#include "places/SavedPlace.h"
#include "platform/log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// In upper case, the form in which identifiers are written, so the tests can compare it with the
// output as it stands. It has to stay above id, which is parsed from it: globals in one file are
// initialised in order.
const std::string idText = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
const platform::UUID id = *platform::UUID::parse(idText);

// Fills every field of a tile, with quotes, a slash and non-ASCII text to try the escaping.
// EveryKeyIsWrittenInItsOrder spells out the same values as JSON, so a change here needs the same
// change there.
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

// Optional fields that are not set leave no key at all, not a null.
TEST(SavedTile, AnIdentifierAndAnOutlineWriteOnlyTheirKeys) {
    EXPECT_EQ(SavedTile(id, "red").json().dump(), R"({"id":")" + idText + R"(","outline":"red"})");
}

// Set to false or to an empty list is not the same as absent: these values are written, so that
// reading them back gives a set field again.
TEST(SavedTile, PresentFalseAndEmptyValuesAreWritten) {
    SavedTile tile(id, "none");
    tile.hidden = false;
    tile.more = std::vector<SavedPlace>{};
    tile.outlineByHand = false;
    EXPECT_EQ(tile.json().dump(),
              R"({"id":")" + idText +
                  R"(","outline":"none","hidden":false,"more":[],"outlineByHand":false})");
}

// The order is part of the stored format. A plain nlohmann::json sorts its keys and would put
// "chat" before "id", so json() has to return a type that keeps the order of insertion. The
// expected text also pins that quotes are escaped while slashes and non-ASCII letters stay as they
// are.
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
    // Goes through text, as a stored tile does, instead of handing over the object json() built.
    const auto tile = SavedTile::decode(nlohmann::json::parse(fullTile().json().dump()));
    ASSERT_TRUE(tile);
    const SavedTile expected = fullTile();
    // Compared field by field, so that a failure names the field that was lost.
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

// Null counts as absent for an optional key, and unknown keys are passed over, among them "chat "
// with its trailing space. A known key of the wrong type rejects the whole tile, even where the
// fault is in a single entry of "more".
TEST(SavedTile, DecodingFollowsTheKeyTable) {
    // Left without its closing brace, so that each case can add keys and close the object itself.
    // A head closed at once is the smallest tile that decodes.
    const std::string head = R"({"id":")" + idText + R"(","outline":"red")";
    // Holds the three keys a place needs; a case below leaves out the title and is refused.
    const std::string place = R"({"bundleID":"b","appName":"A","title":"T"})";
    struct Case {
        std::string object;
        bool decodes;
    };
    // The identifier has to be exactly 36 characters of hex digits and dashes in the usual
    // 8-4-4-4-12 grouping, in either case of letters. Braces, a leading space, missing dashes, a
    // dash one place off or a letter past F are all refused.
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
        // A new string for each case, since a reason left over from the last one would fail a case
        // that decodes.
        std::string why;
        const auto tile = SavedTile::decode(nlohmann::json::parse(c.object), &why);
        EXPECT_EQ(tile.has_value(), c.decodes) << c.object;
        // The reason goes with the failure: a refused tile has to give one, and a tile that
        // decodes must leave the string empty.
        EXPECT_EQ(why.empty(), c.decodes) << c.object << ": " << why;
    }
}

// Reading ignores the case of the letters, writing does not keep it. A list stored with lower-case
// identifiers is therefore not written back byte for byte.
TEST(SavedTile, IdentifiersAreWrittenInUpperCase) {
    const auto tile = SavedTile::decode(
        nlohmann::json::parse(R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","outline":"red"})"));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->id, id);
    EXPECT_EQ(tile->id.uuidString(), idText);
}

// The outline is kept as text and not checked against a set of names, so a colour unknown here,
// capital letter included, survives being read and written again.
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
    // An empty list and a false value are among the tiles so that the round trip would show either
    // of them turning into an absent key.
    tiles[2].more = std::vector<SavedPlace>{};
    tiles[2].hidden = false;
    const std::string bytes = SavedTile::encodeList(tiles);

    // Starts after the encoding, so the empty log below speaks for the reading alone.
    platform::CapturedLog log;
    const auto reading = SavedTile::decodeList(bytes);
    EXPECT_TRUE(reading.complete());
    ASSERT_EQ(reading.tiles.size(), 3u);
    EXPECT_EQ(reading.tiles[1].id, tiles[1].id);
    EXPECT_EQ(SavedTile::encodeList(reading.tiles), bytes);
    EXPECT_TRUE(log.lines().empty());

    // An empty list is a whole, undamaged list. That sets it apart from empty bytes, which
    // BytesThatAreNoListReadNothing expects not to be a list.
    EXPECT_EQ(SavedTile::encodeList({}), "[]");
    EXPECT_TRUE(SavedTile::decodeList("[]").complete());
}

TEST(SavedTileList, ADamagedTileCostsOnlyItself) {
    const std::string good = SavedTile(id, "red").json().dump();
    const std::string other = R"({"id":"00000000-0000-4000-8000-000000000002","outline":"blue"})";
    // Four entries: a good tile, one with a short identifier, another good tile and a bare number.
    // The bad ones stand between and after the good ones, so reading has to go on past a fault.
    const std::string bytes = "[" + good + R"(,{"id":"E621E1F8","outline":"teal"},)" + other + R"(,7])";

    platform::CapturedLog log;
    const auto reading = SavedTile::decodeList(bytes);
    EXPECT_TRUE(reading.isList);
    EXPECT_FALSE(reading.complete());
    EXPECT_EQ(reading.skipped, 2u);
    ASSERT_EQ(reading.tiles.size(), 2u);
    EXPECT_EQ(reading.tiles[0].outline, "red");
    EXPECT_EQ(reading.tiles[1].outline, "blue");
    // Tiles are numbered from 1 by their place in the stored list, skipped ones included, so the
    // number leads to the entry in the bytes.
    const std::vector<std::string> expected = {
        R"(saved tiles: left out tile 2 of 4: "id" is not a UUID)",
        R"(saved tiles: left out tile 4 of 4: a saved tile is not an object)",
    };
    EXPECT_EQ(log.lines(), expected);
}

TEST(SavedTileList, TextThatIsNotUTF8ReadsWithReplacementCharacters) {
    SavedTile named(id, "red");
    // Neither byte is valid where it stands: \xe9 opens a sequence of three bytes but a space
    // follows, and \xff never occurs in UTF-8. Each becomes one U+FFFD, and the space between them
    // stays.
    named.name = "caf\xe9 \xff";
    named.more = std::vector<SavedPlace>{SavedPlace("com.apple.Notes", "Notes", "bad \xc3 title")};
    // Written as stored bytes would hold them, without the encoder's repair.
    const std::string bytes =
        R"([{"id":")" + idText + R"(","outline":"red","name":")" + *named.name +
        R"(","more":[{"bundleID":"com.apple.Notes","appName":"Notes","title":")" + (*named.more)[0].title +
        R"("}]},{"id":"00000000-0000-4000-8000-000000000002",)" + R"("outline":"blue"}])";

    platform::CapturedLog log;
    const auto reading = SavedTile::decodeList(bytes);
    ASSERT_EQ(reading.tiles.size(), 2u);
    EXPECT_EQ(reading.tiles[0].name, "caf\uFFFD \uFFFD");
    EXPECT_EQ(reading.tiles[0].more->at(0).title, "bad \uFFFD title");
    EXPECT_EQ(reading.tiles[1].outline, "blue");
    // No tile is lost, yet the text has changed, so damaged is set apart from skipped and is
    // enough to make the reading incomplete.
    EXPECT_TRUE(reading.damaged);
    EXPECT_FALSE(reading.complete()) << "damaged bytes are kept aside by the store";
    EXPECT_TRUE(log.contains("saved tiles: the stored list is not valid UTF-8; it is read with U+FFFD in "
                             "place of the bad bytes"));
}

TEST(SavedTileList, ASyntaxErrorCostsOnlyTheTileItIsIn) {
    const std::vector<SavedTile> tiles = {fullTile(), SavedTile(platform::UUID::make(), "blue"),
                                          SavedTile(platform::UUID::make(), "green")};
    const std::string whole = SavedTile::encodeList(tiles);
    const std::string second = tiles[1].json().dump();
    // Works because encodeList writes a tile with the same bytes as the tile's own dump; the
    // offset found here is where the cases below cut and damage.
    const std::size_t at = whole.find(second);
    ASSERT_NE(at, std::string::npos);
    struct Case {
        std::string what;
        std::string bytes;
        std::vector<std::string> outlines;
    };
    std::string brokenSecond = whole;
    // Hits the opening quote of the key, so the parser meets a raw control character where a key
    // should start. That breaks the JSON of the whole list, not just the meaning of one tile.
    brokenSecond[at + second.find(R"("outline")")] = '\x01'; // a control character where a quote was
    std::string brokenOpening = whole;
    brokenOpening[0] = '{';
    // Three characters past the second tile are the comma and the first two of the third, so only
    // two tiles are whole. In the cut at 40, the list's opening takes 8 characters and leaves 32
    // of the identifier's 36, so no tile is whole and none is read.
    const std::vector<Case> cases = {
        {"a damaged tile in the middle", brokenSecond, {"claude", "green"}},
        {"the list's opening bracket", brokenOpening, {"claude", "blue", "green"}},
        {"cut short after the second tile", whole.substr(0, at + second.size() + 3), {"claude", "blue"}},
        {"cut inside the first tile", whole.substr(0, 40), {}},
        {"a stray brace between tiles",
         whole.substr(0, at) + "}" + whole.substr(at),
         {"claude", "blue", "green"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::CapturedLog log;
        const auto reading = SavedTile::decodeList(c.bytes);
        std::vector<std::string> outlines;
        for (const auto& tile : reading.tiles)
            outlines.push_back(tile.outline);
        EXPECT_EQ(outlines, c.outlines);
        EXPECT_FALSE(reading.complete());
        // With broken JSON the bytes still count as a list once at least one tile could be read
        // out of them.
        EXPECT_EQ(reading.isList, !c.outlines.empty());
        // The size is checked so that a short result fails above and does not index past the end
        // here.
        if (c.what == "a damaged tile in the middle" && reading.tiles.size() == 2) {
            // The tile after the damaged one has to keep its own identifier, which the outline
            // alone would not show.
            EXPECT_EQ(reading.tiles[1].id, tiles[2].id);
            EXPECT_TRUE(log.contains("saved tiles: the stored list is not valid JSON; 2 of the 3 tiles found "
                                     "in it read whole"));
            // The damaged tile keeps its number, although no identifier could be read from it.
            EXPECT_TRUE(log.contains("saved tiles: left out tile 2 of 3: it is damaged"));
        }
    }
}

// Single bits flipped at random in a stored three-tile list: a flip costs at most the one
// tile it lands in.
TEST(SavedTileList, RandomBitFlipsCostAtMostOneTileEach) {
    std::vector<SavedTile> tiles = {fullTile(), SavedTile(platform::UUID::make(), "blue"),
                                    SavedTile(platform::UUID::make(), "green")};
    tiles[1].name = "Notes";
    tiles[1].chat = SavedPlace("com.apple.Terminal", "Terminal", "zsh — ~/src", std::nullopt, "build");
    tiles[1].hidden = false;
    tiles[1].more = std::vector<SavedPlace>{};
    tiles[2].result = SavedPlace("com.google.Chrome", "Google Chrome", "Inbox", "mail.example.com",
                                 std::nullopt, "https://mail.example.com/");
    tiles[2].glyph = "star.fill";
    const std::string bytes = SavedTile::encodeList(tiles);

    // A fixed seed, and remainders in place of a library distribution, pick the same places on
    // every run. The identifiers are new each time but equally long, so the size of the list, and
    // with it the positions, does not change.
    std::mt19937 random(20240557);
    constexpr int lists = 40;
    int kept = 0, listsWithNoTile = 0;
    for (int n = 0; n < lists; ++n) {
        std::string damaged = bytes;
        const std::size_t at = random() % damaged.size();
        const int bit = static_cast<int>(random() % 8);
        // Flips exactly one bit. Bit 1 turns 'a' (0x61) into 'c' (0x63), which inside a title
        // still reads as a valid tile.
        damaged[at] = static_cast<char>(damaged[at] ^ (1 << bit));
        // Takes up the messages of this one damaged list and is gone before the next.
        platform::CapturedLog quiet;
        const auto reading = SavedTile::decodeList(damaged);
        // Two is the floor, not the expected number: a flip inside a text value may leave all
        // three tiles readable.
        EXPECT_GE(reading.tiles.size(), 2u) << "bit " << bit << " of byte " << at << ": " << damaged;
        kept += static_cast<int>(reading.tiles.size());
        listsWithNoTile += reading.tiles.empty() ? 1 : 0;
    }
    // Shows how far above the floor the reading stays: of 3 × 40 = 120 tiles, at least 80 are kept
    // whenever the check in the loop holds.
    std::printf("bit flips: %d of %d tiles kept in %d damaged three-tile lists; %d lists kept no tile\n",
                kept, 3 * lists, lists, listsWithNoTile);
    EXPECT_EQ(listsWithNoTile, 0);
}

TEST(SavedTileList, BytesThatAreNoListReadNothing) {
    // null and the quoted "[]" are valid JSON but not arrays, and the text inside the string is
    // not read as a list. The others are empty, cut short, broken, or an object with no usable
    // tile in it.
    for (const std::string bytes : {"", "{", R"({"id":"x"})", "[{]", "null", "\"[]\"", "[1,2"}) {
        platform::CapturedLog log;
        const auto reading = SavedTile::decodeList(bytes);
        EXPECT_FALSE(reading.isList) << bytes;
        EXPECT_TRUE(reading.tiles.empty()) << bytes;
        // One line for the list as a whole, with no further line for each piece that could not be
        // read.
        EXPECT_EQ(log.lines().size(), 1u) << bytes;
    }
}

} // namespace
