// Tabs on the simulated desktop: the click plan, the pointer's way home and
// posted clicks, which reach only the application the click is meant for.

#include "ax/Tabs.h"

#include "platform/log.h"
#include "platform/loop/Clock.h"
#include "platform/sim/Desktop.h"
#include "support/DesktopTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::Point;
using platform::sim::Desktop;
using platform::sim::Effect;
using platform::sim::node;
using Type = platform::events::Type;

// The second argument is only the place to return to: the press and release both use the first.
// The move comes last, so the button is already up when the pointer travels and the trip home
// can't turn into a drag.
TEST(TabsClickPlan, DownUpThenHome) {
    const std::vector<Tabs::ClickEvent> plan = {
        {Type::leftMouseDown, {10, 20}},
        {Type::leftMouseUp, {10, 20}},
        {Type::mouseMoved, {300, 400}},
    };
    EXPECT_EQ(Tabs::clickEvents({10, 20}, {300, 400}), plan);
}

TEST(TabsClickPlan, PointerHome) {
    const Point current{5, 6};
    const Tabs::Home last{{100, 200}, 1000.0};
    struct Case {
        const char* why;
        std::optional<Tabs::Home> last;
        double now;
        Point home;
    };
    const std::vector<Case> cases = {
        {"no earlier click", std::nullopt, 1000.0, current},
        {"0.3 s after the last click", last, 1000.3, last.at},
        {"just under 0.5 s", last, 1000.499, last.at},
        {"0.5 s", last, 1000.5, current},
        {"0.6 s", last, 1000.6, current},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tabs::pointerHome(current, c.last, c.now), c.home) << c.why;
}

// Two applications whose windows overlap between x 500 and 600, so one row of points gives every
// ownership case: 150 is chat alone, 550 is chat over the other, 800 is the other alone and 1200
// is empty desktop.
class TabsClick : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        // The chat application in front: a window at 0,0 of 600 by 400 with a
        // button that selects itself when pressed.
        platform::sim::AppDescription chat;
        chat.bundleID = "com.example.chat";
        chat.name = "Chat";
        chat.windows.push_back(
            node("AXWindow")
                .id("chatWindow")
                .title("Chat")
                .frame(0, 0, 600, 400)
                .child(node("AXButton")
                           .id("button")
                           .title("Inbox")
                           .frame(100, 100, 100, 30)
                           .action("AXPress", {0, {Effect::set("", {{"AXValue", 1.0}})}})));
        // The pids are kept because a click names the application it is meant for by pid.
        chatPid = desktop->addApp(std::move(chat));
        // Another application's window further right, behind the chat.
        platform::sim::AppDescription other;
        other.bundleID = "com.example.other";
        other.name = "Other";
        other.windows.push_back(node("AXWindow").id("otherWindow").title("Other").frame(500, 0, 500, 400));
        otherPid = desktop->addApp(std::move(other));
        // This start lies below both windows, which end at y 400, so a move back to it can't be
        // mistaken for a click point.
        desktop->setPointer({700, 500});
    }

    // The points the pointer was moved home to by the posted clicks.
    std::vector<Point> movedHome() const {
        // The posted events pile up over a whole test, so the result has one entry for each posted
        // click, in posting order.
        std::vector<Point> homes;
        for (const auto& posted : desktop->postedEvents())
            if (posted.event.type() == Type::mouseMoved) homes.push_back(posted.event.location());
        return homes;
    }

    platform::Pid chatPid = 0;
    platform::Pid otherPid = 0;
};

// The point is the middle of the button's frame: 100 + 100 / 2 = 150 and 100 + 30 / 2 = 115.
TEST_F(TabsClick, PostsTheClickAndPutsThePointerBack) {
    Tabs::click({150, 115}, chatPid);

    const auto posted = desktop->postedEvents();
    // Stops the test here on a wrong count, since the loop below indexes three entries.
    ASSERT_EQ(posted.size(), 3u);
    const Type types[] = {Type::leftMouseDown, Type::leftMouseUp, Type::mouseMoved};
    const Point points[] = {{150, 115}, {150, 115}, {700, 500}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(posted[i].tap, platform::events::TapLocation::hid);
        EXPECT_EQ(posted[i].event.type(), types[i]);
        EXPECT_EQ(posted[i].event.location(), points[i]);
        // The closing move carries the left button too, although no button is down by then.
        EXPECT_EQ(posted[i].event.button(), platform::events::MouseButton::left);
        EXPECT_EQ(posted[i].event.sourceState(), platform::events::SourceState::combinedSession);
    }
    // The pointer goes home twice over: once by the posted move and once by a warp to the same
    // point.
    EXPECT_EQ(desktop->warps(), (std::vector<Point>{{700, 500}}));
    EXPECT_EQ(desktop->pointer(), (Point{700, 500}));
    // The button under the point was pressed.
    EXPECT_EQ(desktop->stored(desktop->find("button"), "AXValue"), platform::sim::Stored(1.0));
}

// Each click renews the 0.5 s span but keeps the old home. Clicks fall at 0, 0.3, 0.6 and 1.2 s:
// the third is 0.6 s after the first yet only 0.3 s after the second, so it still returns to {700,
// 500}. The fourth comes 0.6 s after the third and takes the current {60, 70}.
TEST_F(TabsClick, QuickClicksKeepTheFirstHome) {
    Tabs::click({150, 115}, chatPid);
    // The pointer reads elsewhere at each later click (as while it still moves).
    desktop->setPointer({20, 30});
    loop().advance(0.3);
    Tabs::click({150, 115}, chatPid);
    desktop->setPointer({40, 50});
    loop().advance(0.3); // 0.6 s after the first click, 0.3 s after the second
    Tabs::click({150, 115}, chatPid);
    desktop->setPointer({60, 70});
    loop().advance(0.6);
    Tabs::click({150, 115}, chatPid);

    EXPECT_EQ(movedHome(), (std::vector<Point>{{700, 500}, {700, 500}, {700, 500}, {60, 70}}));
    EXPECT_EQ(desktop->warps(), movedHome());
}

// Without a readable position the click point itself serves as home, and the warp is left out. The
// click still goes through.
TEST_F(TabsClick, UnreadablePointerLeavesItAtTheClick) {
    desktop->setPointerReadable(false);
    Tabs::click({150, 115}, chatPid);
    EXPECT_EQ(movedHome(), (std::vector<Point>{{150, 115}}));
    EXPECT_TRUE(desktop->warps().empty());
    EXPECT_EQ(desktop->pointer(), (Point{150, 115}));
    EXPECT_EQ(desktop->stored(desktop->find("button"), "AXValue"), platform::sim::Stored(1.0));

    // The next click, soon after, uses its own current position.
    desktop->setPointerReadable(true);
    desktop->setPointer({20, 30});
    // 0.1 s is well inside the 0.5 s span, so a home remembered from the unreadable click would
    // send the pointer to {150, 115} again. Getting {20, 30} shows that such a click leaves none
    // behind.
    loop().advance(0.1);
    Tabs::click({150, 115}, chatPid);
    EXPECT_EQ(movedHome(), (std::vector<Point>{{150, 115}, {20, 30}}));
    EXPECT_EQ(desktop->warps(), (std::vector<Point>{{20, 30}}));
}

// What decides is the application found at the point, not whether the target has a window there:
// at {550, 100} the other application does have one, but the chat's lies above it.
TEST_F(TabsClick, NothingIsPostedOverAnotherApplication) {
    struct Case {
        const char* why;
        Point at;
        platform::Pid pid;
    };
    const std::vector<Case> cases = {
        {"the point lies over the other application's window", {800, 100}, chatPid},
        {"the chat's window covers the point", {550, 100}, otherPid},
        {"no window lies there", {1200, 100}, chatPid},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so the lines compared below are that case's alone.
        platform::CapturedLog log;
        Tabs::click(c.at, c.pid);
        EXPECT_TRUE(desktop->postedEvents().empty()) << c.why;
        EXPECT_TRUE(desktop->warps().empty()) << c.why;
        char line[160];
        // Coordinates are logged with one decimal, as in "click at (800.0, 100.0) not posted".
        std::snprintf(line, sizeof line, "click at (%.1f, %.1f) not posted: no element of pid %d lies there",
                      c.at.x, c.at.y, static_cast<int>(c.pid));
        EXPECT_EQ(log.lines(), std::vector<std::string>{line}) << c.why;
    }
    EXPECT_EQ(desktop->frontPid(), chatPid);

    // The same point clicked for the application that owns it is posted.
    Tabs::click({800, 100}, otherPid);
    // Nothing was posted by the refused clicks, so the total of three belongs to this click alone.
    EXPECT_EQ(desktop->postedEvents().size(), 3u);
}

// Finding the owner of a point means asking an application, which may not answer. The wait is
// capped at 0.25 s, and silence counts as a refusal, even when the silent application is the
// target.
TEST_F(TabsClick, AHungApplicationUnderThePointCostsAtMostTheShortTimeOut) {
    struct Case {
        const char* why;
        Point at;
        bool chatHangs;
        bool otherHangs;
        bool posted;
    };
    const std::vector<Case> cases = {
        {"the chat itself hangs under its own point", {150, 115}, true, false, false},
        {"another hung application covers the point", {800, 100}, false, true, false},
        {"a hung application elsewhere is not asked", {150, 115}, false, true, true},
    };
    for (const auto& c : cases) {
        // Both flags are set in every round, so a stall from the case before does not carry over.
        desktop->setStalled(chatPid, c.chatHangs);
        desktop->setStalled(otherPid, c.otherHangs);
        // Earlier cases may have posted events, so only the growth is compared.
        const auto before = desktop->postedEvents().size();
        const double start = platform::clock::continuous();
        Tabs::click(c.at, chatPid);
        // The tiny allowance absorbs rounding in the subtraction of two clock readings.
        EXPECT_LE(platform::clock::continuous() - start, 0.25 + 1e-9) << c.why;
        EXPECT_EQ(desktop->postedEvents().size() - before, c.posted ? 3u : 0u) << c.why;
    }
}

// With no window list the owner of the point can't be established, so the click is dropped even
// though the chat does lie there.
TEST_F(TabsClick, AnUnreadableWindowListPostsNothing) {
    desktop->setWindowListReadable(false);
    Tabs::click({150, 115}, chatPid);
    EXPECT_TRUE(desktop->postedEvents().empty());
}

} // namespace
