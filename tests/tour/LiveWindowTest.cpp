// The live window on a virtual X server started by the test: the pointer pressed at a tile's
// place on the real display reaches the simulated desktop as the person's input, the next
// frame is drawn, and an idle window draws nothing more; text copied on the display is pasted
// over the tile into its chat.

#include "platform/stage/LiveWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

#include "analytics/Analytics.h"
#include "app/TileAppDelegate.h"
#include "platform/defaults.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/Shell.h"
#include "platform/stage/Stage.h"
#include "platform/ui/Screen.h"
#include "platform/workspace.h"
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
        display = &sharedDisplay();
        ASSERT_TRUE(display->ready()) << "Xvfb did not start";
        display->enter();
        folder = freshTestFolder("live");
        useRealMainLoop();
        ASSERT_EQ(platform::stage::installDesktop(desktopFile()), std::nullopt);
        recorder = std::make_unique<Analytics::Recorder>(Analytics::Settings{}, &defaults,
                                                         HangWatch::Ticks::byCaller);
        app = TileAppDelegate::make(defaults, recorder.get());
        app->store.noteFolder = folder;
        app->applicationDidFinishLaunching();
    }
    virtual std::filesystem::path desktopFile() const { return platform::stage::demoDesktop(); }

    void TearDown() override {
        x.reset();
        window.reset();
        app.reset();
        recorder.reset();
        platform::RunLoop::main().reset();
        if (display) display->leave();
    }

    // One server for every test of the process: SDL keeps its connection to the display it
    // first opened until the process ends.
    static VirtualDisplay& sharedDisplay() {
        static VirtualDisplay shared;
        return shared;
    }

    VirtualDisplay* display = nullptr;
    std::filesystem::path folder;
    ScopedEnv home{"HOME", nullptr};
    platform::Defaults defaults;
    std::unique_ptr<Analytics::Recorder> recorder;
    std::shared_ptr<TileAppDelegate> app;
    std::unique_ptr<platform::stage::LiveWindow> window;

    // Opens the window and waits for its first picture and for the tile to fade in.
    void open() {
        ASSERT_TRUE(platform::stage::LiveWindow::displayAvailable());
        std::string why;
        window = platform::stage::LiveWindow::open(title, &why);
        ASSERT_TRUE(window) << why;
        ASSERT_TRUE(runUntil([&] { return window->framesDrawn() >= 1; }));
        runUntil([] { return false; }, 0.6);
        x = XDisplay::open(display->name());
        ASSERT_TRUE(x);
        runUntil([&] { return (place = x->window(title)).has_value(); }, 5);
        ASSERT_TRUE(place) << "no window named " << title;
        const auto size = platform::stage::screenSize();
        scale = place->width / size.width;
        EXPECT_NEAR(place->height / size.height, scale, 0.01);
    }
    // The tile's body on the simulated screen (global points).
    platform::Point tile() const {
        const auto rects = app->tileRects();
        EXPECT_EQ(rects.size(), 1u);
        if (rects.empty()) return {};
        const auto rect = rects.begin()->second;
        return platform::ui::Screens::toGlobal({rect.midX(), rect.midY()});
    }
    // A global point of the simulated screen on the display.
    int displayX(double at) const { return place->x + static_cast<int>(std::lround(at * scale)); }
    int displayY(double at) const { return place->y + static_cast<int>(std::lround(at * scale)); }

    std::unique_ptr<XDisplay> x;
    std::optional<XDisplay::Place> place;
    double scale = 1;
};

TEST_F(LiveWindowTest, AClickAtATileReachesTheSimulatedDesktopAndTheNextFrameChanges) {
    open();
    if (HasFatalFailure()) return;
    const auto tile = this->tile();

    const int framesBefore = window->framesDrawn();
    const int inputsBefore = window->inputsHandled();
    x->click(displayX(tile.x), displayY(tile.y));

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

    // The window shows the stage's picture.
    auto shown = platform::gfx::Image::fromRGBA(static_cast<int>(place->width),
                                                static_cast<int>(place->height), x->capture(*place));
    ASSERT_TRUE(shown);
    shown->writePNG((folder / "live-window.png").string());
    auto stage = platform::stage::picture(scale);
    ASSERT_TRUE(stage);
    auto expected = stage->scaled(shown->pixelWidth(), shown->pixelHeight());
    ASSERT_TRUE(expected);
    double difference = 0;
    for (int row = 0; row < shown->pixelHeight(); row += 3)
        for (int column = 0; column < shown->pixelWidth(); column += 3) {
            const auto a = shown->pixel(column, row), b = expected->pixel(column, row);
            difference += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
        }
    const double samples = std::ceil(shown->pixelHeight() / 3.0) * std::ceil(shown->pixelWidth() / 3.0) * 3;
    EXPECT_LT(difference / samples, 3) << "levels per channel, on average";
}

// A terminal whose chat records what is sent in it.
class LiveWindowPasteTest : public LiveWindowTest {
  protected:
    std::filesystem::path desktopFile() const override {
        return std::filesystem::path(TOVIRA_FIXTURES) / "desktops" / "terminal.json";
    }
};

TEST_F(LiveWindowPasteTest, TextCopiedOnTheDisplayIsPastedOverATileIntoItsChat) {
    open();
    if (HasFatalFailure()) return;
    platform::Pid terminal = 0;
    for (const auto& running : platform::Workspace::runningApplications())
        if (running.bundleIdentifier() == std::optional<std::string>("com.apple.Terminal"))
            terminal = running.processIdentifier();
    ASSERT_NE(terminal, 0);
    auto& desktop = platform::sim::Shell::current().desktop();

    // The click on the empty tile pins the terminal's chat in front.
    platform::stage::bringForward("Terminal");
    const auto tile = this->tile();
    x->click(displayX(tile.x), displayY(tile.y));
    ASSERT_TRUE(runUntil([&] { return app->store.tiles->front().liveCount() == 1; }));
    runUntil([] { return false; }, 0.6);

    // Another program of the display holds the words copied there; Super-V (Command-V) over
    // the tile types them into the chat and sends them.
    const std::string words = "Also clear the cookie on logout — ça va";
    ASSERT_TRUE(x->holdClipboard(words));
    x->move(displayX(tile.x), displayY(tile.y));
    ASSERT_TRUE(x->chord({"Super_L", "v"}));
    EXPECT_TRUE(runUntil(
        [&] {
            const auto sent = desktop.sent(terminal);
            return std::find(sent.begin(), sent.end(), words) != sent.end();
        },
        20))
        << "sent: " << ::testing::PrintToString(desktop.sent(terminal));
}
