// Where another application's keys would land, and what its input holds
// after typing.

#include "delivery/Delivery.h"
#include "delivery/DeliveryTestBase.h"
#include "platform/log.h"

namespace events = platform::events;
namespace sim = platform::sim;
using platform::ax::Value;

namespace {

// Adds a web page with several focus targets beside the base fixture's Chat. The focus tests work
// on the page through webPid, while setInput(), backspaces() and the typing checks work on Chat's
// plain input.
class InputChecksTest : public DeliveryTest {
  protected:
    void SetUp() override {
        DeliveryTest::SetUp();
        platform::sim::AppDescription app;
        app.name = "Web chat";
        app.windows.push_back(
            sim::node("AXWindow")
                .id("webWindow")
                .frame(0, 0, 800, 600)
                .child(
                    sim::node("AXWebArea")
                        .id("page")
                        .child(
                            sim::node("AXTextArea").id("composer").child(sim::node("AXStaticText").id("run")))
                        .child(sim::node("AXTextField").id("search"))
                        .child(sim::node("AXButton").id("button"))));
        webPid = desktop->addApp(app);
    }
    void focus(std::string_view key) { desktop->focus(desktop->find(key)); }
    void setInput(const std::string& text) {
        ASSERT_EQ(element("input").setAttribute("AXValue", Value::text(text)), platform::ax::Error::success);
    }
    // Counts only what Chat received, since the base fixture hooks that application's keys.
    // Backspaces sent to any other process would not show here.
    int backspaces() {
        int n = 0;
        for (const auto& r : keyDowns())
            n += r.key == events::key::deleteKey;
        return n;
    }

    platform::Pid webPid = 0;
};

// Two questions are asked of each focus. keysLand() is false only for the other text field among
// these rows, while pageHolds() picks out the web area. With the focus on the page both are true,
// so a caller that relies on keysLand() alone would not notice that the page has the keys.
TEST_F(InputChecksTest, KeysLandWhereTheApplicationsFocusIs) {
    auto composer = element("composer");
    struct Case {
        const char* focused;
        bool lands;
        bool pageHolds;
    } cases[] = {
        {"composer", true, false}, {"run", true, false},    // a text run inside the input
        {"search", false, false},  {"button", true, false}, // another field; a button
        {"page", true, true},                               // the web area itself
    };
    for (const auto& c : cases) {
        focus(c.focused);
        EXPECT_EQ(Delivery::keysLand(composer, webPid), c.lands) << c.focused;
        EXPECT_EQ(Delivery::pageHolds(composer, webPid), c.pageHolds) << c.focused;
    }
    focus("page");
    EXPECT_FALSE(Delivery::pageHolds(element("page"), webPid)); // the element itself

    // The same rule on plain values: of these four, only a web area with a false second argument
    // holds the keys. An unknown role does not count as a page.
    EXPECT_FALSE(Delivery::pageHoldsKeys("AXWebArea", true));
    EXPECT_FALSE(Delivery::pageHoldsKeys(std::nullopt, false));
    EXPECT_TRUE(Delivery::pageHoldsKeys("AXWebArea", false));
    EXPECT_FALSE(Delivery::pageHoldsKeys("AXTextArea", false));
}

TEST_F(InputChecksTest, WithoutAFocusedElementTheWindowIsSearched) {
    // An application that reports no focused element, with a search field that says it is focused.
    platform::sim::AppDescription app;
    // No `focused` is given, so the application names no focused element. The search field's own
    // AXFocused attribute is then the only trace of where keys would go, and keysLand() has to
    // find it by going through the window.
    app.name = "Quiet";
    app.windows.push_back(
        sim::node("AXWindow")
            .id("quietWindow")
            .child(sim::node("AXTextArea").id("quietInput"))
            .child(sim::node("AXGroup").child(
                sim::NodeDescription().id("quietSearch").role("AXComboBox").attr("AXFocused", true))));
    app.detached.push_back(sim::node("AXTextArea").id("offWindow"));
    auto pid = desktop->addApp(app);
    EXPECT_FALSE(Delivery::keysLand(element("quietInput"), pid));
    // The last argument is a moment on the continuous clock, not a duration, hence the current
    // time plus 0.2 s.
    EXPECT_EQ(Delivery::otherFocusedInput(element("quietWindow"), element("quietInput"),
                                          platform::clock::continuous() + 0.2),
              element("quietSearch"));
    // The search field inside the input does not count.
    EXPECT_FALSE(Delivery::otherFocusedInput(element("quietWindow"),
                                             desktop->element(desktop->find("quietSearch")),
                                             platform::clock::continuous() + 0.2));
    EXPECT_TRUE(Delivery::keysLand(element("offWindow"), pid)); // no window: true
}

TEST_F(InputChecksTest, TheSearchIsBoundedAndAnOverlongWindowCountsAsLanding) {
    platform::sim::AppDescription app;
    app.name = "Huge";
    // The 3000 texts stand between the input and the focused field "late". A full search would
    // find that field and answer false, as in the test before; the true below shows that the
    // search gave up earlier and that giving up counts as landing.
    auto list = sim::node("AXList").id("list");
    for (int i = 0; i < 3000; ++i)
        list.child(sim::node("AXStaticText"));
    app.windows.push_back(
        sim::node("AXWindow")
            .id("hugeWindow")
            .child(sim::node("AXTextArea").id("hugeInput"))
            .child(std::move(list))
            .child(sim::NodeDescription().id("late").role("AXTextField").attr("AXFocused", true)));
    auto pid = desktop->addApp(app);
    EXPECT_TRUE(Delivery::keysLand(element("hugeInput"), pid));
    EXPECT_FALSE(Delivery::otherFocusedInput(element("hugeWindow"), element("hugeInput"),
                                             platform::clock::continuous() + 0.2));
    // Past the deadline nothing is visited.
    EXPECT_FALSE(Delivery::otherFocusedInput(element("quietWindow"), element("hugeInput"),
                                             platform::clock::continuous() - 1));
}

// The focus starts on the page and the task has to get it to the input. The first half uses a
// composer that accepts the focus, the second an input that cannot.
TEST_F(InputChecksTest, InputTakesKeysWhenTheFocusLeavesThePage) {
    focus("page");
    auto task = Delivery::inputTakesKeys(element("composer"), webPid);
    run(task);
    EXPECT_TRUE(task.result());
    // A page that keeps the focus: twelve pauses, then false.
    desktop->setKeyHook(webPid, nullptr);
    auto stubborn = sim::node("AXTextArea").id("stubbornInput");
    // Without AXFocused among its settable attributes the input cannot be given the focus, so the
    // page keeps it through every pause.
    stubborn.settable.erase("AXFocused");
    desktop->addChild(desktop->find("page"), stubborn);
    // Puts the focus back on the page; otherwise the second half would begin with it wherever the
    // first task left it.
    focus("page");
    auto refused = Delivery::inputTakesKeys(element("stubbornInput"), webPid);
    // Twelve pauses of 0.05 s make 0.6 s. The virtual clock makes this exact, and the tolerance
    // only covers floating-point rounding.
    EXPECT_NEAR(run(refused), 12 * 0.05, 1e-6);
    EXPECT_FALSE(refused.result());
}

// The value is compared after trimming, the words as they are. A match is reported after 0.06 s,
// whereas words that never match take 0.72 s, twelve times as long, before the result is false.
TEST_F(InputChecksTest, WordsStandAloneWhenTheTrimmedValueIsThem) {
    platform::CapturedLog log;
    setInput("hello there\n");
    auto alone = Delivery::standsAlone("hello there", element("input"), chatPid);
    EXPECT_NEAR(run(alone), 0.06, 1e-6);
    EXPECT_TRUE(alone.result());
    // Words that end in a space never stand alone (only the value is trimmed).
    auto spaced = Delivery::standsAlone("hello there ", element("input"), chatPid);
    EXPECT_NEAR(run(spaced), 0.72, 1e-6);
    EXPECT_FALSE(spaced.result());
    // The 12 characters are the 11 of "hello there" and the line break, so the count is of the
    // untrimmed value. The words asked for end in a space, which the value lacks, hence "not
    // there".
    EXPECT_TRUE(log.contains("deliver: the input does not hold the words alone (12 characters, the words not "
                             "there), nothing sent"));
    // Words that are not in the input leave nothing to take back, so no key is sent.
    EXPECT_EQ(backspaces(), 0);
    EXPECT_TRUE(Delivery::typedAlone(" x \n", "x"));
    EXPECT_FALSE(Delivery::typedAlone(std::nullopt, "x"));
}

// The words are typed behind a draft, so the input never holds them alone. The failed check then
// has to take back its own words and leave the draft, including its final space.
TEST_F(InputChecksTest, TheEraseRemovesExactlyTheTypedWords) {
    platform::CapturedLog log;
    setInput("draft ");
    auto typing = Delivery::type("hi there", chatPid);
    run(typing);
    auto check = Delivery::standsAlone("hi there", element("input"), chatPid);
    run(check);
    EXPECT_FALSE(check.result());
    // Six characters of "draft " and eight of "hi there" make the 14.
    EXPECT_TRUE(log.contains("deliver: the input does not hold the words alone (14 characters, the words "
                             "among them), nothing sent"));
    // One backspace for each character of "hi there".
    EXPECT_EQ(backspaces(), 8);
    EXPECT_EQ(inputValue(), "draft ");
}

TEST_F(InputChecksTest, TheUsersDraftIsNeverErased) {
    platform::CapturedLog log;
    // The words typed, then the user moved the caret into the draft.
    setInput("hi there and my draft");
    // Position 15 is just after "hi there and my". The text before the caret does not end in the
    // typed words, so backspaces from there would eat the draft.
    ASSERT_EQ(element("input").setAttribute("AXSelectedTextRange", Value::range({15, 0})),
              platform::ax::Error::success);
    auto check = Delivery::standsAlone("hi there", element("input"), chatPid);
    run(check);
    EXPECT_FALSE(check.result());
    EXPECT_EQ(backspaces(), 0);
    EXPECT_EQ(inputValue(), "hi there and my draft");
    EXPECT_TRUE(log.contains("deliver: the words are not the last thing in the input, left in place"));

    // An input whose value cannot be read: nothing readable, nothing erased.
    auto none = Delivery::standsAlone("hi", std::nullopt, chatPid);
    run(none);
    EXPECT_TRUE(
        log.contains("deliver: the input does not hold the words alone (nothing readable), nothing sent"));
    EXPECT_EQ(backspaces(), 0);
}

// With a caret, the text just before it must end in the words; without one, the end of the value
// is used. In "draft hi" a caret at 8 has "hi" before it and gives 2, while a caret at 5 has
// "draft" before it and gives nothing.
TEST(EraseCountTest, OnlyWordsRightBeforeTheCaretOrAtTheEndAreErased) {
    using R = platform::Range;
    struct Case {
        const char* words;
        std::optional<std::string> value;
        // Position and length in UTF-16 units. "a😀x" has four of them, so 4 is its end and 2 falls
        // inside the emoji.
        std::optional<R> caret;
        // Backspaces to send, counted in characters: "😀x" takes 2 although it spans three UTF-16
        // units. Empty means that the input must be left alone.
        std::optional<std::size_t> count;
    } cases[] = {
        {"hi", "draft hi", R{8, 0}, 2},
        {"hi", "draft hi", R{5, 0}, std::nullopt},      // caret inside the draft
        {"hi", "draft hi", R{6, 2}, std::nullopt},      // a selection would go instead
        {"hi", "hi draft", R{2, 0}, 2},                 // caret right after the words
        {"hi", "draft hi\n", std::nullopt, 3},          // no caret: the end, the line break too
        {"hi", "hi draft", std::nullopt, std::nullopt}, // no caret: the end is the draft
        {"😀x", "a😀x", R{4, 0}, 2},                      // UTF-16 caret, characters counted
        {"😀x", "a😀x", R{2, 0}, std::nullopt},           // a caret between surrogate units
        {"́x", "éx", std::nullopt, std::nullopt},        // the words would start inside a character
        {"hi", std::nullopt, std::nullopt, std::nullopt},
        {"", "draft", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Delivery::eraseCount(c.words, c.value, c.caret), c.count)
            << c.words << " in " << c.value.value_or("-");
}

TEST(SubmitRulesTest, ReturnPauseAndSecondReturn) {
    // The pause is 250 ms plus one for every three characters, rounded down and capped at 900.
    // Thirty characters give 260, 1949 give 250 + 649 = 899, and 1950 reach the cap.
    struct Pause {
        std::size_t characters;
        int ms;
    } pauses[] = {{0, 250}, {2, 250}, {30, 260}, {1949, 899}, {1950, 900}, {5000, 900}};
    for (const auto& p : pauses)
        EXPECT_EQ(Delivery::returnPause(std::string(p.characters, 'x')), p.ms) << p.characters;
    // Three family emoji count as three characters and add 1 ms. Their 54 bytes of UTF-8 would add
    // 18.
    EXPECT_EQ(Delivery::returnPause("👩‍👩‍👧👩‍👩‍👧👩‍👩‍👧"),
              251); // characters, not bytes

    // Counts how often the input is read. left() returns a reader that hands back a fixed value
    // and raises this count.
    int asked = 0;
    auto left = [&](std::optional<std::string> v) {
        return [&asked, v] {
            ++asked;
            return v;
        };
    };
    EXPECT_TRUE(Delivery::secondReturn("hello", false, left("hello")));
    EXPECT_FALSE(Delivery::secondReturn("hello", false, left("hell")));
    // "message here" is exactly the last 12 characters of the words, so finding that tail is
    // enough even when the start is gone from the value.
    EXPECT_TRUE(Delivery::secondReturn("a long message here", false, left("message here"))); // the last 12
    EXPECT_FALSE(Delivery::secondReturn("hello", false, left(std::nullopt)));
    // The calls above did read the input, so the count starts again. The two below must answer
    // without reading it at all.
    asked = 0;
    EXPECT_FALSE(Delivery::secondReturn("hello", true, left("hello")));
    EXPECT_FALSE(Delivery::secondReturn("", false, left("")));
    EXPECT_EQ(asked, 0);
}

} // namespace
