#pragma once
// A test of the mouse over a launched tile panel: applications to pin, the first tile's panel and
// its view, and the user's pointer played through the simulated window server at points of the
// panel's view (origin top-left, y down).

#include "app/FirstClickHostingView.h"
#include "platform/events.h"
#include "platform/sim/Shell.h"
#include "store/TileLayout.h"
#include "support/AppDelegateTest.h"

#include <string>
#include <vector>

class TilePanelMouseTest : public AppDelegateTest {
  protected:
    using Point = platform::gfx::Point;

    void SetUp() override {
        AppDelegateTest::SetUp();
        loop().setBackgroundInline(true);
        // The first tile is placed beside the pointer: well inside the screen.
        pointAt(500, 450);
    }

    // An application "<name>" with one window holding a text area.
    platform::Pid app(const std::string& name) {
        return addApp(platform::sim::node("AXTextArea").id(name + ".input"), name);
    }

    // Launches (the panel faded in) with one application per name pinned into the first tile, in order
    // (Command held, as the user adds places to a tile); returns their pids.
    std::vector<platform::Pid> launchWithPins(const std::vector<std::string>& names) {
        std::vector<platform::Pid> pids;
        for (const auto& name : names)
            pids.push_back(app(name));
        launch();
        // The panel fades in before it takes the mouse.
        loop().advance(0.5);
        desktop->setHeldFlags(platform::events::commandFlag);
        for (platform::Pid pid : pids) {
            desktop->activate(pid);
            loop().advance(0.1);
            delegate->store.pin(tile());
        }
        desktop->setHeldFlags(0);
        loop().drain();
        return pids;
    }

    platform::UUID tile() const { return firstTile(); }
    Tile tileNow() const { return *delegate->store.tile(firstTile()); }
    TilePanel& panel() { return panelOf(firstTile()); }
    FirstClickHostingView& view() { return *TileAppDelegate::hostingView(panel()); }

    // A point of the panel's view on the screen (origin bottom-left, y up), and as the window
    // server's input takes it (global, y down).
    Point onScreen(Point inView) {
        const auto frame = panel().frame();
        return {frame.minX() + inView.x, frame.maxY() - inView.y};
    }
    platform::Point global(Point inView) { return platform::ui::Screens::toGlobal(onScreen(inView)); }
    platform::Point globalScreen(Point screen) { return platform::ui::Screens::toGlobal(screen); }

    // The centre of the bubble at a position, and a point of the tile body, in the view.
    Point bubble(Tile::Position position) {
        const auto centre = bubbleCentre(tileNow(), position);
        EXPECT_TRUE(centre);
        return centre ? Point{centre->x, centre->y} : Point{};
    }
    static Point body() { return {tileLeft + 30, rowPadding + 30}; }

    // The user's hand: moves, clicks and drags through the window server.
    void moveTo(Point inView) { shell().moveMouse(global(inView)); }
    void clickAt(Point inView) {
        moveTo(inView);
        shell().click(global(inView));
        loop().drain();
    }
    // Lets a double click's time pass, so the next click starts a new series.
    void pause() { loop().advance(0.6); }
    void command(bool held) { shell().setModifiers(held ? platform::events::commandFlag : 0); }

    int logged(const std::string& line) const {
        int n = 0;
        for (const auto& l : log.lines())
            n += l == line;
        return n;
    }
};
