// Saving the tile list and reading it back: when a save writes, the saved form of live and
// waiting places, byte-identical re-encoding, damaged lists kept aside, failed writes tried
// again, and binding waiting places to the windows of a simulated desktop.

#include "store/TileStore.h"

#include "platform/log.h"
#include "support/DesktopTest.h"
#include "support/TestFolder.h"
#include "support/TileStoreAccess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::Defaults;
using platform::UUID;
using platform::sim::node;

class TileSavingTest : public DesktopTest {
  protected:
    // An application "<name>" whose one window "<name> window" holds a text area.
    platform::Pid app(const std::string& name) {
        return addApp(node("AXTextArea").id(name + ".input"), name);
    }
    static SavedPlace savedOf(const std::string& name, std::string title = "") {
        return SavedPlace("com.example." + name, name, title.empty() ? name + " window" : title);
    }
    Place liveOf(const std::string& name) {
        auto place = Place::find(savedOf(name), false);
        EXPECT_TRUE(place) << name;
        return *place;
    }
    void store(const std::vector<SavedTile>& list) {
        defaults.setData("savedTiles", SavedTile::encodeList(list));
    }
    std::string stored() { return defaults.getData("savedTiles").value_or(""); }
    // Lets the next binding pass run at once.
    static void resolveNow(TileStore& tiles) {
        tiles.lastResolve.set(TileStore::distantPast);
        tiles.resolvePending();
    }

    Defaults defaults;
};

TEST_F(TileSavingTest, ASaveWritesOnlyWhenTheBytesChange) {
    TileStore tiles(defaults);
    int writes = 0;
    auto token = tiles.lastSaved.subscribe([&] { ++writes; });
    const UUID id = tiles.tiles->front().id;
    tiles.changeTile(id, [](Tile& tile) { tile.customName = "Work"; });
    TileStoreAccess::save(tiles);
    EXPECT_EQ(writes, 1);
    const std::string first = stored();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(*tiles.lastSaved, first);
    EXPECT_EQ(SavedTile::decodeList(first).tiles.at(0).name, "Work");

    // Taken away underneath: an unchanged save does not put it back, so it wrote nothing.
    defaults.remove("savedTiles");
    TileStoreAccess::save(tiles);
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(defaults.contains("savedTiles"));

    tiles.changeTile(id, [](Tile& tile) { tile.hidden = true; });
    TileStoreAccess::save(tiles);
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(SavedTile::decodeList(stored()).tiles.at(0).hidden, true);
}

TEST_F(TileSavingTest, EveryWayTheListIsAssignedAfterASaveIsSavedByTheNext) {
    TileStore tiles(defaults);
    TileStoreAccess::save(tiles);
    const UUID id = tiles.tiles->front().id;
    auto named = [&](const std::string& name) {
        auto list = *tiles.tiles;
        list.front().customName = name;
        return list;
    };
    const std::vector<std::pair<std::string, std::function<void()>>> ways = {
        {"set", [&] { tiles.tiles.set(named("set")); }},
        {"modify", [&] { tiles.tiles.modify([](auto& list) { list.front().customName = "modify"; }); }},
        {"changeTile", [&] { tiles.changeTile(id, [](Tile& tile) { tile.customName = "changeTile"; }); }},
        {"initialize", [&] { tiles.tiles.initialize(named("initialize")); }},
    };
    for (const auto& [way, assign] : ways) {
        assign();
        TileStoreAccess::save(tiles);
        EXPECT_EQ(SavedTile::decodeList(stored()).tiles.at(0).name, way);
        TileStoreAccess::save(tiles);
        EXPECT_EQ(SavedTile::decodeList(stored()).tiles.at(0).name, way);
    }
}

TEST_F(TileSavingTest, AnAddressSavedWithoutItsPasswordIsLoggedOncePerPlace) {
    TileStore tiles(defaults);
    app("Browser");
    Place page = liveOf("Browser");
    page.url = platform::Url::parse("https://ann:secret@example.com/docs/a?token=abc#frag");
    const UUID id = tiles.tiles->front().id;
    platform::CapturedLog log;
    auto shortened = [&] {
        std::vector<std::string> lines;
        for (const auto& line : log.lines())
            if (line.rfind("saved place:", 0) == 0) lines.push_back(line);
        return lines;
    };

    // Pinned, then saved again and again (the title refresh saves every 4 s).
    tiles.changeTile(id, [&](Tile& tile) { tile.chat = page; });
    for (int i = 0; i < 3; ++i)
        TileStoreAccess::save(tiles);
    tiles.changeTile(id, [](Tile& tile) { tile.chat->title = "Renamed"; });
    TileStoreAccess::save(tiles);
    EXPECT_EQ(shortened(),
              std::vector<std::string>{
                  "saved place: left the user name and password out of https://example.com/docs/a"});

    // Its address changes: told once more.
    tiles.changeTile(id, [](Tile& tile) {
        tile.chat->url = platform::Url::parse("https://ann:secret@example.com/docs/b?token=xyz");
    });
    TileStoreAccess::save(tiles);
    TileStoreAccess::save(tiles);
    EXPECT_EQ(shortened().size(), 2u);
    EXPECT_EQ(shortened().back(),
              "saved place: left the user name and password out of https://example.com/docs/b");
}

TEST_F(TileSavingTest, TextThatIsNotUTF8IsSavedReplacedNotLost) {
    TileStore tiles(defaults);
    const UUID id = tiles.tiles->front().id;
    tiles.changeTile(id, [](Tile& tile) {
        tile.customName = "caf\xe9";
        tile.pendingMore = {SavedPlace("com.example.Notes", "Notes", "bad \xff\xfe title")};
    });
    TileStoreAccess::save(tiles);
    ASSERT_TRUE(tiles.lastSaved->has_value());
    const auto reading = SavedTile::decodeList(stored());
    ASSERT_TRUE(reading.complete());
    EXPECT_EQ(reading.tiles.at(0).name, "caf\uFFFD");
    EXPECT_EQ(reading.tiles.at(0).more->at(0).title, "bad \uFFFD\uFFFD title");
}

TEST_F(TileSavingTest, SavedFormOfLiveAndWaitingPlaces) {
    app("Notes");
    app("Mail");
    Place noBundle = liveOf("Notes");
    noBundle.bundleID.reset();

    Tile chatWithoutBundle;
    chatWithoutBundle.chat = noBundle;
    Tile more;
    more.chat = liveOf("Mail");
    more.pendingChat = savedOf("Old"); // a live chat with a bundle identifier wins
    more.result = noBundle;            // without one, the waiting result is written in its place
    more.pendingResult = savedOf("Waiting result");
    more.more = {liveOf("Notes"), noBundle};
    more.pendingMore = {savedOf("Later")};
    more.outlineByHand = true;
    more.drawn = Outline::teal;
    Tile bare;
    bare.outline = Outline::claude;

    const auto a = TileStore::savedForm(chatWithoutBundle).json();
    EXPECT_FALSE(a.contains("chat"));
    EXPECT_FALSE(a.contains("result"));
    EXPECT_EQ(a.at("more"), nlohmann::json::array());
    EXPECT_EQ(a.at("hidden"), false);
    EXPECT_FALSE(a.contains("outlineByHand"));
    EXPECT_FALSE(a.contains("drawn"));
    EXPECT_FALSE(a.contains("name"));

    const auto b = TileStore::savedForm(more);
    EXPECT_EQ(b.chat->bundleID, "com.example.Mail");
    EXPECT_EQ(b.result, savedOf("Waiting result"));
    ASSERT_EQ(b.more->size(), 2u);
    EXPECT_EQ((*b.more)[0].title, "Notes window");
    EXPECT_EQ((*b.more)[1], savedOf("Later"));
    EXPECT_EQ(b.outlineByHand, true);
    EXPECT_EQ(b.drawn, "teal");

    EXPECT_EQ(TileStore::savedForm(bare).outline, "claude");

    // Read back after a restart, every saved place waits.
    const Tile back = TileStore::restoredForm(b);
    EXPECT_FALSE(back.chat);
    EXPECT_EQ(back.pendingChat, b.chat);
    EXPECT_EQ(back.pendingResult, b.result);
    EXPECT_EQ(back.pendingMore, *b.more);
    EXPECT_TRUE(back.more.empty());
    EXPECT_TRUE(back.outlineByHand);
    EXPECT_EQ(back.drawn, Outline(Outline::teal));
}

TEST_F(TileSavingTest, AListWrittenByOurEncoderReadsAndWritesBackByteIdentically) {
    std::vector<SavedTile> list;
    SavedTile full(UUID::make(), "indigo",
                   SavedPlace("com.google.Chrome", "Chrome", "Claude – Refactor", "claude.ai", "Refactor ✳",
                              "https://claude.ai/chat/1", "0b7d3c1e-0000-4000-8000-000000000001", "chat:7"));
    full.result = SavedPlace("com.apple.Terminal", "Terminal", "zsh \"quoted\" \\ tab\t");
    full.name = "Projekt Ü 🚀";
    full.glyph = "bolt.fill";
    full.hidden = true;
    full.more = std::vector<SavedPlace>{SavedPlace("com.tinyspeck.slackmacgap", "Slack", "general"),
                                        SavedPlace("com.tinyspeck.slackmacgap", "Slack", "general")};
    full.outlineByHand = true;
    full.drawn = "claude";
    list.push_back(full);
    list.emplace_back(UUID::make(), "none");
    list.back().hidden = false;
    list.back().more = std::vector<SavedPlace>{};
    const std::string bytes = SavedTile::encodeList(list);
    store(list);

    TileStore tiles(defaults); // none of these applications runs: everything waits
    ASSERT_EQ(tiles.tiles->size(), 2u);
    EXPECT_EQ(tiles.tiles->at(0).pendingMore.size(), 2u);
    defaults.remove("savedTiles");
    TileStoreAccess::save(tiles);
    EXPECT_EQ(stored(), bytes);
}

TEST_F(TileSavingTest, UnknownColourNamesReadAsNone) {
    SavedTile odd(UUID::make(), "mauve");
    odd.drawn = "beige";
    store({odd});
    TileStore tiles(defaults);
    ASSERT_EQ(tiles.tiles->size(), 1u);
    EXPECT_EQ(tiles.tiles->front().outline, Outline(Outline::none));
    EXPECT_EQ(tiles.tiles->front().drawn, std::nullopt);
    EXPECT_EQ(tiles.tiles->front().id, odd.id);
}

TEST_F(TileSavingTest, ADamagedListKeepsItsGoodTilesAndIsKeptAsideBeforeItIsOverwritten) {
    platform::CapturedLog log;
    const SavedTile first(UUID::make(), "red");
    const SavedTile last(UUID::make(), "blue");
    const std::string damaged =
        "[" + first.json().dump() + R"(,{"id":"not an id","outline":"red"},)" + last.json().dump() + "]";
    defaults.setData("savedTiles", damaged);

    TileStore tiles(defaults);
    ASSERT_EQ(tiles.tiles->size(), 2u);
    EXPECT_EQ(tiles.tiles->at(0).id, first.id);
    EXPECT_EQ(tiles.tiles->at(1).id, last.id);
    EXPECT_FALSE(defaults.contains("savedTiles.unreadable")) << "kept aside only when overwritten";

    TileStoreAccess::save(tiles);
    EXPECT_EQ(defaults.getData("savedTiles.unreadable"), damaged);
    EXPECT_EQ(SavedTile::decodeList(stored()).tiles.size(), 2u);
    EXPECT_TRUE(log.contains("saved tiles: the stored list that did not read in full is kept under "
                             "savedTiles.unreadable"));

    // Kept once: later saves leave it as it is.
    defaults.setData("savedTiles.unreadable", "seen");
    tiles.changeTile(first.id, [](Tile& tile) { tile.customName = "A"; });
    TileStoreAccess::save(tiles);
    EXPECT_EQ(defaults.getData("savedTiles.unreadable"), "seen");
}

TEST_F(TileSavingTest, ADamagedListIsKeptAsideAlsoWhenTheBindingAtCreationSaves) {
    app("Notes");
    const SavedTile good(UUID::make(), "red", savedOf("Notes"));
    const std::string damaged = "[" + good.json().dump() + R"(,{"outline":"red"}])";
    defaults.setData("savedTiles", damaged);
    TileStore tiles(defaults);
    ASSERT_TRUE(tiles.tiles->at(0).chat) << "bound at creation, which saves";
    EXPECT_EQ(defaults.getData("savedTiles.unreadable"), damaged);
    EXPECT_NE(stored(), damaged);
}

TEST_F(TileSavingTest, UnreadableValuesGiveOneFreshTileAndAreKeptAside) {
    const struct {
        std::string what;
        platform::DefaultsValue value;
    } cases[] = {
        {"not JSON", platform::DefaultsValue::data("{not json")},
        {"not a list", platform::DefaultsValue::data(R"({"id":"x"})")},
        {"not data", platform::DefaultsValue::string("[]")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Defaults memory;
        memory.set("savedTiles", c.value);
        TileStore tiles(memory);
        ASSERT_EQ(tiles.tiles->size(), 1u);
        EXPECT_TRUE(tiles.tiles->front().isEmpty());
        EXPECT_EQ(memory.get("savedTiles"), c.value) << "nothing written at creation";
        TileStoreAccess::save(tiles);
        EXPECT_EQ(memory.get("savedTiles.unreadable"), c.value);
        EXPECT_EQ(SavedTile::decodeList(memory.getData("savedTiles").value_or("")).tiles.size(), 1u);
    }
    // An empty list is read in full: one fresh tile, nothing kept aside.
    defaults.setData("savedTiles", "[]");
    TileStore tiles(defaults);
    EXPECT_EQ(tiles.tiles->size(), 1u);
    TileStoreAccess::save(tiles);
    EXPECT_FALSE(defaults.contains("savedTiles.unreadable"));
}

TEST_F(TileSavingTest, AStoredValueTheDefaultsCannotReadIsKeptAsideBeforeTheFirstSave) {
    // The data of a one-tile list with one base64 digit damaged, as the defaults file holds it.
    const std::string good = Defaults::encode(
        {{"savedTiles",
          platform::DefaultsValue::data(SavedTile::encodeList({SavedTile(UUID::make(), "red")}))}});
    std::string entry = good.substr(good.find(':') + 1, good.size() - good.find(':') - 2);
    entry[entry.find(R"("value":")") + 9] = '*';
    const auto file = freshTestFolder("store") / "defaults.json";
    writeFile(file, R"({"savedTiles":)" + entry + R"(,"showTitles":true})");
    platform::CapturedLog log;
    {
        Defaults onDisk(file);
        TileStore tiles(onDisk);
        ASSERT_EQ(tiles.tiles->size(), 1u);
        EXPECT_TRUE(tiles.tiles->front().isEmpty());
        EXPECT_TRUE(log.contains("saved tiles: the stored value could not be read, no tile read"));
        TileStoreAccess::save(tiles);
        EXPECT_EQ(onDisk.entry("savedTiles.unreadable"), entry);
        EXPECT_EQ(SavedTile::decodeList(onDisk.getData("savedTiles").value_or("")).tiles.size(), 1u);
    }
    EXPECT_EQ(Defaults(file).entry("savedTiles.unreadable"), entry) << "kept on disk as it was";
}

TEST_F(TileSavingTest, AListBrokenInOneTileRestoresTheOthersAndIsKeptAside) {
    const SavedTile first(UUID::make(), "red"), second(UUID::make(), "blue"), third(UUID::make(), "green");
    std::string damaged = SavedTile::encodeList({first, second, third});
    damaged[damaged.find(second.id.uuidString()) - 2] = '\x01'; // the colon after the second tile's "id"
    defaults.setData("savedTiles", damaged);
    TileStore tiles(defaults);
    ASSERT_EQ(tiles.tiles->size(), 2u);
    EXPECT_EQ(tiles.tiles->at(0).id, first.id);
    EXPECT_EQ(tiles.tiles->at(1).id, third.id);
    TileStoreAccess::save(tiles);
    EXPECT_EQ(defaults.getData("savedTiles.unreadable"), damaged);
}

TEST_F(TileSavingTest, AFailedWriteIsNotTakenForASaveAndTheNextSaveTriesAgain) {
    platform::CapturedLog log;
    const auto folder = freshTestFolder("store");
    const auto configuration = folder / "configuration";
    const auto file = configuration / "defaults.json";
    auto onDisk = std::make_unique<Defaults>(file);
    TileStore tiles(*onDisk);
    const UUID id = tiles.tiles->front().id;
    tiles.changeTile(id, [](Tile& tile) { tile.customName = "Kept"; });

    // The configuration folder is a plain file: no write can succeed, not even as root.
    writeFile(configuration, "in the way");
    TileStoreAccess::save(tiles);
    EXPECT_FALSE(tiles.lastSaved->has_value());
    EXPECT_TRUE(log.contains("saved tiles: the list could not be written; the next save tries again"));

    std::filesystem::remove(configuration);
    TileStoreAccess::save(tiles); // nothing changed since, yet it writes
    ASSERT_TRUE(tiles.lastSaved->has_value());
    onDisk.reset();
    Defaults relaunch(file);
    const auto reading = SavedTile::decodeList(relaunch.getData("savedTiles").value_or(""));
    ASSERT_EQ(reading.tiles.size(), 1u);
    EXPECT_EQ(reading.tiles[0].name, "Kept");
}

TEST_F(TileSavingTest, CreationBindsWaitingPlacesWhoseWindowsAreFound) {
    app("Notes");
    app("Mail");
    SavedTile bound(UUID::make(), "green", savedOf("Notes"));
    bound.more = std::vector<SavedPlace>{savedOf("Mail"), savedOf("Gone")};
    SavedTile sameWindow(UUID::make(), "red", savedOf("Mail"), savedOf("Mail", "Another Mail title"));
    store({bound, sameWindow});

    int changes = 0;
    TileStore tiles(defaults);
    tiles.onChange.set([&] { ++changes; });
    const Tile& a = tiles.tiles->at(0);
    ASSERT_TRUE(a.chat);
    EXPECT_EQ(a.chat->bundleID, "com.example.Notes");
    EXPECT_TRUE(a.chat->field) << "the chat is looked for with its input";
    EXPECT_FALSE(a.pendingChat);
    ASSERT_EQ(a.more.size(), 1u);
    EXPECT_EQ(a.more[0].bundleID, "com.example.Mail");
    EXPECT_EQ(a.pendingMore, std::vector<SavedPlace>{savedOf("Gone")});

    // A waiting result whose window is the chat's keeps waiting, pass after pass.
    const Tile& b = tiles.tiles->at(1);
    EXPECT_TRUE(b.chat);
    EXPECT_FALSE(b.result);
    EXPECT_EQ(b.pendingResult, savedOf("Mail", "Another Mail title"));
    resolveNow(tiles);
    EXPECT_FALSE(tiles.tiles->at(1).result);
    EXPECT_TRUE(tiles.tiles->at(1).pendingResult);
    EXPECT_EQ(changes, 0);

    // The binding pass saved: the live places are written in their saved forms.
    const auto saved = SavedTile::decodeList(stored());
    ASSERT_EQ(saved.tiles.size(), 2u);
    EXPECT_EQ(saved.tiles[0].chat->bundleID, "com.example.Notes");
    EXPECT_EQ(saved.tiles[1].result, savedOf("Mail", "Another Mail title"));
}

TEST_F(TileSavingTest, TwoEqualWaitingPlacesBindToOneLivePlace) {
    app("Notes");
    SavedTile twice(UUID::make(), "green");
    twice.more = std::vector<SavedPlace>{savedOf("Notes"), savedOf("Notes")};
    store({twice});
    TileStore tiles(defaults);
    EXPECT_EQ(tiles.tiles->at(0).more.size(), 1u);
    EXPECT_TRUE(tiles.tiles->at(0).pendingMore.empty());
}

TEST_F(TileSavingTest, AWaitingPlaceThatDuplicatesALivePinIsDroppedOthersWait) {
    app("Notes");
    platform::CapturedLog log;
    TileStore tiles(defaults);
    Tile tile;
    tile.more = {liveOf("Notes")};
    tile.pendingMore = {savedOf("Notes", "Notes window"), savedOf("Notes", "Older title")};
    tiles.tiles.set({tile});
    resolveNow(tiles);
    EXPECT_EQ(tiles.tiles->at(0).more.size(), 1u);
    EXPECT_EQ(tiles.tiles->at(0).pendingMore, std::vector<SavedPlace>{savedOf("Notes", "Older title")});
    EXPECT_TRUE(log.contains("pin of Notes kept twice, the second dropped"));
}

TEST_F(TileSavingTest, APassWithinTenSecondsOfTheLastDoesNothing) {
    SavedTile waiting(UUID::make(), "green", savedOf("Notes"));
    store({waiting});
    TileStore tiles(defaults); // Notes does not run yet: the pass at creation binds nothing
    ASSERT_TRUE(tiles.tiles->at(0).pendingChat);
    const double first = *tiles.lastResolve;
    EXPECT_NE(first, TileStore::distantPast);

    app("Notes");
    loop().advance(5);
    tiles.resolvePending();
    EXPECT_TRUE(tiles.tiles->at(0).pendingChat);
    loop().advance(5); // exactly 10 s: still held back
    tiles.resolvePending();
    EXPECT_TRUE(tiles.tiles->at(0).pendingChat);
    EXPECT_EQ(*tiles.lastResolve, first);
    loop().advance(0.5);
    tiles.resolvePending();
    EXPECT_TRUE(tiles.tiles->at(0).chat);
    EXPECT_FALSE(tiles.tiles->at(0).pendingChat);
}

TEST_F(TileSavingTest, APassWithNothingWaitingReturnsAtOnce) {
    TileStore tiles(defaults);
    tiles.resolvePending();
    EXPECT_EQ(*tiles.lastResolve, TileStore::distantPast);
}

TEST_F(TileSavingTest, BindingNeverReplacesALivePlaceAndMovesThePositionsBehindIt) {
    app("Notes");
    app("Mail");
    app("Chat");
    TileStore tiles(defaults);

    // A live result at position 0 with marks, and a waiting chat that binds ahead of it.
    Tile ahead;
    ahead.result = liveOf("Mail");
    ahead.more = {liveOf("Chat")};
    ahead.closed = {0};
    ahead.working = {1};
    ahead.frontIndex = 1;
    ahead.pendingChat = savedOf("Notes");
    // A live chat and result: the waiting ones stay waiting.
    Tile full;
    full.chat = liveOf("Mail");
    full.result = liveOf("Chat");
    full.pendingChat = savedOf("Notes");
    full.pendingResult = savedOf("Notes");
    tiles.tiles.set({ahead, full});
    int changes = 0;
    tiles.onChange.set([&] { ++changes; });
    resolveNow(tiles);

    const Tile& a = tiles.tiles->at(0);
    ASSERT_TRUE(a.chat);
    EXPECT_EQ(a.chat->bundleID, "com.example.Notes");
    EXPECT_EQ(a.closed, (std::set<Tile::Position>{1}));
    EXPECT_EQ(a.working, (std::set<Tile::Position>{2}));
    EXPECT_EQ(a.frontIndex, 2);
    EXPECT_EQ(changes, 1);

    const Tile& b = tiles.tiles->at(1);
    EXPECT_EQ(b.chat->bundleID, "com.example.Mail");
    EXPECT_EQ(b.result->bundleID, "com.example.Chat");
    EXPECT_EQ(b.pendingChat, savedOf("Notes"));
    EXPECT_EQ(b.pendingResult, savedOf("Notes"));

    // A waiting result bound behind a live chat moves the further places' marks.
    Tile behind;
    behind.chat = liveOf("Mail");
    behind.more = {liveOf("Chat")};
    behind.closed = {0, 1};
    behind.frontIndex = 1;
    behind.pendingResult = savedOf("Notes");
    tiles.tiles.set({behind});
    resolveNow(tiles);
    EXPECT_EQ(tiles.tiles->at(0).result->bundleID, "com.example.Notes");
    EXPECT_EQ(tiles.tiles->at(0).closed, (std::set<Tile::Position>{0, 2}));
    EXPECT_EQ(tiles.tiles->at(0).frontIndex, 2);
}

} // namespace
