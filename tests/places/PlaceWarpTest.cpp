// Stepping through a Warp window's tabs with the next-tab chord.

#include "places/Place.h"

#include "platform/events.h"
#include "platform/log.h"
#include "platform/sim/Desktop.h"
#include "support/DesktopTest.h"
#include "support/PlaceStepAccess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using platform::sim::Activation;
using platform::sim::AppDescription;
using platform::sim::Desktop;
using platform::sim::node;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace events = platform::events;

// Both identifiers have to agree with the applications in warp-tabs.json, since activation is set
// by identifier. The tests that add a Warp of their own use 530 and 531 to stay clear of them.
constexpr platform::Pid warp = 521;
constexpr platform::Pid notes = 522;

// Drives the tab walk through PlaceStepAccess and judges it from outside: by the keys the
// simulated desktop received, the focus requests it noted, the window title and the log.
class PlaceWarpTest : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        loadDesktop("warp-tabs.json");
    }

    // Looks the window up anew at each call, so after freshCase the place refers to the desktop of
    // the current case. The title is the one the loaded window starts with.
    Place place() {
        return Place(warp, "Warp", std::string("dev.warp.Warp-Stable"), {}, desktop->element("warp.window"),
                     "~/tovira");
    }

    // Runs the walk to its end on the virtual clock.
    bool walk(const std::string& tab, double seconds = 5) {
        auto task = PlaceStepAccess::showWarpTab(place(), tab);
        // Five seconds outlast the longest walk: up to 1 s of waiting for Warp to come forward,
        // then 12 steps of 0.18 s, about 3.2 s in all.
        loop().advance(seconds);
        EXPECT_TRUE(task.isDone());
        // The result is read only from a finished task; one still running counts as not found,
        // after the failed check above.
        return task.isDone() && task.result();
    }

    // The chord steps posted: each a key-down and a key-up of the right bracket
    // with Command and Shift only, at the HID level.
    int steps() {
        // The count covers everything posted so far, so within one test it grows from call to
        // call.
        const auto posted = desktop->postedEvents();
        for (const auto& p : posted) {
            EXPECT_EQ(p.tap, events::TapLocation::hid);
            EXPECT_EQ(p.event.keyCode(), events::key::rightBracket);
            // The flags are compared whole, so a further modifier held down with the chord would
            // fail here.
            EXPECT_EQ(p.event.flags(), 0x120000u);
            EXPECT_EQ(p.event.sourceState(), events::SourceState::combinedSession);
        }
        EXPECT_EQ(posted.size() % 2, 0u);
        for (std::size_t i = 0; i + 1 < posted.size(); i += 2) {
            EXPECT_EQ(posted[i].event.type(), events::Type::keyDown);
            EXPECT_EQ(posted[i + 1].event.type(), events::Type::keyUp);
        }
        // Two events make one step. An odd event is dropped by the division, but the check for an
        // even count has failed by then.
        return static_cast<int>(posted.size() / 2);
    }

    std::string title() { return desktop->text(desktop->find("warp.window"), "AXTitle").value_or(""); }

    // Focus requests made of Warp: each focus un-minimises the window once.
    long focusCalls() {
        const auto r = desktop->requests();
        return std::count(r.begin(), r.end(), "set warp.window AXMinimized false");
    }

    // Built with the fixture, before SetUp runs, so a line logged while the desktop loads would be
    // captured too. The tests that compare the whole list rely on there being none.
    platform::CapturedLog log;
};

// The window has three tabs in a ring: "~/tovira", "Fix the login flow", "npm run dev". The tab
// already shown takes no step and logs nothing. "deploy" takes three: the third brings back the
// start title, which ends the walk.
TEST_F(PlaceWarpTest, StepsUntilTheTitleNamesTheTab) {
    struct Case {
        std::string tab;
        bool found;
        int steps;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        {"~/tovira", true, 0, {}},
        {"Fix the login flow", true, 1, {"warp tab Fix the login flow: found by stepping through tabs"}},
        {"npm run dev", true, 2, {"warp tab npm run dev: found by stepping through tabs"}},
        {"deploy", false, 3, {"warp tab deploy: not found among the window's tabs"}},
    };
    for (const auto& c : cases) {
        freshCase();
        // Cleared after freshCase, so nothing logged by the reset is counted with the case.
        log.clear();
        EXPECT_EQ(walk(c.tab), c.found) << c.tab;
        EXPECT_EQ(steps(), c.steps) << c.tab;
        EXPECT_EQ(log.lines(), c.log) << c.tab;
        EXPECT_EQ(focusCalls(), 0) << "Warp was in front";
    }
}

TEST_F(PlaceWarpTest, StepsArePausedSoTheTitleCanFollow) {
    // The walk runs up to its first pause as soon as it is called, which is why one step is there
    // before the clock moves.
    auto task = PlaceStepAccess::showWarpTab(place(), "npm run dev");
    EXPECT_EQ(steps(), 1) << "the first step at once";
    loop().advance(0.179);
    EXPECT_EQ(steps(), 1);
    // This brings the clock to 0.181 s, just past the pause of 0.18 s, so the second chord has
    // been posted.
    loop().advance(0.002);
    EXPECT_EQ(steps(), 2);
    // The title is read only after the pause, so the walk is still open although its last chord is
    // out. It ends at 0.36 s, which the next advance to 0.361 s passes.
    EXPECT_FALSE(task.isDone());
    loop().advance(0.18);
    EXPECT_TRUE(task.isDone());
}

// "tab 13" lies 13 steps from "tab 0", one more than the walk takes, and 14 different titles keep
// it from meeting the start title earlier. Only the limit can end it.
TEST_F(PlaceWarpTest, GivesUpAfterTwelveSteps) {
    std::vector<std::string> titles;
    for (int i = 0; i < 14; ++i)
        titles.push_back("tab " + std::to_string(i));
    AppDescription many;
    many.pid = 530;
    many.bundleID = "dev.warp.Warp-Stable";
    many.name = "Warp";
    // Each chord moves the window title one on in the list, so the title afterwards tells how many
    // chords arrived.
    many.keyBindings.push_back({events::key::rightBracket,
                                events::commandFlag | events::shiftFlag,
                                {0, {platform::sim::Effect::cycle("many.window", "AXTitle", titles)}}});
    many.windows.push_back(node("AXWindow").id("many.window").title("tab 0").frame(0, 0, 800, 600));
    desktop->addApp(many);
    // In front before the walk starts, so no time goes into focusing and only the steps are
    // measured.
    desktop->activate(530);
    Place far(530, "Warp", std::string("dev.warp.Warp-Stable"), {}, desktop->element("many.window"), "tab 0");

    auto task = PlaceStepAccess::showWarpTab(far, "tab 13");
    loop().advance(5);
    ASSERT_TRUE(task.isDone());
    EXPECT_FALSE(task.result());
    EXPECT_EQ(steps(), 12);
    EXPECT_THAT(log.lines(), ElementsAre("warp tab tab 13: not found among the window's tabs"));
    EXPECT_EQ(desktop->text(desktop->find("many.window"), "AXTitle"), "tab 12")
        << "left where the last step put it";
}

// Focusing happens once, before the first chord, and not again between the two steps.
TEST_F(PlaceWarpTest, WarpBehindIsFocusedFirst) {
    desktop->activate(notes);
    EXPECT_TRUE(walk("npm run dev"));
    EXPECT_EQ(focusCalls(), 1);
    EXPECT_EQ(steps(), 2);
}

// Giving up here is silent, unlike a walk that ran and did not find the tab: no chord, no "warp
// tab" line and an unchanged title.
TEST_F(PlaceWarpTest, WarpThatNeverComesForwardGetsNoKeys) {
    desktop->activate(notes);
    desktop->setActivation(warp, Activation::refused);
    EXPECT_FALSE(walk("npm run dev"));
    EXPECT_EQ(focusCalls(), 1);
    EXPECT_EQ(steps(), 0);
    // rfind from position 0 asks whether the line starts with the text. Lines with another start
    // are let through.
    for (const auto& line : log.lines())
        EXPECT_EQ(line.rfind("warp tab", 0), std::string::npos) << line;
    EXPECT_EQ(title(), "~/tovira");
}

TEST_F(PlaceWarpTest, WarpComingForwardLateIsWaitedFor) {
    struct Case {
        double delay;
        bool found;
    };
    // 20 passes 0.05 s apart: in front by the last look, or not.
    for (auto c : {Case{0.9, true}, Case{1.1, false}}) {
        freshCase();
        desktop->activate(notes);
        desktop->setActivation(warp, Activation::delayed, c.delay);
        EXPECT_EQ(walk("Fix the login flow"), c.found) << c.delay;
        EXPECT_EQ(steps(), c.found ? 1 : 0) << c.delay;
    }
}

TEST_F(PlaceWarpTest, StopsWhenTheUserBringsAnotherApplicationForward) {
    auto task = PlaceStepAccess::showWarpTab(place(), "deploy");
    // Stops inside the first pause of 0.18 s: one chord is out and the next is not yet due when
    // Notes comes forward.
    loop().advance(0.1);
    desktop->activate(notes);
    loop().advance(3);
    ASSERT_TRUE(task.isDone());
    EXPECT_FALSE(task.result());
    EXPECT_EQ(steps(), 1) << "no chord once Notes is in front";
    EXPECT_THAT(log.lines(), ElementsAre("warp tab deploy: not found among the window's tabs"));
    // The chord goes out at the HID level, to whichever application is in front, so the front has
    // to be checked before every step. An empty body shows that nothing reached Notes.
    EXPECT_EQ(desktop->text(desktop->find("notes.body"), "AXValue"), "");
}

TEST_F(PlaceWarpTest, ATitleThatBecameTheTabBeforeTheWalkCountsAsFound) {
    // A window of one tab, where the chord does nothing. Warp comes forward late; meanwhile
    // the tab is renamed to the wanted name, so the title after the step is both the wanted
    // tab and the start title.
    AppDescription single;
    single.pid = 531;
    single.bundleID = "dev.warp.Warp-Stable";
    single.name = "Warp";
    single.activation = Activation::delayed;
    // Well within the second the walk waits, and long enough for the rename to come first.
    single.activationDelay = 0.3;
    single.windows.push_back(node("AXWindow").id("single.window").title("build").frame(0, 0, 800, 600));
    desktop->addApp(single);
    desktop->activate(notes);
    Place one(531, "Warp", std::string("dev.warp.Warp-Stable"), {}, desktop->element("single.window"),
              "build");

    auto task = PlaceStepAccess::showWarpTab(one, "renamed");
    // Renamed after the walk has begun but before the clock moves, so while Warp is still behind.
    // After the step the wanted name has to be compared before the start title; the other order
    // would report the tab as not found.
    desktop->rename(desktop->find("single.window"), "renamed");
    loop().advance(3);
    ASSERT_TRUE(task.isDone());
    EXPECT_TRUE(task.result());
    EXPECT_EQ(steps(), 1);
    // Only asks that the line is there, so others may be logged beside it.
    EXPECT_THAT(log.lines(), testing::Contains("warp tab renamed: found by stepping through tabs"));
}

TEST_F(PlaceWarpTest, AWindowOfOneTabEndsAfterOneStep) {
    desktop->setActivation(warp, Activation::immediate);
    // The place still carries "~/tovira" as its title. The walk ends after one step because it
    // compares with the title the window has at the start, "solo"; measured against the place's
    // own title it would go on.
    desktop->set(desktop->find("warp.window"), "AXTitle", std::string("solo"));
    // A chord that does nothing: the key is swallowed before the tab binding sees it.
    desktop->setKeyHook(warp, [](Desktop&, const events::Event&) { return true; });
    EXPECT_FALSE(walk("deploy"));
    EXPECT_EQ(steps(), 1);
    EXPECT_THAT(log.lines(), ElementsAre("warp tab deploy: not found among the window's tabs"));
}

} // namespace
