// The per-application knobs that make the simulated desktop as unkind as real
// applications: what a call costs, a slow attribute, busy spans and bursts of
// failing calls, notifications an application never posts, a lagging hit test,
// windows that show late after a launch, changes held while a window is
// covered, and steps of one press that land at different times.

#include "platform/ax/Observer.h"
#include "platform/workspace.h"
#include "support/DesktopTest.h"

#include <string>
#include <vector>

using platform::Workspace;
using platform::ax::Element;
using platform::ax::Error;
using platform::ax::Observer;
namespace sim = platform::sim;

namespace {

// Each test sets knobs on a description before adding it to the desktop, then moves the simulated
// clock with loop().advance() and compares elapsed() or the state read back. Since time moves by
// exact amounts, checks can sit right at the edge of a delay.
class RealAppsKnobsTest : public DesktopTest {
  protected:
    // An application with one window: a title, a list of two rows, a field.
    sim::AppDescription listApp(std::string name) {
        // The rows are radio buttons in a tab group: "a" covers x 0 to 200 and starts selected,
        // "b" covers 200 to 400 and starts unselected. Ids are prefixed with the application's
        // name, so several of these can share a desktop, and their equal frames make stacking
        // order matter in hit tests.
        sim::AppDescription a;
        a.name = name;
        a.bundleID = "com.example." + name;
        a.bundleURL = "file:///Applications/" + name + ".app/";
        a.windows.push_back(sim::node("AXWindow")
                                .id(name + ".w")
                                .title(name)
                                .frame(0, 0, 400, 300)
                                .child(sim::node("AXTabGroup")
                                           .id(name + ".strip")
                                           .frame(0, 0, 400, 30)
                                           .child(tab(name + ".a", "a", 1.0, 0))
                                           .child(tab(name + ".b", "b", 0.0, 200)))
                                .child(sim::node("AXTextField").id(name + ".field").frame(0, 100, 400, 30)));
        return a;
    }

    // select() without an argument acts on the pressed tab itself, while the tests pass a key to
    // select another element. The leading 0 in the behaviour is its delay before any step lands.
    static sim::NodeDescription tab(std::string key, std::string title, double value, double x) {
        return sim::node("AXRadioButton")
            .id(std::move(key))
            .title(std::move(title))
            .value(value)
            .frame(x, 0, 200, 30)
            .action("AXPress", sim::Behaviour{0, {sim::Effect::select()}});
    }

    // Gives nullopt when no running application has this pid.
    static std::optional<platform::RunningApplication> running(platform::Pid pid) {
        for (auto& a : Workspace::runningApplications())
            if (a.processIdentifier() == pid) return a;
        return std::nullopt;
    }

    // Every notification of one application, in order.
    Observer listen(platform::Pid pid, std::vector<std::string> names) {
        // The callback captures the fixture and keeps only the notification's name, not its
        // element. Callers hold the returned observer in a local, which is destroyed before the
        // fixture it points to.
        auto observer = Observer::create(pid, [this](const Element&, const std::string& n) {
                            heard.push_back(n);
                        }).value();
        for (auto& n : names)
            EXPECT_EQ(observer.addNotification(Element::application(pid), n), Error::success);
        // Notifications are delivered through the run loop, so a test has to drain or advance it
        // before looking at `heard`.
        observer.addRunLoopSource();
        return observer;
    }

    // A refused call and a non-text value both give nullopt, so comparing with an expected title
    // fails in either case.
    std::optional<std::string> title(std::string_view key) {
        auto r = element(key).copyAttribute("AXTitle");
        return r.ok() ? r->asText() : std::nullopt;
    }
    std::optional<double> value(std::string_view key) {
        auto r = element(key).copyAttribute("AXValue");
        return r.ok() ? r->asNumber() : std::nullopt;
    }

    std::vector<std::string> heard;
};

TEST_F(RealAppsKnobsTest, EachCallCostsItsTimeAndASlowAttributeMore) {
    auto app = listApp("Slack");
    app.callCost = 0.004;
    app.slowAttributes["AXChildren"] = 0.5;
    auto pid = desktop->addApp(app);
    // Clears the count so that the check below sees the ten reads and nothing earlier. Looking an
    // element up by key is not counted: the loop does it ten times and the total is still 10.
    desktop->resetCalls();

    double start = elapsed();
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(element("Slack.w").copyAttribute("AXTitle").ok());
    EXPECT_NEAR(elapsed() - start, 0.04, 1e-9);
    EXPECT_EQ(desktop->calls(pid), 10u);

    start = elapsed();
    ASSERT_TRUE(element("Slack.w").copyAttribute("AXChildren").ok());
    // The slow attribute's time is added to the ordinary cost of the call: 0.5 + 0.004.
    EXPECT_NEAR(elapsed() - start, 0.504, 1e-9);

    // The slow read is bounded by the element's timeout like any stalled call.
    auto window = element("Slack.w");
    // The read needs 0.504 seconds but may take only 0.25, so it fails once 0.25 has passed and
    // the clock moves by the timeout, not by the full cost. The role costs 0.004 and still fits.
    ASSERT_EQ(window.setMessagingTimeout(0.25), Error::success);
    start = elapsed();
    EXPECT_EQ(window.copyAttribute("AXChildren").error(), Error::cannotComplete);
    EXPECT_NEAR(elapsed() - start, 0.25, 1e-9);
    EXPECT_TRUE(window.copyAttribute("AXRole").ok()) << "only that attribute is slow";
}

TEST_F(RealAppsKnobsTest, ACallOfSeveralAttributesPaysEachSlowOneAndKeepsAFailingOneApart) {
    auto app = listApp("Chrome");
    app.callCost = 0.004;
    app.slowAttributes = {{"AXChildren", 0.5}, {"AXTitle", 0.25}};
    app.failingAttributes["AXDocument"] = Error::cannotComplete;
    auto pid = desktop->addApp(app);
    desktop->resetCalls();
    auto window = element("Chrome.w");

    const std::vector<std::string_view> names = {"AXRole", "AXDocument", "AXChildren", "AXTitle"};
    double start = elapsed();
    const auto answers = window.copyAttributes(names);
    // The base cost is paid once for all four names and each slow attribute adds its own: 0.004 +
    // 0.5 + 0.25 = 0.754. The failing document attribute adds nothing.
    EXPECT_NEAR(elapsed() - start, 0.754, 1e-9);
    EXPECT_EQ(desktop->calls(pid), 1u);
    // Answers come in the order of the names asked for, one result each, so a failure in one
    // position leaves the others usable.
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0]->asText(), "AXWindow");
    EXPECT_EQ(answers[1].error(), Error::cannotComplete) << "the one value it cannot build";
    EXPECT_EQ(answers[2]->asElements()->size(), 2u);
    EXPECT_EQ(answers[3]->asText(), "Chrome");
    EXPECT_EQ(window.copyAttribute("AXDocument").error(), Error::cannotComplete) << "alone too";

    // Slow together past the timeout: the whole call stalls, though each alone would answer.
    ASSERT_EQ(window.setMessagingTimeout(0.6), Error::success);
    EXPECT_TRUE(window.copyAttribute("AXChildren").ok());
    start = elapsed();
    for (const auto& answer : window.copyAttributes(names))
        EXPECT_EQ(answer.error(), Error::cannotComplete);
    EXPECT_NEAR(elapsed() - start, 0.6, 1e-9);

    // A refused call of a bursty application refuses every name of it.
    auto bursty = listApp("Bursty");
    // The single read is call one and passes; the batch is call two and is refused. Because a
    // batch counts as one call, all four names fail together instead of every second one.
    bursty.failEvery = 2;
    desktop->addApp(bursty);
    auto other = element("Bursty.w");
    EXPECT_TRUE(other.copyAttribute("AXRole").ok());
    for (const auto& answer : other.copyAttributes(names))
        EXPECT_EQ(answer.error(), Error::cannotComplete);
}

TEST_F(RealAppsKnobsTest, BusySpansAndBurstsTurnCallsAwayAtOnce) {
    auto busy = listApp("Busy");
    busy.busySpans = {{1.0, 2.0}};
    busy.callCost = 0.001;
    desktop->addApp(busy);
    // The spans count from the application's start, not from the clock's origin.
    loop().advance(5);
    auto late = listApp("Late");
    late.busySpans = {{1.0, 2.0}};
    desktop->addApp(late);

    EXPECT_TRUE(element("Busy.w").copyAttribute("AXTitle").ok()) << "the span is over";
    EXPECT_TRUE(element("Late.w").copyAttribute("AXTitle").ok()) << "its span has not begun";
    // Late is now about 1.5 seconds old, in the middle of its span. The further half second below
    // takes it past 2, where it answers again.
    loop().advance(1.5);
    const double before = elapsed();
    EXPECT_EQ(element("Late.w").copyAttribute("AXTitle").error(), Error::cannotComplete);
    EXPECT_EQ(elapsed(), before) << "a busy application answers at once";
    loop().advance(0.5);
    EXPECT_TRUE(element("Late.w").copyAttribute("AXTitle").ok());

    auto bursty = listApp("Bursty");
    // Of seven calls the third and sixth are refused. Refused calls have to stay in the count, or
    // the pattern would shift after the first refusal.
    bursty.failEvery = 3;
    auto pid = desktop->addApp(bursty);
    desktop->resetCalls();
    std::vector<bool> answered;
    for (int i = 0; i < 7; ++i)
        answered.push_back(element("Bursty.w").copyAttribute("AXTitle").ok());
    EXPECT_EQ(answered, (std::vector<bool>{true, true, false, true, true, false, true}));
    EXPECT_EQ(desktop->calls(pid), 7u) << "a refused call is still a call";
}

TEST_F(RealAppsKnobsTest, QuietNotificationsAreNeverPostedByNameOrByRole) {
    auto chrome = listApp("Chrome");
    // An entry with a role after the colon silences that notification only for elements of that
    // role; a bare name silences it for the whole application.
    chrome.quiet = {"AXSelectedChildrenChanged:AXTabGroup", "AXValueChanged"};
    chrome.windows.front().child(sim::node("AXOutline")
                                     .id("Chrome.list")
                                     .child(sim::node("AXRow").id("Chrome.row1").attr("AXSelected", true))
                                     .child(sim::node("AXRow").id("Chrome.row2").attr("AXSelected", false)));
    auto pid = desktop->addApp(chrome);
    // The observer asks for all three names, so a name absent from `heard` was never posted rather
    // than never requested.
    auto observer = listen(pid, {"AXSelectedChildrenChanged", "AXTitleChanged", "AXValueChanged"});

    desktop->press(desktop->find("Chrome.b"));
    desktop->set(desktop->find("Chrome.w"), "AXTitle", std::string("b"));
    desktop->set(desktop->find("Chrome.field"), "AXValue", std::string("typed"));
    loop().drain();
    EXPECT_EQ(value("Chrome.b"), 1.0) << "the tab is selected although no one hears of it";
    EXPECT_EQ(heard, std::vector<std::string>{"AXTitleChanged"});

    // The selection of a list, not a tab strip, is still posted.
    heard.clear();
    // The same notification now comes from an outline, whose role the quiet entry doesn't name.
    // The button is added while the application is running, and its select() targets the second
    // row by key instead of the button itself.
    auto select = sim::Behaviour{0, {sim::Effect::select("Chrome.row2")}};
    desktop->addChild(desktop->find("Chrome.w"),
                      sim::node("AXButton").id("Chrome.go").action("AXPress", select));
    desktop->press(desktop->find("Chrome.go"));
    loop().drain();
    EXPECT_EQ(heard, std::vector<std::string>{"AXSelectedChildrenChanged"});
}

TEST_F(RealAppsKnobsTest, HitTestAnswersWithItsLastResultUntilTheLagPasses) {
    auto app = listApp("Chromium");
    app.hitTestLag = 0.2;
    auto pid = desktop->addApp(app);
    auto appElement = Element::application(pid);

    // The very first query has no earlier answer to repeat, so it is answered correctly without
    // waiting.
    EXPECT_EQ(*appElement.elementAtPosition(50, 10), element("Chromium.a"))
        << "nothing earlier to answer with";
    EXPECT_EQ(*appElement.elementAtPosition(250, 10), element("Chromium.a")) << "the previous answer first";
    loop().advance(0.1);
    EXPECT_EQ(*appElement.elementAtPosition(250, 10), element("Chromium.a"));
    loop().advance(0.1);
    // 0.2 seconds have passed since this point was first asked for, so the new answer arrives.
    // Asking again at 0.1 didn't restart the wait; only a different point does.
    EXPECT_EQ(*appElement.elementAtPosition(250, 10), element("Chromium.b"));
    EXPECT_EQ(*appElement.elementAtPosition(50, 110), element("Chromium.b"))
        << "a new point starts a new wait";
    loop().advance(0.1);
    EXPECT_EQ(*appElement.elementAtPosition(50, 110), element("Chromium.b"));
    // 0.1 + 0.15 = 0.25 seconds after the third point was first asked for, which is past the lag
    // of 0.2.
    loop().advance(0.15);
    EXPECT_EQ(*appElement.elementAtPosition(50, 110), element("Chromium.field"));
}

TEST_F(RealAppsKnobsTest, ALaunchedApplicationShowsItsWindowsLater) {
    auto other = listApp("Other");
    desktop->addApp(other);
    auto app = listApp("Slow");
    app.windowDelay = 1.5;
    // An installed application isn't running yet. It has to be opened through the workspace, and
    // that launch is what starts the window delay.
    desktop->addInstalledApp(app);
    std::optional<platform::RunningApplication> opened;
    Workspace::openApplication("file:///Applications/Slow.app/", {},
                               [&](std::optional<platform::RunningApplication> a, auto) { opened = a; });
    // The completion handler fills `opened` from the run loop, so the loop has to move first. A
    // tenth of a second is enough for that and well short of the 1.5 second delay.
    loop().advance(0.1);
    ASSERT_TRUE(opened);
    auto appElement = Element::application(opened->processIdentifier());
    // Registered while there are no windows yet, so the creation posted when the delay ends is
    // heard.
    auto observer = listen(opened->processIdentifier(), {"AXCreated"});
    // Before the windows show, the list reads successfully as empty, whereas the focused window
    // gives an error because there is no element to return.
    EXPECT_TRUE(appElement.copyAttribute("AXWindows")->asElements()->empty());
    EXPECT_EQ(appElement.copyAttribute("AXFocusedWindow").error(), Error::noValue);
    loop().advance(1.5);
    EXPECT_EQ(appElement.copyAttribute("AXWindows")->asElements()->size(), 1u);
    EXPECT_EQ(*appElement.copyAttribute("AXFocusedWindow")->asElement(), element("Slow.w"));
    EXPECT_EQ(heard, std::vector<std::string>{"AXCreated"});
    // Launched in front, its windows show above the other application's.
    EXPECT_EQ(*Element::systemWide().elementAtPosition(50, 110), element("Slow.field"));

    // An application already running shows its windows at once.
    auto running = listApp("Running");
    running.windowDelay = 1.5;
    auto pid = desktop->addApp(running);
    EXPECT_EQ(Element::application(pid).copyAttribute("AXWindows")->asElements()->size(), 1u);
}

TEST_F(RealAppsKnobsTest, ChangesToAWhollyCoveredOrHiddenWindowWaitUntilItShows) {
    auto chrome = listApp("Chrome");
    chrome.pausesCoveredWindows = true;
    // The button has no frame because it is pressed by key, not by pointer. Its two steps change
    // the window and a tab inside it, so holding is checked for both.
    chrome.windows.front().child(
        sim::node("AXButton")
            .id("Chrome.next")
            .action("AXPress",
                    sim::Behaviour{0,
                                   {sim::Effect::set("Chrome.w", {{"AXTitle", std::string("next")}}),
                                    sim::Effect::select("Chrome.b")}}));
    auto pid = desktop->addApp(chrome);
    sim::AppDescription cover;
    cover.name = "Cover";
    cover.bundleID = "com.example.cover";
    // Spans -10 to 490 across and -10 to 390 down, which contains the whole 400 by 300 window. It
    // hides Chrome only while it is in front, hence the activate() below.
    cover.windows.push_back(sim::node("AXWindow").id("cover.w").frame(-10, -10, 500, 400));
    auto coverPid = desktop->addApp(cover);
    desktop->activate(coverPid);

    desktop->press(desktop->find("Chrome.next"));
    // Draining first rules out that the steps were merely still queued: they are held, and appear
    // only after Chrome is brought forward.
    loop().drain();
    EXPECT_EQ(title("Chrome.w"), "Chrome") << "a covered window does not update";
    EXPECT_EQ(value("Chrome.b"), 0.0);
    desktop->activate(pid);
    loop().drain();
    EXPECT_EQ(title("Chrome.w"), "next");
    EXPECT_EQ(value("Chrome.b"), 1.0);

    // A window only partly covered still draws.
    desktop->set(desktop->find("cover.w"), "AXPosition", platform::Point{200, 0});
    desktop->activate(coverPid);
    // Selecting "a" puts "b" back to 0. Without it, the 1.0 expected below could be left over from
    // the earlier press.
    desktop->press(desktop->find("Chrome.a"));
    desktop->set(desktop->find("Chrome.w"), "AXTitle", std::string("a")); // not a scripted step: never held
    desktop->press(desktop->find("Chrome.next"));
    loop().drain();
    EXPECT_EQ(value("Chrome.b"), 1.0);

    // Hidden: held until it shows again.
    desktop->activate(pid);
    desktop->press(desktop->find("Chrome.a"));
    ASSERT_EQ(value("Chrome.a"), 1.0);
    ASSERT_TRUE(running(pid)->hide());
    desktop->press(desktop->find("Chrome.next"));
    loop().drain();
    EXPECT_EQ(value("Chrome.b"), 0.0);
    ASSERT_TRUE(running(pid)->unhide());
    loop().drain();
    EXPECT_EQ(value("Chrome.b"), 1.0);
}

TEST_F(RealAppsKnobsTest, StepsOfOnePressLandAtTheirOwnTimes) {
    // Slack retitles the window before it marks the row.
    auto slack = listApp("Slack");
    // Both steps count from the press: the title changes after the behaviour's 0.1, the mark after
    // 0.1 + 0.3 = 0.4. The mark is listed first yet lands last, so time decides the order, not the
    // position in the list.
    auto retitle = sim::Effect::set("Slack.w", {{"AXTitle", std::string("b")}});
    auto mark = sim::Effect::select("Slack.b");
    mark.after = 0.3;
    slack.windows.front().child(
        sim::node("AXButton").id("Slack.go").action("AXPress", sim::Behaviour{0.1, {mark, retitle}}));
    auto pid = desktop->addApp(slack);
    auto observer = listen(pid, {"AXTitleChanged", "AXSelectedChildrenChanged"});

    // The action reports success at once, before either step has landed.
    ASSERT_EQ(element("Slack.go").performAction("AXPress"), Error::success);
    loop().advance(0.05);
    EXPECT_EQ(title("Slack.w"), "Slack");
    loop().advance(0.05);
    EXPECT_EQ(title("Slack.w"), "b");
    EXPECT_EQ(value("Slack.b"), 0.0) << "the row is marked later";
    // Brings the time since the press to 0.39, just short of the mark; the next 0.01 reaches 0.4.
    loop().advance(0.29);
    EXPECT_EQ(value("Slack.b"), 0.0);
    loop().advance(0.01);
    EXPECT_EQ(value("Slack.b"), 1.0);
    EXPECT_EQ(heard, (std::vector<std::string>{"AXTitleChanged", "AXSelectedChildrenChanged"}));
}

} // namespace

namespace {

TEST_F(RealAppsKnobsTest, TheKnobsAreReadFromJSON) {
    // Replaces the fixture's desktop with one described in JSON. An action given as a plain list
    // of steps has no delay of its own, so a step's "after" counts from the press.
    desktop = sim::Desktop::fromJSON(R"({
      "applications": [{
        "pid": 700, "bundleID": "com.example.busy", "name": "Busy",
        "callCost": 0.002, "slowAttributes": {"AXChildren": 0.5}, "busySpans": [[0, 1]], "failEvery": 4,
        "quiet": ["AXTitleChanged"], "hitTestLag": 0.2, "pausesCoveredWindows": true,
        "windows": [{"id": "w", "role": "AXWindow", "title": "Busy", "frame": [0, 0, 100, 100],
                     "children": [{"id": "go", "role": "AXButton", "frame": [0, 0, 10, 10], "actions": {"AXPress": [
                       {"set": "w", "attributes": {"AXTitle": "later"}, "after": 0.5}]}}]}]
      }],
      "installed": [{"bundleID": "com.example.late", "name": "Late", "bundleURL": "file:///Applications/Late.app/",
                     "windowDelay": 2, "windows": [{"id": "late.w", "role": "AXWindow"}]}]
    })");
    ASSERT_TRUE(desktop);
    // Platform calls go to the installed desktop, so replacing the pointer alone wouldn't be
    // enough.
    sim::Desktop::install(desktop);
    EXPECT_EQ(element("w").copyAttribute("AXTitle").error(), Error::cannotComplete)
        << "busy in its first second";
    // The application is now exactly one second old and answers again, so the end of a span is not
    // part of it.
    loop().advance(1);
    // Starts the count afresh: the children read is call one, the two titles are two and three,
    // and the fourth call is refused.
    desktop->resetCalls();
    double start = elapsed();
    EXPECT_TRUE(element("w").copyAttribute("AXChildren").ok());
    EXPECT_NEAR(elapsed() - start, 0.502, 1e-9);
    EXPECT_TRUE(element("w").copyAttribute("AXTitle").ok());
    EXPECT_TRUE(element("w").copyAttribute("AXTitle").ok());
    EXPECT_EQ(element("w").copyAttribute("AXTitle").error(), Error::cannotComplete) << "every fourth call";

    // failEvery still applies from here on. Adding reads between these steps can move a check onto
    // a refused call, where title() gives nullopt.
    auto observer = listen(700, {"AXTitleChanged"});
    desktop->press(desktop->find("go"));
    loop().advance(0.4);
    EXPECT_EQ(title("w"), "Busy");
    // Half a second after the press the title changes, while `heard` stays empty because the
    // notification is listed as quiet.
    loop().advance(0.1);
    EXPECT_EQ(title("w"), "later");
    EXPECT_TRUE(heard.empty()) << "a quiet notification";

    std::optional<platform::RunningApplication> opened;
    Workspace::openApplication("file:///Applications/Late.app/", {},
                               [&](std::optional<platform::RunningApplication> a, auto) { opened = a; });
    // One second is half of the two-second window delay: the launch has completed but the list is
    // still empty. The second advance reaches the end of the delay.
    loop().advance(1);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(
        Element::application(opened->processIdentifier()).copyAttribute("AXWindows")->asElements()->empty());
    loop().advance(1);
    EXPECT_EQ(
        Element::application(opened->processIdentifier()).copyAttribute("AXWindows")->asElements()->size(),
        1u);
}

} // namespace
