// Event monitors, the hot key and the global input state.

#include "platform/ui/EventMonitor.h"
#include "platform/ui/HotKey.h"
#include "ShellTestSupport.h"

using namespace platform;

namespace {

// Feeds simulated keys and clicks to the shell and checks who hears of them: a global monitor, a
// local monitor, the hot key handler or the front application. Who gets a key depends on state set
// up beforehand, namely which application is active and whether a panel of this one is key.
// Callbacks have already run when the shell call returns, so the tests read the captured lists at
// once, without draining the loop.
class MonitorsTest : public ShellTest {};

TEST_F(MonitorsTest, GlobalMonitorSeesFlagsChangedInAnotherApplication) {
    Pid app = window("Editor", 0, 0, 800, 600);
    desktop->activate(app);
    std::vector<ui::Event> seen;
    auto token =
        ui::EventMonitor::addGlobal(ui::flagsChangedMask, [&](const ui::Event& e) { seen.push_back(e); });
    ASSERT_TRUE(token);
    // The clock stands at 1000 when the test begins, so these two seconds give the timestamp 1002
    // expected below.
    loop().advance(2);
    shell().setModifiers(events::shiftFlag);
    shell().keyDown(events::key::a, events::shiftFlag); // not in the mask
    shell().setModifiers(0);
    // One event for Shift going down and one for its release; the key press between them is
    // filtered out by the mask.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, ui::EventType::flagsChanged);
    EXPECT_EQ(seen[0].modifierFlags, events::shiftFlag);
    EXPECT_NEAR(seen[0].timestamp, 1002, 1e-6); // seconds since the system started
    EXPECT_EQ(seen[1].modifierFlags, 0u);
    EXPECT_EQ(ui::modifierFlags(), 0u);

    ui::EventMonitor::remove(*token);
    shell().setModifiers(events::commandFlag);
    // Removing the monitor stops the callback only; the global modifier state goes on following
    // the keyboard.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(ui::modifierFlags(), events::commandFlag);
}

TEST_F(MonitorsTest, LocalMonitorSwallowsAKeyOfThisApplication) {
    auto p = ui::makePanel<ui::Panel>(gfx::Rect(100, 100, 100, 100), ui::style::titled);
    auto content = std::make_shared<RecordingContent>();
    p->setContent(content);
    p->orderFrontRegardless();
    p->makeKey();
    // The keys below reach this application only through its key panel, so nothing after this
    // would mean anything if it failed.
    ASSERT_TRUE(p->isKey());
    std::vector<std::uint16_t> localKeys;
    int globalKeys = 0;
    ui::EventMonitor::addGlobal(ui::keyDownMask, [&](const ui::Event&) { ++globalKeys; });
    ui::EventMonitor::addLocal(ui::keyDownMask, [&](const ui::Event& e) -> std::optional<ui::Event> {
        localKeys.push_back(e.keyCode);
        // An empty result swallows the event; returning it passes it on to the panel. The monitor
        // itself sees both keys either way.
        if (e.keyCode == events::key::escape) return std::nullopt;
        return e;
    });
    shell().keyDown(events::key::escape);
    shell().keyDown(events::key::a);
    EXPECT_EQ(localKeys, (std::vector<std::uint16_t>{events::key::escape, events::key::a}));
    EXPECT_EQ(content->log, (std::vector<std::string>{"key"})); // only the one let through
    EXPECT_EQ(content->events[0].keyCode, events::key::a);
    // A global monitor hears only what goes to other applications, so keys meant for the own panel
    // do not count.
    EXPECT_EQ(globalKeys, 0);

    // With no key panel and another application in front the keys are that one's.
    p->resignKey();
    Pid app = window("Editor", 0, 0, 800, 600);
    desktop->activate(app);
    shell().keyDown(events::key::escape);
    EXPECT_EQ(globalKeys, 1);
    EXPECT_EQ(localKeys.size(), 2u);
}

TEST_F(MonitorsTest, MouseDownMasksAndRefusedMonitors) {
    std::vector<ui::EventType> seen;
    ui::EventMonitor::addGlobal(ui::leftMouseDownMask | ui::rightMouseDownMask,
                                [&](const ui::Event& e) { seen.push_back(e.type); });
    shell().click({10, 10});
    shell().click({10, 10}, events::MouseButton::right);
    EXPECT_EQ(seen,
              (std::vector<ui::EventType>{ui::EventType::leftMouseDown, ui::EventType::rightMouseDown}));
    // A mask has one bit at the position of the event type's number: 0xA is bits 1 and 3, 0x1000
    // is bit 12 and 0x400 is bit 10.
    EXPECT_EQ(ui::leftMouseDownMask | ui::rightMouseDownMask, 0xAu);
    EXPECT_EQ(ui::flagsChangedMask, 0x1000u);
    EXPECT_EQ(ui::keyDownMask, 0x400u);
    // The notices that a tap was turned off have numbers beyond the mask: no bit.
    EXPECT_EQ(ui::maskOf(ui::EventType::tapDisabledByTimeout), 0u);

    shell().mouseDown({10, 10});
    // Bit 0 stands for the left button.
    EXPECT_EQ(ui::pressedMouseButtons() & 1, 1u);
    shell().mouseUp({10, 10});
    EXPECT_EQ(ui::pressedMouseButtons(), 0u);

    shell().setMonitorsRefused(true);
    // A refused monitor shows as an empty result, for global and local ones alike.
    EXPECT_FALSE(ui::EventMonitor::addGlobal(ui::keyDownMask, [](const ui::Event&) {}));
    EXPECT_FALSE(ui::EventMonitor::addLocal(ui::keyDownMask, [](const ui::Event& e) { return e; }));
}

TEST_F(MonitorsTest, HotKeyReachesOnlyThisApplicationWithItsIdentifier) {
    Pid app = window("Editor", 0, 0, 800, 600);
    desktop->activate(app);
    std::vector<std::uint16_t> frontKeys;
    desktop->setKeyHook(app, [&](sim::Desktop&, const events::Event& e) {
        // Only presses are recorded, so the sizes checked below count key presses that reached the
        // front application.
        if (e.type() == events::Type::keyDown) frontKeys.push_back(e.keyCode());
        return false;
    });
    std::vector<ui::HotKeyID> pressed;
    EXPECT_EQ(ui::HotKeys::installHandler([&](const ui::HotKeyEvent& e) {
                  ui::HotKeyID id;
                  EXPECT_EQ(e.identifier(id), ui::noErr);
                  pressed.push_back(id);
                  return ui::noErr;
              }),
              ui::noErr);
    const std::uint16_t p = 35;
    auto ref = ui::HotKeys::registerHotKey(p, ui::hotKeyModifier::control | ui::hotKeyModifier::option,
                                           {ui::fourCharCode("TVTL"), 1});
    ASSERT_TRUE(ref);
    // The chord alone decides: the same key and modifiers are refused even under a different
    // signature and number.
    EXPECT_FALSE(ui::HotKeys::registerHotKey(p, ui::hotKeyModifier::control | ui::hotKeyModifier::option,
                                             {ui::fourCharCode("XXXX"), 2})); // taken

    shell().keyDown(p, events::controlFlag | events::alternateFlag);
    ASSERT_EQ(pressed.size(), 1u);
    // The code packs the four letters from the highest byte down: T 54, V 56, T 54, L 4C.
    EXPECT_EQ(pressed[0], (ui::HotKeyID{0x5456544C, 1}));
    // A press taken as the hot key is not passed on to the front application.
    EXPECT_TRUE(frontKeys.empty());

    // Other chords of the key reach the front application.
    shell().keyDown(p, events::controlFlag);
    // The modifiers must match exactly: one too few and one too many both go to the front
    // application, which makes two.
    shell().keyDown(p, events::controlFlag | events::alternateFlag | events::shiftFlag);
    EXPECT_EQ(pressed.size(), 1u);
    EXPECT_EQ(frontKeys.size(), 2u);

    ui::HotKeys::unregisterHotKey(*ref);
    shell().keyDown(p, events::controlFlag | events::alternateFlag);
    EXPECT_EQ(pressed.size(), 1u);
    // Once unregistered, the chord is an ordinary key again and becomes the third press the front
    // application sees.
    EXPECT_EQ(frontKeys.size(), 3u);

    EXPECT_FALSE(ui::isSecureEventInputEnabled());
    shell().setSecureInput(true);
    EXPECT_TRUE(ui::isSecureEventInputEnabled());
}

} // namespace
