// The simulated desktop behaves like real applications where they are less
// kind than a simple model: Electron's and Chrome's accessibility switches,
// Spaces.

#include "support/DesktopTest.h"

using platform::ax::Element;
using platform::ax::Error;
using platform::ax::Value;
namespace sim = platform::sim;

namespace {

// Runs against a simulated desktop whose clock moves when a test advances the loop. Its web
// applications hide their web area behind a gate, so the number of children under the window (0 or
// 1) tells whether the content is open. The timings are checked just before and at, or just after,
// the moment of opening.
class RealAppsTest : public DesktopTest {
  protected:
    // A failed read and a value that is no list both count as 0, so a 0 alone does not prove that
    // the window exists; the tests here also expect a 1 from the same key.
    std::size_t childCount(std::string_view key) {
        auto r = element(key).copyAttribute("AXChildren");
        return r.ok() ? r->asElements().value_or(std::vector<Element>{}).size() : 0;
    }
    // Success means that the application took the switch, not that its tree is open: the gate may
    // still be waiting. The error is handed back so that a test can tell a refusal from a delay.
    Error setSwitch(platform::Pid pid, const char* name, bool on) {
        return Element::application(pid).setAttribute(name, Value::boolean(on));
    }
    // The name is also the prefix of the element keys: "Slack" gives "Slack.w" and "Slack.web". No
    // gate flag is set here; each test chooses which switch its application answers to.
    sim::AppDescription webApp(std::string name) {
        sim::AppDescription a;
        a.name = name;
        a.bundleID = "com.example." + name;
        // The waits in the switch tests add up to these 2 seconds, so another delay means new
        // numbers there. The 0.2 s after a role read is separate from it.
        a.gateDelay = 2;
        a.windows.push_back(
            sim::node("AXWindow").id(name + ".w").child(sim::node("AXWebArea").id(name + ".web").gate()));
        return a;
    }
};

TEST_F(RealAppsTest, ElectronBuildsItsTreeAfterADelayThatASecondSetRestarts) {
    auto app = webApp("Slack");
    app.manualAccessibilityGate = true;
    auto pid = desktop->addApp(app);
    auto manualReads = [&] {
        return Element::application(pid).copyAttribute("AXManualAccessibility")->asBoolean();
    };

    EXPECT_EQ(manualReads(), false);
    ASSERT_EQ(setSwitch(pid, "AXManualAccessibility", true), Error::success);
    loop().advance(1.5);
    EXPECT_EQ(childCount("Slack.w"), 0u);
    EXPECT_EQ(manualReads(), false) << "true only once the tree is there";
    ASSERT_EQ(setSwitch(pid, "AXManualAccessibility", true), Error::success); // restarts the wait
    // Now at 2.5 s. The first set alone would have opened the tree at 2.0; the second, made at
    // 1.5, is due at 3.5.
    loop().advance(1.0);
    EXPECT_EQ(childCount("Slack.w"), 0u) << "the first wait must not open the tree";
    // Exactly 3.5 s: the tree is there at the moment the delay ends, not just after it.
    loop().advance(1.0);
    EXPECT_EQ(childCount("Slack.w"), 1u);
    EXPECT_EQ(manualReads(), true);

    // The mode belongs to the process: a new renderer builds the tree again without a new set.
    desktop->restartRenderer(pid);
    // No time passes between the restart and this read, so the rebuilt tree may not wait another 2
    // s.
    EXPECT_EQ(childCount("Slack.w"), 1u);
    EXPECT_EQ(manualReads(), true);
}

TEST_F(RealAppsTest, ElectronKeepsASetMadeBeforeItsFirstWindowShows) {
    auto app = webApp("Discord");
    app.manualAccessibilityGate = true;
    auto windows = std::move(app.windows);
    // A moved-from vector has unspecified contents; clearing it makes sure that the application
    // starts with no window.
    app.windows.clear();
    auto pid = desktop->addApp(app);
    ASSERT_EQ(setSwitch(pid, "AXManualAccessibility", true), Error::success);
    loop().advance(1);
    // The window comes 1 s into the wait. The delay runs from the set and not from the window, so
    // the content opens at 2 s rather than 3.
    desktop->addWindow(pid, windows.front());
    EXPECT_EQ(childCount("Discord.w"), 0u);
    loop().advance(1);
    EXPECT_EQ(childCount("Discord.w"), 1u);
}

TEST_F(RealAppsTest, AReadOfTheApplicationsRoleOpensBasicContent) {
    struct Case {
        const char* what;
        bool electron;
        bool opens;   // the knob: false as under Chrome's field trial
        double after; // seconds until the content shows, when it does
    };
    const Case cases[] = {
        {"Electron, at once", true, true, 0},
        {"Chrome, after 0.2 s", false, true, 0.2},
        {"Chrome in the field trial, never", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share the name "Web" and its keys; a new desktop keeps content opened by one
        // case out of the next.
        freshDesktop();
        auto app = webApp("Web");
        // One flag sets both gates, so a case has either the manual switch or the enhanced one,
        // never both.
        app.manualAccessibilityGate = c.electron;
        app.enhancedInterfaceGate = !c.electron;
        app.roleReadOpens = c.opens;
        auto pid = desktop->addApp(app);
        // This read is the trigger as well as a check: without it nothing in the loop would ask
        // for the content.
        EXPECT_EQ(Element::application(pid).copyAttribute("AXRole")->asText(), "AXApplication");
        // For 0.2 s the clock stops at 0.19, where the content is still closed, and then at 0.21,
        // where it is open. The cases with 0 skip this and never move the clock.
        if (c.after > 0) {
            loop().advance(c.after - 0.01);
            EXPECT_EQ(childCount("Web.w"), 0u);
            loop().advance(0.02);
        }
        loop().drain();
        EXPECT_EQ(childCount("Web.w"), c.opens ? 1u : 0u);
        if (c.electron) {
            EXPECT_EQ(Element::application(pid).copyAttribute("AXManualAccessibility")->asBoolean(), false)
                << "basic content is not the whole tree";
        }
        if (!c.electron && c.opens) {
            // Turning the enhanced switch off leaves what the role read opened.
            ASSERT_EQ(setSwitch(pid, "AXEnhancedUserInterface", false), Error::success);
            EXPECT_EQ(childCount("Web.w"), 1u);
        }
    }
}

TEST_F(RealAppsTest, ChromeOpensItsWebContentToTheEnhancedSwitchOrAnAssistiveApplication) {
    auto app = webApp("Chrome");
    app.enhancedInterfaceGate = true;
    auto pid = desktop->addApp(app);

    EXPECT_EQ(setSwitch(pid, "AXManualAccessibility", true), Error::attributeUnsupported);
    EXPECT_EQ(Element::application(pid).isAttributeSettable("AXManualAccessibility").error(),
              Error::attributeUnsupported);
    // Longer than the 2 s delay, so a refused set that had started a wait all the same would show
    // here.
    loop().advance(5);
    EXPECT_EQ(childCount("Chrome.w"), 0u);

    // An assistive application opens and closes the content at once; the clock does not move
    // between these checks.
    desktop->setAssistiveTechnology(true);
    EXPECT_EQ(childCount("Chrome.w"), 1u);
    desktop->setAssistiveTechnology(false);
    EXPECT_EQ(childCount("Chrome.w"), 0u);

    // Each set restarts the 2 s; false cancels a pending set.
    ASSERT_EQ(setSwitch(pid, "AXEnhancedUserInterface", true), Error::success);
    loop().advance(1.5);
    ASSERT_EQ(setSwitch(pid, "AXEnhancedUserInterface", true), Error::success);
    // At 3.4 s after the first set: that one would have been due at 2.0, the second is due at 3.5.
    loop().advance(1.9);
    EXPECT_EQ(childCount("Chrome.w"), 0u);
    ASSERT_EQ(setSwitch(pid, "AXEnhancedUserInterface", false), Error::success);
    // At 4.4 s, well past the 3.5 at which the cancelled set would have opened the content.
    loop().advance(1);
    EXPECT_EQ(childCount("Chrome.w"), 0u) << "the pending set was cancelled";
    ASSERT_EQ(setSwitch(pid, "AXEnhancedUserInterface", true), Error::success);
    // The new set counts its own full 2 s: closed after 1.9, open after 2.0.
    loop().advance(1.9);
    EXPECT_EQ(childCount("Chrome.w"), 0u);
    loop().advance(0.1);
    EXPECT_EQ(childCount("Chrome.w"), 1u);
    // False with nothing pending closes at once.
    ASSERT_EQ(setSwitch(pid, "AXEnhancedUserInterface", false), Error::success);
    EXPECT_EQ(childCount("Chrome.w"), 0u);
}

TEST_F(RealAppsTest, AWindowManagerTurnsTheEnhancedSwitchOffAroundAMove) {
    auto app = webApp("Chrome");
    app.enhancedInterfaceGate = true;
    app.windows.front().frame(0, 0, 800, 600);
    // The web area starts 100 below the window's top, so a window moved to (200, 50) must carry it
    // to (200, 150).
    app.windows.front().children.front().frame(0, 100, 800, 500);
    auto pid = desktop->addApp(app);
    auto position = [&](const char* key) { return *element(key).copyAttribute("AXPosition")->asPoint(); };

    // Without the switch on the window just moves.
    desktop->windowManagerMove(desktop->find("Chrome.w"), {100, 50});
    EXPECT_EQ(position("Chrome.w"), (platform::Point{100, 50}));
    // Has to stand before the next setSwitch, because a set made through an Element does go into
    // the journal.
    EXPECT_TRUE(desktop->requests().empty()) << "the window manager's sets are not ours";

    ASSERT_EQ(setSwitch(pid, "AXEnhancedUserInterface", true), Error::success);
    loop().advance(2);
    ASSERT_EQ(childCount("Chrome.w"), 1u);
    desktop->windowManagerMove(desktop->find("Chrome.w"), {200, 50});
    EXPECT_EQ(position("Chrome.w"), (platform::Point{200, 50}));
    EXPECT_EQ(position("Chrome.web"), (platform::Point{200, 150})) << "the content moves along";
    EXPECT_EQ(childCount("Chrome.w"), 0u) << "closed at the false";
    // The switch reads true again at once while the content is still closed, unlike
    // AXManualAccessibility, which reads false until the tree is there.
    EXPECT_EQ(Element::application(pid).copyAttribute("AXEnhancedUserInterface")->asBoolean(), true);
    loop().advance(1.9);
    EXPECT_EQ(childCount("Chrome.w"), 0u);
    loop().advance(0.1);
    EXPECT_EQ(childCount("Chrome.w"), 1u) << "open 2 s after the true";
}

TEST_F(RealAppsTest, WindowsOfAnotherSpaceAreNotListedFocusedOrHit) {
    sim::AppDescription app;
    app.name = "Terminal";
    app.bundleID = "com.apple.Terminal";
    // Added first, this window is the front one, and it covers the area of "here". Space 0 puts
    // "sticky" on both Spaces visited below; "here" names no Space and is seen on the one the test
    // starts in.
    app.windows.push_back(sim::node("AXWindow").id("full").frame(0, 0, 800, 600).onSpace(2));
    app.windows.push_back(sim::node("AXWindow").id("here").frame(0, 0, 400, 300));
    app.windows.push_back(sim::node("AXWindow").id("sticky").frame(500, 0, 100, 100).onSpace(0));
    auto pid = desktop->addApp(app);
    desktop->activate(pid);
    auto appElement = Element::application(pid);
    auto windows = [&] {
        return appElement.copyAttribute("AXWindows")->asElements().value_or(std::vector<Element>{});
    };

    EXPECT_EQ(windows(), (std::vector<Element>{element("here"), element("sticky")}));
    EXPECT_EQ(appElement.copyAttribute("AXFocusedWindow").error(), Error::noValue)
        << "the front window is on Space 2";
    // The point (100, 100) lies inside both "full" and "here". The front window is on another
    // Space, so the hit falls through to the one behind it.
    auto hit = Element::systemWide().elementAtPosition(100, 100);
    ASSERT_TRUE(hit.ok());
    EXPECT_EQ(*hit, element("here"));

    // The same point of view from the other Space: "here" leaves the list, and the front window
    // can have the focus again.
    desktop->setCurrentSpace(2);
    EXPECT_EQ(windows(), (std::vector<Element>{element("full"), element("sticky")}));
    EXPECT_EQ(*appElement.copyAttribute("AXFocusedWindow")->asElement(), element("full"));
}

} // namespace
