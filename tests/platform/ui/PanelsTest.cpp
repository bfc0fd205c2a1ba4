// Panels: where clicks land, key status, notifications and window drags.

#include "platform/ui/EventMonitor.h"
#include "platform/workspace.h"
#include "ShellTestSupport.h"

using namespace platform;
using GRect = platform::gfx::Rect;

namespace {

// Places panels and application windows on the simulated desktop and follows clicks, keys and
// drags to whichever of them should get the input. Panel frames have their origin at the bottom
// left of the screen, while input and application windows use global coordinates from the top
// left; global() converts a point from the first to the second. Input reaches a panel's content
// before the shell call returns, but the key and move notifications are posted to the main loop,
// so a test has to drain it before counting them.
class PanelsTest : public ShellTest {};

TEST_F(PanelsTest, ClickGoesToTopMostPanelAndFallsThroughOnesThatIgnoreTheMouse) {
    Pid other = window("Editor", 0, 0, 1440, 876);
    Pid second = window("Notes", 900, 0, 500, 300);
    desktop->activate(second);
    std::shared_ptr<RecordingContent> floating, normal;
    // The floating panel is above the normal one although that one came in later.
    auto top = panel(GRect(100, 400, 200, 200), ui::level::floating, floating);
    // The two overlap from x 150 to 300 and y 450 to 600, so a click at (200, 500) hits both and
    // the level decides.
    auto below = panel(GRect(150, 450, 200, 200), ui::level::normal, normal);
    int others = 0;
    ui::EventMonitor::addGlobal(ui::leftMouseDownMask, [&](const ui::Event&) { ++others; });

    shell().click(global(200, 500));
    EXPECT_EQ(floating->log, (std::vector<std::string>{"down", "up"}));
    EXPECT_TRUE(normal->log.empty());
    EXPECT_EQ(floating->events[0].window, top.get());
    // Measured from the panel's bottom-left corner: 200 - 100 and 500 - 400.
    EXPECT_DOUBLE_EQ(floating->events[0].locationInWindow.x, 100);
    EXPECT_DOUBLE_EQ(floating->events[0].locationInWindow.y, 100);
    EXPECT_EQ(floating->events[0].clickCount, 1);
    EXPECT_FALSE(floating->events[0].sourcePid); // the user's own click
    EXPECT_EQ(others, 0);
    EXPECT_EQ(desktop->frontPid(), second); // a non-activating panel leaves the front application in front

    top->setIgnoresMouseEvents(true);
    shell().click(global(200, 500));
    EXPECT_EQ(normal->log, (std::vector<std::string>{"down", "up"}));
    EXPECT_EQ(floating->log.size(), 2u);

    below->setIgnoresMouseEvents(true);
    // With both panels letting the mouse through, the click falls to the window below. That is the
    // Editor's, as the Notes window starts only at x 900.
    shell().click(global(200, 500));
    EXPECT_EQ(others, 1);                  // it went to another application
    EXPECT_EQ(desktop->frontPid(), other); // whose window came forward
    EXPECT_EQ(normal->log.size(), 2u);

    // An ordered-out panel takes nothing either.
    below->setIgnoresMouseEvents(false);
    below->orderOut();
    // The panel accepts the mouse again, so being ordered out is the only thing that keeps this
    // click from it.
    shell().click(global(200, 500));
    EXPECT_EQ(normal->log.size(), 2u);
    EXPECT_EQ(others, 2);
}

TEST_F(PanelsTest, DoubleClickCountsAndOwnPostedClicksCarryTheSourceProcess) {
    std::shared_ptr<RecordingContent> content;
    auto p = panel(GRect(100, 100, 100, 100), ui::level::floating, content);
    shell().click(global(150, 150));
    loop().advance(0.2);
    shell().click(global(151, 151));
    ASSERT_EQ(content->events.size(), 4u);
    // Each click logs a press and a release, so index 2 is the second press. It came 0.2 seconds
    // later and one point away, which still counts as a double click.
    EXPECT_EQ(content->events[2].clickCount, 2);
    loop().advance(0.6);
    shell().click(global(151, 151));
    // After 0.6 seconds the count starts again at 1, although the pointer has not moved.
    EXPECT_EQ(content->events[4].clickCount, 1);

    // A click this process posts itself carries its process identifier.
    auto e = events::Event::mouse(nullptr, events::Type::leftMouseDown, global(150, 150),
                                  events::MouseButton::left);
    events::post(events::TapLocation::hid, *e);
    // Six events from the three clicks and one more, since only a press is posted here, with no
    // release.
    ASSERT_EQ(content->events.size(), 7u);
    EXPECT_EQ(content->events[6].sourcePid, desktop->ownPid());
}

TEST_F(PanelsTest, HoverEntersAndExits) {
    std::shared_ptr<RecordingContent> content;
    auto p = panel(GRect(100, 100, 100, 100), ui::level::floating, content);
    shell().moveMouse(global(150, 150));
    // A move within the panel adds nothing: entering is reported once, until the pointer leaves.
    shell().moveMouse(global(160, 150));
    shell().moveMouse(global(500, 500));
    EXPECT_EQ(content->log, (std::vector<std::string>{"entered", "exited"}));
}

// A panel whose right to become key can be switched while it is on screen, so one test can cover
// both the refusal and the grant.
class KeyablePanel : public ui::Panel {
  public:
    KeyablePanel(gfx::Rect r, ui::StyleMask s) : ui::Panel(r, s) {}
    bool canBecomeKey() const override { return allowsKey; }
    bool allowsKey = false;
};

TEST_F(PanelsTest, KeyPanelGetsKeysAndResignsWhenAnotherApplicationIsClicked) {
    Pid app = window("Editor", 0, 0, 1440, 876);
    desktop->activate(app);
    auto p = ui::makePanel<KeyablePanel>(GRect(100, 100, 100, 100), ui::style::nonactivatingPanel);
    auto content = std::make_shared<RecordingContent>();
    p->setContent(content);
    p->orderFrontRegardless();
    int resigned = 0;
    auto token = p->observeDidResignKey([&] { ++resigned; });

    p->makeKey();
    EXPECT_FALSE(p->isKey()); // it may not become key yet
    p->allowsKey = true;
    p->makeKey();
    EXPECT_TRUE(p->isKey());
    shell().keyDown(events::key::a);
    EXPECT_EQ(content->log, (std::vector<std::string>{"key"}));
    EXPECT_EQ(content->events[0].characters, "a");
    // A key that types a character of its own hands it on whole.
    auto typed = events::Event::keyboard(nullptr, 0, true);
    ASSERT_TRUE(typed);
    // Three UTF-16 units, the second character being a surrogate pair. They arrive as one event
    // with the whole text in UTF-8, not as one event per unit.
    typed->setUnicodeString(u"\u00e9\U0001F600");
    events::post(events::TapLocation::hid, *typed);
    ASSERT_EQ(content->events.size(), 2u);
    EXPECT_EQ(content->events[1].characters, "\u00e9\U0001F600");

    shell().click(global(700, 500)); // the editor's window
    EXPECT_FALSE(p->isKey());
    EXPECT_EQ(resigned, 0); // delivered on the main loop
    // Key status changes at once, but its notification waits in the loop until this call.
    loop().drain();
    EXPECT_EQ(resigned, 1);

    p->removeObserver(token);
    // Gains and gives up key status once more, to show that the removed observer is not told.
    p->makeKey();
    p->resignKey();
    loop().drain();
    EXPECT_EQ(resigned, 1);
}

TEST_F(PanelsTest, WindowDragMovesThePanelAndPostsMoves) {
    struct Dragging : RecordingContent {
        void mouseDown(const ui::Event& e) override {
            RecordingContent::mouseDown(e);
            // From here the drag owns the mouse: later drags and the release move the panel and do
            // not reach the content.
            e.window->performDrag(e);
        }
    };
    auto p = ui::Panel::make(GRect(100, 100, 100, 100), ui::style::borderless);
    auto content = std::make_shared<Dragging>();
    p->setContent(content);
    p->orderFrontRegardless();
    int moves = 0;
    p->observeDidMove([&] { ++moves; });

    shell().mouseDown(global(150, 150));
    shell().dragMouse(global(170, 140));
    shell().dragMouse(global(180, 130));
    shell().mouseUp(global(180, 130));
    // The pointer went from (150, 150) to (180, 130), so the origin moves by +30 and -20, from
    // (100, 100) to (130, 80).
    EXPECT_EQ(p->frame(), GRect(130, 80, 100, 100));
    loop().drain();
    // One notification for each of the two drags; the release at the same point adds none.
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(content->log, (std::vector<std::string>{"down"})); // the drag took the rest

    // A panel movable by its background follows a press of its own.
    auto movable = ui::Panel::make(GRect(400, 400, 50, 50), ui::style::borderless);
    movable->setMovableByWindowBackground(true);
    movable->orderFrontRegardless();
    shell().mouseDown(global(410, 410));
    shell().dragMouse(global(420, 400));
    shell().mouseUp(global(420, 400));
    shell().dragMouse(global(500, 300)); // no button: nothing moves
    // Only the drag made with the button down counts: +10 and -10 from (400, 400).
    EXPECT_EQ(movable->frame(), GRect(410, 390, 50, 50));

    EXPECT_EQ(p->screen()->displayID, ui::Screens::all().front().displayID);
    // Adds the dragged panel's origin: 130 + 10 and 80 + 10.
    EXPECT_EQ(p->convertToScreen({10, 10}), (gfx::Point{140, 90}));
    // Turns y over within the panel's height, 100 - 10 = 90, since content is measured from the
    // top.
    EXPECT_EQ(p->contentPoint({10, 10}), (gfx::Point{10, 90}));
}

TEST_F(PanelsTest, WindowListShowsThisApplicationsWindowsByLayer) {
    Pid app = window("Editor", 0, 0, 800, 600);
    std::shared_ptr<RecordingContent> content;
    auto p = panel(GRect(100, 700, 50, 40), ui::level::floating, content);
    auto hidden = panel(GRect(300, 300, 50, 40), ui::level::floating, content);
    hidden->orderOut();
    auto list = workspaceBackend()->windowList(true);
    ASSERT_TRUE(list);
    // The visible panel and the Editor's window; the panel that was ordered out is not listed. The
    // higher layer comes first.
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].ownerPid, desktop->ownPid());
    EXPECT_EQ((*list)[0].layer, ui::level::floating);
    // The panel's top edge is at 700 + 40 = 740 from the bottom of a 900-point screen, which is
    // 160 from its top.
    EXPECT_EQ((*list)[0].bounds, (Rect{{100, 160}, {50, 40}})); // global coordinates
    EXPECT_EQ((*list)[1].ownerPid, app);
    EXPECT_EQ((*list)[1].layer, 0);
}

TEST_F(PanelsTest, ClickMakesAPanelKeyUnlessOnlyWhenNeeded) {
    auto p = ui::Panel::make(GRect(100, 100, 100, 100), ui::style::titled);
    p->setContent(std::make_shared<RecordingContent>());
    p->orderFrontRegardless();
    p->setBecomesKeyOnlyIfNeeded(true);
    shell().click(global(150, 150));
    EXPECT_FALSE(p->isKey());
    p->setBecomesKeyOnlyIfNeeded(false);
    shell().click(global(150, 150));
    EXPECT_TRUE(p->isKey());
    p->orderOut();
    // Ordering a panel out takes its key status away as well.
    EXPECT_FALSE(p->isKey());
}

} // namespace
