// Start-up of the application shell on the simulated desktop: the launch steps in order,
// the trust prompt and the access report, the background cursor, the pointer tests and
// the end of a run on a quit request.

#include "app/Application.h"
#include "app/TilePlacement.h"
#include "platform/ui/Event.h"
#include "store/TileLayout.h"
#include "support/AppDelegateTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

class AppLaunchTest : public AppDelegateTest {};

TEST_F(AppLaunchTest, LaunchWiresTheShellInOrderAndShowsStatusItemAndOneEmptyTile) {
    auto& app = launch();
    // The order that matters: the trust prompt before the key tap (which needs the trust), the
    // store's hooks before the first panels (so that later changes reach them), and the first
    // context reading before the timers (the bars fill at once, not after the first refresh).
    const auto at = [&](const std::string& name) {
        const auto found = std::find(app.launchSteps.begin(), app.launchSteps.end(), name);
        EXPECT_NE(found, app.launchSteps.end()) << name;
        return found - app.launchSteps.begin();
    };
    EXPECT_LT(at("trust prompt"), at("key tap"));
    EXPECT_LT(at("store changes"), at("panels"));
    EXPECT_LT(at("rename ended"), at("panels"));
    EXPECT_LT(at("context bars"), at("timers"));
    EXPECT_EQ(TileAppDelegate::shared(), delegate);
    EXPECT_TRUE(shell().setsCursorInBackground());
    EXPECT_TRUE(log.contains("background cursor: status=0"));
    EXPECT_EQ(desktop->trustPrompts(), 1);
    EXPECT_EQ(shell().hotKeyCount(), 1u);
    EXPECT_TRUE(app.keyTap.hasTap());
    EXPECT_TRUE(recorder->started());

    ASSERT_TRUE(app.statusItem);
    EXPECT_TRUE(app.statusItem->isVisible());
    ASSERT_TRUE(app.statusItem->button());
    ASSERT_TRUE(app.statusItem->button()->image());
    EXPECT_EQ(app.statusItem->button()->image()->name, "pin.fill");
    EXPECT_EQ(app.statusItem->autosaveName(), "ToviraTileStatus");

    // The store holds one empty tile; its panel is on the screen, floating and clear.
    ASSERT_EQ(app.store.tiles->size(), 1u);
    ASSERT_EQ(shell().visiblePanels().size(), 1u);
    const auto& panel = panelOf(firstTile());
    EXPECT_EQ(shell().visiblePanels().front().get(), &panel);
    EXPECT_EQ(panel.level(), platform::ui::level::floating);
    EXPECT_EQ(panel.frame().height(), panelHeight);
    EXPECT_EQ(panel.frame().width(), panelWidth(app.store.tiles->front(), false));
    EXPECT_FALSE(panel.canBecomeKey());
    EXPECT_FALSE(panel.canBecomeMain());
    EXPECT_FALSE(panel.hidesOnDeactivate());
    EXPECT_EQ(panel.alpha(), 0.0); // fading in
    loop().advance(0.2);
    EXPECT_EQ(panel.alpha(), 1.0);
    EXPECT_TRUE(app.fading.empty());

    // A change of the store reaches the panels.
    addTile();
    EXPECT_EQ(app.panels.size(), 2u);
}

TEST_F(AppLaunchTest, LaunchFillsTheContextBarsAtOnce) {
    make();
    const auto pid = addApp(platform::sim::node("AXTextArea").id("Codex.input"), "Codex");
    desktop->activate(pid);
    auto chat = Place::current(false);
    ASSERT_TRUE(chat);
    chat->bundleID = "com.openai.codex";
    chat->tab = "Fix login";
    delegate->store.changeTile(firstTile(), [&](Tile& tile) { tile.chat = *chat; });
    delegate->store.readAgent = [](AgentContext::Source, std::string,
                                   std::string) -> TileStore::ContextReading {
        co_return ChatContext(9000, 272000, std::nullopt, false, false);
    };

    // Well before the first 20 s refresh.
    delegate->applicationDidFinishLaunching();
    loop().advance(1);
    ASSERT_EQ(delegate->store.contexts->count(firstTile()), 1u);
    EXPECT_EQ(delegate->store.contexts->at(firstTile()).tokens, 9000);
}

TEST_F(AppLaunchTest, WithoutTheWindowServerCallsTheCursorSwitchIsSkippedWithOneLine) {
    shell().setPrivateServicesAvailable(false);
    auto& app = launch();
    EXPECT_FALSE(shell().setsCursorInBackground());
    EXPECT_TRUE(log.contains("background cursor: not available"));
    EXPECT_EQ(app.launchSteps.back(), "timers");
    EXPECT_EQ(app.panels.size(), 1u);
}

TEST_F(AppLaunchTest, AccessGrantedIsSentOnceTrustIsSeenAndNeverAgain) {
    desktop->setTrusted(false);
    launch();
    EXPECT_EQ(desktop->trustPrompts(), 1);
    EXPECT_EQ(queued("access_granted"), 0);
    loop().advance(5);
    EXPECT_EQ(queued("access_granted"), 0);
    EXPECT_FALSE(defaults.getBool("reported.access_granted"));

    // Granted while running: seen by the next look, within 2 s.
    desktop->setTrusted(true);
    loop().advance(2);
    EXPECT_EQ(queued("access_granted"), 1);
    EXPECT_EQ(defaults.getBool("reported.access_granted"), true);
    loop().advance(10);
    EXPECT_EQ(queued("access_granted"), 1);

    // Later launches send nothing more, trusted or not.
    launch();
    EXPECT_EQ(queued("access_granted"), 1);
    desktop->setTrusted(false);
    launch();
    loop().advance(4);
    desktop->setTrusted(true);
    loop().advance(4);
    EXPECT_EQ(queued("access_granted"), 1);
}

TEST_F(AppLaunchTest, TrustedLaunchReportsAccessAfterTheLaunchEventsOnlyWhileNotYetReported) {
    launch();
    const auto names = eventNames();
    const auto launched = std::find(names.begin(), names.end(), "app_launched");
    const auto granted = std::find(names.begin(), names.end(), "access_granted");
    ASSERT_NE(launched, names.end());
    ASSERT_NE(granted, names.end());
    EXPECT_LT(launched, granted);

    defaults.setBool("reported.access_granted", false);
    launch();
    EXPECT_EQ(queued("access_granted"), 2);
    launch();
    EXPECT_EQ(queued("access_granted"), 2);
}

TEST_F(AppLaunchTest, PointerTestGrowsTheStripBy2WhileTheTileUnderThePointerDoesNot) {
    auto& app = launch();
    loop().advance(0.2);
    const auto id = firstTile();
    const auto rects = app.tileRects();
    ASSERT_EQ(rects.count(id), 1u);
    const auto strip = rects.at(id);
    EXPECT_EQ(strip.width(), tileHitWidth(app.store.tiles->front(), false));
    EXPECT_EQ(strip.height(), tileSize + 8);

    pointAt(strip.maxX() + 1.5, strip.midY());
    EXPECT_TRUE(app.store.pointerTile(id));
    EXPECT_FALSE(app.tileAt(platform::ui::mouseLocation()));
    pointAt(strip.midX(), strip.midY());
    EXPECT_EQ(app.tileAt(platform::ui::mouseLocation()), id);
    pointAt(strip.maxX() + 3, strip.midY());
    EXPECT_FALSE(app.store.pointerTile(id));

    // Without the delegate the test answers false.
    auto test = app.store.pointerTile;
    pointAt(strip.midX(), strip.midY());
    delegate.reset();
    EXPECT_FALSE(test(id));
}

TEST_F(AppLaunchTest, QuitRequestEndsTheRunWithOnlyTheQuitEventQueued) {
    make();
    Application application(delegate);
    application.finishLaunching();
    EXPECT_TRUE(delegate->launchSteps.empty());
    loop().advance(0.1);
    EXPECT_FALSE(delegate->launchSteps.empty());
    const auto before = recorder->queue().size();

    application.requestQuit();
    EXPECT_FALSE(application.isTerminated());
    loop().advance(0.1);
    EXPECT_TRUE(application.isTerminated());
    EXPECT_EQ(queued("app_quit"), 1);
    EXPECT_EQ(recorder->queue().size(), before + 1);
    EXPECT_FALSE(recorder->sending());

    // A second request changes nothing.
    application.requestQuit();
    loop().advance(0.1);
    EXPECT_EQ(queued("app_quit"), 1);
}

TEST_F(AppLaunchTest, QuittingRemovesTheDictationNoteThisRunWrote) {
    make();
    Application application(delegate);
    application.finishLaunching();
    loop().advance(0.1);
    // The result window in front: the tile's chat is the dictation target.
    const auto chatPid = addApp(platform::sim::node("AXTextArea").id("Chat.input"), "Chat");
    const auto resultPid = addApp(platform::sim::node("AXTextArea").id("Docs.input"), "Docs");
    desktop->activate(chatPid);
    const auto chat = Place::current(false);
    desktop->activate(resultPid);
    const auto result = Place::current(false);
    ASSERT_TRUE(chat && result);
    delegate->store.changeTile(firstTile(), [&](Tile& tile) {
        tile.chat = *chat;
        tile.result = *result;
    });
    delegate->store.followFront();
    const auto note = delegate->store.notePath();
    EXPECT_EQ(slurp(note), std::to_string(chatPid));

    application.requestQuit();
    loop().advance(0.1);
    EXPECT_TRUE(application.isTerminated());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(note)));
}
