// Focusing a place: the order of its requests, Show Desktop, an application
// without windows, the re-asks while the application stays behind, and a newer
// focus ending an older one.

#include "places/Place.h"

#include "platform/log.h"
#include "platform/sim/Desktop.h"
#include "support/DesktopTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using platform::sim::Activation;
using platform::sim::AppDescription;
using platform::sim::node;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Puts Finder in front before each test, so that a focus has an application to overtake, and
// captures the log. addMail and placeOf build their element keys from the name, such as
// Mail.window and Mail.field, so a test has to give both the same name and add the application
// before it builds the place.
class PlaceFocusTest : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        // Another application is in front to begin with.
        AppDescription finder;
        finder.pid = 400;
        finder.bundleID = "com.apple.finder";
        finder.name = "Finder";
        finder.windows.push_back(node("AXWindow").id("finder.window").title("Desktop").frame(0, 0, 500, 400));
        desktop->addApp(finder);
        desktop->activate(400);
    }

    // A mail application with one window holding a text field; `tag` keeps keys apart.
    platform::Pid addMail(platform::Pid pid, const std::string& name,
                          Activation activation = Activation::immediate, double delay = 0) {
        AppDescription mail;
        mail.pid = pid;
        mail.bundleID = "com.example." + name;
        mail.name = name;
        mail.bundleURL = "file:///Applications/" + name + ".app/";
        mail.activation = activation;
        mail.activationDelay = delay;
        mail.windows.push_back(node("AXWindow")
                                   .id(name + ".window")
                                   .title("Inbox")
                                   .frame(100, 100, 800, 600)
                                   .child(node("AXTextArea").id(name + ".field").frame(120, 600, 700, 80)));
        return desktop->addApp(mail);
    }

    // Looks its elements up at the moment of the call. With `withField` false the place keeps no
    // field, which takes the closing AXFocused request out of a focus.
    Place placeOf(platform::Pid pid, const std::string& name, bool withField = true) {
        Place place(pid, name, "com.example." + name, {}, desktop->element(name + ".window"), "Inbox");
        if (withField) place.field = desktop->element(name + ".field");
        return place;
    }

    // Counts lines equal to the whole text; a line that merely contains it does not count.
    static long count(const std::vector<std::string>& lines, const std::string& line) {
        return std::count(lines.begin(), lines.end(), line);
    }

    platform::CapturedLog log;
};

// Compares complete lists, so a missing, extra or swapped request fails. Hiding the application
// puts unhide 501 at the head, and a kept field puts its AXFocused request at the end: seven
// requests in the first case, five in the second.
TEST_F(PlaceFocusTest, RequestsComeInTheirOrderAndNothingIsAskedAgainOnceInFront) {
    struct Case {
        bool hidden;
        bool withField;
        std::vector<std::string> requests;
    };
    const std::vector<Case> cases = {
        {true,
         true,
         {"unhide 501", "set Mail.window AXMinimized false", "AXRaise Mail.window",
          "set Mail.window AXMain true", "set app 501 AXFrontmost true", "activate 501",
          "set Mail.field AXFocused true"}},
        {false,
         false,
         {"set Mail.window AXMinimized false", "AXRaise Mail.window", "set Mail.window AXMain true",
          "set app 501 AXFrontmost true", "activate 501"}},
    };
    for (const auto& c : cases) {
        freshCase();
        addMail(501, "Mail");
        if (c.hidden) platform::RunningApplication::withProcessIdentifier(501)->hide();
        desktop->set(desktop->find("Mail.window"), "AXMinimized", true);
        // Comes after hiding and minimizing, so the list compared below holds what focus() asked
        // and nothing from the preparation.
        desktop->clearRequests();
        // The counter is static and carries on from earlier cases, so its step of one is checked
        // and not its value.
        const auto generation = Place::focusGeneration;

        placeOf(501, "Mail", c.withField).focus();
        EXPECT_EQ(desktop->requests(), c.requests) << "hidden " << c.hidden;
        EXPECT_EQ(Place::focusGeneration, generation + 1);
        EXPECT_EQ(desktop->frontPid(), 501);
        EXPECT_EQ(desktop->stored(desktop->find("Mail.window"), "AXMinimized"), platform::sim::Stored(false));
        if (c.withField) {
            EXPECT_EQ(desktop->focusedNode(501), desktop->find("Mail.field"));
        }

        // One second runs past 0.12, 0.37 and 0.77 s, the times at which an application still
        // behind is asked again.
        loop().advance(1);
        EXPECT_EQ(desktop->requests(), c.requests) << "no re-ask once in front";
        EXPECT_THAT(log.lines(), IsEmpty());
        log.clear();
    }
}

// The Dock is added because the end of Show Desktop is checked through the one notification it
// receives.
TEST_F(PlaceFocusTest, ShowDesktopIsEndedFirst) {
    AppDescription dock;
    dock.bundleID = "com.apple.dock";
    dock.name = "Dock";
    desktop->addApp(dock);
    desktop->setShowingDesktop(true);
    addMail(501, "Mail");
    placeOf(501, "Mail").focus();
    EXPECT_FALSE(desktop->showingDesktop());
    EXPECT_THAT(desktop->dockNotifications(), ElementsAre("com.apple.showdesktop.awake"));
    EXPECT_THAT(log.lines(), ElementsAre("show desktop was on: turned off before bringing a window forward"));
}

TEST_F(PlaceFocusTest, AProcessThatQuitGetsNothing) {
    addMail(501, "Mail");
    // Built while the process still runs, because the window and field elements are looked up
    // here; the place then outlives the application.
    Place place = placeOf(501, "Mail");
    desktop->quit(501);
    desktop->clearRequests();
    const auto generation = Place::focusGeneration;
    place.focus();
    loop().advance(1);
    EXPECT_THAT(desktop->requests(), IsEmpty());
    EXPECT_THAT(log.lines(), IsEmpty());
    // An unchanged counter shows that the call gave up before it counted as a new focus.
    EXPECT_EQ(Place::focusGeneration, generation);
    EXPECT_EQ(desktop->frontPid(), 400);
}

// The old window is removed while the place still holds its element. The request to un-minimize
// goes out first, then the application is opened again, and the raise and main requests still name
// the old Mail.window, not the new Mail.new.
TEST_F(PlaceFocusTest, AnApplicationWithoutWindowsIsReopenedOnceAndTheStaleWindowIsStillAsked) {
    AppDescription mail;
    mail.pid = 502;
    mail.bundleID = "com.example.Mail";
    mail.name = "Mail";
    mail.bundleURL = "file:///Applications/Mail.app/";
    mail.windows.push_back(node("AXWindow").id("Mail.window").title("Inbox").frame(100, 100, 800, 600));
    // Opened while it runs without a window, it opens a new one.
    mail.reopenWindow = node("AXWindow").id("Mail.new").title("Inbox").frame(100, 100, 800, 600);
    desktop->addApp(mail);
    Place place(502, "Mail", "com.example.Mail", {}, desktop->element("Mail.window"), "Inbox");
    desktop->remove(desktop->find("Mail.window"));
    desktop->clearRequests();

    place.focus();
    loop().advance(1);
    // One line in the complete list means one reopening, even after a second of virtual time.
    EXPECT_THAT(log.lines(), ElementsAre("focus: Mail has no open window, reopening it"));
    EXPECT_THAT(desktop->requests(),
                ElementsAre("set Mail.window AXMinimized false",
                            "open file:///Applications/Mail.app/ activates=true", "AXRaise Mail.window",
                            "set Mail.window AXMain true", "set app 502 AXFrontmost true", "activate 502"));
    EXPECT_NE(desktop->find("Mail.new"), 0u);
    EXPECT_EQ(desktop->frontPid(), 502);
}

// Neither a bundle identifier nor a bundle address is set, so there is nothing to open and the
// reopening line stays out of the log.
TEST_F(PlaceFocusTest, AWindowlessApplicationWithoutBundleAddressIsNotReopened) {
    AppDescription bare;
    bare.pid = 503;
    bare.name = "Bare";
    bare.windows.push_back(node("AXWindow").id("Bare.window").frame(0, 0, 100, 100));
    desktop->addApp(bare);
    Place place(503, "Bare", std::nullopt, {}, desktop->element("Bare.window"), "");
    desktop->remove(desktop->find("Bare.window"));
    place.focus();
    EXPECT_THAT(log.lines(), IsEmpty());
}

// The waits before the re-asks are 0.12, 0.25 and 0.4 s, which gives 0.12, 0.37 and 0.77 s. An
// application that arrives after 0.2 s is behind at 0.12 but in front at 0.37, hence one line; one
// that arrives after 0.5 s gets two; one that refuses gets three and then no more.
TEST_F(PlaceFocusTest, ReAsksWhileTheApplicationStaysBehind) {
    struct Case {
        Activation activation;
        double delay;
        std::vector<double> lineTimes; // when each "not in front yet" line is written
    };
    const std::vector<Case> cases = {
        {Activation::delayed, 0.1, {}},
        {Activation::delayed, 0.2, {0.12}},
        {Activation::delayed, 0.5, {0.12, 0.37}},
        {Activation::refused, 0, {0.12, 0.37, 0.77}},
    };
    const std::vector<std::string> reask = {"AXRaise Mail.window", "set Mail.window AXMain true",
                                            "set app 501 AXFrontmost true", "activate 501"};
    for (const auto& c : cases) {
        freshCase();
        log.clear();
        addMail(501, "Mail", c.activation, c.delay);
        desktop->clearRequests();
        placeOf(501, "Mail").focus();
        // Taken before the clock moves, so it holds the first round alone and the expected list
        // can be built on it.
        const auto first = desktop->requests();

        std::vector<double> times;
        // Steps of one millisecond date each log line by the step in which the log grew. The
        // tolerance of 0.0015 s below leaves room for one such step.
        for (int ms = 1; ms <= 1500; ++ms) {
            loop().advance(0.001);
            if (log.lines().size() > times.size()) times.push_back(ms / 1000.0);
        }
        // Has to stop the test on a mismatch, since the next loop indexes both lists with the same
        // counter.
        ASSERT_EQ(times.size(), c.lineTimes.size()) << "delay " << c.delay;
        for (std::size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(times[i], c.lineTimes[i], 0.0015) << "delay " << c.delay;
        for (const auto& line : log.lines())
            EXPECT_EQ(line, "focus: Mail not in front yet, asked again");

        // Each re-ask repeats the raise, main, frontmost and activate requests, nothing else.
        std::vector<std::string> expected = first;
        for (std::size_t i = 0; i < c.lineTimes.size(); ++i)
            expected.insert(expected.end(), reask.begin(), reask.end());
        EXPECT_EQ(desktop->requests(), expected) << "delay " << c.delay;
    }
}

TEST_F(PlaceFocusTest, ANewerFocusEndsTheOlderOnesReAsks) {
    addMail(501, "Mail", Activation::refused);
    addMail(502, "Notes", Activation::refused);
    placeOf(501, "Mail").focus();
    // Still before Mail's first re-ask at 0.12 s, so its whole series is pending when Notes is
    // focused. Both applications refuse to come forward, so arriving in front cannot be what ends
    // the series.
    loop().advance(0.05);
    placeOf(502, "Notes").focus();
    // Drops the first round of both places, so what is left to check is re-asks.
    desktop->clearRequests();
    loop().advance(2);
    EXPECT_EQ(count(log.lines(), "focus: Mail not in front yet, asked again"), 0);
    EXPECT_EQ(count(log.lines(), "focus: Notes not in front yet, asked again"), 3);
    for (const auto& request : desktop->requests())
        EXPECT_EQ(request.find("Mail"), std::string::npos) << request;
}

TEST_F(PlaceFocusTest, AnUnnamedApplicationIsCalledApp) {
    AppDescription unnamed;
    unnamed.pid = 504;
    unnamed.activation = Activation::refused;
    unnamed.windows.push_back(node("AXWindow").id("u.window").frame(0, 0, 100, 100));
    desktop->addApp(unnamed);
    // The place says App but the log line says app: the running application has no name here, and
    // the line does not use the place's spelling.
    Place(504, "App", std::nullopt, {}, desktop->element("u.window"), "").focus();
    // Long enough for the re-ask at 0.12 s and too short for the one at 0.37 s, so one line is
    // expected.
    loop().advance(0.2);
    EXPECT_THAT(log.lines(), ElementsAre("focus: app not in front yet, asked again"));
}

} // namespace
