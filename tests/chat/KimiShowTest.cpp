// Kimi on the Kimi desktop fixture: the readers on both pages, the reuse of a
// window's reading by `current`, and the navigation that presses the mode
// switch and rows and waits for the page and its input.

#include "chat/Kimi.h"

#include "platform/log.h"
#include "platform/sim/Desktop.h"
#include "support/DesktopTest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::ax::Element;
using platform::sim::Desktop;
using Page = Kimi::Page;
using Text = std::optional<std::string>;
using Outcome = std::optional<Kimi::Shown>;

constexpr auto none = std::nullopt;
constexpr platform::Pid kimiPid = 512;

class KimiFixture : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        loadDesktop("kimi.json");
        if (HasFatalFailure()) return;
        window = desktop->element("kimi.window");
    }

    // Presses an element as the user would, and lets its effect land.
    void userPress(const char* key, double wait = 0.5) {
        desktop->press(desktop->find(key));
        loop().advance(wait);
    }

    Text text(const char* key, const char* attribute) { return desktop->text(desktop->find(key), attribute); }

    std::vector<std::string> classes(const char* key) { return Kimi::classes(element(key)); }

    Outcome current(Text key, Text tab, std::optional<Element> kept = none, bool fresh = false) {
        return Kimi::current(key, tab, kept, window, kimiPid, fresh);
    }

    platform::Task<Outcome> show(Text name, Text key, std::optional<Element> kept = none) {
        return Kimi::show(std::move(name), std::move(key), std::move(kept), window, kimiPid);
    }

    // Hides whichever page is shown behind a title that names no page (a page
    // still loading), or shows it again.
    void loading(const char* web, bool isLoading, const char* title = "Kimi Agent") {
        desktop->set(desktop->find(web), "AXTitle", std::string(isLoading ? "" : title));
    }

    Element window;
    platform::CapturedLog log;
};

const std::vector<std::string> openItem{"conversation-item", "active"};

// --- The readers on both pages -------------------------------------------------------------

TEST_F(KimiFixture, ReadsTheWorkPage) {
    auto shown = Kimi::shown(window, kimiPid);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->page, Page::work);
    EXPECT_EQ(shown->element, element("kimi.work"));
    EXPECT_EQ(shown->name, "Refactor the parser");
    EXPECT_EQ(shown->chat, none);
    EXPECT_EQ(shown->key(), "work");
    EXPECT_EQ(Kimi::input(*shown), element("kimi.work.input")) << "the search field is no input";
    EXPECT_EQ(Kimi::openRow(*shown), element("kimi.task.parser"));
    EXPECT_EQ(Kimi::row("Plan the offsite", "work", *shown), element("kimi.task.offsite"));
    EXPECT_EQ(Kimi::modeSwitch(Page::chat, *shown), element("kimi.work.toChat"));
    EXPECT_EQ(Kimi::contextLabel(*shown), "Context used: 12% (12.3k of 256k)");

    // Opening another task moves "active" and renames the task button.
    userPress("kimi.task.report");
    shown = Kimi::shown(window, kimiPid);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->name, "Weekly sales report");
    EXPECT_EQ(Kimi::openRow(*shown), element("kimi.task.report"));
    EXPECT_TRUE(Kimi::isOpen(element("kimi.task.report")));
    EXPECT_FALSE(Kimi::isOpen(element("kimi.task.parser")));
}

TEST_F(KimiFixture, ReadsTheChatPage) {
    userPress("kimi.work.toChat");
    EXPECT_EQ(text("kimi.window", "AXTitle"), "Trip ideas for May - Kimi");
    auto shown = Kimi::shown(window, kimiPid);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->page, Page::chat);
    EXPECT_EQ(shown->element, element("kimi.chat"));
    EXPECT_EQ(shown->name, "Trip ideas for May");
    EXPECT_EQ(shown->key(), "chat:19a7c2e4");
    EXPECT_EQ(Kimi::input(*shown), element("kimi.chat.input")) << "the code block is no input";
    EXPECT_EQ(Kimi::openRow(*shown), none);
    EXPECT_EQ(Kimi::row(none, "chat:2b8e0f51", *shown), element("kimi.chat.plan"));
    EXPECT_EQ(Kimi::row("Kimi Agent", "chat", *shown), element("kimi.chat.agent"));

    // A chat named like the work page is still a chat.
    userPress("kimi.chat.agent");
    shown = Kimi::shown(window, kimiPid);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->page, Page::chat);
    EXPECT_EQ(shown->name, "Kimi Agent");
    EXPECT_EQ(shown->key(), "chat:7d3a9b60");
    EXPECT_EQ(Kimi::contextLabel(*shown), "Context used: 1% (2.6k of 256k)");

    userPress("kimi.chat.toWork");
    shown = Kimi::shown(window, kimiPid);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->page, Page::work);
    EXPECT_EQ(text("kimi.window", "AXTitle"), "Kimi");
}

// --- The current page and the reuse of a reading -----------------------------------------------

TEST_F(KimiFixture, CurrentReusesAReadingForOneSecond) {
    EXPECT_TRUE(current("work", "Refactor the parser"));

    // Another task opens; within the second the earlier reading still answers,
    // without a single call to the application.
    userPress("kimi.task.report", 0.3);
    desktop->resetCalls();
    auto reused = current("work", "Refactor the parser");
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused->name, "Refactor the parser");
    EXPECT_EQ(desktop->calls(kimiPid), 0u);

    // A fresh reading hit-tests again and replaces the stored one.
    EXPECT_FALSE(current("work", "Refactor the parser", none, true));
    EXPECT_GT(desktop->calls(kimiPid), 0u);
    EXPECT_TRUE(current("work", "Weekly sales report"));

    // After a second the window is read again.
    userPress("kimi.task.offsite", 1.1);
    EXPECT_FALSE(current("work", "Weekly sales report"));
    EXPECT_TRUE(current("work", "Plan the offsite"));
}

TEST_F(KimiFixture, CurrentReusesAReadingThatFoundNothing) {
    loading("kimi.work", true);
    EXPECT_FALSE(current("work", "Refactor the parser"));
    loading("kimi.work", false);
    desktop->resetCalls();
    loop().advance(0.9);
    EXPECT_FALSE(current("work", "Refactor the parser"));
    EXPECT_EQ(desktop->calls(kimiPid), 0u);
    loop().advance(0.2);
    EXPECT_TRUE(current("work", "Refactor the parser"));
}

TEST_F(KimiFixture, CurrentJudgesTheKeptTaskRow) {
    const auto parser = element("kimi.task.parser");
    const auto report = element("kimi.task.report");
    struct Case {
        const char* what;
        Text key;
        Text tab;
        std::optional<Element> kept;
        bool shows;
    };
    const Case cases[] = {
        {"the open task's row", "work", "Refactor the parser", parser, true},
        {"another task's row: another task is open", "work", "Refactor the parser", report, false},
        {"no kept row", "work", "Refactor the parser", none, true},
        {"another task's name", "work", "Plan the offsite", parser, false},
        {"the chat page's key", "chat", "Refactor the parser", report, false},
        {"no key", none, "Refactor the parser", parser, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(current(c.key, c.tab, c.kept, true).has_value(), c.shows) << c.what;

    // A kept row that lost its label, or is gone, plays no part.
    desktop->set(desktop->find("kimi.task.report"), "AXTitle", platform::sim::NoValue{});
    EXPECT_TRUE(current("work", "Refactor the parser", report, true));
    desktop->remove(desktop->find("kimi.task.report.item"));
    EXPECT_TRUE(current("work", "Refactor the parser", report, true));
}

// --- Navigation -------------------------------------------------------------------------------------

TEST_F(KimiFixture, AKeyThatNamesNoPageEndsAtOnce) {
    for (Text key : {Text{}, Text{""}, Text{"Chat"}, Text{":2b8e0f51"}}) {
        // A reading within the second before would answer `current`...
        EXPECT_TRUE(current("work", "Refactor the parser"));
        userPress("kimi.task.report", 0.3);
        desktop->resetCalls();
        auto task = show("Weekly sales report", key);
        EXPECT_TRUE(task.isDone());
        EXPECT_EQ(task.result(), none);
        EXPECT_EQ(desktop->calls(kimiPid), 0u) << "nothing is hit-tested";
        // ...but the navigation forgot it.
        EXPECT_FALSE(current("work", "Refactor the parser"));
        userPress("kimi.task.parser", 1.1);
    }
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(KimiFixture, AWindowAlreadyThereAnswersWithoutWaiting) {
    auto task = show("Refactor the parser", "work", element("kimi.task.parser"));
    ASSERT_TRUE(task.isDone());
    ASSERT_TRUE(task.result());
    EXPECT_EQ(task.result()->name, "Refactor the parser");
    EXPECT_EQ(Kimi::input(*task.result()), element("kimi.work.input"));
    EXPECT_EQ(elapsed(), 0.0);

    // Nothing was pressed: the page stays as it was.
    loop().advance(2);
    EXPECT_EQ(text("kimi.window", "AXTitle"), "Kimi");
    EXPECT_EQ(classes("kimi.task.parser.item"), openItem);
}

TEST_F(KimiFixture, WaitsForAPageStillLoading) {
    loading("kimi.work", true);
    auto task = show("Refactor the parser", "work");
    loop().advance(0.5);
    EXPECT_FALSE(task.isDone());
    loading("kimi.work", false);
    loop().advance(0.11);
    ASSERT_TRUE(task.isDone()) << "the hit-test after the fourth sleep finds the page";
    ASSERT_TRUE(task.result());
    EXPECT_EQ(task.result()->key(), "work");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(KimiFixture, LogsWhenNoPageShows) {
    loading("kimi.work", true);
    auto task = show("Refactor the parser", "work");
    loop().advance(1.19);
    EXPECT_FALSE(task.isDone());
    loop().advance(0.02);
    ASSERT_TRUE(task.isDone()) << "eight sleeps of 0.15 s";
    EXPECT_EQ(task.result(), none);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Kimi: neither page found in its window"});
}

TEST_F(KimiFixture, SwitchesToTheChatPageAndOpensTheChatByItsIdentifier) {
    auto task = show("Quarterly plan", "chat:2b8e0f51");
    EXPECT_FALSE(task.isDone());
    loop().advance(3);
    ASSERT_TRUE(task.isDone());
    ASSERT_TRUE(task.result());
    const auto& shown = *task.result();
    EXPECT_EQ(shown.element, element("kimi.chat"));
    EXPECT_EQ(shown.key(), "chat:2b8e0f51");
    EXPECT_EQ(shown.name, "Quarterly plan");
    EXPECT_EQ(text("kimi.window", "AXTitle"), "Quarterly plan - Kimi");
    // The switch lands after 0.4 s and the chat 0.3 s after the row's press: the
    // navigation sees each by the next pass.
    EXPECT_TRUE(log.lines().empty());

    auto again = show("Quarterly plan", "chat:2b8e0f51");
    EXPECT_TRUE(again.isDone()) << "now the window already shows it";
    EXPECT_TRUE(again.result());
}

TEST_F(KimiFixture, ThePassesEndAsSoonAsTheirConditionHolds) {
    const double start = elapsed();
    auto task = show("Quarterly plan", "chat:2b8e0f51");
    while (!task.isDone() && elapsed() - start < 10)
        loop().advance(0.01);
    ASSERT_TRUE(task.result());
    // 0.4 s for the switch and 0.3 s for the chat, each seen within one 0.1 s
    // pass; nothing waits once both are there.
    EXPECT_GE(elapsed() - start, 0.7 - 1e-9);
    EXPECT_LE(elapsed() - start, 0.91);
}

TEST_F(KimiFixture, PressesTheKeptRowInsteadOfSearching) {
    // The kept row is another task than the name: pressing it (not the named
    // task's row) opens that task, which never matches.
    auto task = show("Plan the offsite", "work", element("kimi.task.report"));
    loop().advance(1.45);
    EXPECT_FALSE(task.isDone()) << "fifteen passes of 0.1 s wait for the task";
    loop().advance(0.1);
    ASSERT_TRUE(task.isDone()) << "and the input wait passes without sleeping";
    EXPECT_EQ(task.result(), none);
    EXPECT_EQ(classes("kimi.task.report.item"), openItem);
    EXPECT_NE(classes("kimi.task.offsite.item"), openItem);
    EXPECT_TRUE(log.lines().empty());

    // The kept row of the task named.
    auto back = show("Refactor the parser", "work", element("kimi.task.parser"));
    loop().advance(3);
    ASSERT_TRUE(back.result());
    EXPECT_EQ(back.result()->name, "Refactor the parser");
    EXPECT_EQ(classes("kimi.task.parser.item"), openItem);
}

TEST_F(KimiFixture, TheNameAloneIsNotEnoughWhileTheKeptRowIsClosed) {
    // The task shown has the name, but the kept row is another task's: it is
    // pressed, and the task it opens does not carry the name.
    auto task = show("Refactor the parser", "work", element("kimi.task.offsite"));
    EXPECT_FALSE(task.isDone());
    loop().advance(3);
    ASSERT_TRUE(task.isDone());
    EXPECT_EQ(task.result(), none);
    EXPECT_EQ(classes("kimi.task.offsite.item"), openItem);
}

TEST_F(KimiFixture, EndsWithoutPressingWhatCannotBeFound) {
    struct Case {
        const char* what;
        Text name;
        Text key;
        const char* removed; // a node taken out first, or nullptr
        double takes;        // seconds until the answer
    };
    const Case cases[] = {
        {"no name: nothing to press", none, "work", nullptr, 0},
        {"no name and no input: the input wait does not sleep", none, "work", "kimi.work.input", 0},
        {"no row of that name", "Write the memo", "work", nullptr, 0},
        {"no mode switch choice", "Quarterly plan", "chat:2b8e0f51", "kimi.work.modes", 0},
        // The pressed switch never brings the chat page: the row wait and the
        // input wait pass without pressing or sleeping.
        {"the page never switches", "Quarterly plan", "chat:2b8e0f51", "kimi.chat", 1.5},
    };
    for (const auto& c : cases) {
        freshCase();
        if (c.removed) desktop->remove(desktop->find(c.removed));
        auto task = show(c.name, c.key);
        if (c.takes > 0) {
            loop().advance(c.takes - 0.05);
            EXPECT_FALSE(task.isDone()) << c.what;
            loop().advance(0.1);
        }
        ASSERT_TRUE(task.isDone()) << c.what;
        EXPECT_EQ(task.result(), none) << c.what;
        loop().advance(1);
        EXPECT_EQ(classes("kimi.task.parser.item"), openItem) << c.what << ": no task row was pressed";
        EXPECT_TRUE(log.lines().empty()) << c.what;
    }
}

TEST_F(KimiFixture, WaitsForTheInput) {
    // The task is there but its input is not: fifteen passes of 0.1 s, then
    // nothing.
    desktop->remove(desktop->find("kimi.work.input"));
    auto task = show("Refactor the parser", "work", element("kimi.task.parser"));
    loop().advance(1.45);
    EXPECT_FALSE(task.isDone());
    loop().advance(0.1);
    ASSERT_TRUE(task.isDone());
    EXPECT_EQ(task.result(), none);

    // An input that comes during the wait is found by the next pass.
    auto again = show("Refactor the parser", "work", element("kimi.task.parser"));
    loop().advance(0.35);
    auto input = platform::sim::node("AXTextArea").id("kimi.work.lateInput").frame(400, 760, 900, 100);
    desktop->addChild(desktop->find("kimi.work"), input);
    loop().advance(0.1);
    ASSERT_TRUE(again.isDone());
    ASSERT_TRUE(again.result());
    EXPECT_EQ(Kimi::input(*again.result()), element("kimi.work.lateInput"));
}

TEST_F(KimiFixture, TakesNoTimeWhenTheNameIsAbsentAndTheChatDiffers) {
    userPress("kimi.work.toChat");
    const double start = elapsed();
    auto task = show(none, "chat:2b8e0f51");
    ASSERT_TRUE(task.isDone()) << "the input wait passes without sleeping";
    EXPECT_EQ(task.result(), none);
    EXPECT_EQ(elapsed(), start);
    loop().advance(1);
    EXPECT_EQ(text("kimi.chat", "AXTitle"), "Trip ideas for May - Kimi") << "nothing was pressed";
}

TEST_F(KimiFixture, AHitTestThatFindsNoPageKeepsTheLastRecord) {
    userPress("kimi.work.toChat");
    auto task = show("Quarterly plan", "chat:2b8e0f51");
    // While the chat loads its page names nothing; the press lands 0.3 s after
    // the navigation pressed the row.
    loop().advance(0.05);
    loading("kimi.chat", true);
    loop().advance(0.2);
    EXPECT_FALSE(task.isDone());
    loop().advance(0.3);
    ASSERT_TRUE(task.isDone());
    ASSERT_TRUE(task.result());
    EXPECT_EQ(task.result()->key(), "chat:2b8e0f51");
}

TEST_F(KimiFixture, ACancelledNavigationGoesOn) {
    // Cancelled while the page loads: the remaining sleeps end at once and the
    // navigation still reaches its end, with its log line.
    loading("kimi.work", true);
    auto task = show("Refactor the parser", "work");
    loop().advance(0.2);
    task.cancel();
    loop().drain();
    ASSERT_TRUE(task.isDone());
    EXPECT_EQ(task.result(), none);
    EXPECT_NEAR(elapsed(), 0.2, 1e-9);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Kimi: neither page found in its window"});

    // Cancelled in a sleep after the page came: the sleep ends at once, the
    // next hit-test finds the page, and the answer is the page.
    freshCase();
    log.clear();
    loading("kimi.work", true);
    auto later = show("Refactor the parser", "work");
    loop().advance(0.2);
    loading("kimi.work", false);
    loop().advance(0.05);
    EXPECT_FALSE(later.isDone()) << "asleep until 0.3 s";
    later.cancel();
    loop().drain();
    ASSERT_TRUE(later.isDone());
    ASSERT_TRUE(later.result());
    EXPECT_EQ(later.result()->name, "Refactor the parser");
    EXPECT_NEAR(elapsed(), 0.25, 1e-9);
    EXPECT_TRUE(log.lines().empty());
}

} // namespace
