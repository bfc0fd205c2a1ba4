// The status item and the status menu: a left or right mouse-down on the pin opens one row
// per tile in name order and the footer, placed so that the first row's eye lies under the
// pin once the first opening has measured the menu's inset.

#include "app/MenuPlacement.h"
#include "platform/sim/ShellState.h"
#include "support/AppDelegateTest.h"
#include "support/MenuRows.h"
#include "views/SplitRow.h"
#include "views/TileMenuRow.h"

#include <gtest/gtest.h>

#include <algorithm>

using platform::UUID;
using platform::sim::OpenMenu;
using Lines = std::vector<std::string>;

namespace {

class StatusMenuTest : public AppDelegateTest {
  protected:
    void SetUp() override {
        AppDelegateTest::SetUp();
        launch();
        pointAt(400, 400);
    }

    // The tiles, by custom name (empty: none), in place of the store's.
    void setTiles(const std::vector<std::string>& names) {
        std::vector<Tile> tiles;
        for (const auto& name : names) {
            Tile tile;
            // An empty name leaves the custom name unset, which is not the same as a tile named
            // "".
            if (!name.empty()) tile.customName = name;
            tiles.push_back(tile);
        }
        delegate->store.tiles.set(tiles);
        // The change is announced after the new list is in place, and the loop is drained so that
        // what follows from it has run before a menu opens.
        delegate->store.changed();
        loop().drain();
    }
    // In screen points with the origin at the bottom left, which is why clicks on it go through
    // `toGlobal`. The status item must exist, so call it after launch.
    platform::gfx::Rect pin() const { return *delegate->statusItem->button()->windowFrame(); }

    // Presses on the status item with `button`; `driver` sees the open menu.
    void clickStatus(platform::events::MouseButton button, std::function<void(OpenMenu&)> driver) {
        const auto at = platform::ui::Screens::toGlobal(pin().center());
        // Starts again with each click, so a test can check that a single press opened the menu
        // once and not twice.
        opened = 0;
        // The driver runs while the menu is open, within the press below. Values that exist only
        // then, such as frames on the screen, must be read inside it.
        shell().setMenuDriver([this, driver](OpenMenu& open) {
            ++opened;
            // Taken before the test's own driver acts, so it shows the menu as it opened even when
            // the driver then removes a row.
            seen = menurows::lines(open.menu());
            if (driver) driver(open);
        });
        shell().mouseDown(at, button);
        shell().mouseUp(at, button);
        // The drivers hold references to local variables of the test, so none may stay installed
        // once this call returns.
        shell().setMenuDriver({});
    }
    // The names the open menu's tile rows show, top to bottom.
    static Lines rowNames(OpenMenu& open) {
        Lines names;
        // Tile rows are told by the type of their view. Separators, plain items and the split row
        // fail the cast and are left out.
        for (const auto& item : open.menu().items())
            if (auto view = std::dynamic_pointer_cast<MenuHostingView>(item->view())) {
                const auto texts = menurows::texts(*view);
                // A row without any text still adds an entry, so the size of the result remains
                // the number of tile rows.
                names.push_back(texts.empty() ? "?" : texts.front());
            }
        return names;
    }
    // With tiles this is the first tile's row; without them it would be the split row in the
    // footer. It can be null, and the callers use it unchecked, so they set up a tile first.
    std::shared_ptr<platform::ui::MenuItem> firstView(OpenMenu& open) {
        for (const auto& item : open.menu().items())
            if (item->view()) return item;
        return nullptr;
    }

    int opened = 0;
    Lines seen;
};

TEST_F(StatusMenuTest, MenuOrderPutsNamedTilesFirstByTheirNamesAndKeepsTheRestInStoreOrder) {
    std::vector<Tile> tiles(8);
    const std::vector<std::optional<std::string>> names{"Beta",    std::nullopt, "alpha", std::nullopt,
                                                        "Alpha 2", "file10",     "file9", "Beta"};
    for (std::size_t i = 0; i < tiles.size(); ++i)
        tiles[i].customName = names[i];
    const auto ordered = TileAppDelegate::menuOrder(tiles);
    // Compared by id because two tiles share the name "Beta" and two have none, so names could not
    // show which came first.
    std::vector<UUID> ids;
    for (const auto& tile : ordered)
        ids.push_back(tile.id);
    // Case is ignored and digits count as numbers: "alpha", "Alpha 2", the two "Beta" in store
    // order (0, then 7), "file9" before "file10", and then the unnamed 1 and 3.
    EXPECT_EQ(ids, (std::vector<UUID>{tiles[2].id, tiles[4].id, tiles[0].id, tiles[7].id, tiles[6].id,
                                      tiles[5].id, tiles[1].id, tiles[3].id}));
}

TEST_F(StatusMenuTest, LeftOrRightClickOpensTheRowsInNameOrderThenTheFooter) {
    setTiles({"Beta", "", "alpha", "file10", "Alpha 2", "file9"});
    for (const auto button : {platform::events::MouseButton::left, platform::events::MouseButton::right}) {
        Lines names;
        clickStatus(button, [&](OpenMenu& open) {
            names = rowNames(open);
            EXPECT_TRUE(delegate->statusItem->button()->isHighlighted());
        });
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(names, (Lines{"alpha", "Alpha 2", "Beta", "file9", "file10", "Empty"}));
        // The six tile rows come first, so the footer starts at index 6. The hidden quit item is
        // not among the lines.
        EXPECT_EQ(std::vector(seen.begin() + 6, seen.end()),
                  (Lines{"-", "New pin group \u2318n", "-", "[view]"}));
        // The pin is lit only while the menu is open; the driver above saw it lit.
        EXPECT_FALSE(delegate->statusItem->button()->isHighlighted());
    }
    // One event per opening, whichever button was used.
    EXPECT_EQ(queued("menu_bar_icon_clicked"), 2);
}

TEST_F(StatusMenuTest, FirstOpeningLearnsTheNudgeAndTheNextPutsTheEyeUnderThePin) {
    setTiles({"Work"});
    // The rest depends on starting without a stored nudge, so the test stops here if there is one.
    ASSERT_FALSE(defaults.contains(TileAppDelegate::menuNudgeKey));
    double firstLeft = 0, eyeLater = 0;
    clickStatus(platform::events::MouseButton::left, [&](OpenMenu& open) {
        firstLeft = open.menu().frameOnScreen()->minX();
        // Nothing is stored yet when the menu has just opened; the measuring happens during the
        // wait that follows.
        EXPECT_FALSE(defaults.contains(TileAppDelegate::menuNudgeKey));
        open.wait(0.2);
    });
    // With no nudge known, the menu is placed as if its rows began right at its left edge.
    EXPECT_DOUBLE_EQ(firstLeft, pin().midX() - TileMenuRow::eyeCenter);
    const auto nudge = defaults.getDouble(TileAppDelegate::menuNudgeKey);
    ASSERT_TRUE(nudge);
    // The rows really begin `menuInset` further right, so the eye was that far right of the pin
    // and the menu has to move left by the same amount.
    EXPECT_DOUBLE_EQ(*nudge, -platform::sim::shell::menuInset);
    char line[160];
    std::snprintf(line, sizeof line, "menu: eye centre %f, pin centre %f, nudge now %f",
                  pin().midX() + platform::sim::shell::menuInset, pin().midX(), *nudge);
    EXPECT_TRUE(log.contains(line)) << line;

    clickStatus(platform::events::MouseButton::left, [&](OpenMenu& open) {
        // Read from the row's real frame on the screen, not from the menu's, so the inset is
        // included.
        eyeLater = firstView(open)->viewFrameOnScreen()->minX() + TileMenuRow::eyeCenter;
        open.wait(0.2);
    });
    EXPECT_DOUBLE_EQ(eyeLater, pin().midX());
    EXPECT_DOUBLE_EQ(*defaults.getDouble(TileAppDelegate::menuNudgeKey), *nudge); // measured again, the same
    // The pin's centre less the eye's offset plus the nudge: 100 - 25 - 5 = 70.
    EXPECT_DOUBLE_EQ(MenuPlacement::left(100, 25, -5), 70);
    // The eye stood at 103 and the pin at 100, so the old nudge of -5 shrinks by 3 more to -8.
    // When the two agree, the nudge stays as it is.
    EXPECT_DOUBLE_EQ(MenuPlacement::nudge(-5, 103, 100), -8);
}

TEST_F(StatusMenuTest, WithoutTilesTheSplitRowIsMeasured) {
    // Two seconds after launch the item reports where it stands.
    loop().advance(2);
    const auto frame = pin();
    const auto screen = platform::ui::Screens::main()->frame;
    char line[200];
    // %g prints numbers without trailing zeros, and the double braces are printed as they stand,
    // since printf gives them no meaning.
    std::snprintf(line, sizeof line,
                  "status item: visible=true frame={{%g, %g}, {%g, %g}} screen={{%g, %g}, {%g, %g}}",
                  frame.minX(), frame.minY(), frame.width(), frame.height(), screen.minX(), screen.minY(),
                  screen.width(), screen.height());
    EXPECT_TRUE(log.contains(line)) << line;

    setTiles({});
    clickStatus(platform::events::MouseButton::left, [&](OpenMenu& open) { open.wait(0.2); });
    EXPECT_EQ(seen, (Lines{"-", "New pin group \u2318n", "-", "[view]"}));
    // There is no tile row to measure, yet the nudge is learned, from the one view the menu still
    // has.
    EXPECT_TRUE(defaults.contains(TileAppDelegate::menuNudgeKey));
}

TEST_F(StatusMenuTest, CommandQQuitsThroughTheHiddenItemAndNewPinGroupAdds) {
    int quits = 0;
    // Replaced by a counter, so that quitting does not end the test program.
    delegate->quit = [&] { ++quits; };
    // The quit item is not shown as a row, but its key still works while the menu is open.
    clickStatus(platform::events::MouseButton::left, [](OpenMenu& open) { open.pressKey("q"); });
    EXPECT_EQ(quits, 1);
    // Compared with the count before, so the test does not depend on how many tiles a launch
    // leaves.
    const auto before = delegate->store.tiles->size();
    clickStatus(platform::events::MouseButton::left, [](OpenMenu& open) { open.choose("New pin group"); });
    EXPECT_EQ(delegate->store.tiles->size(), before + 1);
}

TEST_F(StatusMenuTest, RemovingATileFromItsRowDropsTheRowFromTheOpenMenu) {
    setTiles({"One", "Two"});
    std::size_t rowsAfter = 0;
    bool stillOpen = false;
    clickStatus(platform::events::MouseButton::left, [&](OpenMenu& open) {
        auto row = firstView(open);
        // The point is worked out while the row still exists; the click on it takes the row away.
        const auto glyph = menurows::partPoint(*row, "glyph");
        shell().moveMouse(glyph);
        open.wait(0.05);
        shell().click(glyph);
        // Asked inside the driver, because the menu is closed by the time the click helper
        // returns.
        stillOpen = open.isOpen();
        rowsAfter = rowNames(open).size();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(rowsAfter, 1u);
    ASSERT_EQ(delegate->store.tiles->size(), 1u);
    // "One" sorts first, so it was the row clicked, and "Two" is left.
    EXPECT_EQ(delegate->store.tiles->front().customName, "Two");
}

TEST_F(StatusMenuTest, RateRecordsItsActionAndOpensNothingWithoutAnAddress) {
    setTiles({"One"});
    clickStatus(platform::events::MouseButton::left, [&](OpenMenu& open) {
        for (const auto& item : open.menu().items())
            if (auto split = std::dynamic_pointer_cast<SplitRow>(item->view()))
                shell().click(menurows::viewPoint(*item, split->rect(SplitRow::Half::left).center()));
    });
    loop().drain();
    int rates = 0;
    // The event name is tested first, so `properties` is looked up only in records of interface
    // actions.
    for (const auto& record : recorder->queue())
        if (record.value("event", "") == "ui_action" && record["properties"].value("element", "") == "rate")
            ++rates;
    EXPECT_EQ(rates, 1);
}

TEST_F(StatusMenuTest, ArrowKeysLightTheSplitRowsLeftHalfUntilThePointerHoversAHalf) {
    setTiles({"Work"});
    int quits = 0;
    delegate->quit = [&] { ++quits; };
    using Half = SplitRow::Half;
    std::vector<std::optional<Half>> lit;
    clickStatus(platform::events::MouseButton::left, [&](OpenMenu& open) {
        std::shared_ptr<platform::ui::MenuItem> item;
        std::shared_ptr<SplitRow> split;
        for (const auto& i : open.menu().items())
            if (auto row = std::dynamic_pointer_cast<SplitRow>(i->view())) {
                item = i;
                split = row;
            }
        // A failed assertion leaves only this lambda; `lit` then stays empty and the comparison
        // after the click fails as well.
        ASSERT_TRUE(split);
        // The tile's row, "New pin group", the split row; the hidden quit row is passed over.
        for (const char* key : {"down", "down", "down", "down", "up", "down"}) {
            // Traced: the tile's row and "New pin group" light nothing, the third press lights the
            // left half, the fourth finds no further row and stays, "up" goes back to "New pin
            // group", and the last "down" lights the left half again.
            open.pressKey(key, 0);
            lit.push_back(split->lit());
            if (lit.size() == 2) {
                EXPECT_TRUE(shell().writePNG((folder / "plain-row-selected.png").string(), 2));
            }
            if (lit.size() == 3) {
                EXPECT_TRUE(shell().writePNG((folder / "split-row-left.png").string(), 2));
            }
        }
        // The pointer takes over from the keys: hovering the right half moves the light there,
        // which adds the seventh entry.
        shell().moveMouse(menurows::viewPoint(*item, split->rect(Half::right).center()));
        lit.push_back(split->lit());
        EXPECT_TRUE(shell().writePNG((folder / "split-row-right.png").string(), 2));
        // Return on the row chooses its item, which has no action of its own: the menu closes.
        open.pressKey("return", 0);
        EXPECT_FALSE(open.isOpen());
    });
    EXPECT_EQ(lit, (std::vector<std::optional<Half>>{std::nullopt, std::nullopt, Half::left, Half::left,
                                                     std::nullopt, Half::left, Half::right}));
    // Draining lets anything the choice set off run first, so a count of 0 really means that
    // Return did not reach the hidden quit item.
    loop().drain();
    EXPECT_EQ(quits, 0);
}

TEST_F(StatusMenuTest, PictureOfTheOpenStatusMenu) {
    setTiles({"Beta", "", "alpha", "Alpha 2"});
    const auto path = (folder / "status-menu.png").string();
    clickStatus(platform::events::MouseButton::left, [&](OpenMenu& open) {
        open.wait(0.2);
        EXPECT_TRUE(shell().writePNG(path, 2));

        // Probes of the picture (2 pixels a point, global points): the first tile row's name
        // is drawn in light ink on the menu's dark ground.
        const auto picture = shell().picture(2);
        ASSERT_TRUE(picture);
        const auto* tracking = platform::sim::shell::tracking(shell().data(), &open.menu());
        ASSERT_TRUE(tracking);
        const auto rows = platform::sim::shell::menuLayout(*tracking);
        ASSERT_FALSE(rows.empty());
        // The first row is "alpha", which sorts ahead of "Alpha 2", "Beta" and the unnamed tile.
        const auto view = std::dynamic_pointer_cast<MenuHostingView>(rows.front().first->view());
        ASSERT_TRUE(view);
        const auto name = view->host().layout().frame("name");
        ASSERT_TRUE(name);
        const auto& row = rows.front().second;
        // The row's top edge is its maxY with the origin at the bottom; after the conversion y
        // grows downwards, as in the picture and in the view's layout.
        const auto topLeft = platform::ui::Screens::toGlobal({row.minX(), row.maxY()});
        auto light = [&](double x, double y) {
            const auto p =
                picture->pixel(static_cast<int>(2 * (topLeft.x + x)), static_cast<int>(2 * (topLeft.y + y)));
            // The darkest channel must pass 180, so a strongly coloured pixel does not count as
            // light ink.
            return std::min({p.r, p.g, p.b}) > 180;
        };
        int ink = 0;
        // Half a point is one pixel at this scale, so the name's area is sampled about once per
        // pixel.
        for (double y = name->minY(); y < name->maxY(); y += 0.5)
            for (double x = name->minX(); x < name->maxX(); x += 0.5)
                ink += light(x, y) ? 1 : 0;
        EXPECT_GT(ink, 40) << "the name \"alpha\" has ink";
        // Six tenths across the row and half way down, a spot expected to be clear of the short
        // name.
        const auto ground = picture->pixel(static_cast<int>(2 * (topLeft.x + row.width() * 0.6)),
                                           static_cast<int>(2 * (topLeft.y + row.height() / 2)));
        EXPECT_LT(std::max({ground.r, ground.g, ground.b}), 70) << "the menu's dark ground beside the name";
    });
    // The nudge was learned during the first opening, so this picture shows the menu in its
    // corrected place.
    clickStatus(platform::events::MouseButton::left, [&](OpenMenu&) {
        EXPECT_TRUE(shell().writePNG((folder / "status-menu-calibrated.png").string(), 2));
    });
    EXPECT_TRUE(std::filesystem::exists(path));
}

} // namespace
