// What tells the live window to draw again: the scene of the simulated screen changes with a
// window's title, the pointer, a panel's drawing and an open menu, and stays the same while
// nothing happens.

#include "platform/stage/Stage.h"

#include <gtest/gtest.h>

#include "analytics/Analytics.h"
#include "app/TileAppDelegate.h"
#include "platform/defaults.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/Shell.h"
#include "platform/ui/Panel.h"
#include "support/TestFolder.h"
#include "support/VirtualLoopTest.h"

class SceneWatchTest : public VirtualLoopTest {};

namespace {

// Content that reports the generation it is given (none: it cannot tell) and counts its drawings.
class Generations : public platform::ui::PanelContent {
  public:
    platform::gfx::Node draw(platform::gfx::Size size) override {
        ++draws;
        platform::gfx::Paint paint;
        paint.fill = platform::gfx::Color::rgb(0.2, 0.4, 0.9);
        return platform::gfx::Node::rect(platform::gfx::Rect({0, 0}, size), paint);
    }
    std::optional<std::uint64_t> generation() override { return value; }
    std::optional<std::uint64_t> value = 1;
    int draws = 0;
};

} // namespace

TEST_F(SceneWatchTest, APanelThatReportsItsGenerationIsComparedByItWithoutDrawing) {
    ASSERT_EQ(platform::stage::installDesktop(platform::stage::demoDesktop()), std::nullopt);
    namespace ui = platform::ui;
    auto panel = ui::Panel::make({100, 100, 200, 100}, ui::style::borderless | ui::style::nonactivatingPanel);
    auto content = std::make_shared<Generations>();
    panel->setContent(content);
    panel->orderFrontRegardless();

    platform::stage::SceneWatch watch;
    EXPECT_TRUE(watch.changed());
    EXPECT_FALSE(watch.changed());
    EXPECT_EQ(content->draws, 0);
    content->value = 2;
    EXPECT_TRUE(watch.changed());
    EXPECT_FALSE(watch.changed());

    // Another content of the same generation is another picture.
    auto other = std::make_shared<Generations>();
    other->value = 2;
    panel->setContent(other);
    content.reset();
    EXPECT_TRUE(watch.changed());
    EXPECT_FALSE(watch.changed());
    EXPECT_EQ(other->draws, 0);

    // A content that cannot tell is drawn to compare.
    other->value.reset();
    EXPECT_TRUE(watch.changed());
    EXPECT_FALSE(watch.changed());
    EXPECT_EQ(other->draws, 2);
    panel->orderOut();
}

TEST_F(SceneWatchTest, ChangesWithWhatTheScreenShowsAndOnlyThen) {
    ASSERT_EQ(platform::stage::installDesktop(platform::stage::demoDesktop()), std::nullopt);
    platform::Defaults defaults;
    Analytics::Recorder recorder(Analytics::Settings{}, &defaults, HangWatch::Ticks::byCaller);
    auto app = TileAppDelegate::make(defaults, &recorder);
    app->store.noteFolder = freshTestFolder("scene");
    app->applicationDidFinishLaunching();
    loop().advance(1);

    platform::stage::SceneWatch watch;
    EXPECT_TRUE(watch.changed());
    loop().advance(0.3);
    EXPECT_FALSE(watch.changed());

    // The pointer moves.
    platform::stage::moveMouse({700, 500});
    EXPECT_TRUE(watch.changed());
    EXPECT_FALSE(watch.changed());

    // An application renames its window.
    auto& desktop = platform::sim::Shell::current().desktop();
    desktop.rename(desktop.find("term.tab.claude"), "⠂ Fix the login flow");
    EXPECT_TRUE(watch.changed());
    EXPECT_FALSE(watch.changed());

    // The tile's panel draws something else: the hot key pins the terminal's chat into it.
    platform::stage::setModifiers(platform::events::controlFlag | platform::events::alternateFlag);
    platform::stage::keyDown(*platform::stage::keyNamed("p"),
                             platform::events::controlFlag | platform::events::alternateFlag);
    platform::stage::setModifiers(0);
    loop().advance(1);
    ASSERT_EQ(app->store.tiles->front().liveCount(), 1u);
    EXPECT_TRUE(watch.changed());
    loop().advance(0.5);
    EXPECT_FALSE(watch.changed());
    app.reset();
}
