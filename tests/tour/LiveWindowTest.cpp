// The live window on a virtual X server started by the test: the pointer pressed at a tile's
// place on the real display reaches the simulated desktop as the person's input, the next
// frame is drawn, and an idle window draws nothing more.

#include "platform/stage/LiveWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>

#include "analytics/Analytics.h"
#include "app/TileAppDelegate.h"
#include "platform/defaults.h"
#include "platform/stage/Stage.h"
#include "platform/ui/Screen.h"
#include "support/MainLoop.h"
#include "support/ScopedEnv.h"
#include "support/TestFolder.h"
#include "support/VirtualDisplay.h"
#include "tour/XDisplay.h"

namespace {

constexpr const char* title = "Tovira live window test";

// Runs the main loop until `done` or `seconds` of real time passed; whether it was done.
bool runUntil(const std::function<bool()>& done, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        platform::RunLoop::main().runFor(0.02);
    }
    return true;
}

} // namespace

class LiveWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (VirtualDisplay::program().empty())
            GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
        display = std::make_unique<VirtualDisplay>();
        ASSERT_TRUE(display->ready()) << "Xvfb did not start";
        folder = freshTestFolder("live");
        useRealMainLoop();
        ASSERT_EQ(platform::stage::installDesktop(platform::stage::demoDesktop()), std::nullopt);
        recorder = std::make_unique<Analytics::Recorder>(Analytics::Settings{}, &defaults,
                                                         HangWatch::Ticks::byCaller);
        app = TileAppDelegate::make(defaults, recorder.get());
        app->store.noteFolder = folder;
        app->applicationDidFinishLaunching();
    }
    void TearDown() override {
        window.reset();
        app.reset();
        recorder.reset();
        platform::RunLoop::main().reset();
        display.reset();
    }

    std::unique_ptr<VirtualDisplay> display;
    std::filesystem::path folder;
    ScopedEnv home{"HOME", nullptr};
    platform::Defaults defaults;
    std::unique_ptr<Analytics::Recorder> recorder;
    std::shared_ptr<TileAppDelegate> app;
    std::unique_ptr<platform::stage::LiveWindow> window;
};

TEST_F(LiveWindowTest, AClickAtATileReachesTheSimulatedDesktopAndTheNextFrameChanges) {
    ASSERT_TRUE(platform::stage::LiveWindow::displayAvailable());
    std::string why;
    window = platform::stage::LiveWindow::open(title, &why);
    ASSERT_TRUE(window) << why;
    ASSERT_TRUE(runUntil([&] { return window->framesDrawn() >= 1; }));
    // The tile fades in; then the screen rests.
    runUntil([] { return false; }, 0.6);

    // The tile's body on the simulated screen (global points).
    const auto rects = app->tileRects();
    ASSERT_EQ(rects.size(), 1u);
    const auto rect = rects.begin()->second;
    const auto tile = platform::ui::Screens::toGlobal({rect.midX(), rect.midY()});

    auto x = XDisplay::open(display->name());
    ASSERT_TRUE(x);
    std::optional<XDisplay::Place> found;
    runUntil([&] { return (found = x->window(title)).has_value(); }, 5);
    ASSERT_TRUE(found) << "no window named " << title;
    const auto size = platform::stage::screenSize();
    const double scale = found->width / size.width;
    EXPECT_NEAR(found->height / size.height, scale, 0.01);

    const int framesBefore = window->framesDrawn();
    const int inputsBefore = window->inputsHandled();
    x->click(found->x + static_cast<int>(std::lround(tile.x * scale)),
             found->y + static_cast<int>(std::lround(tile.y * scale)));

    // Move, press and release reach the simulated desktop as the person's input.
    ASSERT_TRUE(runUntil([&] { return window->inputsHandled() >= inputsBefore + 3; }))
        << window->inputsHandled() - inputsBefore;
    const auto pointer = platform::stage::pointer();
    EXPECT_NEAR(pointer.x, tile.x, 2 / scale + 1);
    EXPECT_NEAR(pointer.y, tile.y, 2 / scale + 1);
    // The click on the empty tile pins the front window, and the next frame shows it.
    EXPECT_TRUE(runUntil([&] { return app->store.tiles->front().liveCount() == 1; }));
    EXPECT_TRUE(runUntil([&] { return window->framesDrawn() > framesBefore; }));

    // At rest nothing is drawn (the clock in the menu bar may turn one minute).
    runUntil([] { return false; }, 0.5);
    const int resting = window->framesDrawn();
    runUntil([] { return false; }, 1.5);
    EXPECT_LE(window->framesDrawn() - resting, 1);
}
