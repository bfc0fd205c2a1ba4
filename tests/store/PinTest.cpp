// Pinning the front window: into a clicked tile (with and without Command), the slot rule, by
// the hot key into the hovered tile or by its fixed rules, into a new tile; adding an empty tile;
// waiting places that a pin never drops; the usage events of each road.

#include "support/StoreDesktopTest.h"
#include "support/TileStoreAccess.h"

#include <gtest/gtest.h>

namespace {

using platform::events::commandFlag;

class PinTest : public StoreDesktopTest {
  protected:
    void SetUp() override {
        StoreDesktopTest::SetUp();
        mail = app("Mail");
        notes = app("Notes");
        web = app("App");
        makeStore();
    }
    void holdCommand(bool held) { desktop->setHeldFlags(held ? commandFlag : 0); }

    platform::Pid mail = 0, notes = 0, web = 0;
};

TEST_F(PinTest, AClickPinsIntoAnEmptyChatSlotButIntoAChatTileOnlyWithCommand) {
    store->tiles.set({Tile(), tileWith(placeOf(mail))});
    const auto empty = tileAt(0).id, chat = tileAt(1).id;

    desktop->activate(notes);
    store->pin(chat);
    EXPECT_FALSE(tileAt(1).result);
    EXPECT_TRUE(pins().empty());

    holdCommand(true);
    store->pin(chat);
    ASSERT_TRUE(tileAt(1).result);
    EXPECT_EQ(tileAt(1).result->appName, "Notes");
    // Pinning the same window again: the tile holds it.
    store->pin(chat);
    EXPECT_TRUE(tileAt(1).more.empty());

    desktop->activate(web);
    store->pin(chat);
    ASSERT_EQ(tileAt(1).more.size(), 1u);
    EXPECT_EQ(tileAt(1).more[0].appName, "App");

    holdCommand(false);
    store->pin(empty);
    ASSERT_TRUE(tileAt(0).chat);
    EXPECT_EQ(tileAt(0).chat->appName, "App");
    EXPECT_EQ(pins(), (std::vector<std::string>{"tile_click", "tile_click", "tile_click"}));
    // Saved after each pin.
    EXPECT_EQ(SavedTile::decodeList(**store->lastSaved).tiles.at(1).more->size(), 1u);
}

TEST_F(PinTest, AClosedChatIsReplacedOnlyWhenThereIsALiveChat) {
    Tile closedChat = tileWith(placeOf(mail), placeOf(notes));
    closedChat.closed = {0, 1};
    closedChat.frontIndex = 1;
    // No live chat: position 0 is the result, and the waiting chat must not be dropped.
    Tile waitingChat = tileWith(std::nullopt, placeOf(notes));
    waitingChat.pendingChat = SavedPlace("com.example.Old", "Old", "Old window");
    waitingChat.closed = {0};
    store->tiles.set({closedChat, waitingChat});
    holdCommand(true);
    desktop->activate(web);

    store->pin(tileAt(0).id);
    EXPECT_EQ(tileAt(0).chat->appName, "App");
    EXPECT_EQ(tileAt(0).closed, (std::set<Tile::Position>{1}));
    EXPECT_EQ(tileAt(0).frontIndex, 0);

    store->pin(tileAt(1).id);
    const Tile& kept = tileAt(1);
    EXPECT_FALSE(kept.chat);
    EXPECT_EQ(kept.pendingChat->appName, "Old");
    EXPECT_EQ(kept.result->appName, "Notes");
    ASSERT_EQ(kept.more.size(), 1u);
    EXPECT_EQ(kept.more[0].appName, "App");
    EXPECT_EQ(kept.closed, (std::set<Tile::Position>{0}));
}

TEST_F(PinTest, APlaceFilledAheadOfLivePlacesMovesTheirMarks) {
    // A result alone, closed and working at position 0: a new chat goes in front of it.
    Tile resultOnly = tileWith(std::nullopt, placeOf(mail));
    resultOnly.closed = {0};
    resultOnly.working = {0};
    // A chat and a further place in front: a new result goes between them.
    Tile chatAndMore = tileWith(placeOf(mail), std::nullopt, {placeOf(notes)});
    chatAndMore.closed = {1};
    chatAndMore.working = {1};
    chatAndMore.frontIndex = 1;
    store->tiles.set({resultOnly, chatAndMore});
    desktop->activate(web);

    store->pin(tileAt(0).id);
    EXPECT_EQ(tileAt(0).chat->appName, "App");
    EXPECT_EQ(tileAt(0).closed, (std::set<Tile::Position>{1}));
    EXPECT_EQ(tileAt(0).working, (std::set<Tile::Position>{1}));
    EXPECT_EQ(tileAt(0).frontIndex, 0);

    holdCommand(true);
    store->pin(tileAt(1).id);
    EXPECT_EQ(tileAt(1).result->appName, "App");
    EXPECT_EQ(tileAt(1).closed, (std::set<Tile::Position>{2}));
    EXPECT_EQ(tileAt(1).working, (std::set<Tile::Position>{2}));
    EXPECT_EQ(tileAt(1).frontIndex, 2);
}

TEST_F(PinTest, AWindowPinnedWithoutATabHoldsEveryTabOfIt) {
    loadDesktop("chromium.json");
    makeStore();
    auto whole = Place::current(false);
    ASSERT_TRUE(whole);
    ASSERT_TRUE(Place::current(true)->tab);
    store->tiles.set({Tile(), tileWith(*whole)});
    holdCommand(true);
    store->pin(tileAt(1).id);
    EXPECT_FALSE(tileAt(1).result);
    // The hot key over that tile stops there too, though the empty tile could take the tab.
    store->hovered.set(tileAt(1).id);
    store->pinFromHotkey();
    EXPECT_FALSE(tileAt(0).chat);
    EXPECT_FALSE(tileAt(1).result);
    EXPECT_TRUE(pins().empty());
}

TEST_F(PinTest, HotKeyOverATile) {
    const Place mailPlace = placeOf(mail);
    store->tiles.set({tileWith(std::nullopt), tileWith(placeOf(notes)), tileWith(mailPlace)});
    const auto over = tileAt(2).id;

    // Over the tile that owns the front window: nothing, though tile 0 could take it.
    store->hovered.set(over);
    desktop->activate(mail);
    store->pinFromHotkey();
    EXPECT_FALSE(tileAt(0).chat);

    // A window some tile owns is never pinned again, whichever tile is hovered.
    store->hovered.set(tileAt(0).id);
    desktop->activate(notes);
    store->pinFromHotkey();
    EXPECT_FALSE(tileAt(0).chat);
    EXPECT_TRUE(pins().empty());

    store->hovered.set(over);
    desktop->activate(web);
    store->pinFromHotkey();
    EXPECT_EQ(tileAt(2).result->appName, "App");
    EXPECT_TRUE(log.contains("pin hotkey over a tile: App pinned into it"));
    EXPECT_EQ(pins(), std::vector<std::string>{"hotkey"});
    EXPECT_FALSE(store->selected.get());
}

TEST_F(PinTest, HotKeyOverNoTileTakesTheLastChatWithoutAResult) {
    store->tiles.set({tileWith(placeOf(mail)), tileWith(placeOf(notes))});
    const auto chosen = tileAt(0).id;
    store->selected.set(chosen);
    desktop->activate(web);
    store->pinFromHotkey();
    EXPECT_FALSE(tileAt(0).result);
    ASSERT_TRUE(tileAt(1).result);
    EXPECT_EQ(tileAt(1).result->appName, "App");
    EXPECT_EQ(store->selected.get(), chosen);
    EXPECT_FALSE(log.contains("pin hotkey over a tile: App pinned into it"));
    EXPECT_EQ(pins(), std::vector<std::string>{"hotkey"});
}

TEST_F(PinTest, HotKeyWithEveryTileFullMakesATileThatIsNotSelected_NewTileSelects) {
    store->tiles.set({tileWith(placeOf(mail), placeOf(notes))});
    desktop->activate(web);
    store->pinFromHotkey();
    ASSERT_EQ(store->tiles->size(), 2u);
    EXPECT_EQ(tileAt(1).chat->appName, "App");
    EXPECT_FALSE(store->selected.get());

    // The same window is owned now: a new tile is not made for it.
    store->pinToNewTile();
    EXPECT_EQ(store->tiles->size(), 2u);

    store->tiles.set({tileWith(placeOf(mail), placeOf(notes))});
    int changes = 0;
    store->onChange.set([&] { ++changes; });
    desktop->activate(web);
    store->pinToNewTile();
    ASSERT_EQ(store->tiles->size(), 2u);
    EXPECT_EQ(store->selected.get(), tileAt(1).id);
    EXPECT_TRUE(log.contains("pin to a new tile: App / -"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(pins(), (std::vector<std::string>{"hotkey", "new_group"}));
    EXPECT_EQ(SavedTile::decodeList(**store->lastSaved).tiles.size(), 2u);
}

TEST_F(PinTest, AHotKeyPinNeverDropsAWaitingChatOrResult) {
    Tile waitingChat;
    waitingChat.pendingChat = SavedPlace("com.example.Gone", "Gone", "Gone window");
    Tile waitingResult = tileWith(placeOf(mail));
    waitingResult.pendingResult = SavedPlace("com.example.Away", "Away", "Away window");
    store->tiles.set({waitingChat, waitingResult});
    const auto chatTile = tileAt(0).id, resultTile = tileAt(1).id;

    // A live chat without a live result takes the window; its waiting result keeps its slot.
    desktop->activate(notes);
    store->pinFromHotkey();
    EXPECT_EQ(tileAt(1).pendingResult->appName, "Away");
    ASSERT_EQ(tileAt(1).more.size(), 1u);
    EXPECT_EQ(tileAt(1).more[0].appName, "Notes");
    makeStore();
    EXPECT_EQ(store->tile(resultTile)->pendingResult->appName, "Away");

    // A tile without a live chat takes the window; its waiting chat keeps waiting.
    store->tiles.set({waitingChat, tileWith(placeOf(mail), placeOf(notes))});
    desktop->activate(web);
    store->pinFromHotkey();
    EXPECT_FALSE(tileAt(0).chat);
    EXPECT_EQ(tileAt(0).pendingChat->appName, "Gone");
    EXPECT_EQ(tileAt(0).result->appName, "App");

    // After a restart the waiting chat still waits in its tile, with the pinned window beside it.
    makeStore();
    const auto back = store->tile(chatTile);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pendingChat->appName, "Gone");
    EXPECT_EQ(back->result->appName, "App");
    EXPECT_EQ(pins(), (std::vector<std::string>{"hotkey", "hotkey"}));
}

TEST_F(PinTest, TheHotKeysScanKeepsAClosedChatBesideAWaitingResult) {
    // A live chat that is closed (grey) and a result that waits; the pointer is on no tile.
    Tile tile = tileWith(placeOf(mail));
    tile.closed = {0};
    tile.pendingResult = SavedPlace("com.example.Away", "Away", "Away window");
    store->tiles.set({tile});
    const auto id = tileAt(0).id;

    desktop->activate(notes);
    store->pinFromHotkey();
    EXPECT_EQ(tileAt(0).chat->appName, "Mail");
    EXPECT_EQ(tileAt(0).closed, (std::set<Tile::Position>{0}));
    EXPECT_EQ(tileAt(0).pendingResult->appName, "Away");
    ASSERT_EQ(tileAt(0).more.size(), 1u);
    EXPECT_EQ(tileAt(0).more[0].appName, "Notes");
    EXPECT_EQ(pins(), std::vector<std::string>{"hotkey"});

    // All three are saved, and are there again after a restart.
    const auto saved = SavedTile::decodeList(**store->lastSaved).tiles.at(0);
    EXPECT_EQ(saved.chat->appName, "Mail");
    EXPECT_EQ(saved.result->appName, "Away");
    ASSERT_EQ(saved.more->size(), 1u);
    EXPECT_EQ(saved.more->at(0).appName, "Notes");
    makeStore();
    const auto back = store->tile(id);
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->chat);
    EXPECT_EQ(back->chat->appName, "Mail");
    EXPECT_EQ(back->pendingResult->appName, "Away");
    ASSERT_EQ(back->more.size(), 1u);
    EXPECT_EQ(back->more[0].appName, "Notes");
}

TEST_F(PinTest, AddMakesAnEmptyTileWithoutReadingTheFrontWindow) {
    desktop->activate(web);
    desktop->resetCalls();
    const auto before = store->selected.get();
    store->add();
    ASSERT_EQ(store->tiles->size(), 2u);
    EXPECT_TRUE(tileAt(1).isEmpty());
    EXPECT_EQ(desktop->calls(web), 0u);
    EXPECT_EQ(store->selected.get(), before);
    EXPECT_TRUE(recorded("ui_action", "element", "group_added"));
    EXPECT_EQ(SavedTile::decodeList(**store->lastSaved).tiles.size(), 2u);
}

TEST_F(PinTest, NoFrontWindowPinsNothing) {
    activateWindowless();
    store->tiles.set({Tile()});
    store->pin(tileAt(0).id);
    store->pinFromHotkey();
    store->pinToNewTile();
    EXPECT_EQ(store->tiles->size(), 1u);
    EXPECT_FALSE(tileAt(0).chat);
    EXPECT_TRUE(pins().empty());
}

} // namespace
