// The double taps and the global hot key against the simulated window server: modifier presses,
// keys and clicks at chosen virtual times, with Caps Lock, secure input and inline editing among
// the cases; Control-Option-P pins the front window and never reaches the front application.

#include "support/ShellDesktopTest.h"

#include "platform/events.h"
#include "platform/sim/ShellState.h"

#include <sstream>

namespace {

namespace ev = platform::events;

struct TapCase {
    const char* name;
    // Steps "<seconds>:<what>": S Shift, C Command, SC both, L Caps Lock alone, LS Caps Lock and
    // Shift, - nothing held, key a letter typed, click a plain click, Sclick a click with Shift.
    const char* steps;
    int toggles;  // times all tiles were hidden or shown
    int switches; // "tile_switched" events of the double Command
    bool secure = false;
    bool editing = false;
};

const TapCase tapCases[] = {
    {"two taps, releases 0.4 s apart", "0:S 0.2:- 0.4:S 0.6:-", 1, 0},
    {"releases 0.6 s apart, then a third tap 0.3 s later", "0:S 0.2:- 0.6:S 0.8:- 0.95:S 1.1:-", 1, 0},
    {"three taps 0.3 s apart", "0:S 0.1:- 0.2:S 0.4:- 0.5:S 0.7:-", 1, 0},
    {"held 0.4 s, then one tap", "0:S 0.4:- 0.5:S 0.6:-", 0, 0},
    {"a letter typed between", "0:S 0.1:- 0.15:key 0.2:S 0.3:-", 0, 0},
    {"a plain click between", "0:S 0.1:- 0.15:click 0.2:S 0.3:-", 1, 0},
    {"a click with Shift held", "0:S 0.1:- 0.2:S 0.25:Sclick 0.3:-", 0, 0},
    {"double Command over a pending Shift tap", "0:S 0.1:- 0.15:C 0.25:- 0.3:C 0.4:-", 0, 1},
    {"Shift and Command together, twice", "0:SC 0.1:- 0.2:SC 0.3:-", 0, 0},
    {"Shift joined by Command", "0:S 0.05:SC 0.1:S 0.15:- 0.2:S 0.3:-", 0, 0},
    {"with Caps Lock on", "0:L 0.1:LS 0.2:L 0.3:LS 0.4:L 0.5:-", 1, 0},
    {"secure input on", "0:S 0.2:- 0.4:S 0.6:-", 0, 0, true},
    {"a title edited inline", "0:S 0.2:- 0.4:S 0.6:-", 0, 0, false, true},
    {"double Command while editing", "0:C 0.1:- 0.2:C 0.3:-", 0, 0, false, true},
};

class DoubleTapTest : public ShellDesktopTest {
  protected:
    // Plays the steps at their times; counts hide-or-show flips of the tile and stepping events.
    std::pair<int, int> play(const TapCase& c, const platform::UUID& id) {
        auto& store = delegate->store;
        shell().setSecureInput(c.secure);
        if (c.editing) store.editing.set(id);
        const int switchesBefore = queued("tile_switched");
        int toggles = 0;
        bool hidden = tile().hidden;
        double now = 0;
        std::istringstream in(c.steps);
        std::string step;
        while (in >> step) {
            const auto colon = step.find(':');
            const double at = std::stod(step.substr(0, colon));
            const std::string what = step.substr(colon + 1);
            loop().advance(at - now);
            now = at;
            if (what == "S") shell().setModifiers(ev::shiftFlag);
            if (what == "C") shell().setModifiers(ev::commandFlag);
            if (what == "SC") shell().setModifiers(ev::shiftFlag | ev::commandFlag);
            if (what == "L") shell().setModifiers(ev::alphaShiftFlag);
            if (what == "LS") shell().setModifiers(ev::alphaShiftFlag | ev::shiftFlag);
            if (what == "-") shell().setModifiers(0);
            if (what == "key") {
                shell().keyDown(0);
                shell().keyUp(0);
            }
            if (what == "click" || what == "Sclick") {
                shell().click({20, 880});
                pointAt(overTile.x, overTile.y); // back over the tile, which stays hovered
            }
            if (tile().hidden != hidden) {
                ++toggles;
                hidden = tile().hidden;
            }
        }
        // Back to a quiet state for the next case.
        loop().advance(2);
        shell().setSecureInput(false);
        store.editing.set(std::nullopt);
        if (tile().hidden) store.toggleAllHidden();
        store.hovered.set(id);
        return {toggles, queued("tile_switched") - switchesBefore};
    }

    platform::gfx::Point overTile;
};

TEST_F(DoubleTapTest, TimingTable) {
    const auto id = pinAll();
    overTile = delegate->tileRects().at(id).center();
    pointAt(overTile.x, overTile.y);
    delegate->store.hovered.set(id);
    for (const auto& c : tapCases) {
        const auto [toggles, switches] = play(c, id);
        EXPECT_EQ(toggles, c.toggles) << c.name;
        EXPECT_EQ(switches, c.switches) << c.name;
    }
}

TEST_F(DoubleTapTest, ControlOptionPPinsTheFrontWindowAndNeverReachesIt) {
    launch();
    desktop->activate(notesPid);
    loop().drain();
    const auto input = desktop->find("Notes.input");
    shell().keyDown(35, ev::controlFlag | ev::alternateFlag);
    shell().keyUp(35, ev::controlFlag | ev::alternateFlag);
    loop().drain();
    EXPECT_EQ(desktop->text(input, "AXValue").value_or(""), "");
    ASSERT_TRUE(tile().chat);
    EXPECT_EQ(tile().chat->pid, notesPid);
    EXPECT_EQ(tile().chat->title, "Notes window");

    // The same key without the chord is typed into the front application.
    shell().keyDown(35);
    EXPECT_EQ(desktop->text(input, "AXValue").value_or(""), "p");
}

TEST_F(DoubleTapTest, HotKeyHandlerActsOnlyOnItsOwnIdentifier) {
    launch();
    desktop->activate(notesPid);
    loop().drain();
    auto handler = shell().data().hotKeyHandler;
    ASSERT_TRUE(handler);
    using platform::ui::HotKeyEvent;
    using platform::ui::HotKeyID;
    EXPECT_NE(handler(HotKeyEvent(std::nullopt)), platform::ui::noErr);
    EXPECT_NE(handler(HotKeyEvent(HotKeyID{platform::ui::fourCharCode("TVTL"), 2})), platform::ui::noErr);
    EXPECT_NE(handler(HotKeyEvent(HotKeyID{platform::ui::fourCharCode("XXXX"), 1})), platform::ui::noErr);
    EXPECT_FALSE(tile().chat);
    EXPECT_EQ(handler(HotKeyEvent(HotKeyID{platform::ui::fourCharCode("TVTL"), 1})), platform::ui::noErr);
    ASSERT_TRUE(tile().chat);
    EXPECT_EQ(tile().chat->pid, notesPid);
}

} // namespace
