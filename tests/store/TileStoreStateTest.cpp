// The store's state: what creation reads and writes, the settings and hints kept in the user
// defaults, the two notification rules, changing one tile in place, and the selection and
// hover operations.

#include "store/Glyphs.h"
#include "store/TileStore.h"

#include "platform/log.h"
#include "support/TestFolder.h"
#include "support/VirtualLoopTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

namespace {

using platform::Defaults;
using platform::UUID;

// The nine outline colours a new tile may be given; any other outline case fails the checks below.
const std::set<Outline::Case> standard = {Outline::red,    Outline::orange, Outline::yellow,
                                          Outline::green,  Outline::teal,   Outline::blue,
                                          Outline::indigo, Outline::purple, Outline::pink};

// A tile without a glyph fails this check too, so a true result means that a name is present and
// is in the table.
bool isGlyph(const std::optional<std::string>& glyph) {
    return glyph && std::find(Glyphs::names.begin(), Glyphs::names.end(), *glyph) != Glyphs::names.end();
}

// Counts the notifications of one field while it lives.
class Heard {
  public:
    // Takes any field that has subscribe. The callback holds this object's address, so a Heard
    // must stay where it was built and must not be copied.
    template <class F> explicit Heard(const F& field) : token_(field.subscribe([this] { ++count; })) {}
    int count = 0;

  private:
    // Declared after count, so the counter is ready before the subscription begins and is still
    // there while the subscription is being destroyed.
    platform::Subscription token_;
};

class TileStoreStateTest : public VirtualLoopTest {
  protected:
    // Built without a file path. Its values survive restart(), which lets a test create a second
    // store as a relaunch would.
    Defaults defaults;
};

// The store starts with one tile even when nothing is saved, but keeps it in memory only: the
// defaults file must not exist afterwards. The size is asserted rather than expected because
// front() on an empty list is undefined.
TEST_F(TileStoreStateTest, CreationWithNothingSavedMakesOneFreshTileAndWritesNothing) {
    const auto folder = freshTestFolder("store");
    const auto file = folder / "defaults.json";
    Defaults onDisk(file);
    TileStore store(onDisk);
    ASSERT_EQ(store.tiles->size(), 1u);
    const Tile& tile = store.tiles->front();
    EXPECT_TRUE(tile.isEmpty());
    EXPECT_TRUE(standard.contains(tile.outline.value));
    EXPECT_TRUE(isGlyph(tile.glyph));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(store.lastSaved->has_value());
    EXPECT_EQ(*store.lastResolve, TileStore::distantPast);
    EXPECT_TRUE(*store.sendAutomatically);
    EXPECT_TRUE(*store.showTitles);
}

// Mixes good values with ones of the wrong kind. A wrong kind is treated as if nothing were
// stored, so sendAutomatically stays true despite the text "no", and menuHintDone stays false
// despite the number 1. In lists only the bad entries are dropped: "lesson" and "x" go, the
// identifiers stay.
TEST_F(TileStoreStateTest, SettingsAndHintsReadAtCreation) {
    const UUID one = UUID::make();
    const UUID two = UUID::make();
    defaults.setString("sendAutomatically", "no");
    defaults.setBool("showTitles", false);
    defaults.setString("pinHintTile", one.uuidString());
    defaults.setString("menuHintTile", "not an identifier");
    defaults.setBool("pinHintDone", true);
    defaults.setInteger("menuHintDone", 1);
    defaults.setStrings("lessonTiles", {two.uuidString(), "lesson"});
    defaults.setStrings("awayByDoubleCommand", {"x", one.uuidString(), two.uuidString()});
    const auto keysBefore = defaults.keys();

    TileStore store(defaults);
    EXPECT_TRUE(*store.sendAutomatically) << "a text is no Boolean";
    EXPECT_FALSE(*store.showTitles);
    EXPECT_EQ(*store.pinHintTile, one);
    // A text that does not parse as an identifier reads as none.
    EXPECT_EQ(*store.menuHintTile, std::nullopt);
    EXPECT_TRUE(*store.pinHintDone);
    EXPECT_FALSE(*store.menuHintDone) << "a number is no Boolean";
    EXPECT_EQ(*store.taughtTiles, std::vector<UUID>{two});
    EXPECT_EQ(*store.awayByDoubleCommand, (std::set<UUID>{one, two}));
    // Nothing is rewritten at creation.
    EXPECT_EQ(defaults.keys(), keysBefore);
    // The bad entry was skipped only in memory; the stored list still holds it.
    EXPECT_EQ(defaults.getStrings("lessonTiles"), (std::vector<std::string>{two.uuidString(), "lesson"}));
    EXPECT_EQ(defaults.getString("sendAutomatically"), "no");
}

// Writing and notifying follow separate rules: each assignment writes the key, but subscribers
// hear only a real change. A store that skipped the write for equal values would leave the key
// absent when the user confirms a default.
TEST_F(TileStoreStateTest, SettingsWriteTheirKeysOnEveryAssignment) {
    TileStore store(defaults);
    Heard heard(store.sendAutomatically);
    store.sendAutomatically.set(true);
    EXPECT_EQ(heard.count, 0) << "an equal value tells nobody";
    EXPECT_EQ(defaults.getBool("sendAutomatically"), true) << "but is written";
    store.sendAutomatically.set(false);
    EXPECT_EQ(heard.count, 1);
    EXPECT_EQ(defaults.getBool("sendAutomatically"), false);

    // This is already the value at creation, so the key appears only because equal values are
    // written as well.
    store.showTitles.set(true);
    EXPECT_EQ(defaults.getBool("showTitles"), true);
    store.pinHintDone.set(false);
    EXPECT_EQ(defaults.getBool("pinHintDone"), false);
    store.menuHintDone.set(true);
    EXPECT_EQ(defaults.getBool("menuHintDone"), true);

    const UUID id = UUID::make();
    store.pinHintTile.set(id);
    EXPECT_EQ(defaults.getString("pinHintTile"), id.uuidString());
    store.pinHintTile.set(std::nullopt);
    EXPECT_FALSE(defaults.contains("pinHintTile")) << "none removes the key";
    store.menuHintTile.set(id);
    store.menuHintTile.set(std::nullopt);
    EXPECT_FALSE(defaults.contains("menuHintTile"));

    const UUID other = UUID::make();
    // The field taughtTiles is kept under the key "lessonTiles". Its order is part of the value,
    // so the list is compared in sequence and not as a set.
    store.taughtTiles.set({other, id});
    EXPECT_EQ(defaults.getStrings("lessonTiles"),
              (std::vector<std::string>{other.uuidString(), id.uuidString()}));
    // Changing the set in place through modify has to reach the defaults just as set does.
    store.awayByDoubleCommand.modify([&](std::set<UUID>& away) { away.insert(id); });
    EXPECT_EQ(defaults.getStrings("awayByDoubleCommand"), std::vector<std::string>{id.uuidString()});

    // A relaunch reads back what was written.
    defaults.restart();
    TileStore again(defaults);
    EXPECT_FALSE(*again.sendAutomatically);
    EXPECT_EQ(*again.taughtTiles, (std::vector<UUID>{other, id}));
    EXPECT_EQ(*again.awayByDoubleCommand, std::set<UUID>{id});
}

// Each block subscribes to one field and makes the same assignment twice. A field that compares
// values counts 1 if the first assignment changed it; one that does not counts 2. The inner scopes
// end each subscription before the next field is tried.
TEST_F(TileStoreStateTest, ComparableFieldsNotifyOnChangeOthersOnEveryAssignment) {
    TileStore store(defaults);
    const UUID id = UUID::make();
    {
        Heard heard(store.selected);
        store.selected.set(id);
        store.selected.set(id);
        EXPECT_EQ(heard.count, 1);
    }
    {
        Heard heard(store.tiles);
        const auto same = *store.tiles;
        store.tiles.set(same);
        store.tiles.set(same);
        EXPECT_EQ(heard.count, 2);
    }
    {
        // A Bubble can be compared, as the stale-hover test does, yet this field still notifies
        // for an equal value. The rule therefore belongs to the field and cannot be read off its
        // type.
        Heard heard(store.hoveredBubble);
        store.hoveredBubble.set(TileStore::Bubble{id, 0});
        store.hoveredBubble.set(TileStore::Bubble{id, 0});
        EXPECT_EQ(heard.count, 2);
    }
    {
        Heard heard(store.contextPlaces);
        store.contextPlaces.modify([&](auto& places) { places[id] = 1; });
        store.contextPlaces.modify([&](auto& places) { places[id] = 1; });
        EXPECT_EQ(heard.count, 1);
    }
    {
        Heard heard(store.contextRead);
        store.contextRead.modify([&](auto& read) { read[id] = {"a", 1}; });
        store.contextRead.modify([&](auto& read) { read[id] = {"a", 1}; });
        EXPECT_EQ(heard.count, 2);
    }
    {
        // Two std::function values cannot be compared with each other, so an assignment here has
        // to count as a change.
        Heard heard(store.onChange);
        store.onChange.set([] {});
        EXPECT_EQ(heard.count, 1);
    }
}

// Both edits happen inside one call, so listeners hear once and never see a tile with the new name
// but the old hidden state. An unknown id returns false and notifies nobody.
TEST_F(TileStoreStateTest, ChangingOneTileInPlaceNotifiesOnce) {
    TileStore store(defaults);
    const UUID id = store.tiles->front().id;
    Heard heard(store.tiles);
    EXPECT_TRUE(store.changeTile(id, [](Tile& tile) {
        tile.customName = "Work";
        tile.hidden = true;
    }));
    EXPECT_EQ(heard.count, 1);
    EXPECT_EQ(store.tile(id)->customName, "Work");
    EXPECT_FALSE(store.changeTile(UUID::make(), [](Tile& tile) { tile.hidden = false; }));
    EXPECT_EQ(heard.count, 1);
}

TEST_F(TileStoreStateTest, AViewThatReadAFieldHearsItsChange) {
    TileStore store(defaults);
    int redraws = 0;
    // The first function is run to learn which fields it reads, and the second is called when one
    // of those changes. Only showTitles is read, so setting hovered must leave the count at 0.
    auto token = platform::track([&] { (void)store.showTitles.get(); }, [&] { ++redraws; });
    store.hovered.set(UUID::make());
    EXPECT_EQ(redraws, 0) << "a field it did not read";
    store.showTitles.set(false);
    EXPECT_EQ(redraws, 1);
}

// With nothing held or selected, the call must stay silent. Counts only grow, so a sum of 0 proves
// that both fields were left alone.
TEST_F(TileStoreStateTest, ReleaseFocus) {
    TileStore store(defaults);
    Heard held(store.focusHeld);
    Heard chosen(store.selected);
    store.releaseFocus();
    EXPECT_EQ(held.count + chosen.count, 0);
    const UUID id = UUID::make();
    store.focusHeld.set(id);
    store.selected.set(id);
    store.releaseFocus();
    EXPECT_EQ(*store.focusHeld, std::nullopt);
    EXPECT_EQ(*store.selected, std::nullopt);
}

// Follows the hover through its stages: without a pointer test nothing can be judged stale, with
// the pointer over the tile nothing changes or is logged, and once the pointer has left, the hover
// goes. The hovered bubble goes with it only if it belongs to the same tile.
TEST_F(TileStoreStateTest, DroppingAStaleHover) {
    TileStore store(defaults);
    platform::CapturedLog log;
    const UUID a = UUID::make();
    const UUID b = UUID::make();
    store.hovered.set(a);
    store.hoveredBubble.set(TileStore::Bubble{b, 1});
    store.dropStaleHover();
    EXPECT_EQ(*store.hovered, a) << "no pointer test yet";

    std::set<UUID> under = {a};
    // Captures the set by reference, so clearing it later moves the pointer away without
    // installing a new function.
    store.pointerTile = [&](const UUID& id) { return under.contains(id); };
    store.dropStaleHover();
    EXPECT_EQ(*store.hovered, a) << "the pointer is still over the tile";
    EXPECT_TRUE(log.lines().empty());

    under.clear();
    store.dropStaleHover();
    EXPECT_EQ(*store.hovered, std::nullopt);
    EXPECT_EQ(*store.hoveredBubble, (TileStore::Bubble{b, 1})) << "another tile's bubble stays";
    EXPECT_TRUE(log.contains("the pointer left a tile unheard: hover dropped"));

    // The bubble belongs to b and the pointer is over no tile, so this time both are dropped.
    store.hovered.set(b);
    store.dropStaleHover();
    EXPECT_EQ(*store.hoveredBubble, std::nullopt);
}

// Two names are in use, which leaves 100 unused ones to choose from. Drawn tiles are not added to
// the store, so the usage counts stay the same through all 300 draws. If the choice is even, about
// 95 different names turn up, well above the limit of 50.
TEST_F(TileStoreStateTest, NewTilesTakeALeastUsedGlyphAndAStandardColour) {
    TileStore store(defaults);
    std::vector<Tile> three(3);
    three[0].glyph = "bolt.fill";
    three[1].glyph = "star.fill";
    store.tiles.set(three);
    std::set<std::string> seen;
    for (int i = 0; i < 300; ++i) {
        const Tile tile = store.fresh();
        ASSERT_TRUE(isGlyph(tile.glyph));
        EXPECT_NE(*tile.glyph, "star.fill");
        EXPECT_NE(*tile.glyph, "bolt.fill");
        EXPECT_TRUE(standard.contains(tile.outline.value)) << tile.outline.rawValue();
        EXPECT_FALSE(tile.chat);
        seen.insert(*tile.glyph);
    }
    EXPECT_GT(seen.size(), 50u) << "chosen at random among the ties";

    // Every name but one used once: the one left is the only choice.
    std::vector<Tile> all;
    // Stops one short of the end, so 101 of the 102 names are used once and the last has no use.
    // Writing i + 1 on the left avoids subtracting from an unsigned size.
    for (std::size_t i = 0; i + 1 < Glyphs::names.size(); ++i) {
        all.emplace_back();
        all.back().glyph = std::string(Glyphs::names[i]);
    }
    all.emplace_back(); // one more with no glyph: "star.fill" counts twice
    store.tiles.set(all);
    EXPECT_EQ(store.fresh().glyph, std::string(Glyphs::names.back()));
    EXPECT_EQ(store.tiles->size(), all.size()) << "fresh adds nothing";
}

} // namespace
