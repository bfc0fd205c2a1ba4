// Menus: the nested tracking loop, the driver's choices and key equivalents.

#include "platform/ui/Menu.h"
#include "ShellTestSupport.h"

using namespace platform;

namespace {

// Drives one menu through its nested tracking loop, with a scripted driver in place of the user. A
// test fills the shared menu, installs a driver with setMenuDriver and opens the menu; popUp
// blocks until it has closed, so the driver's expectations run before those that follow the call.
// popUp returns true when an item was chosen and false when the menu closed any other way. Items
// built by item() append their title to ran, which shows whether an action ran and in what order.
// Since ran outlives a single opening, later checks count from what earlier openings left in it.
class MenusTest : public ShellTest {
  protected:
    std::shared_ptr<ui::Menu> menu = ui::Menu::make();
    std::vector<std::string> ran;
    // This and modeWhenRun start at the values the first test must not find, so an action that
    // never ran cannot pass for one that ran after closing.
    bool openWhenRun = true;
    Mode modeWhenRun = Mode::EventTracking;

    std::shared_ptr<ui::MenuItem> item(std::string title, std::string key = {}) {
        auto i = ui::MenuItem::make(
            title,
            [this, title] {
                // The action samples the menu and the loop at the moment it runs; asking after
                // popUp has returned could not tell when it ran.
                ran.push_back(title);
                openWhenRun = menu->isOpen();
                modeWhenRun = loop().currentMode();
            },
            key);
        menu->addItem(i);
        return i;
    }
};

TEST_F(MenusTest, NestedLoopPausesDefaultTimersAndKeyEquivalentActsAfterClosing) {
    item("New pin group", "n");
    menu->addItem(ui::MenuItem::separator());
    item("Rate");
    int defaultTicks = 0, commonTicks = 0, posted = 0;
    loop().addTimer(0.1, true, [&] { ++defaultTicks; });
    loop().addTimer(
        0.1, true, [&] { ++commonTicks; }, Mode::Common);

    bool updated = false;
    // Three counts the separator as well as the two titled items. The flag stays false unless
    // popUp calls back before it returns.
    menu->setNeedsUpdate([&](ui::Menu& m) { updated = m.items().size() == 3; });
    shell().setMenuDriver([&](sim::OpenMenu& open) {
        EXPECT_TRUE(open.isOpen());
        loop().post([&] { ++posted; });
        // One second of tracking is ten periods of 0.1, so the common-mode timer reaches 10 while
        // the default-mode one stays at 0. Work posted from inside the driver runs during this
        // wait too.
        open.wait(1.0);
        EXPECT_EQ(defaultTicks, 0);
        EXPECT_EQ(commonTicks, 10);
        EXPECT_EQ(posted, 1);
        // Without a flags argument the key is pressed with Command. Closing is immediate, but the
        // action is held back until the driver has returned.
        open.pressKey("n");
        EXPECT_FALSE(open.isOpen());
        EXPECT_TRUE(ran.empty()); // not yet: the action waits for the menu to close
    });
    EXPECT_TRUE(menu->popUp(nullptr, {300, 600}));
    EXPECT_TRUE(updated);
    // The title is there as soon as popUp returns, so the action runs between the closing of the
    // menu and the end of the call, back in the default mode.
    EXPECT_EQ(ran, (std::vector<std::string>{"New pin group"}));
    EXPECT_FALSE(openWhenRun);
    EXPECT_EQ(modeWhenRun, Mode::Default);
    EXPECT_FALSE(menu->isOpen());

    loop().advance(0.1); // the default-mode timer goes on after the menu
    // A lower bound, so the check also holds if a tick that fell due during tracking is made up
    // for late.
    EXPECT_GE(defaultTicks, 1);
}

TEST_F(MenusTest, HiddenItemsKeepTheirKeyEquivalentOnlyWhenAllowed) {
    auto quit = item("Quit Tovira", "q");
    quit->setHidden(true);
    auto hide = item("Hide", "h");
    // This item is never given the permission, so the last case shows the default: a hidden item's
    // key does nothing, even while the other hidden item is allowed.
    hide->setHidden(true);
    struct Case {
        std::string key;
        events::Flags flags;
        bool allows;
        std::vector<std::string> ran;
    };
    for (const auto& c : std::vector<Case>{{"q", events::commandFlag, true, {"Quit Tovira"}},
                                           {"q", events::commandFlag, false, {}},
                                           {"q", 0, true, {}},
                                           {"h", events::commandFlag, true, {}}}) {
        // The fixture's vector lasts across the cases, so a title from the first one would
        // otherwise show up in the next.
        ran.clear();
        quit->setAllowsKeyEquivalentWhenHidden(c.allows);
        shell().setMenuDriver([&](sim::OpenMenu& open) { open.pressKey(c.key, c.flags); });
        // Where the key chooses nothing, the driver returns with the menu still up; popUp ends all
        // the same, with false.
        EXPECT_EQ(menu->popUp(nullptr, {300, 600}), !c.ran.empty()) << c.key << c.allows;
        EXPECT_EQ(ran, c.ran) << c.key << c.allows;
    }
}

TEST_F(MenusTest, ChoosingClickingOutsideCancellingAndRemovingWhileOpen) {
    item("One");
    auto two = item("Two");
    item("Three");

    shell().setMenuDriver([&](sim::OpenMenu& open) { EXPECT_TRUE(open.choose("Three")); });
    EXPECT_TRUE(menu->popUp(nullptr, {300, 600}));
    EXPECT_EQ(ran, (std::vector<std::string>{"Three"}));

    // Removing an item while the menu is open shrinks it; a click outside closes it.
    shell().setMenuDriver([&](sim::OpenMenu& open) {
        auto before = menu->frameOnScreen();
        menu->removeItem(two);
        auto after = menu->frameOnScreen();
        ASSERT_TRUE(before && after);
        // One plain row is 22 points high. With y growing upwards, an unchanged maxY means the top
        // edge stays put and the bottom edge rises.
        EXPECT_DOUBLE_EQ(before->height() - after->height(), 22);
        EXPECT_DOUBLE_EQ(before->maxY(), after->maxY());
        EXPECT_FALSE(open.choose("Two"));
        // The menu hangs from (300, 600), so this point lies well to the right of it.
        shell().click(global(1000, 100));
        EXPECT_FALSE(open.isOpen());
    });
    EXPECT_FALSE(menu->popUp(nullptr, {300, 600}));
    EXPECT_EQ(ran.size(), 1u);

    // A common-mode timer can end the tracking (cancelTracking).
    shell().setMenuDriver([&](sim::OpenMenu& open) {
        // Due at 0.15, between the two waits: still open after 0.1, closed by 0.2. In the default
        // mode the timer would not fire while the menu tracks.
        loop().addTimer(
            0.15, false, [&] { menu->cancelTracking(); }, Mode::Common);
        open.wait(0.1);
        EXPECT_TRUE(open.isOpen());
        open.wait(0.1);
        EXPECT_FALSE(open.isOpen());
    });
    EXPECT_FALSE(menu->popUp(nullptr, {300, 600}));

    // Without a driver the menu closes unchosen.
    shell().setMenuDriver({});
    EXPECT_FALSE(menu->popUp(nullptr, {300, 600}));
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(MenusTest, CustomViewsGetTheMouseAndReportWhereTheyAre) {
    auto row = std::make_shared<RecordingContent>();
    struct Sized : RecordingContent {
        gfx::Size fittingSize() override { return {240, 40}; }
    };
    auto view = std::make_shared<Sized>();
    auto viewItem = ui::MenuItem::make("");
    viewItem->setView(view);
    menu->addItem(viewItem);
    item("After");
    // A view row has a place on the screen only while its menu is open.
    EXPECT_FALSE(viewItem->viewFrameOnScreen());
    shell().setMenuDriver([&](sim::OpenMenu& open) {
        auto frame = viewItem->viewFrameOnScreen();
        ASSERT_TRUE(frame);
        // The menu's top-left corner is at the point; its items start inside its inner margin.
        EXPECT_EQ(*frame, gfx::Rect(305, 600 - 5 - 40, 240, 40));
        // The frame spans x 305 to 545 and y 555 to 595, so the click lands at (330, 585), inside
        // the row.
        shell().click(global(frame->minX() + 25, frame->maxY() - 10));
        EXPECT_TRUE(open.isOpen()); // a view row does not close the menu by itself
        EXPECT_EQ(view->log, (std::vector<std::string>{"down", "up"}));
        // The event is measured from the row's own left edge, 330 - 305 = 25; from the menu's edge
        // it would be 30.
        EXPECT_DOUBLE_EQ(view->events[0].locationInWindow.x, 25);
        menu->cancelTracking();
    });
    EXPECT_FALSE(menu->popUp(nullptr, {300, 600}));
}

TEST_F(MenusTest, ArrowKeysMoveTheSelectionOverEnabledRowsAndReturnChoosesIt) {
    item("One");
    menu->addItem(ui::MenuItem::separator());
    item("Two")->setEnabled(false);
    struct Sized : RecordingContent {
        gfx::Size fittingSize() override { return {200, 30}; }
    };
    auto view = std::make_shared<Sized>();
    auto viewItem = ui::MenuItem::make("");
    viewItem->setView(view);
    menu->addItem(viewItem);
    item("Three");
    item("Four")->setHidden(true);
    // A view row has an empty title, so it gets a name of its own here; an empty result then means
    // that no row is selected.
    auto selected = [&]() -> std::string {
        for (const auto& i : menu->items())
            if (i->isHighlighted()) return i->view() ? "[view]" : i->title();
        return "";
    };

    std::vector<std::string> seen;
    shell().setMenuDriver([&](sim::OpenMenu& open) {
        // Down goes from One over the separator and the disabled Two to the view, then to Three.
        // The fourth press stays there, because Four is hidden and the selection does not wrap.
        // The last up stays on One in the same way.
        for (const char* key : {"down", "down", "down", "down", "up", "up", "up"}) {
            open.pressKey(key, 0);
            seen.push_back(selected());
        }
        open.pressKey("return", 0);
    });
    EXPECT_TRUE(menu->popUp(nullptr, {300, 600}));
    EXPECT_EQ(seen, (std::vector<std::string>{"One", "[view]", "Three", "Three", "[view]", "One", "One"}));
    EXPECT_EQ(ran, (std::vector<std::string>{"One"}));
    EXPECT_TRUE(view->log.empty()) << "the arrows and Return are the menu's";
    EXPECT_FALSE(viewItem->isHighlighted()) << "closed, nothing is selected";

    // Up from no selection takes the last row; the pointer moves the selection too; Escape closes.
    shell().setMenuDriver([&](sim::OpenMenu& open) {
        open.pressKey("up", 0);
        EXPECT_EQ(selected(), "Three");
        const auto frame = viewItem->viewFrameOnScreen();
        ASSERT_TRUE(frame);
        shell().moveMouse(global(frame->midX(), frame->midY()));
        EXPECT_EQ(selected(), "[view]");
        // Other keys go to the custom views: typed letters, and Command chords that choose nothing.
        open.pressKey("x", 0);
        open.pressKey("a");
        EXPECT_EQ(view->log, (std::vector<std::string>{"key", "key"}));
        open.pressKey("escape", 0);
        EXPECT_FALSE(open.isOpen());
    });
    // The first opening left "One" in the vector.
    ran.clear();
    EXPECT_FALSE(menu->popUp(nullptr, {300, 600}));
    EXPECT_TRUE(ran.empty());
}

TEST_F(MenusTest, ContextMenuOpensAtTheEventInsideAPanel) {
    struct Opener : RecordingContent {
        std::shared_ptr<ui::Menu> menu;
        bool chosen = false;
        void rightMouseDown(const ui::Event& e) override {
            // Opens the menu from inside the event handler and blocks there, so chosen is set by
            // the time the simulated click returns.
            chosen = ui::Menu::popUpContextMenu(menu, e, *e.window);
        }
    };
    auto content = std::make_shared<Opener>();
    content->menu = menu;
    item("Rename", "r");
    auto p = ui::Panel::make(gfx::Rect(200, 200, 100, 100), ui::style::borderless);
    p->setContent(content);
    p->orderFrontRegardless();
    std::optional<gfx::Rect> frame;
    shell().setMenuDriver([&](sim::OpenMenu& open) {
        // Copied out while the menu is up, since it has no frame once closed.
        frame = menu->frameOnScreen();
        open.choose("Rename");
    });
    shell().click(global(250, 250), events::MouseButton::right);
    EXPECT_TRUE(content->chosen);
    ASSERT_TRUE(frame);
    // The panel covers 200 to 300 both ways. The menu's top-left corner sits at the click itself,
    // in screen coordinates, not at the panel's corner.
    EXPECT_DOUBLE_EQ(frame->minX(), 250);
    EXPECT_DOUBLE_EQ(frame->maxY(), 250);
}

} // namespace
