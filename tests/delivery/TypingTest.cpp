// Typing text, posting keys, pasting pictures and inserting text into a chat
// application that stays in the background.

#include <cmath>
#include <map>

#include "delivery/Delivery.h"
#include "delivery/DeliveryTestBase.h"
#include "platform/log.h"
#include "platform/pasteboard.h"
#include "platform/sim/Pasteboard.h"

namespace events = platform::events;
namespace pb = platform::pasteboard;
using platform::ax::Value;

namespace {

using TypingTest = DeliveryTest;

// Checks how Delivery types text, posts keys, pastes pictures and inserts text while the chat
// stays behind the browser. The fixture's run gives the virtual seconds a task took, so waits are
// compared to fractions of a millisecond. Posted keys collect in received, a key down followed by
// its key up, which is why even indexes are the downs. What the chat then holds, submits or gets
// pasted is compared separately.
TEST_F(TypingTest, ALineBreakIsShiftReturnAndNeverSubmits) {
    auto task = Delivery::type("a\nb", chatPid);
    double took = run(task);
    EXPECT_EQ(inputValue(), "a\nb");
    EXPECT_TRUE(desktop->sent(chatPid).empty());
    EXPECT_EQ(desktop->frontPid(), browserPid);
    ASSERT_EQ(received.size(), 6u);
    // a (down, up), Shift+Return (down, up), b (down, up)
    EXPECT_EQ(received[0].text, u"a");
    EXPECT_EQ(received[0].key, 0);
    EXPECT_EQ(received[0].flags, 0u);
    // Text and the Shift+Return between lines are made with different source states, and both are
    // pinned here.
    EXPECT_EQ(received[0].source, events::SourceState::hidSystem);
    EXPECT_EQ(received[1].type, events::Type::keyUp);
    EXPECT_EQ(received[2].key, events::key::returnKey);
    EXPECT_EQ(received[2].flags, events::shiftFlag);
    EXPECT_EQ(received[2].source, events::SourceState::combinedSession);
    // The break acts through its key and flag alone; text on the event could be inserted as a
    // character as well.
    EXPECT_TRUE(received[2].text.empty());
    EXPECT_EQ(received[4].text, u"b");
    // 1 ms after the chunk of a, 2 ms after its line; the same for b.
    EXPECT_NEAR(received[2].at - received[0].at, 0.003, 1e-9);
    EXPECT_NEAR(took, 0.006, 1e-9);
}

TEST_F(TypingTest, LineEndingsAndEmptyLines) {
    // The seconds follow from 2 ms for a line, even an empty one, and 1 ms for a chunk. "a\n\nb"
    // has three lines and two chunks, so 6 + 2 = 8 ms; "a\n" has two lines and one chunk, so 5 ms.
    struct Case {
        std::string text;
        std::string value;
        int lineBreaks;
        double seconds;
    } cases[] = {
        {"", "", 0, 0.002},
        {"a\r\nb", "a\nb", 1, 0.006},
        {"a\rb", "a\nb", 1, 0.006}, // a lone carriage return breaks the line too
        {"a\n\nb", "a\n\nb", 2, 0.008},
        {"a\n", "a\n", 1, 0.005},
    };
    for (const auto& c : cases) {
        // Typing adds to what the input holds, so without this a case would be compared with the
        // text of the one before it.
        ASSERT_EQ(element("input").setAttribute("AXValue", Value::text("")), platform::ax::Error::success);
        received.clear();
        auto task = Delivery::type(c.text, chatPid);
        double took = run(task);
        EXPECT_EQ(inputValue(), c.value) << c.text;
        int breaks = 0;
        for (const auto& r : keyDowns())
            if (r.key == events::key::returnKey) {
                EXPECT_EQ(r.flags, events::shiftFlag);
                ++breaks;
            } else {
                // A carriage return must become the key with Shift, not slip through as a typed
                // character.
                EXPECT_NE(r.text, u"\r");
            }
        EXPECT_EQ(breaks, c.lineBreaks) << c.text;
        EXPECT_NEAR(took, c.seconds, 1e-9) << c.text;
    }
    EXPECT_TRUE(desktop->sent(chatPid).empty());
}

TEST_F(TypingTest, LongLinesGoOutInChunksOfFortyUnits) {
    std::string text(100, 'x');
    auto task = Delivery::type(text, chatPid);
    run(task);
    EXPECT_EQ(inputValue(), text);
    std::map<long, int> perMoment; // units posted at each virtual instant (in 0.1 ms)
    // Chunks lie 1 ms apart, which is 10 of these units, so rounding removes floating-point noise
    // without merging two chunks.
    for (const auto& r : keyDowns())
        ++perMoment[std::lround(r.at * 10000)];
    std::vector<int> chunks;
    for (auto [at, n] : perMoment)
        chunks.push_back(n);
    EXPECT_EQ(chunks, (std::vector<int>{40, 40, 20}));
    // Each of the 100 units has its own key down and key up.
    EXPECT_EQ(received.size(), 200u);
}

TEST_F(TypingTest, CharactersBeyondTheBasicPlaneGoAsTwoUnits) {
    auto task = Delivery::type("😀", chatPid);
    run(task);
    ASSERT_EQ(received.size(), 4u);
    // The emoji is a surrogate pair in UTF-16. Each half gets its own down and up, making 4
    // events, and the input must join the halves again.
    EXPECT_EQ(received[0].text, std::u16string(1, u"😀"[0]));
    EXPECT_EQ(received[2].text, std::u16string(1, u"😀"[1]));
    EXPECT_EQ(inputValue(), "😀");
}

// The flags given replace the modifiers the user is holding. If a held Shift leaked in, a Return
// meant to submit would arrive as a line break.
TEST_F(TypingTest, PostKeyPostsExactlyTheGivenFlags) {
    desktop->setHeldFlags(events::shiftFlag); // keys the user holds do not leak in
    Delivery::postKey(events::key::deleteKey, 0, chatPid);
    Delivery::postKey(events::key::v, events::commandFlag, chatPid);
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0].flags, 0u);
    EXPECT_EQ(received[2].key, events::key::v);
    EXPECT_EQ(received[2].flags, events::commandFlag);
    EXPECT_EQ(received[3].type, events::Type::keyUp);
    desktop->setEventsAvailable(false); // events that cannot be made are skipped
    Delivery::postKey(events::key::returnKey, 0, chatPid);
    EXPECT_EQ(received.size(), 4u);
}

class PasteTest : public DeliveryTest {
  protected:
    void SetUp() override {
        DeliveryTest::SetUp();
        // Unequal sides and one coloured pixel let the comparisons after decoding check shape and
        // content, not just that some picture arrived.
        picture = *platform::gfx::Image::bitmap(5, 3);
        picture.setPixel(2, 1, {0, 128, 0, 255});
    }
    // Counts V key downs with Command and no other flag since the test began, so a second paste in
    // one test adds to the first.
    int commandVs() {
        int n = 0;
        for (const auto& r : keyDowns())
            n += r.key == events::key::v && r.flags == events::commandFlag;
        return n;
    }
    platform::gfx::Image picture;
    platform::CapturedLog log;
};

TEST_F(PasteTest, LeavesPNGAndTIFFAndTheApplicationGetsThePicture) {
    desktop->pasteboard()->copyText("the user's clipboard");
    auto task = Delivery::paste(picture, chatPid);
    double took = run(task);
    // The write comes at 0.35 s and the check at 0.43 s, which leaves 0.45 s after the check
    // before the task ends.
    EXPECT_NEAR(took, 0.88, 1e-6);
    EXPECT_TRUE(task.result());
    auto board = pb::Pasteboard::general();
    // The user's text is gone and is not put back: the picture stays on the pasteboard after the
    // paste.
    EXPECT_EQ(board.types(), (std::vector<std::string>{"public.png", "public.tiff"}));
    EXPECT_EQ(platform::gfx::Image::decode(*board.data(pb::pngType)), picture);
    auto pictures = desktop->pastedPictures(chatPid);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(platform::gfx::Image::decode(pictures[0]), picture);
    EXPECT_EQ(commandVs(), 1);
    EXPECT_EQ(desktop->frontPid(), browserPid);
    EXPECT_TRUE(log.contains("picture pasted (attempt 1)"));
}

TEST_F(PasteTest, AnotherWriterMakesItWriteAgain) {
    auto task = Delivery::paste(picture, chatPid);
    // The user copies text between the write (0.35 s) and the check (0.43 s).
    loop().addTimer(0.40, false, [this] { desktop->pasteboard()->copyText("copied meanwhile"); });
    run(task);
    EXPECT_TRUE(task.result());
    EXPECT_TRUE(log.contains("picture pasted (attempt 2)"));
    // The overwritten first attempt ends without a paste, so the picture arrives once, not twice.
    EXPECT_EQ(desktop->pastedPictures(chatPid).size(), 1u);
    // The second write replaced the copied text, so the pasteboard offers no string any more.
    EXPECT_FALSE(pb::Pasteboard::general().string());
}

TEST_F(PasteTest, GivesUpAfterFourOverwrittenWrites) {
    auto task = Delivery::paste(picture, chatPid);
    // The writers come at 0.40, 0.48, 0.56 and 0.64 s, one within each of the four attempts, so no
    // check finds the picture still there.
    for (int i = 0; i < 4; ++i)
        loop().addTimer(0.40 + 0.08 * i, false,
                        [this, i] { desktop->pasteboard()->copyText("writer " + std::to_string(i)); });
    run(task);
    EXPECT_FALSE(task.result());
    EXPECT_TRUE(log.contains("picture: the clipboard kept changing, not pasted"));
    // Command+V must not be pressed now, as it would paste the other writer's text into the chat.
    EXPECT_EQ(commandVs(), 0);
    EXPECT_EQ(pb::Pasteboard::general().string(), "writer 3"); // the last writer's content stays
}

TEST_F(PasteTest, WithoutPNGOnlyTheTIFFIsSetAndWithoutDataNothingIsPasted) {
    desktop->pasteboard()->setPNGConversionFails(true);
    auto task = Delivery::paste(picture, chatPid);
    run(task);
    auto board = pb::Pasteboard::general();
    // The PNG type is still listed although it has no data, so a reader must look at the data and
    // not trust the list of types.
    EXPECT_EQ(board.types(), (std::vector<std::string>{"public.png", "public.tiff"}));
    EXPECT_FALSE(board.data(pb::pngType));
    EXPECT_TRUE(board.data(pb::tiffType));
    EXPECT_EQ(desktop->pastedPictures(chatPid).size(), 1u); // the application reads the TIFF

    auto empty = Delivery::paste(platform::gfx::Image(), chatPid);
    run(empty);
    EXPECT_FALSE(empty.result());
    EXPECT_TRUE(log.contains("picture: no data to paste"));
    // The one counted here is from the first paste; an image without data ends before the key is
    // pressed.
    EXPECT_EQ(commandVs(), 1);
}

TEST_F(DeliveryTest, InsertReportsWhetherTheValueChanged) {
    // Accepts the set but keeps its value, which separates a successful answer from a real change.
    desktop->addChild(
        desktop->find("chatWindow"),
        platform::sim::node("AXGroup").id("stubborn").value(std::string("x")).canSet("AXSelectedText"));
    desktop->addChild(desktop->find("chatWindow"),
                      platform::sim::node("AXStaticText").id("label").value(std::string("y")));
    ASSERT_EQ(element("input").setAttribute("AXValue", Value::text("ac")), platform::ax::Error::success);
    // An empty selection at position 1 puts the caret between a and c, so inserting b must give
    // "abc" and not add at the end.
    ASSERT_EQ(element("input").setAttribute("AXSelectedTextRange", Value::range({1, 0})),
              platform::ax::Error::success);

    auto inserted = Delivery::insert("b", element("input"));
    // The change is seen at the first look, so no time passes.
    EXPECT_NEAR(run(inserted), 0, 1e-9);
    EXPECT_TRUE(inserted.result());
    EXPECT_EQ(inputValue(), "abc");

    auto unchanged = Delivery::insert("z", element("stubborn")); // the set succeeds, the value stays
    // The value is given 8 waits of 15 ms to change, 0.12 s in all, before the insertion counts as
    // failed.
    EXPECT_NEAR(run(unchanged), 8 * 0.015, 1e-6);
    EXPECT_FALSE(unchanged.result());

    // The label does not take the attribute at all; this must end as false just like a set that
    // has no effect.
    auto refused = Delivery::insert("z", element("label"));
    run(refused);
    EXPECT_FALSE(refused.result());
    EXPECT_EQ(Delivery::value(element("label")), "y");
    EXPECT_EQ(Delivery::value(element("chatWindow")), std::nullopt);
}

} // namespace
