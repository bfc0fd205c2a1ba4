// The key tap on its own thread: ordinary keys answered there, Command chords,
// Return, Enter and Control-Tab handed to the main thread, the re-enabling
// after the system turned the tap off. Real threads; the main loop runs on
// the virtual clock and is pumped by the test, so every run is the same.

#include <atomic>
#include <chrono>
#include <thread>

#include "delivery/KeyTap.h"
#include "platform/log.h"
#include "platform/sim/Pasteboard.h"
#include "support/DesktopTest.h"
#include "support/TapKeys.h"

namespace events = platform::events;
using events::Type;

namespace {

class KeyTapTest : public DesktopTest {
  protected:
    struct Seen {
        Type type;
        std::uint16_t key;
        events::Flags flags;
        bool onMain;
    };

    void SetUp() override {
        DesktopTest::SetUp();
        platform::sim::AppDescription chat;
        chat.name = "Chat";
        chat.focused = "field";
        chat.windows.push_back(
            platform::sim::node("AXWindow").id("w").child(platform::sim::node("AXTextArea").id("field")));
        pid = desktop->addApp(chat);
        tap = std::make_unique<KeyTap>();
        tap->setHandler([this](Type type, const events::Event& e) {
            seen.push_back({type, e.keyCode(), e.flags(), loop().isMainThread()});
            return consume && type == Type::keyDown && e.keyCode() == events::key::v;
        });
    }

    void TearDown() override {
        tap.reset(); // ends the tap thread while the loop still answers it
        DesktopTest::TearDown();
    }

    void press(std::uint16_t code, events::Flags flags = 0) { pressAtHID(code, flags); }
    void settle() { answerTaps(*desktop); }

    // Starts the tap and waits (real time, bounded) until its thread has enabled it.
    void startTap() {
        tap->start();
        ASSERT_TRUE(tap->hasTap());
        for (int i = 0; i < 20000 && !tap->isEnabled(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(tap->isEnabled());
    }

    std::string value() { return element("field").copyAttribute("AXValue")->asText().value_or("<not text>"); }

    platform::Pid pid = 0;
    std::unique_ptr<KeyTap> tap;
    std::vector<Seen> seen;
    bool consume = false;
};

TEST_F(KeyTapTest, LettersPassOnTheTapThreadAndChordsAreHandedToTheMainThread) {
    platform::CapturedLog log;
    tap->listen();
    startTap();
    EXPECT_TRUE(log.contains("trusted=true listening for dictation"));
    EXPECT_TRUE(log.contains("trusted=true tap=true"));

    press(4, events::shiftFlag);                    // H
    press(34);                                      // i
    press(18);                                      // 1
    press(events::key::tab, events::alternateFlag); // Option-Tab
    press(events::key::tab);                        // Tab
    press(40, events::commandFlag);                 // Command-K
    press(events::key::tab, events::controlFlag);   // Control-Tab
    press(events::key::tab, events::controlFlag | events::shiftFlag);
    settle();
    EXPECT_EQ(value(), "Hi1");
    press(events::key::enter);
    press(events::key::returnKey);
    settle();
    EXPECT_EQ(desktop->sent(pid), std::vector<std::string>{"Hi1"}); // Enter sent it, Return found nothing

    struct Expected {
        std::uint16_t key;
        events::Flags flags;
    } expected[] = {{40, events::commandFlag},
                    {events::key::tab, events::controlFlag},
                    {events::key::tab, events::controlFlag | events::shiftFlag},
                    {events::key::enter, 0},
                    {events::key::returnKey, 0}};
    ASSERT_EQ(seen.size(), std::size(expected));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].key, expected[i].key) << i;
        EXPECT_EQ(seen[i].flags, expected[i].flags) << i;
        EXPECT_TRUE(seen[i].onMain) << i;
    }
    for (const auto& line : log.lines())
        EXPECT_EQ(line.find("slow key"), std::string::npos) << line;
}

TEST_F(KeyTapTest, AConsumedKeyReachesNoApplication) {
    startTap();
    desktop->pasteboard()->copyText("pasted");
    consume = true;
    press(events::key::v, events::commandFlag);
    settle();
    EXPECT_EQ(value(), "");
    consume = false;
    press(events::key::v, events::commandFlag);
    settle();
    EXPECT_EQ(value(), "pasted");
    EXPECT_EQ(seen.size(), 2u);
    // Events the tap does not take, with nothing of it on the way, arrive at once.
    auto down = events::Event::mouse(nullptr, Type::leftMouseDown, {5, 5}, events::MouseButton::left);
    events::post(events::TapLocation::hid, *down);
    EXPECT_EQ(events::pressedMouseButtons(), 1u);
}

TEST_F(KeyTapTest, ADisabledNoticeEnablesTheTapAgain) {
    startTap();
    for (auto notice : {Type::tapDisabledByTimeout, Type::tapDisabledByUserInput}) {
        seen.clear();
        desktop->disableTaps(notice);
        EXPECT_FALSE(tap->isEnabled());
        settle();
        EXPECT_TRUE(tap->isEnabled());
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].type, notice);
        // Key handling resumes: a consumed chord is dropped again.
        consume = true;
        desktop->pasteboard()->copyText("x");
        press(events::key::v, events::commandFlag);
        settle();
        EXPECT_EQ(value(), "");
        EXPECT_EQ(seen.size(), 2u);
        consume = false;
    }
}

TEST_F(KeyTapTest, WithoutPermissionThereIsNoTapUntilTheNextLaunch) {
    platform::CapturedLog log;
    desktop->setTrusted(false);
    tap->start();
    EXPECT_FALSE(tap->hasTap());
    EXPECT_TRUE(log.contains("trusted=false tap=false"));
    desktop->setTrusted(true);
    tap->start(); // called once at start-up; a second call changes nothing here either
    desktop->pasteboard()->copyText("plain");
    consume = true;
    press(events::key::v, events::commandFlag);
    loop().drain();
    EXPECT_EQ(value(), "plain"); // the front application gets Command-V
    EXPECT_TRUE(seen.empty());
}

TEST(KeyTapRules, NeedsMain) {
    struct Case {
        std::int64_t key;
        bool command, control, needs;
    } cases[] = {
        {0, false, false, false}, {0, true, false, true},  {36, false, false, true},
        {76, false, false, true}, {48, false, true, true}, {48, false, false, false},
        {48, true, false, true},  {9, false, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyTap::needsMain(c.key, c.command, c.control), c.needs) << c.key << c.command << c.control;
}

TEST(KeyTapRules, SlowKeyLines) {
    struct Case {
        std::uint64_t delay;
        std::optional<std::string> line;
    } cases[] = {
        {100'000'000, std::nullopt},
        {100'999'999, std::nullopt},
        {101'000'000, "slow key: 101 ms, asked the main thread: no"},
        {59'999'999'999ULL, "slow key: 59999 ms, asked the main thread: no"},
        {60'000'000'000ULL, std::nullopt},
        {std::uint64_t(0) - 5, std::nullopt}, // a timestamp in the future
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyTap::slowKeyLine(c.delay, "no"), c.line) << c.delay;
}

TEST_F(KeyTapTest, ALateKeyIsLoggedWithWhetherTheMainThreadWasAsked) {
    platform::CapturedLog log;
    auto late = [](std::uint16_t key, events::Flags flags, std::uint64_t ago) {
        auto e = events::Event::keyboard(nullptr, key, true);
        e->setFlags(flags);
        e->setTimestamp(platform::clock::uptimeNanos() - ago);
        return *e;
    };
    auto letter = late(0, 0, 150'000'000);
    EXPECT_EQ(KeyTap::callback(nullptr, Type::keyDown, &letter, tap.get()), &letter);
    auto onTime = late(0, 0, 100'000'000);
    KeyTap::callback(nullptr, Type::keyDown, &onTime, tap.get());
    // From the main thread the hand-over runs at once.
    consume = true;
    auto chord = late(events::key::v, events::commandFlag, 101'000'000);
    EXPECT_EQ(KeyTap::callback(nullptr, Type::keyDown, &chord, tap.get()), nullptr);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"slow key: 150 ms, asked the main thread: no",
                                                     "slow key: 101 ms, asked the main thread: yes"}));
    // Without a user pointer the event passes untouched.
    EXPECT_EQ(KeyTap::callback(nullptr, Type::keyDown, &chord, nullptr), &chord);
}

} // namespace
