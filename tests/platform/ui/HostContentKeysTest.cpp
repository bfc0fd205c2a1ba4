// The keys of a key panel's content: typed characters go into the focused field, Backspace,
// Return and Escape edit and end it, Command-V pastes the pasteboard's text and other shortcuts
// type nothing.

#include "platform/events.h"
#include "platform/Observable.h"
#include "platform/sim/Pasteboard.h"
#include "platform/ui/HostContent.h"
#include "support/DesktopTest.h"

#include <gtest/gtest.h>

using namespace platform::ui;
namespace events = platform::events;

namespace {

class HostContentKeysTest : public DesktopTest {
  protected:
    // One key-down handed to the content, and the rebuild it causes.
    void press(HostContent& content, std::uint16_t code, events::Flags flags = 0,
               std::string characters = "") {
        content.keyDown(key(code, flags, std::move(characters)));
        loop().drain();
    }
    Event key(std::uint16_t code, events::Flags flags = 0, std::string characters = "") {
        Event e;
        e.type = EventType::keyDown;
        e.keyCode = code;
        e.modifierFlags = flags;
        e.characters = std::move(characters);
        return e;
    }

    const FixedTextMeasurer measurer;
    platform::Observable<std::string> text{"ab"};
    int submits = 0, cancels = 0;
};

TEST_F(HostContentKeysTest, KeysEditTheFocusedField) {
    HostContent content(
        [this](Locals&) {
            FieldNode f;
            f.text = text.get();
            f.focusOnAppear = true;
            f.onChange = [this](const std::string& t) { text.set(t); };
            f.onSubmit = [this] { ++submits; };
            f.onCancel = [this] { ++cancels; };
            return field(std::move(f)).frame(120, 20).id("name");
        },
        {120, 20}, measurer);
    content.host().update();
    ASSERT_TRUE(content.host().hasFocus());

    press(content, 8, 0, "c");
    press(content, events::key::deleteKey);
    press(content, 8, events::shiftFlag, "C");
    EXPECT_EQ(text.get(), "abC");
    desktop->pasteboard()->copyText(" pasted");
    press(content, events::key::v, events::commandFlag, "v");
    press(content, 0, events::commandFlag, "a"); // Command-A types nothing
    press(content, 8, events::controlFlag, "c");
    EXPECT_EQ(text.get(), "abC pasted");
    press(content, events::key::enter, events::numericPadFlag);
    press(content, events::key::returnKey);
    press(content, events::key::escape);
    EXPECT_EQ(submits, 2);
    EXPECT_EQ(cancels, 1);
}

} // namespace
