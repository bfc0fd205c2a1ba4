// The status menu's tile row: its columns, the shown name, the glyph and eye, and what each
// control calls; a picture of a status menu with four rows.
#include "views/AgentSuffix.h"
#include "views/FadingLine.h"
#include "views/TileMenuRow.h"

#include "platform/ui/Host.h"
#include "platform/ui/Layout.h"
#include "support/StoreDesktopTest.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace platform::ui;

namespace {

// Gives text a fixed width per character (6.5 points at 13 pt), so the widths expected below are
// exact and do not hang on installed fonts.
const FixedTextMeasurer fixed;

// One title with what AgentSuffix::split should make of it. An empty `agent` means the title stays
// whole, so `name` then equals `title`.
struct Split {
    const char* title;
    std::string name;
    std::optional<std::string> agent;
};

// Holds a store, one chat place and counters for the row's callbacks. The callbacks capture the
// fixture, so a row must not outlive its test; the tests copy rows into a Host that ends with the
// test body.
class MenuRow : public StoreDesktopTest {
  protected:
    // The base sets up first, then the store is made, then its tiles are cleared. After that the
    // store holds just the tiles a test adds, which GoneTileDrawsEmpty relies on when it expects
    // an empty list at the end.
    void SetUp() override {
        StoreDesktopTest::SetUp();
        makeStore();
        chatPlace = placeOf(app("Claude"));
        store->tiles.set({});
    }

    // Adds a tile and returns a row for it whose actions are counted.
    TileMenuRow rowFor(Tile tile) {
        // The tile is copied into the store and the row gets its id alone. Later changes therefore
        // have to go through the store; changing the caller's `tile` has no effect on the row.
        store->tiles.modify([&](std::vector<Tile>& all) { all.push_back(tile); });
        return rowOf(tile.id);
    }
    // Adds nothing to the store, so an id that no tile has gives a row whose tile is gone.
    TileMenuRow rowOf(const TileStore::TileID& id) {
        return TileMenuRow{id, store.get(), [this] { ++closes; }, [this] { ++removes; },
                           [this](const TileStore::TileID& gone) { removedIDs.push_back(gone); }};
    }
    Tile chatTile(std::string name) {
        Tile tile = tileWith(chatPlace);
        tile.customName = std::move(name);
        return tile;
    }

    // The symbol drawn in the column marked `id`.
    static std::string symbolAt(const Layout& layout, std::string_view id) {
        // An element's `end` is one past the last element of its subtree, so the loop visits the
        // marked view and what lies inside it and returns the first symbol met. A missing id and a
        // column without a symbol give different texts, which tells the two apart in a failed
        // comparison.
        const int element = layout.element(id);
        if (element < 0) return "(none)";
        for (int e = element; e < layout.elements()[element].end; ++e)
            if (auto* s = std::get_if<SymbolNode>(&layout.elements()[e].view->node)) return s->name;
        return "(no symbol)";
    }
    // Multiplies the opacities from the marked element down through its subtree; one set further
    // out is not counted. The id must be in the layout, since the element index is used without a
    // check.
    static double opacityOf(const Layout& layout, std::string_view id) {
        const int element = layout.element(id);
        double value = 1;
        for (int e = element; e < layout.elements()[element].end; ++e)
            if (auto* o = std::get_if<OpacityMod>(layout.elements()[e].modifier())) value *= o->value;
        return value;
    }
    // Lists the `element` of the queued ui_action records in queue order, so a test can compare a
    // whole sequence of taps. A record without an event name counts as "" and is skipped.
    std::vector<std::string> uiActions() const {
        std::vector<std::string> out;
        for (const auto& record : recorder->queue())
            if (record.value("event", "") == "ui_action")
                out.push_back(record["properties"].value("element", ""));
        return out;
    }
    // Centre of a marked view in the host's current layout. The id must exist, and after a change
    // the host has to be updated first or the old position is used.
    Point centre(Host& host, std::string_view id) { return host.layout().frame(id)->center(); }

    // SetUp replaces this whole value with the place of the app it starts; that place's pid is
    // what the tests compare with the front app and the sent text.
    Place chatPlace{0, "Claude", std::string("com.anthropic.claudefordesktop"), {}, {}, "Chat"};
    // Calls of the row's close callback. It is separate from `removes`, so a test can tell a
    // control that closes the menu from one that leaves it open.
    int closes = 0;
    int removes = 0;
    // Ids passed to the row's third callback, in call order.
    std::vector<TileStore::TileID> removedIDs;
};

} // namespace

TEST(AgentSuffixTest, SplitsTheFirstAgentNameInTableOrder) {
    // The separators here are a hyphen, en dash, em dash, middle dot and bar, with a space on both
    // sides. With several of them the last decides: "Claude Code - fix - Codex" loses only " -
    // Codex". A title stays whole when nothing precedes the separator, when the space after it is
    // missing, or when the agent's letters differ in case.
    const Split cases[] = {
        {"Fix parser - Claude Code", "Fix parser", "claudecode"},
        {"Fix parser \u2013 Claude", "Fix parser", "claude"},
        {"Fix parser \u2014 Claude Code", "Fix parser", "claudecode"},
        {"Notes \u00b7 Gemini", "Notes", "gemini"},
        {"Plan | ChatGPT", "Plan", "openai"},
        {"Claude Code - fix - Codex", "Claude Code - fix", "codex"},
        {"  spaced \t - Kimi", "spaced", "kimi"},
        {"Claude Code", "Claude Code", std::nullopt},
        {" - Claude Code", " - Claude Code", std::nullopt},
        {"notes - claude code", "notes - claude code", std::nullopt},
        {"Fix parser -Claude", "Fix parser -Claude", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto split = AgentSuffix::split(c.title);
        EXPECT_EQ(split.name, c.name) << c.title;
        EXPECT_EQ(split.agent, c.agent) << c.title;
    }
    // `agentName` keeps the name as written in the title, while `agent` is the short key such as
    // "claudecode".
    const auto named = AgentSuffix::split("Review - Claude Code");
    EXPECT_EQ(named.agentName, "Claude Code");
}

// Without the bar: eye 14 to 36, gap 10, name 46 to 196, gap 10, glyph 206 to 224, then the inset
// of 14 makes 238. The bar takes 30 plus another gap of 10 from the name, 150 down to 110, so eye
// and glyph stay where they are and the columns line up between rows.
TEST_F(MenuRow, ColumnsSumTo238WithAndWithoutTheContextBar) {
    TileMenuRow plain = rowFor(chatTile("Plain"));
    Tile withContext = chatTile("Busy");
    TileMenuRow busy = rowFor(withContext);
    // Added after the row was made: the row looks its context up when its body is built, so the
    // order of these two steps does not matter.
    store->contexts.modify([&](auto& all) { all.emplace(withContext.id, ChatContext(80000, 200000)); });

    struct Column {
        const char* id;
        double x, width;
    };
    // Columns must be passed from left to right, because the sum at the end uses the right edge of
    // the last one. A failed ASSERT leaves this lambda but not the test, so the later checks still
    // run.
    const auto check = [](const TileMenuRow& row, std::vector<Column> columns) {
        Host host([row](Locals& local) { return row.body(local); }, {TileMenuRow::width, TileMenuRow::height},
                  fixed);
        const Layout& layout = host.layout();
        EXPECT_EQ(layout.size(), Size(238, 25));
        double end = 0;
        for (const auto& c : columns) {
            const auto frame = layout.frame(c.id);
            ASSERT_TRUE(frame) << c.id;
            EXPECT_DOUBLE_EQ(frame->minX(), c.x) << c.id;
            EXPECT_DOUBLE_EQ(frame->width(), c.width) << c.id;
            end = frame->maxX();
        }
        EXPECT_DOUBLE_EQ(end + TileMenuRow::inset, 238);
    };
    check(plain, {{"eye", 14, 22}, {"name", 46, 150}, {"glyph", 206, 18}});
    // The check above looks just for the columns it is given, so a bar drawn where none belongs
    // has to be ruled out separately.
    EXPECT_FALSE(
        Host([plain](Locals& l) { return plain.body(l); }, {238, 25}, fixed).layout().frame("context"));
    check(busy, {{"eye", 14, 22}, {"name", 46, 110}, {"context", 166, 30}, {"glyph", 206, 18}});
    // The eye column's left edge plus half its width: 14 + 22 / 2.
    EXPECT_EQ(TileMenuRow::eyeCenter, 25);
}

TEST_F(MenuRow, EyeHidesAndShowsWithTheMenuOpen) {
    Tile tile = chatTile("Fix parser - Claude Code");
    TileMenuRow row = rowFor(tile);
    Host host([row](Locals& local) { return row.body(local); }, {238, 25}, fixed);
    EXPECT_EQ(symbolAt(host.layout(), "eye"), "eye");
    EXPECT_EQ(opacityOf(host.layout(), "name"), 1);

    // The tap changes the store at once, before the loop runs; the picture follows after the drain
    // and update below.
    ASSERT_TRUE(host.tap(centre(host, "eye")));
    EXPECT_TRUE(store->tile(tile.id)->hidden);
    EXPECT_EQ(closes, 0) << "the menu stays open";
    // Runs what is waiting on the loop before the host builds the row again; the symbols and
    // opacities below are read from that new layout.
    loop().drain();
    host.update();
    EXPECT_EQ(symbolAt(host.layout(), "eye"), "eye.slash");
    EXPECT_EQ(opacityOf(host.layout(), "name"), 0.5);
    // Grey and half opaque until the pointer enters the row; then its own colour.
    EXPECT_EQ(opacityOf(host.layout(), "glyph"), 0.5);
    // x = 100 lies in the name column (46 to 196). The pointer is thus inside the row but off the
    // glyph, which would turn into the remove cross under it.
    host.pointerMoved(Point{100, 12});
    host.update();
    EXPECT_EQ(opacityOf(host.layout(), "glyph"), 1);

    ASSERT_TRUE(host.tap(centre(host, "eye")));
    EXPECT_FALSE(store->tile(tile.id)->hidden);
    EXPECT_EQ(uiActions(), (std::vector<std::string>{"menu_eye", "menu_eye"}));
    // The value after the colon is the new hidden state: true for the first tap, false for the
    // second.
    EXPECT_EQ(toggles(), (std::vector<std::string>{"one:true", "one:false"}));
}

TEST_F(MenuRow, NameShowsWakesAndCloses) {
    Tile tile = chatTile("Fix parser - Claude Code");
    // Starts hidden, so the tap has something to show and a toggle to report.
    tile.hidden = true;
    TileMenuRow row = rowFor(tile);
    Host host([row](Locals& local) { return row.body(local); }, {238, 25}, fixed);
    // Another app is brought to the front first; otherwise the chat's app could be in front
    // without the tap having done anything.
    const auto notes = app("Notes");
    desktop->activate(notes);
    ASSERT_TRUE(host.tap(centre(host, "name")));
    // Shown, selected, and the chat in front once wake's pause is over.
    EXPECT_FALSE(store->tile(tile.id)->hidden);
    EXPECT_EQ(toggles(), std::vector<std::string>{"one:false"});
    EXPECT_EQ(store->selected.get(), tile.id);
    EXPECT_TRUE(recorded("tile_switched", "how", "menu"));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(desktop->frontPid(), notes);
    // Waking waits on the virtual loop. Right after the tap Notes is still in front, and one
    // virtual second is enough for the chat's app to take its place.
    loop().advance(1);
    EXPECT_EQ(desktop->frontPid(), chatPlace.pid);

    // A tile without a chat: the name does nothing, the glyph is "pin".
    store->selected.set(std::nullopt);
    // Has no place, so there is no chat to wake. The selection was cleared just before, which lets
    // the check below show that this tap selects nothing.
    Tile empty;
    empty.customName = "Loose";
    TileMenuRow loose = rowFor(empty);
    Host other([loose](Locals& local) { return loose.body(local); }, {238, 25}, fixed);
    EXPECT_EQ(symbolAt(other.layout(), "glyph"), "pin");
    // The result of the tap is left unchecked; what counts is that nothing changed. The toggle and
    // close counts both stay at 1, left from the first tile.
    other.tap(centre(other, "name"));
    EXPECT_EQ(store->selected.get(), std::nullopt);
    EXPECT_EQ(toggles().size(), 1u);
    EXPECT_EQ(closes, 1);
}

TEST_F(MenuRow, GlyphTurnsIntoRemove) {
    Tile tile = chatTile("Glyph");
    tile.glyph = "cube.fill";
    // Hidden, so at rest the glyph would be half opaque; the full opacity expected below then
    // comes from the pointer.
    tile.hidden = true;
    TileMenuRow row = rowFor(tile);
    Host host([row](Locals& local) { return row.body(local); }, {238, 25}, fixed);
    EXPECT_EQ(symbolAt(host.layout(), "glyph"), "cube.fill");
    // Here the pointer is on the glyph itself, which swaps the tile's own symbol for the cross.
    // Elsewhere in the row it just restores the colour.
    host.pointerMoved(centre(host, "glyph"));
    host.update();
    EXPECT_EQ(symbolAt(host.layout(), "glyph"), "xmark");
    const int element = host.layout().element("glyph");
    for (int e = element; e < host.layout().elements()[element].end; ++e)
        if (auto* s = std::get_if<SymbolNode>(&host.layout().elements()[e].view->node)) {
            EXPECT_EQ(s->pointSize, 10);
            EXPECT_EQ(s->weight, SymbolWeight::semibold);
        }
    EXPECT_EQ(opacityOf(host.layout(), "glyph"), 1);

    ASSERT_TRUE(host.tap(centre(host, "glyph")));
    EXPECT_EQ(uiActions(), std::vector<std::string>{"menu_remove"});
    // One tap reaches both remove callbacks, the one without arguments and the one given the
    // tile's id, while the close callback stays untouched.
    EXPECT_EQ(removedIDs, std::vector<TileStore::TileID>{tile.id});
    EXPECT_EQ(removes, 1);
    EXPECT_EQ(closes, 0);
}

TEST_F(MenuRow, ContextBarOffersCompact) {
    Tile tile = chatTile("Busy");
    TileMenuRow row = rowFor(tile);
    store->contexts.modify([&](auto& all) { all.emplace(tile.id, ChatContext(150000, 200000)); });
    store->contextPlaces.modify([&](auto& all) { all.emplace(tile.id, 0); });
    Host host([row](Locals& local) { return row.body(local); }, {238, 25}, fixed);
    // Captures the host by reference and reads its layout on each call, so it can be asked again
    // after an update. The text must match in full, and `isNode` leaves out elements that are not
    // nodes themselves.
    const auto hasCompact = [&] {
        for (const auto& e : host.layout().elements())
            if (auto* t = std::get_if<TextNode>(&e.view->node); t && e.isNode() && t->text == "/compact")
                return true;
        return false;
    };
    EXPECT_FALSE(hasCompact());
    host.pointerMoved(centre(host, "context"));
    host.update();
    EXPECT_TRUE(hasCompact());
    ASSERT_TRUE(host.tap(centre(host, "context")));
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(recorded("compact_sent", "from", "menu"));
    // The tap itself closes the menu and records the event; the text is looked for in the chat's
    // app after three virtual seconds on the loop.
    loop().advance(3);
    EXPECT_EQ(desktop->sent(chatPlace.pid), std::vector<std::string>{"/compact"});
    // x = 30 lies in the eye column (14 to 36), away from the bar at 166 to 196, so the offer must
    // disappear though the pointer is still in the row.
    host.pointerMoved(Point{30, 12});
    host.update();
    EXPECT_FALSE(hasCompact());
}

TEST_F(MenuRow, GoneTileDrawsEmpty) {
    // A fresh id that no tile has, as when a tile is removed while the menu still holds its row.
    TileMenuRow row = rowOf(platform::UUID::make());
    Host host([row](Locals& local) { return row.body(local); }, {238, 25}, fixed);
    EXPECT_EQ(symbolAt(host.layout(), "eye"), "eye");
    EXPECT_EQ(symbolAt(host.layout(), "glyph"), "pin");
    EXPECT_EQ(TileMenuRow::shownName(row.tile()), "Empty");
    host.tap(centre(host, "name"));
    host.tap(centre(host, "eye"));
    EXPECT_EQ(closes, 0);
    // The eye's tap is recorded though there is no tile to change, and the name's tap leaves no
    // ui_action. The store must stay empty: a tap on a stale row may not bring a tile into being.
    EXPECT_EQ(uiActions(), std::vector<std::string>{"menu_eye"});
    EXPECT_TRUE(store->tiles->empty());
    // Removing does not need the tile, so the callback is still called for a row whose tile is
    // gone.
    host.tap(centre(host, "glyph"));
    EXPECT_EQ(removes, 1);
}

TEST_F(MenuRow, PictureOfAStatusMenu) {
    Tile first = chatTile("Fix parser - Claude Code");
    first.glyph = "terminal.fill";
    first.outline = Outline::claude;
    Tile hidden = chatTile("Release notes");
    hidden.hidden = true;
    hidden.glyph = "doc.text.fill";
    Tile busy = chatTile("A long conversation about the tile layout \u2014 Claude Code");
    busy.glyph = "brain.head.profile";
    busy.outline = Outline::teal;
    Tile loose;
    loose.customName = "Scratch";
    std::vector<TileMenuRow> rows = {rowFor(first), rowFor(hidden), rowFor(busy), rowFor(loose)};
    store->contexts.modify([&](auto& all) { all.emplace(busy.id, ChatContext(150000, 200000)); });

    // Measures real text so that the picture looks as it would in use. The sizes checked below do
    // not depend on it, because the row's width and height are fixed.
    PangoTextMeasurer measurer;
    Host host(
        [rows](Locals& local) {
            // The rows use the same column ids, such as "eye", so the tile's id marks which row is
            // which.
            std::vector<View> views;
            for (const auto& row : rows)
                views.push_back(row.body(local).id(row.id.uuidString()));
            // No spacing between rows and 5 points above and below: 4 × 25 + 10 = 110 high, with
            // the width left at 238.
            return vstack(std::move(views), 0)
                .padding(0, 5)
                .background(roundedRect(8).fill(Color::rgb(0.17, 0.17, 0.19, 1)));
        },
        {238, 4 * 25 + 10}, measurer);
    const auto folder = std::filesystem::path(TOVIRA_TEST_OUTPUT) / "menus";
    std::filesystem::create_directories(folder);
    // Three pixels a point, hence the width of 714 pixels expected below.
    auto image = host.render(3, 0, Color::rgb(0.3, 0.3, 0.32, 1));
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->writePNG((folder / "status-menu.png").string()));
    EXPECT_EQ(image->pixelWidth(), 238 * 3);
    EXPECT_EQ(host.layout().size(), Size(238, 110));
}

TEST(FadingLineTest, WholeWhenItFitsElseCutAtTheLeastOfOfferAndMaximum) {
    // 13 pt text: 6.5 points a character.
    struct Case {
        // `chosen` is 0 when the whole line is shown and 1 when it is cut; the cut form is
        // recognised by its "fade" view.
        const char* text;
        double maxWidth, offered;
        int chosen;
        double width;
    };
    // "Release notes" has 13 characters, 13 × 6.5 = 84.5, which fits both limits of 136 and 150
    // but not an offer of 60. The second text has 32 characters, 208 points, and is cut to 136,
    // the smaller limit. Empty text takes no width and has no fade.
    const Case cases[] = {
        {"Release notes", 136, 150, 0, 84.5}, // fits: natural width, no fade
        {"A long conversation about layout", 136, 150, 1, 136},
        {"Release notes", 136, 60, 1, 60}, // the narrower offer decides
        {"", 136, 150, 0, 0},
    };
    for (const auto& c : cases) {
        const Layout layout =
            Layout::make(FadingLine{c.text, c.maxWidth}.body().id("line"), Proposal{c.offered, 20}, fixed);
        EXPECT_DOUBLE_EQ(layout.frame("line")->width(), c.width) << c.text;
        EXPECT_EQ(layout.frame("fade").has_value(), c.chosen == 1) << c.text;
    }
}
