// The shell's event monitors and activation observer on the simulated desktop: the held tile
// focus is given up by the user's click or switch elsewhere and kept through this process's
// own synthetic clicks and the tile's own applications; the Command flag follows the keys.

#include "support/ShellDesktopTest.h"

#include "ax/TabsFields.h"
#include "platform/events.h"

namespace {

class MonitorsTest : public ShellDesktopTest {
  protected:
    void hold(const platform::UUID& id) {
        delegate->store.selected.set(id);
        delegate->store.focusHeld.set(id);
    }
};

TEST_F(MonitorsTest, OwnSyntheticClickKeepsTheSelectionAndTheUsersClickReleasesIt) {
    const auto id = pinAll();
    hold(id);
    // A click this process posts (as when it presses a tab) lands in the Terminal.
    Tabs::click({500, 400}, terminalPid);
    loop().drain();
    EXPECT_EQ(delegate->store.selected.get(), id);
    EXPECT_EQ(delegate->store.focusHeld.get(), id);

    shell().click({500, 400});
    loop().drain();
    EXPECT_FALSE(delegate->store.selected.get());
    EXPECT_FALSE(delegate->store.focusHeld.get());
}

TEST_F(MonitorsTest, ActivatingTheTilesOwnApplicationKeepsTheSelectionAnotherReleasesIt) {
    const auto id = pinAll();
    platform::sim::AppDescription stranger;
    stranger.bundleID = "com.example.Stranger";
    stranger.name = "Stranger";
    const auto strangerPid = desktop->addApp(stranger);

    hold(id);
    desktop->activate(notesPid);
    loop().advance(0.2);
    EXPECT_EQ(delegate->store.selected.get(), id);
    EXPECT_EQ(delegate->frontEvents.watched(), std::vector<platform::Pid>{notesPid});

    desktop->activate(strangerPid);
    loop().advance(0.2);
    EXPECT_FALSE(delegate->store.selected.get());
    EXPECT_FALSE(delegate->store.focusHeld.get());
    EXPECT_EQ(delegate->frontEvents.watched(), std::vector<platform::Pid>{strangerPid});
}

TEST_F(MonitorsTest, CommandFlagFollowsTheModifierKeys) {
    launch();
    shell().setModifiers(platform::events::commandFlag | platform::events::shiftFlag);
    EXPECT_TRUE(delegate->store.commandHeld.get());
    shell().setModifiers(platform::events::shiftFlag);
    EXPECT_FALSE(delegate->store.commandHeld.get());
    shell().setModifiers(0);
    EXPECT_FALSE(delegate->store.commandHeld.get());
}

} // namespace
