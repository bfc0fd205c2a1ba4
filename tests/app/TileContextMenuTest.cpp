// The context menu of a tile: a right click on the tile's panel opens it with the rows the
// tile calls for, and each row acts through the store once the menu has closed.

#include "app/MenuAction.h"
#include "support/AppDelegateTest.h"
#include "support/MenuRows.h"

#include <gtest/gtest.h>

using platform::UUID;
using platform::sim::OpenMenu;
using Lines = std::vector<std::string>;

namespace {

// Each test follows the same path: put() adds a tile to the store, rightClick() opens its menu
// through the simulated mouse and records the rows in `seen`, and the test then reads the tile
// back with now(). What a driver does happens while the menu is open, so effects on the tile are
// checked after rightClick() has returned.
class TileContextMenuTest : public AppDelegateTest {
  protected:
    // The base fixture must be set up before launch(), and the pointer is moved and the clock
    // advanced before a test opens any menu.
    void SetUp() override {
        AppDelegateTest::SetUp();
        launch();
        pointAt(500, 500);
        loop().advance(1);
    }

    // A live place: the window of a new application with a text area, brought to the front.
    Place placeOf(const std::string& name) {
        // The application has to be activated before Place::current() is asked, because the place
        // is taken from whatever is in front. With several calls, the last application named stays
        // in front.
        const auto pid = addApp(platform::sim::node("AXTextArea").id(name + ".input"), name);
        desktop->activate(pid);
        auto place = Place::current(false);
        EXPECT_TRUE(place) << name;
        return place.value();
    }
    // The "W" prefix tells waiting places from live ones in the rows: waiting("One") shows as
    // "Unpin WOne".
    static SavedPlace waiting(const std::string& name) {
        return SavedPlace("com.example.W" + name, "W" + name, "W" + name + " window");
    }
    // Puts a tile into the store; its panel shows at once.
    UUID put(Tile tile) {
        // The id is copied first because the tile is moved into the store on the next line and
        // must not be read afterwards.
        const auto id = tile.id;
        delegate->store.tiles.modify([&](std::vector<Tile>& all) { all.push_back(std::move(tile)); });
        // modify() alone changes the list; changed() then makes the panels follow, and
        // rightClick() needs the new panel's rectangle.
        delegate->store.changed();
        loop().advance(1); // the panel has faded in
        return id;
    }
    // Returns a fresh copy on each call, so a value kept from before an action does not change
    // with the store. The tile must still exist; for a closed one, ask store.tile() instead.
    Tile now(const UUID& id) const { return delegate->store.tile(id).value(); }

    // Right-clicks the tile through the simulated desktop; `driver` sees the open menu.
    void rightClick(const UUID& id, std::function<void(OpenMenu&)> driver) {
        // at() throws when the tile has no rectangle, so the tile's panel must be up before the
        // click.
        const auto rect = delegate->tileRects().at(id);
        const auto at = platform::ui::Screens::toGlobal(rect.center());
        // Cleared so that a menu from an earlier click cannot count for this one. `seen` is not
        // cleared and keeps its old rows if no menu opens.
        opened = false;
        // The driver is installed before the press, since it is called when the menu opens. The
        // rows are recorded before the test's own driver runs, so `seen` holds the menu as it
        // opened, not as a choice left it. An empty `driver` just opens the menu and reads it.
        shell().setMenuDriver([this, driver](OpenMenu& open) {
            opened = true;
            seen = menurows::lines(open.menu());
            if (driver) driver(open);
        });
        shell().mouseDown(at, platform::events::MouseButton::right);
        shell().mouseUp(at, platform::events::MouseButton::right);
        // Removing the driver drops the callers' lambdas, many of which hold references to locals
        // of the test.
        shell().setMenuDriver({});
    }
    // Right-clicks the tile and chooses the row titled `title`.
    void choose(const UUID& id, const std::string& title) {
        // The title is the bare text, without the "(on)" mark or the shortcut that `seen` shows:
        // "Rename" here, "Rename ⌘r" there.
        rightClick(id, [title](OpenMenu& open) { EXPECT_TRUE(open.choose(title)) << title; });
    }
    // Finds the n-th row that carries a view, counting from 0 and passing over plain rows and
    // separators: 0 is the glyph picker, 1 the colour row. Returns null when there are fewer, so
    // callers assert on it first.
    std::shared_ptr<platform::ui::MenuItem> viewItem(OpenMenu& open, std::size_t n) {
        std::size_t seenViews = 0;
        for (const auto& item : open.menu().items())
            if (item->view() && seenViews++ == n) return item;
        return nullptr;
    }

    bool opened = false;
    Lines seen;
};

// The nine rows that end the menu in each case below, with both settings on. "(on)" marks a
// checked row, "-" a separator, and a shortcut follows its title.
const Lines footer{"Always show names (on)",
                   "Send Automatically (on)",
                   "-",
                   "New pin group \u2318n",
                   "Pin window to new group \u2318p",
                   "Hide pin group \u2318h",
                   "Close pin group \u2318w",
                   "-",
                   "Quit Tovira \u2318q"};

// Takes `head` by value so that the footer can be appended to the copy.
Lines with(Lines head) {
    head.insert(head.end(), footer.begin(), footer.end());
    return head;
}

TEST_F(TileContextMenuTest, RowsFollowTheTileEmptyChatOnlyAndMixed) {
    const Place notes = placeOf("Notes"), mail = placeOf("Mail");
    Tile chatOnly;
    chatOnly.chat = notes;
    Tile mixed;
    // One place of each kind except a waiting chat, to fix the order of the unpin rows: chat, live
    // further places, waiting further places, result.
    mixed.chat = notes;
    mixed.more = {mail};
    mixed.pendingMore = {waiting("One"), waiting("Two")};
    mixed.pendingResult = waiting("Result");
    Tile waitingChat;
    waitingChat.pendingChat = waiting("Chat");
    // A custom name is what turns the check of "Use chat name" off, as the last case expects.
    waitingChat.customName = "Fixed";

    struct Case {
        const char* what;
        Tile tile;
        Lines rows;
    };
    const Lines top{"[view]", "-", "[view]", "-"};
    // The empty tile has neither unpin rows nor "Rename" and "Use chat name"; its two views are
    // followed directly by the footer.
    const Case cases[] = {
        {"empty", Tile(), with({"[view]", "-", "[view]", "-"})},
        {"chat only", chatOnly,
         with({"[view]", "-", "[view]", "-", "Unpin Notes \u2013 chat (on)", "-", "Rename \u2318r",
               "Use chat name (on)"})},
        {"mixed", mixed,
         with({"[view]", "-", "[view]", "-", "Unpin Notes \u2013 chat (on)", "Unpin Mail (on)",
               "Unpin WOne (on)", "Unpin WTwo (on)", "Unpin WResult \u2013 result (on)", "-",
               "Rename \u2318r", "Use chat name (on)"})},
        {"waiting chat, fixed name", waitingChat,
         with({"[view]", "-", "[view]", "-", "Unpin WChat \u2013 chat (on)", "-", "Rename \u2318r",
               "Use chat name"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto id = put(c.tile);
        rightClick(id, {});
        EXPECT_TRUE(opened);
        EXPECT_EQ(seen, c.rows);
    }
    // The en dash stands between blanks: " – chat", " – result".
    EXPECT_EQ(std::string("Unpin Notes \u2013 chat").substr(11), " \xE2\x80\x93 chat");
}

TEST_F(TileContextMenuTest, SettingsRowsShowTheSettingsAndEachToggleRecordsOneUiAction) {
    const auto id = firstTile();
    auto& store = delegate->store;
    choose(id, "Always show names");
    EXPECT_FALSE(store.showTitles.get());
    choose(id, "Send Automatically");
    EXPECT_FALSE(store.sendAutomatically.get());
    rightClick(id, {});
    // The footer has nine rows, so end - 9 up to but excluding end - 7 is its first two, the
    // settings. Both have lost their "(on)".
    EXPECT_EQ(std::vector(seen.end() - 9, seen.end() - 7),
              (Lines{"Always show names", "Send Automatically"}));
    choose(id, "Always show names");
    EXPECT_TRUE(store.showTitles.get());

    std::vector<std::pair<std::string, bool>> actions;
    // A record without "on" reads as true, so it could not pass for either of the two switch-offs
    // expected below. Records of other events are passed over.
    for (const auto& record : recorder->queue())
        if (record.value("event", "") == "ui_action")
            actions.emplace_back(record["properties"].value("element", ""),
                                 record["properties"].value("on", true));
    EXPECT_EQ(actions, (std::vector<std::pair<std::string, bool>>{
                           {"show_names", false}, {"send_automatically", false}, {"show_names", true}}));
}

TEST_F(TileContextMenuTest, UseChatNameFixesTheShownNameThenDropsIt) {
    Tile tile;
    tile.chat = placeOf("Notes");
    const auto id = put(tile);
    // Taken before the choice, while the name still comes from the chat; the row must store
    // exactly this text.
    const auto shown = now(id).name();
    ASSERT_TRUE(shown);
    choose(id, "Use chat name");
    EXPECT_EQ(now(id).customName, shown);
    rightClick(id, {});
    // The search is for the whole line, so a row still reading "Use chat name (on)" would not
    // match.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Use chat name"), seen.end()); // off now
    choose(id, "Use chat name");
    EXPECT_FALSE(now(id).customName);
}

TEST_F(TileContextMenuTest, UnpinRowsActOnlyWhileTheirPositionHoldsThePlace) {
    const Place notes = placeOf("Notes"), mail = placeOf("Mail"), maps = placeOf("Maps");
    Tile tile;
    tile.chat = notes;
    tile.more = {mail, maps};
    tile.pendingResult = waiting("Result");
    tile.pendingMore = {waiting("One"), waiting("Two")};
    const auto id = put(tile);

    // The second waiting further place is position places.count + 1 + 1.
    choose(id, "Unpin WTwo");
    EXPECT_EQ(now(id).pendingMore, (std::vector<SavedPlace>{waiting("One")}));
    EXPECT_EQ(queued("ui_action"), 1); // "unpinned", recorded by the store's forget

    choose(id, "Unpin Maps");
    ASSERT_EQ(now(id).more.size(), 1u);
    EXPECT_EQ(now(id).more[0].appName, "Mail");

    // A place that moved while the menu was open is left alone.
    rightClick(id, [&](OpenMenu& open) {
        // The open menu keeps the rows it was built with, so "Unpin Mail" can still be chosen
        // after Mail has gone. Acting on the old position alone could then take WOne, which has
        // moved up; the size check further down shows that it stayed.
        delegate->store.forgetMore(id, 0);
        delegate->store.forgetResult(id);
        EXPECT_TRUE(open.choose("Unpin Mail"));
    });
    rightClick(id, [&](OpenMenu& open) {
        delegate->store.forgetChat(id);
        EXPECT_TRUE(open.choose("Unpin Notes \u2013 chat"));
    });
    EXPECT_TRUE(log.contains("context menu: the place moved while the menu was open; nothing unpinned"));
    EXPECT_EQ(now(id).pendingMore.size(), 1u);

    // With no chat and no result left, the waiting further place is position 0.
    choose(id, "Unpin WOne");
    EXPECT_TRUE(now(id).isEmpty());
    EXPECT_TRUE(delegate->store.pinHintDone.get());
}

TEST_F(TileContextMenuTest, PickerAndColourRowActAtOnceAndCloseTheMenu) {
    const auto id = firstTile();
    // A red tile showing the first glyph: the blue swatch and the second glyph are on show.
    delegate->store.changeTile(id, [](Tile& t) {
        t.outline = Outline::red;
        t.glyph = "star.fill";
    });
    // Starts as true so that the check fails if the driver never gets as far as reading the menu's
    // state.
    bool stillOpen = true;
    rightClick(id, [&](OpenMenu& open) {
        auto colours = viewItem(open, 1);
        ASSERT_TRUE(colours);
        shell().click(menurows::partPoint(*colours, "blue"));
        // Read inside the driver, right after the click, to show that the click itself closed the
        // menu.
        stillOpen = open.isOpen();
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(now(id).outline.value, Outline::blue);
    EXPECT_TRUE(now(id).outlineByHand);

    rightClick(id, [&](OpenMenu& open) {
        auto picker = viewItem(open, 0);
        ASSERT_TRUE(picker);
        shell().click(menurows::partPoint(*picker, "bolt.fill"));
        stillOpen = open.isOpen();
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(now(id).glyph, "bolt.fill");

    // Keys without Command type into the picker's search field; the grid keeps the matches.
    std::optional<platform::gfx::Rect> starCell, flameCell;
    rightClick(id, [&](OpenMenu& open) {
        auto picker = viewItem(open, 0);
        ASSERT_TRUE(picker);
        shell().click(menurows::partPoint(*picker, "search"));
        for (const char* key : {"f", "l", "a", "m"})
            open.pressKey(key, 0);
        // Gives the grid time to lay itself out again for the typed text before its frames are
        // read.
        open.wait(0.05);
        auto& host = std::dynamic_pointer_cast<MenuHostingView>(picker->view())->host();
        // A glyph has a frame only while the grid shows it. "flam" leaves "flame.fill" and drops
        // "star.fill", whose frame is then empty.
        starCell = host.layout().frame("star.fill");
        flameCell = host.layout().frame("flame.fill");
        stillOpen = open.isOpen();
    });
    EXPECT_TRUE(stillOpen); // typing chose nothing
    EXPECT_FALSE(starCell);
    EXPECT_TRUE(flameCell);
    EXPECT_EQ(now(id).glyph, "bolt.fill");
    EXPECT_EQ(queued("ui_action"), 2); // "color_changed", "glyph_changed"
}

TEST_F(TileContextMenuTest, TheSearchBoxTakesTheKeysAsTheMenuOpens) {
    const auto id = firstTile();
    std::vector<std::string> shown;
    const auto path = (folder / "context-menu-search.png").string();
    rightClick(id, [&](OpenMenu& open) {
        // No click first: the keys of the open menu reach the picker's search box.
        for (const char* key : {"f", "l", "a", "m"})
            open.pressKey(key, 0);
        auto picker = viewItem(open, 0);
        ASSERT_TRUE(picker);
        auto& host = std::dynamic_pointer_cast<MenuHostingView>(picker->view())->host();
        for (const auto& name : {"star.fill", "flame.fill"})
            if (host.layout().frame(name)) shown.push_back(name);
        // The picture is taken before the box is emptied, so it shows the filtered grid.
        EXPECT_TRUE(shell().writePNG(path, 2));
        // Command-A and Backspace empty the box again; the whole grid is back.
        open.pressKey("a");
        // The 0 means no modifier. Without that argument pressKey() holds Command, as with the "a"
        // above.
        open.pressKey("delete", 0);
        open.wait(0.05);
        EXPECT_TRUE(host.layout().frame("star.fill"));
        EXPECT_TRUE(open.isOpen()) << "typing chose nothing";
        open.dismiss();
    });
    EXPECT_EQ(shown, std::vector<std::string>{"flame.fill"});
}

TEST_F(TileContextMenuTest, CommandsActOnTheTileAndQuitGoesThroughTheApplication) {
    auto& store = delegate->store;
    const auto first = firstTile();
    int quits = 0;
    // Replaced by a counter so that choosing Quit can be observed without ending the test run.
    delegate->quit = [&] { ++quits; };

    choose(first, "New pin group");
    ASSERT_EQ(store.tiles->size(), 2u);
    // A new group is appended, so the last tile is the one just made. It serves for the Quit step
    // because the first tile is hidden by then.
    const auto second = store.tiles->back().id;
    rightClick(first, [](OpenMenu& open) { open.pressKey("h"); });
    EXPECT_TRUE(now(first).hidden);
    EXPECT_FALSE(now(second).hidden);

    Tile named;
    named.chat = placeOf("Notes");
    const auto third = put(named);
    rightClick(third, [](OpenMenu& open) { open.pressKey("r"); });
    // "Rename" opens the inline field on that tile.
    EXPECT_EQ(store.editing.get(), std::optional<UUID>(third));
    choose(third, "Close pin group");
    EXPECT_FALSE(store.tile(third));
    EXPECT_EQ(delegate->panels.count(third), 0u);

    rightClick(second, [](OpenMenu& open) { open.pressKey("q"); });
    EXPECT_EQ(quits, 1);
    // The menu hint is done once a menu opened.
    EXPECT_TRUE(store.menuHintDone.get());
}

TEST_F(TileContextMenuTest, PressOnAPanelWhoseTileHasGoneShowsNothing) {
    const auto id = firstTile();
    // The copied pointer keeps the panel alive for the direct call below, whatever happens to the
    // delegate's own entry.
    auto panel = delegate->panels.at(id);
    // The store loses the tile before the panels follow.
    delegate->store.tiles.modify([&](std::vector<Tile>& all) { all.clear(); });
    platform::ui::Event press;
    press.type = platform::ui::EventType::rightMouseDown;
    press.window = panel.get();
    shell().setMenuDriver([&](OpenMenu&) { opened = true; });
    // Called directly because the press has to arrive between the loss of the tile and the update
    // of the panels.
    delegate->rightMouseDown(id, press, *panel);
    EXPECT_FALSE(opened);
}

TEST_F(TileContextMenuTest, MenuIconsCentreTheMarkInTheLeftSixteenPoints) {
    const auto mark = menuIcon("ChatGPT", std::string("com.openai.chat"), "");
    ASSERT_TRUE(mark);
    // The image is 18 by 16 pt at two pixels a point, thus 36 by 32 pixels. The 16 pt mark fills
    // columns 0 to 31 at most, and columns 32 to 35 are the clear 2 pt.
    EXPECT_EQ(mark->size(), (platform::gfx::Size{18, 16}));
    EXPECT_EQ(mark->pixelWidth(), 36);
    EXPECT_EQ(mark->pixelHeight(), 32);
    // The right 2 pt stay clear.
    for (int y = 0; y < 32; ++y)
        for (int x = 32; x < 36; ++x)
            ASSERT_EQ(mark->pixel(x, y).a, 0) << x << "," << y;
    // No brand and no installed application: no mark.
    EXPECT_FALSE(menuIcon("Nothing", std::string("com.example.nothing"), ""));
    EXPECT_FALSE(menuIcon("Nothing", std::nullopt, ""));
    // The same size as the icons, so both take up equal room in a row.
    EXPECT_EQ(checkmark().size(), (platform::gfx::Size{18, 16}));
}

TEST_F(TileContextMenuTest, PictureOfTheOpenContextMenu) {
    const Place notes = placeOf("ChatGPT"), mail = placeOf("Mail");
    Tile tile;
    tile.chat = notes;
    tile.more = {mail};
    tile.pendingMore = {waiting("One")};
    tile.pendingResult = waiting("Result");
    pointAt(300, 700);
    const auto id = put(tile);
    const auto path = (folder / "context-menu.png").string();
    // The frame and the picture are taken inside the driver, as the menu is on screen only while
    // it runs.
    rightClick(id, [&](OpenMenu& open) {
        const auto frame = open.menu().frameOnScreen();
        ASSERT_TRUE(frame);
        const auto screen = platform::ui::Screens::all().front().frame;
        EXPECT_GE(frame->minX(), screen.minX());
        EXPECT_LE(frame->maxX(), screen.maxX());
        EXPECT_GE(frame->minY(), screen.minY());
        EXPECT_TRUE(shell().writePNG(path, 2));
    });
    EXPECT_TRUE(std::filesystem::exists(path));
}

} // namespace
