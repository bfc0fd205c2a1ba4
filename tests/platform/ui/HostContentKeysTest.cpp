// The keys of a key panel's content, as the platform's text fields take them: a field that takes
// the focus has its text selected, typing replaces the selection, the arrows move the caret by
// characters (Shift extends), Backspace removes the selection or the character before the caret,
// Command-A selects all, Command-C copies and Command-V pastes, Return and Escape end the edit,
// and other shortcuts type nothing.

#include "platform/events.h"
#include "platform/Observable.h"
#include "platform/pasteboard.h"
#include "platform/sim/Pasteboard.h"
#include "platform/ui/HostContent.h"
#include "support/DesktopTest.h"

#include <gtest/gtest.h>

using namespace platform::ui;
namespace events = platform::events;

namespace {

class HostContentKeysTest : public DesktopTest {
  protected:
    Event key(std::uint16_t code, events::Flags flags = 0, std::string characters = "") {
        Event e;
        e.type = EventType::keyDown;
        e.keyCode = code;
        e.modifierFlags = flags;
        e.characters = std::move(characters);
        return e;
    }
    HostContent content{[this](Locals&) {
                            FieldNode f;
                            f.text = text.get();
                            f.focusOnAppear = true;
                            f.onChange = [this](const std::string& t) { text.set(t); };
                            f.onSubmit = [this] { ++submits; };
                            f.onCancel = [this] { ++cancels; };
                            return field(std::move(f)).frame(120, 20).id("name");
                        },
                        {120, 20},
                        measurer};
    std::optional<std::string> board() { return platform::pasteboard::Pasteboard::general().string(); }

    const FixedTextMeasurer measurer;
    platform::Observable<std::string> text{"Name"};
    int submits = 0, cancels = 0;
};

TEST_F(HostContentKeysTest, KeysEditTheFocusedFieldAtItsSelection) {
    using Sel = Host::Selection;
    content.host().update();
    ASSERT_TRUE(content.host().hasFocus());
    EXPECT_EQ(content.host().selection(), (Sel{0, 4})) << "the field takes the focus with its text selected";

    const events::Flags shift = events::shiftFlag, command = events::commandFlag;
    const std::string acute = "e\u0301"; // one character of three bytes
    struct Step {
        const char* what;
        Event event;
        std::string text;
        Sel selection;
    } steps[] = {
        {"Left collapses to the start", key(events::key::leftArrow), "Name", {0, 0}},
        {"Right moves one character", key(events::key::rightArrow), "Name", {1, 1}},
        {"Shift-Right extends", key(events::key::rightArrow, shift), "Name", {1, 2}},
        {"again", key(events::key::rightArrow, shift), "Name", {1, 3}},
        {"typing replaces the selection", key(7, shift, "X"), "NXe", {2, 2}},
        {"Shift-Left extends backwards", key(events::key::leftArrow, shift), "NXe", {2, 1}},
        {"Command-C copies and changes nothing", key(events::key::c, command, "c"), "NXe", {2, 1}},
        {"Backspace removes the selection", key(events::key::deleteKey), "Ne", {1, 1}},
        {"Command-A selects all", key(events::key::a, command, "a"), "Ne", {0, 2}},
        {"Command-V pastes over it", key(events::key::v, command, "v"), "X", {1, 1}},
        {"Right at the end stays", key(events::key::rightArrow), "X", {1, 1}},
        {"a character of several code points", key(0, 0, acute), "X" + acute, {4, 4}},
        {"Left steps over all of it", key(events::key::leftArrow), "X" + acute, {1, 1}},
        {"Shift-Right takes all of it", key(events::key::rightArrow, shift), "X" + acute, {1, 4}},
        {"Right collapses to the end", key(events::key::rightArrow), "X" + acute, {4, 4}},
        {"Backspace removes the whole character", key(events::key::deleteKey), "X", {1, 1}},
        {"Control and Option chords type nothing", key(8, events::controlFlag, "c"), "X", {1, 1}},
        {"nor does a tab", key(events::key::tab, 0, "\t"), "X", {1, 1}},
        {"Backspace at the start does nothing", key(events::key::leftArrow), "X", {0, 0}},
        {"", key(events::key::deleteKey), "X", {0, 0}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        content.keyDown(step.event);
        loop().drain();
        EXPECT_EQ(text.get(), step.text);
        EXPECT_EQ(content.host().selection(), step.selection);
        if (std::string(step.what).starts_with("Command-C")) {
            EXPECT_EQ(board(), "X");
            desktop->pasteboard()->copyText("X");
        }
    }
    // With nothing selected Command-C leaves the pasteboard as it is.
    desktop->pasteboard()->copyText("kept");
    content.keyDown(key(events::key::c, command, "c"));
    EXPECT_EQ(board(), "kept");

    content.keyDown(key(events::key::enter, events::numericPadFlag));
    content.keyDown(key(events::key::returnKey));
    content.keyDown(key(events::key::escape));
    EXPECT_EQ(submits, 2);
    EXPECT_EQ(cancels, 1);
}

TEST_F(HostContentKeysTest, TheSelectionIsDrawnBehindTheTextAndHidesTheCaret) {
    auto list = content.host().displayList(0);
    ASSERT_TRUE(list.find("selection"));
    const auto selected = list.find("selection")->frame;
    EXPECT_FALSE(list.find("caret")) << "a selection shows no caret";
    // "Name" at 13 pt is 26 points wide with the fixed measurer, drawn from the field's leading edge.
    EXPECT_EQ(selected, platform::gfx::Rect(0, 0, 26, 16.25)); // one line of 13 pt
    content.keyDown(key(events::key::rightArrow));
    list = content.host().displayList(0);
    EXPECT_FALSE(list.find("selection"));
    ASSERT_TRUE(list.find("caret"));
    EXPECT_DOUBLE_EQ(list.find("caret")->frame.minX(), selected.maxX());
}

} // namespace
