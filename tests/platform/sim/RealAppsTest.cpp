// The simulated desktop behaves like real applications where they are less
// kind than a simple model: Electron's and Chrome's accessibility switches,
// Spaces.

#include "support/DesktopTest.h"

using platform::ax::Element;
using platform::ax::Error;
using platform::ax::Value;
namespace sim = platform::sim;

namespace {

class RealAppsTest : public DesktopTest {
  protected:
    std::size_t childCount(std::string_view key) {
        auto r = element(key).copyAttribute("AXChildren");
        return r.ok() ? r->asElements().value_or(std::vector<Element>{}).size() : 0;
    }
    Error setSwitch(platform::Pid pid, const char* name, bool on) {
        return Element::application(pid).setAttribute(name, Value::boolean(on));
    }
    sim::AppDescription webApp(std::string name) {
        sim::AppDescription a;
        a.name = name;
        a.bundleID = "com.example." + name;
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

    ASSERT_EQ(setSwitch(pid, "AXManualAccessibility", true), Error::success);
    loop().advance(1.5);
    EXPECT_EQ(childCount("Slack.w"), 0u);
    ASSERT_EQ(setSwitch(pid, "AXManualAccessibility", true), Error::success); // restarts the wait
    loop().advance(1.0);
    EXPECT_EQ(childCount("Slack.w"), 0u) << "the first wait must not open the tree";
    loop().advance(1.0);
    EXPECT_EQ(childCount("Slack.w"), 1u);

    desktop->restartRenderer(pid);
    EXPECT_EQ(childCount("Slack.w"), 0u);
    EXPECT_EQ(Element::application(pid).copyAttribute("AXManualAccessibility").error(),
              Error::attributeUnsupported);
    ASSERT_EQ(setSwitch(pid, "AXManualAccessibility", true), Error::success);
    loop().advance(2.0);
    EXPECT_EQ(childCount("Slack.w"), 1u);
}

TEST_F(RealAppsTest, ElectronIgnoresTheSwitchBeforeItsFirstWindowShows) {
    auto app = webApp("Discord");
    app.manualAccessibilityGate = true;
    app.gateDelay = 0;
    auto windows = std::move(app.windows);
    app.windows.clear();
    auto pid = desktop->addApp(app);
    ASSERT_EQ(setSwitch(pid, "AXManualAccessibility", true), Error::success);
    desktop->addWindow(pid, windows.front());
    loop().advance(5);
    EXPECT_EQ(childCount("Discord.w"), 0u);
    ASSERT_EQ(setSwitch(pid, "AXManualAccessibility", true), Error::success);
    EXPECT_EQ(childCount("Discord.w"), 1u);
}

TEST_F(RealAppsTest, ChromeOpensItsWebContentToTheEnhancedSwitchOrAnAssistiveApplication) {
    auto app = webApp("Chrome");
    app.enhancedInterfaceGate = true;
    auto pid = desktop->addApp(app);

    EXPECT_EQ(setSwitch(pid, "AXManualAccessibility", true), Error::attributeUnsupported);
    EXPECT_EQ(Element::application(pid).isAttributeSettable("AXManualAccessibility").error(),
              Error::attributeUnsupported);
    loop().advance(5);
    EXPECT_EQ(childCount("Chrome.w"), 0u);

    desktop->setAssistiveTechnology(true);
    EXPECT_EQ(childCount("Chrome.w"), 1u);
    desktop->setAssistiveTechnology(false);
    EXPECT_EQ(childCount("Chrome.w"), 0u);

    ASSERT_EQ(setSwitch(pid, "AXEnhancedUserInterface", true), Error::success);
    loop().advance(1.9);
    EXPECT_EQ(childCount("Chrome.w"), 0u);
    loop().advance(0.1);
    EXPECT_EQ(childCount("Chrome.w"), 1u);
    ASSERT_EQ(setSwitch(pid, "AXEnhancedUserInterface", false), Error::success);
    EXPECT_EQ(childCount("Chrome.w"), 0u);
}

TEST_F(RealAppsTest, WindowsOfAnotherSpaceAreNotListedFocusedOrHit) {
    sim::AppDescription app;
    app.name = "Terminal";
    app.bundleID = "com.apple.Terminal";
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
    auto hit = Element::systemWide().elementAtPosition(100, 100);
    ASSERT_TRUE(hit.ok());
    EXPECT_EQ(*hit, element("here"));

    desktop->setCurrentSpace(2);
    EXPECT_EQ(windows(), (std::vector<Element>{element("full"), element("sticky")}));
    EXPECT_EQ(*appElement.copyAttribute("AXFocusedWindow")->asElement(), element("full"));
}

} // namespace
