// Removing a tile, unpinning live and waiting places with the places behind them moving up, the
// closed marks that survive an unpin, the picture queue, the glyph and outline setters, and
// finding the tile whose chat a place is.

#include "support/StoreDesktopTest.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Positions = std::set<Tile::Position>;

// Gives each test four live places in four applications and counts change notifications in syncs,
// so a test can tell edits that must sync from those that must not. Edits are made on the store,
// then read back through the tile list and the last saved form.
class RemoveTest : public StoreDesktopTest {
  protected:
    void SetUp() override {
        StoreDesktopTest::SetUp();
        for (const char* name : {"Alpha", "Beta", "Gamma", "Delta"})
            places.push_back(placeOf(app(name)));
        makeStore();
        // Subscribed after makeStore(), so nothing the store reports while it is being built is
        // counted.
        store->onChange.set([this] { ++syncs; });
    }
    // The references point into places, which must not grow after SetUp().
    const Place& a() const { return places[0]; }
    const Place& b() const { return places[1]; }
    const Place& c() const { return places[2]; }
    const Place& d() const { return places[3]; }
    // The W keeps waiting places apart from live ones in the checks: waiting("R") has the
    // application name WR.
    static SavedPlace waiting(const std::string& name) {
        return SavedPlace("com.example.W" + name, "W" + name, "W" + name + " window");
    }
    // The tile with the only id of the store, as it is now.
    const Tile& only() const { return tileAt(0); }
    // A template because live lists hold Place and waiting lists hold SavedPlace; both have
    // appName.
    template <class Places> static std::vector<std::string> appsOf(const Places& list) {
        std::vector<std::string> out;
        for (const auto& place : list)
            out.push_back(place.appName);
        return out;
    }
    // Call it only after a save: before the first one lastSaved holds an empty optional, which
    // must not be dereferenced.
    std::size_t savedTiles() const { return SavedTile::decodeList(**store->lastSaved).tiles.size(); }

    std::vector<Place> places;
    int syncs = 0;
};

TEST_F(RemoveTest, RemovingATileClearsItsSelectionHoverAndFocusAndLogsItsPins) {
    Tile work = tileWith(a(), b(), {c()});
    work.customName = "Work";
    Tile other = tileWith(d());
    // The stored copies keep their ids, so work.id still names its tile in the store.
    store->tiles.set({work, other});
    store->selected.set(work.id);
    store->focusHeld.set(work.id);
    store->hovered.set(work.id);
    store->hoveredBubble.set(TileStore::Bubble{work.id, 1});

    store->remove(work.id);
    ASSERT_EQ(store->tiles->size(), 1u);
    EXPECT_EQ(only().id, other.id);
    EXPECT_FALSE(store->selected.get());
    EXPECT_FALSE(store->focusHeld.get());
    EXPECT_FALSE(store->hovered.get());
    EXPECT_FALSE(store->hoveredBubble.get());
    // Three pins are the chat, the result and the one further place.
    EXPECT_TRUE(log.contains("tile removed: Work, 3 pins"));
    EXPECT_EQ(uiActions("group_removed"), 1);
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(savedTiles(), 1u);

    // Another tile's selection and bubble stay; an id that names no tile still reports and syncs.
    store->selected.set(other.id);
    store->hoveredBubble.set(TileStore::Bubble{other.id, 0});
    log.clear();
    store->remove(work.id);
    EXPECT_EQ(store->tiles->size(), 1u);
    EXPECT_EQ(store->selected.get(), other.id);
    EXPECT_TRUE(store->hoveredBubble.get());
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(uiActions("group_removed"), 2);
    EXPECT_EQ(syncs, 2);

    // A tile without a name logs "-".
    const Tile bare;
    store->tiles.set({bare});
    store->remove(bare.id);
    EXPECT_TRUE(log.contains("tile removed: -, 0 pins"));
    EXPECT_TRUE(store->tiles->empty());
}

TEST_F(RemoveTest, UnpinningTheChatMovesEverySlotUp) {
    Tile tile = tileWith(a(), b(), {c(), d()});
    tile.frontIndex = 2;
    // Live positions count chat, result, then further places, so the closed marks are on Alpha and
    // Gamma, and Gamma is in front.
    tile.closed = {0, 2};
    store->tiles.set({tile});

    store->forget(tile.id, 0);
    EXPECT_EQ(only().chat->appName, "Beta");
    EXPECT_EQ(only().result->appName, "Gamma");
    EXPECT_EQ(appsOf(only().more), (std::vector<std::string>{"Delta"}));
    // The front position is not shifted along with Gamma, from 2 to 1, but returns to 0, and
    // Gamma's closed mark is dropped as well.
    EXPECT_EQ(only().frontIndex, 0);
    EXPECT_TRUE(only().closed.empty());
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(uiActions("unpinned"), 1);
    EXPECT_EQ(SavedTile::decodeList(**store->lastSaved).tiles.at(0).chat->appName, "Beta");

    // Behind a live chat without a live result, unpinning the result drops the waiting one only.
    store->changeTile(tile.id, [&](Tile& t) {
        t.more.clear();
        t.result.reset();
        t.pendingResult = waiting("R");
    });
    store->forgetResult(tile.id); // the waiting result goes, the live chat stays
    EXPECT_FALSE(only().pendingResult);
    EXPECT_EQ(only().chat->appName, "Beta");
}

TEST_F(RemoveTest, UnpinningTheChatBringsAWaitingResultUpAsTheLeadBubble) {
    Tile tile = tileWith(a(), std::nullopt, {c()});
    tile.pendingResult = waiting("R");
    store->tiles.set({tile});

    store->forget(tile.id, 0);
    EXPECT_FALSE(only().chat);
    ASSERT_TRUE(only().pendingChat);
    // Gamma moves from the further places into the result slot, where WR was waiting, so WR goes
    // up to wait as the chat instead of being lost.
    EXPECT_EQ(only().pendingChat->appName, "WR");
    EXPECT_EQ(only().result->appName, "Gamma");
    EXPECT_FALSE(only().pendingResult);
    EXPECT_EQ(only().leadBubbles(), 1);

    // The lead bubble itself: the waiting chat goes and the result moves up into the chat slot.
    store->forgetChat(tile.id);
    EXPECT_FALSE(only().pendingChat);
    EXPECT_EQ(only().chat->appName, "Gamma");
    EXPECT_FALSE(only().result);

    // A chat whose result slot stays free keeps the waiting result waiting for it.
    Tile behind = tileWith(a(), b());
    behind.pendingResult = waiting("R");
    store->tiles.set({behind});
    store->forgetChat(behind.id);
    EXPECT_EQ(only().chat->appName, "Beta");
    EXPECT_FALSE(only().result);
    EXPECT_EQ(only().pendingResult->appName, "WR");
    EXPECT_FALSE(only().pendingChat);
}

TEST_F(RemoveTest, OnlyALiveChatKeepsItsClosedMarkWhenAPlaceBehindItGoes) {
    struct Case {
        const char* what;
        Tile tile;
        Tile::Position position;
        Positions closed;
        std::vector<std::string> live;
    };
    Tile chatClosed = tileWith(a(), b(), {c()});
    // Gamma is closed too, at 2. When Beta goes, Gamma moves to 1 and loses its mark, while Alpha
    // stays at 0 and keeps its own.
    chatClosed.closed = {0, 2};
    chatClosed.frontIndex = 2;
    Tile moreGoes = tileWith(a(), b(), {c(), d()});
    moreGoes.closed = {0, 3};
    Tile chatLess = tileWith(std::nullopt, b(), {c()});
    chatLess.pendingChat = waiting("C");
    // A waiting chat takes no live position, so 0 is Beta. Gamma moves into position 0 when Beta
    // goes and must not inherit a mark that was Beta's.
    chatLess.closed = {0};
    Tile lastLive = tileWith(std::nullopt, b());
    lastLive.pendingChat = waiting("C");
    lastLive.closed = {0};
    Tile chatLessMore = tileWith(std::nullopt, std::nullopt, {c(), d()});
    // Both places are closed, but the one left, Delta, moves to position 0 and still loses its
    // mark, as it was not a live chat.
    chatLessMore.closed = {0, 1};
    const std::vector<Case> cases = {
        {"the result of a closed chat", chatClosed, 1, {0}, {"Alpha", "Gamma"}},
        {"a further place of a closed chat", moreGoes, 2, {0}, {"Alpha", "Beta", "Delta"}},
        {"the closed result of a chat-less tile", chatLess, 0, {}, {"Gamma"}},
        {"the last live place of a chat-less tile", lastLive, 0, {}, {}},
        {"the first further place of a chat-less tile", chatLessMore, 0, {}, {"Delta"}},
    };
    for (const auto& test : cases) {
        store->tiles.set({test.tile});
        store->forget(test.tile.id, test.position);
        EXPECT_EQ(only().closed, test.closed) << test.what;
        EXPECT_EQ(appsOf(only().places()), test.live) << test.what;
        // Also reset in the first case, which began at 2.
        EXPECT_EQ(only().frontIndex, 0) << test.what;
    }
}

TEST_F(RemoveTest, WaitingPlacesAreUnpinnedByTheirPositionsAfterTheLiveOnes) {
    Tile tile = tileWith(a(), b(), {c()});
    tile.pendingResult = waiting("R");
    tile.pendingMore = {waiting("X"), waiting("Y")};
    // Live places take 0 to 2, the waiting result 3, and the waiting further places 4 and 5.
    tile.frontIndex = 2;
    tile.closed = {1};
    store->tiles.set({tile});

    store->forget(tile.id, 3);
    EXPECT_FALSE(only().pendingResult);
    EXPECT_EQ(appsOf(only().pendingMore), (std::vector<std::string>{"WX", "WY"}));

    // The local tile was never changed, so setting it again undoes the first unpin.
    store->tiles.set({tile});
    store->forget(tile.id, 4);
    EXPECT_EQ(only().pendingResult->appName, "WR");
    EXPECT_EQ(appsOf(only().pendingMore), (std::vector<std::string>{"WY"}));
    // WX lies behind every live place, so no live position shifts, and the front position and
    // closed marks stay.
    EXPECT_EQ(only().frontIndex, 2);
    EXPECT_EQ(only().closed, Positions{1});
    EXPECT_EQ(appsOf(only().places()), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));

    // Without a waiting result the waiting further places count from 0.
    store->changeTile(tile.id, [](Tile& t) { t.pendingResult.reset(); });
    store->forgetWaiting(tile.id, 0);
    EXPECT_TRUE(only().pendingMore.empty());
}

TEST_F(RemoveTest, PositionsAndIndicesOutOfRangeChangeNothing) {
    Tile tile = tileWith(a(), b(), {c()});
    tile.pendingResult = waiting("R");
    tile.pendingMore = {waiting("X")};
    tile.frontIndex = 1;
    tile.closed = {2};
    store->tiles.set({tile});
    const auto before = SavedTile::encodeList({TileStore::savedForm(only())});

    // The tile has five places, positions 0 to 4, so 5 is the first one past the end.
    // leadBubbleHit names no place here.
    for (const Tile::Position position : {Tile::Position{5}, Tile::Position{-1}, Tile::leadBubbleHit})
        store->forget(tile.id, position);
    store->forget(platform::UUID::make(), 0);
    store->forgetMore(tile.id, 1);
    store->forgetMore(tile.id, -1);
    // Waiting indices start at the waiting result: 0 is WR and 1 is WX, so 2 is past the end.
    store->forgetWaiting(tile.id, 2);
    store->forgetWaiting(tile.id, -1);
    store->forgetChat(platform::UUID::make());
    store->forgetResult(platform::UUID::make());

    EXPECT_EQ(SavedTile::encodeList({TileStore::savedForm(only())}), before);
    EXPECT_EQ(only().frontIndex, 1);
    EXPECT_EQ(only().closed, Positions{2});
    EXPECT_EQ(syncs, 0);
    EXPECT_FALSE(store->lastSaved.get());
    // Each of the four forget() calls reports the action though nothing changed; the narrower
    // calls, such as forgetMore() and forgetChat(), report none.
    EXPECT_EQ(uiActions("unpinned"), 4);
}

TEST_F(RemoveTest, ThePictureQueueFollowsItsPictures) {
    auto picture = [](std::uint8_t shade) {
        auto image = *platform::gfx::Image::bitmap(2, 2);
        // One differing pixel lets the image comparisons tell the pictures apart.
        image.setPixel(0, 0, {shade, shade, shade, 255});
        return image;
    };
    Tile tile = tileWith(a());
    store->tiles.set({tile});
    const auto first = picture(10), second = picture(200);

    store->attached(tile.id, first);
    store->attached(tile.id, second);
    // The count, the last image and the queue describe the same pictures, so the steps check that
    // they agree.
    EXPECT_EQ(only().attachedImages, 2);
    EXPECT_EQ(only().lastImage, second);
    EXPECT_EQ(store->images(tile.id), (std::vector<platform::gfx::Image>{first, second}));

    store->removeImage(0, tile.id);
    EXPECT_EQ(only().attachedImages, 1);
    EXPECT_EQ(only().lastImage, second);
    EXPECT_EQ(store->images(tile.id), (std::vector<platform::gfx::Image>{second}));
    // One picture is left, so index 1 is the first past the end.
    for (const std::int64_t index : {5, 1, -1})
        store->removeImage(index, tile.id);
    EXPECT_EQ(only().attachedImages, 1);

    store->removeImage(0, tile.id);
    EXPECT_EQ(only().attachedImages, 0);
    EXPECT_FALSE(only().lastImage);

    store->attached(tile.id, first);
    store->sent(tile.id);
    EXPECT_EQ(only().attachedImages, 0);
    EXPECT_FALSE(only().lastImage);
    EXPECT_TRUE(only().queuedImages.empty());

    // Unknown tiles have no pictures and take none; the queue is neither saved nor synced.
    const auto stranger = platform::UUID::make();
    store->attached(stranger, first);
    EXPECT_TRUE(store->images(stranger).empty());
    EXPECT_EQ(syncs, 0);
    EXPECT_FALSE(store->lastSaved.get());
}

TEST_F(RemoveTest, ChangesOfTheRoomATileNeedsAreToldWithoutASyncOrASave) {
    Tile tile = tileWith(a());
    store->tiles.set({tile});
    store->pinHintDone.set(false);
    store->pinHintTile.set(tile.id);
    int rooms = 0;
    store->onRoomChanged.set([&] { ++rooms; });
    const auto picture = *platform::gfx::Image::bitmap(2, 2);
    // The cases run in order on one store and depend on each other: sent() has a picture to clear
    // because only one of the two queued was removed, and the second unpin tells nobody because
    // the first already finished the hint.
    struct Case {
        const char* what;
        std::function<void()> change;
        int told;
    };
    const Case cases[] = {
        {"a picture queued", [&] { store->attached(tile.id, picture); }, 1},
        {"a picture for no tile", [&] { store->attached(platform::UUID::make(), picture); }, 0},
        {"a picture removed out of range", [&] { store->removeImage(5, tile.id); }, 0},
        {"a second picture queued", [&] { store->attached(tile.id, picture); }, 1},
        {"a picture removed", [&] { store->removeImage(0, tile.id); }, 1},
        {"the pictures sent", [&] { store->sent(tile.id); }, 1},
        {"the pin hint done by an unpin", [&] { store->noteUnpin(tile.id); }, 1},
        {"another unpin", [&] { store->noteUnpin(tile.id); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset so that each case counts only its own notifications.
        rooms = 0;
        c.change();
        EXPECT_EQ(rooms, c.told);
    }
    EXPECT_EQ(syncs, 0);
    EXPECT_FALSE(store->lastSaved.get());
}

TEST_F(RemoveTest, AHandPickedColourGivesBackTheAutomaticOne) {
    Tile tile = tileWith(a());
    tile.outline = Outline::orange;
    Tile never = tileWith(b());
    never.outline = Outline::teal;
    store->tiles.set({tile, never});

    store->setOutline(tile.id, Outline::red);
    EXPECT_EQ(tileAt(0).outline, Outline::red);
    EXPECT_EQ(tileAt(0).drawn, Outline::orange);
    store->setOutline(tile.id, Outline::blue);
    EXPECT_EQ(tileAt(0).outline, Outline::blue);
    // The second pick must leave drawn alone: it keeps the automatic orange, and storing red there
    // would make Outline::none give back red.
    EXPECT_EQ(tileAt(0).drawn, Outline::orange);
    EXPECT_TRUE(tileAt(0).outlineByHand);
    EXPECT_EQ(SavedTile::decodeList(**store->lastSaved).tiles.at(0).outline, "blue");
    store->setOutline(tile.id, Outline::none);
    EXPECT_EQ(tileAt(0).outline, Outline::orange);
    EXPECT_FALSE(tileAt(0).outlineByHand);
    EXPECT_FALSE(tileAt(0).drawn);

    // No colour was picked by hand here, so there is nothing to give back and teal stays.
    store->setOutline(never.id, Outline::none);
    EXPECT_EQ(tileAt(1).outline, Outline::teal);
    EXPECT_FALSE(tileAt(1).outlineByHand);

    store->setOutline(platform::UUID::make(), Outline::red);
    // Red, blue and two clearings make four; the call for an unknown tile reports nothing, unlike
    // remove() and forget().
    EXPECT_EQ(uiActions("color_changed"), 4);
    EXPECT_EQ(syncs, 0);
}

TEST_F(RemoveTest, AGlyphIsSetAndClearedAndSaved) {
    Tile tile = tileWith(a());
    store->tiles.set({tile});
    store->setGlyph(tile.id, "bolt.fill");
    EXPECT_EQ(only().glyph, "bolt.fill");
    EXPECT_EQ(SavedTile::decodeList(**store->lastSaved).tiles.at(0).glyph, "bolt.fill");
    store->setGlyph(tile.id, std::nullopt);
    EXPECT_FALSE(only().glyph);
    store->setGlyph(platform::UUID::make(), "leaf");
    EXPECT_EQ(uiActions("glyph_changed"), 2);
    // Setting a glyph saves the tile but does not sync, as with the outline.
    EXPECT_EQ(syncs, 0);
}

TEST_F(RemoveTest, TheTileOfAChatIsFoundByProcessWindowAndTab) {
    // Two places of the same process and window, told apart by tab alone.
    Place one = a(), two = a();
    one.tab = "one";
    two.tab = "two";
    Tile waitingOnly;
    waitingOnly.pendingChat = *one.saved();
    Tile first = tileWith(one), second = tileWith(two), plain = tileWith(b());
    // The waiting tile comes first, so a search that counted waiting chats would return it instead
    // of first.
    store->tiles.set({waitingOnly, first, second, plain});

    EXPECT_EQ(store->tileID(two), second.id);
    EXPECT_EQ(store->tileID(one), first.id);
    EXPECT_EQ(store->tileID(b()), plain.id);
    Place untabbed = a();
    // A place without a tab matches neither tabbed tile, though process and window are the same.
    EXPECT_FALSE(store->tileID(untabbed));
    EXPECT_FALSE(store->tileID(c()));
    // The waiting chat does not count.
    store->tiles.set({waitingOnly});
    EXPECT_FALSE(store->tileID(one));
}

} // namespace
