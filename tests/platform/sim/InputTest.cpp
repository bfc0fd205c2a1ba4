// Posted keyboard and mouse events on the simulated desktop.

#include "platform/events.h"
#include "support/DesktopTest.h"

using platform::Point;
using platform::ax::Element;
namespace events = platform::events;
namespace sim = platform::sim;

namespace {

// Puts two applications on the desktop whose windows don't overlap (x 0 to 600 and 700 to 1100),
// so the point of a click alone decides which application it hits. Chat is added first and stays
// in front after Other is added, which the tests for untargeted keys depend on.
class InputTest : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        sim::AppDescription chat;
        chat.name = "Chat";
        chat.focused = "field";
        // The label lies inside the button's frame, so a point over it has to resolve to the
        // pressable parent. Pressing retitles the button, which leaves a trace the click test can
        // read.
        chat.windows.push_back(
            sim::node("AXWindow")
                .id("chatWindow")
                .frame(0, 0, 600, 400)
                .child(sim::node("AXTextArea").id("field").frame(10, 300, 580, 80))
                .child(sim::node("AXButton")
                           .id("send")
                           .frame(500, 20, 80, 30)
                           .action("AXPress",
                                   {0, {sim::Effect::set("send", {{"AXTitle", std::string("pressed")}})}})
                           .child(sim::node("AXStaticText").id("sendLabel").frame(510, 25, 40, 20))));
        chat.windows.front().attributes["AXTitle"] = std::string("Chat");
        pid = desktop->addApp(chat);
        sim::AppDescription other;
        other.name = "Other";
        other.focused = "otherField";
        other.windows.push_back(
            sim::node("AXWindow")
                .id("otherWindow")
                .frame(700, 0, 400, 400)
                .child(sim::node("AXTextField").id("otherField").frame(710, 20, 300, 24)));
        otherPid = desktop->addApp(other);
        // The helpers dereference this optional without a check of their own. A fatal failure in
        // SetUp keeps the test body from running, so they only run with a source present.
        source = events::Source::create(events::SourceState::combinedSession);
        ASSERT_TRUE(source);
    }

    // Posts a press and a release, so each call adds two events. Without text the field gets what
    // the code and flags produce; with text it gets that text instead. A zero `to` sends through
    // the HID tap to the front application, any other value straight to that process.
    void key(std::uint16_t code, events::Flags flags = 0, std::u16string text = {}, platform::Pid to = 0) {
        for (bool down : {true, false}) {
            auto e = events::Event::keyboard(&*source, code, down);
            ASSERT_TRUE(e);
            e->setFlags(flags);
            if (!text.empty()) e->setUnicodeString(text);
            if (to)
                events::postToPid(to, *e);
            else
                events::post(events::TapLocation::hid, *e);
        }
    }

    void click(Point at) {
        for (auto type : {events::Type::leftMouseDown, events::Type::leftMouseUp})
            events::post(events::TapLocation::hid,
                         *events::Event::mouse(&*source, type, at, events::MouseButton::left));
    }

    // Turns a failed read or a non-text value into a marker string, so a comparison fails with a
    // readable message. An empty result therefore means the attribute was read and really is
    // empty.
    std::string value(std::string_view key) {
        auto r = element(key).copyAttribute("AXValue");
        return r.ok() ? r->asText().value_or("<not text>") : "<error>";
    }

    platform::Pid pid = 0, otherPid = 0;
    std::optional<events::Source> source;
};

TEST_F(InputTest, KeysEditTheFocusedFieldOfTheFrontApplication) {
    ASSERT_EQ(desktop->frontPid(), pid);
    key(4, events::shiftFlag); // H
    key(34);                   // i
    key(0, 0, u"!");           // a key event carrying its text
    EXPECT_EQ(value("field"), "Hi!");
    key(events::key::deleteKey);
    EXPECT_EQ(value("field"), "Hi");
    key(events::key::v, events::commandFlag); // a shortcut types nothing
    EXPECT_EQ(value("field"), "Hi");
    EXPECT_EQ(value("otherField"), "");
}

TEST_F(InputTest, ReturnSubmitsAndClearsShiftReturnBreaksTheLine) {
    key(0, 0, u"first");
    key(events::key::returnKey, events::shiftFlag);
    key(0, 0, u"second");
    EXPECT_EQ(value("field"), "first\nsecond");
    // Plain Return moves the whole text, line break included, into the sent list as one entry and
    // empties the field.
    key(events::key::returnKey);
    EXPECT_EQ(value("field"), "");
    EXPECT_EQ(desktop->sent(pid), std::vector<std::string>{"first\nsecond"});
    key(events::key::returnKey); // nothing to send
    EXPECT_EQ(desktop->sent(pid).size(), 1u);
}

TEST_F(InputTest, UnitsTypedOneByOneJoinSurrogatePairsAndBackspaceTakesAWholeCharacter) {
    // The string is three UTF-16 units: the letter and two surrogate halves. Each half arrives in
    // its own key event, so the field has to hold the first until the second completes the
    // character.
    for (char16_t unit : std::u16string(u"a😀"))
        key(0, 0, std::u16string(1, unit));
    EXPECT_EQ(value("field"), "a😀");
    // Three emoji of two units each and two joiners make eight units but one visible character,
    // and a single Delete has to remove them all.
    key(0, 0, u"👩‍👩‍👧");
    key(events::key::deleteKey);
    EXPECT_EQ(value("field"), "a😀");
}

TEST_F(InputTest, EventsPostedToAProcessReachItBehindTheFrontApplication) {
    key(0, 0, u"later", otherPid);
    EXPECT_EQ(value("otherField"), "later");
    EXPECT_EQ(value("field"), "");
    EXPECT_EQ(desktop->frontPid(), pid);
    key(events::key::returnKey, 0, {}, otherPid);
    EXPECT_EQ(desktop->sent(otherPid), std::vector<std::string>{"later"});
    auto posted = desktop->postedEvents();
    // Two key() calls, each a press and a release, give four events. One posted to a process
    // records its pid and no tap.
    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(posted[0].pid, otherPid);
    EXPECT_FALSE(posted[0].tap);
}

TEST_F(InputTest, ClickPressesTheElementUnderThePointAndBringsItsApplicationForward) {
    // Other is brought forward first; otherwise Chat would already be in front and the click would
    // prove nothing about activation.
    desktop->activate(otherPid);
    // The point (520, 30) is inside both the button (500 to 580, 20 to 50) and its label (510 to
    // 550, 25 to 45). Press and release are posted separately so the held-button bit and the
    // change of front application can be checked in between.
    auto down =
        events::Event::mouse(&*source, events::Type::leftMouseDown, {520, 30}, events::MouseButton::left);
    events::post(events::TapLocation::hid, *down);
    EXPECT_EQ(events::pressedMouseButtons() & 1u, 1u);
    EXPECT_EQ(desktop->frontPid(), pid);
    auto up = events::Event::mouse(&*source, events::Type::leftMouseUp, {520, 30}, events::MouseButton::left);
    events::post(events::TapLocation::hid, *up);
    EXPECT_EQ(events::pressedMouseButtons(), 0u);
    // The label under the point is not pressable: its button is.
    EXPECT_EQ(element("send").copyAttribute("AXTitle")->asText(), "pressed");
    EXPECT_EQ(events::pointerLocation(), (Point{520, 30}));
}

TEST_F(InputTest, ClickingAFieldFocusesIt) {
    click({720, 30});
    EXPECT_EQ(desktop->frontPid(), otherPid);
    // Chat starts with this field focused, so the focus is cleared first. Without that, the last
    // check would pass even if the click focused nothing.
    ASSERT_EQ(element("field").setAttribute("AXFocused", platform::ax::Value::boolean(false)),
              platform::ax::Error::success);
    EXPECT_EQ(Element::application(pid).copyAttribute("AXFocusedUIElement").error(),
              platform::ax::Error::noValue);
    click({100, 320});
    EXPECT_EQ(desktop->frontPid(), pid);
    EXPECT_EQ(Element::application(pid).copyAttribute("AXFocusedUIElement")->asElement(), element("field"));
}

TEST_F(InputTest, PointerWarpsAndModifierFlagsAreTheKeysHeld) {
    EXPECT_TRUE(events::warpCursor({12, 34}));
    EXPECT_EQ(events::pointerLocation(), (Point{12, 34}));
    desktop->setHeldFlags(events::shiftFlag);
    EXPECT_EQ(events::flagsState(events::SourceState::hidSystem), events::shiftFlag);
    EXPECT_EQ(events::modifierFlags(), events::shiftFlag);

    // With events switched off, the pointer position, a new source and a new key event all come
    // back empty instead of holding a default.
    desktop->setEventsAvailable(false);
    EXPECT_FALSE(events::pointerLocation());
    EXPECT_FALSE(events::Source::create(events::SourceState::hidSystem));
    EXPECT_FALSE(events::Event::keyboard(nullptr, 0, true));
}

} // namespace
