// The refresh timers and debounces of the shell on the virtual clock: the light gate (left
// button, display sleep), the heavy gate (the pointer on a tile), the tab debounce, a menu that
// pauses the timers, and the slow-refresh line.

#include "support/ShellDesktopTest.h"

#include "platform/ui/Menu.h"

namespace {

class RefreshTimersTest : public ShellDesktopTest {
  protected:
    // Reads of the Notes window's role: each closed check reads it once.
    std::uint64_t notesRoleReads() const {
        const auto reads = desktop->attributeReads(notesPid);
        const auto it = reads.find({desktop->find("Notes.window"), "AXRole"});
        return it == reads.end() ? 0 : it->second;
    }
    // Counts the Codex context readings the 20 s timer starts.
    void countAgentReads() {
        delegate->store.readAgent = [this](AgentContext::Source, std::string, std::string) {
            ++agentReads;
            return noReading();
        };
    }
    static TileStore::ContextReading noReading() { co_return std::nullopt; }
    void retitleTerminalBusy() {
        desktop->rename(desktop->find("term.tab.claude"), "\u2736 Fix the login flow \u2014 claude");
    }

    bool logged(const std::string& start) const {
        for (const auto& line : log.lines())
            if (line.rfind(start, 0) == 0) return true;
        return false;
    }

    int agentReads = 0;
};

TEST_F(RefreshTimersTest, HalfSecondTickWaitsWhileTheLeftButtonIsHeldOrTheDisplaySleeps) {
    pinAll();
    auto& app = *delegate;
    loop().advance(1.0);
    EXPECT_EQ(app.frontTick, 2);

    shell().mouseDown({20, 880});
    app.frontChanged();
    ASSERT_TRUE(app.frontCheck);
    loop().advance(2.0);
    EXPECT_EQ(app.frontTick, 2);
    EXPECT_FALSE(app.frontCheck) << "a pending front debounce still ends";
    shell().mouseUp({20, 880});
    loop().advance(0.5);
    EXPECT_EQ(app.frontTick, 3);

    // Asleep: the 3 s timer counts and nothing is refreshed, not even a closed window.
    shell().setDisplayAsleep(true);
    desktop->remove(desktop->find("Other.window"));
    const auto ticks = app.closedTick;
    loop().advance(6.0);
    EXPECT_EQ(app.frontTick, 3);
    EXPECT_EQ(app.closedTick, ticks + 2);
    EXPECT_TRUE(tile().closed.empty());
    shell().setDisplayAsleep(false);
    loop().advance(3.0);
    EXPECT_EQ(tile().closed, (std::set<Tile::Position>{2}));
}

TEST_F(RefreshTimersTest, PointerOnATileLeavesOnlyTheLostTabCheckUntilItLeaves) {
    const auto id = pinAll();
    countAgentReads();
    pointAtTile(id);
    ASSERT_FALSE(delegate->heavyChecksRun());

    retitleTerminalBusy();
    desktop->rename(desktop->find("Notes.window"), "Notes renamed");
    desktop->remove(desktop->find("Other.window"));
    loop().advance(21);
    EXPECT_EQ(tile().closed, (std::set<Tile::Position>{2})) << "the cheap check still runs";
    EXPECT_TRUE(tile().working.empty());
    EXPECT_EQ(tile().result->title, "Notes window");
    EXPECT_EQ(agentReads, 0);
    EXPECT_EQ(delegate->closedTick, 7);

    pointAway();
    loop().advance(20);
    EXPECT_EQ(tile().working, (std::set<Tile::Position>{0}));
    EXPECT_EQ(tile().result->title, "Notes renamed");
    EXPECT_EQ(agentReads, 1);
}

TEST_F(RefreshTimersTest, ABurstOfTabNotificationsGivesOneClosedCheck) {
    pinAll();
    const auto before = notesRoleReads();
    for (int i = 0; i < 3; ++i) {
        delegate->tabEvents.onChange(terminalPid);
        if (i < 2) loop().advance(0.05);
    }
    loop().advance(0.04); // 0.14 s after the first
    EXPECT_EQ(notesRoleReads(), before);
    loop().advance(0.02);
    EXPECT_EQ(notesRoleReads(), before + 1);
    EXPECT_FALSE(delegate->tabCheck);
    loop().advance(1.0);
    EXPECT_EQ(notesRoleReads(), before + 1);

    // With the left button down the check is skipped.
    shell().mouseDown({20, 880});
    delegate->tabsChanged(terminalPid);
    loop().advance(0.2);
    EXPECT_EQ(notesRoleReads(), before + 1);
    shell().mouseUp({20, 880});
}

TEST_F(RefreshTimersTest, AnOpenMenuPausesTheFourTimers) {
    pinAll();
    countAgentReads();
    loop().advance(0.2);
    auto& app = *delegate;
    const auto front = app.frontTick;
    const auto closed = app.closedTick;
    desktop->rename(desktop->find("Notes.window"), "Notes renamed");

    shell().setMenuDriver([](platform::sim::OpenMenu& open) { open.wait(25); });
    auto menu = platform::ui::Menu::make();
    menu->addItem(platform::ui::MenuItem::make("Item"));
    menu->popUp(nullptr, {100, 500});
    EXPECT_EQ(app.frontTick, front);
    EXPECT_EQ(app.closedTick, closed);
    EXPECT_EQ(tile().result->title, "Notes window");
    EXPECT_EQ(agentReads, 0);

    // Each timer that fell due fires once when the default mode runs again.
    loop().advance(0.001);
    EXPECT_EQ(app.frontTick, front + 1);
    EXPECT_EQ(app.closedTick, closed + 1);
    EXPECT_EQ(tile().result->title, "Notes renamed");
    EXPECT_EQ(agentReads, 1);
}

// Every 12 s the 4 s title pass and the 3 s closed check run in one moment, the titles first: the
// window each reads is asked once, and both still see what changed before the moment.
TEST_F(RefreshTimersTest, TheTitleAndClosedPassesOfOneMomentAskEachWindowOnce) {
    pinAll();
    loop().advance(11.9); // both timers fire 12 s after the launch
    desktop->rename(desktop->find("Notes.window"), "Notes renamed");
    desktop->remove(desktop->find("Other.window"));
    desktop->resetCalls();
    loop().advance(0.2);
    EXPECT_EQ(delegate->closedTick, 4);
    EXPECT_EQ(desktop->calls(notesPid), 1u);
    EXPECT_EQ(desktop->calls(otherPid), 1u);
    EXPECT_EQ(desktop->calls(codexPid), 1u);
    EXPECT_EQ(tile().result->title, "Notes renamed");
    EXPECT_EQ(tile().closed, (std::set<Tile::Position>{2}));

    // The next closed check, alone in its moment, asks again.
    desktop->resetCalls();
    loop().advance(3);
    EXPECT_EQ(desktop->calls(notesPid), 1u);
}

TEST_F(RefreshTimersTest, ASlowThreeSecondPassIsLogged) {
    pinAll();
    loop().advance(3.1);
    EXPECT_FALSE(logged("slow refresh:"));
    for (auto pid : {terminalPid, notesPid, otherPid, codexPid})
        desktop->setCallCost(pid, 0.02);
    loop().advance(3.0);
    EXPECT_TRUE(logged("slow refresh: working "));
}

} // namespace
