// The demo desktop's applications do what the tour's captions say of them: Claude Code in the
// terminal echoes the words it is sent and works (a spinner in its tab) until its reply; each
// Slack channel shows its own messages; the browser opens an address in a window of its own;
// closing a tab by its title closes that tab, not its window.

#include "platform/stage/Stage.h"

#include <gtest/gtest.h>

#include "ax/TabsCache.h"
#include "platform/ax/Element.h"
#include "platform/events.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/Shell.h"
#include "platform/workspace.h"
#include "support/VirtualLoopTest.h"

namespace stage = platform::stage;

namespace {

class DemoDesktopTest : public VirtualLoopTest {
  protected:
    void SetUp() override {
        VirtualLoopTest::SetUp();
        ASSERT_EQ(stage::installDesktop(stage::demoDesktop()), std::nullopt);
    }
    void TearDown() override {
        platform::sim::Desktop::install(platform::sim::Desktop::make());
        VirtualLoopTest::TearDown();
    }

    platform::sim::Desktop& desktop() { return platform::sim::Shell::current().desktop(); }
    std::string text(std::string_view key, const std::string& attribute) {
        return desktop().text(desktop().find(key), attribute).value_or("<none>");
    }
    // Whether a visible element of the screen is titled so (or begins so).
    static bool shown(std::string_view title) { return stage::elementTitled(title).has_value(); }
};

constexpr platform::Pid terminal = 503;

TEST_F(DemoDesktopTest, ClaudeCodeEchoesTheWordsItIsSentAndWorksUntilItsReply) {
    const std::string before = text("term.output.claude", "AXValue");
    desktop()
        .element("term.text.claude")
        .setAttribute("AXValue", platform::ax::Value::text("Also clear the cookie on logout"));
    for (bool down : {true, false})
        platform::events::postToPid(
            terminal, *platform::events::Event::keyboard(nullptr, platform::events::key::returnKey, down));

    EXPECT_EQ(desktop().sent(terminal), std::vector<std::string>{"Also clear the cookie on logout"});
    EXPECT_EQ(text("term.text.claude", "AXValue"), "");
    EXPECT_EQ(text("term.output.claude", "AXValue"),
              before + "\n\n> Also clear the cookie on logout\n\n✻ Working… (esc to interrupt)");
    // The tab's title spins while the assistant works, and says so to the working check.
    const std::string first = text("term.tab.claude", "AXTitle");
    EXPECT_TRUE(Tabs::terminalWorking(first)) << first;
    loop().advance(6);
    const std::string later = text("term.tab.claude", "AXTitle");
    EXPECT_TRUE(Tabs::terminalWorking(later)) << later;
    EXPECT_NE(later, first);
    EXPECT_EQ(text("term.window", "AXTitle"), "demo — " + later + " — claude — 120×40");

    // The reply takes the place of the working line, after the words; the idle mark comes back.
    loop().advance(6.5);
    const std::string done = text("term.output.claude", "AXValue");
    EXPECT_EQ(done.find(before + "\n\n> Also clear the cookie on logout\n\n● Done"), 0u) << done;
    EXPECT_EQ(done.find("Working"), std::string::npos) << done;
    EXPECT_EQ(text("term.tab.claude", "AXTitle"), "✳ Fix the login flow");
    EXPECT_FALSE(Tabs::terminalWorking(text("term.tab.claude", "AXTitle")));
}

TEST_F(DemoDesktopTest, EachSlackChannelShowsItsOwnMessages) {
    desktop().activate(504);
    EXPECT_TRUE(shown("Alice Chen: the new tile picker looks great"));
    EXPECT_FALSE(shown("Release bot:"));

    desktop().press(desktop().find("slack.row.releases"));
    loop().advance(0.3);
    EXPECT_EQ(text("slack.window", "AXTitle"), "releases (Channel) - Acme - Slack");
    EXPECT_TRUE(shown("Release bot:"));
    EXPECT_FALSE(shown("Alice Chen: the new tile picker looks great"));

    desktop().press(desktop().find("slack.row.design"));
    loop().advance(0.3);
    EXPECT_TRUE(shown("Alice Chen: the new tile picker looks great"));
    EXPECT_FALSE(shown("Release bot:"));
}

TEST_F(DemoDesktopTest, ClosingATabByItsTitleClosesThatTabAndItsWindowShowsTheNext) {
    desktop().activate(501);
    // The selected tab's title begins the window's own title too.
    ASSERT_EQ(text("chrome.window", "AXTitle"), "Pull requests · acme/tovira - Google Chrome");
    ASSERT_TRUE(stage::closeTitled("Pull requests · acme/tovira"));
    EXPECT_TRUE(desktop().isRemoved(desktop().find("chrome.tab.pulls")));
    EXPECT_FALSE(desktop().isRemoved(desktop().find("chrome.window")));
    loop().advance(0.5);
    EXPECT_EQ(text("chrome.window", "AXTitle"), "Tovira design notes - Google Docs - Google Chrome");
    EXPECT_TRUE(shown("Tiles pin places from other applications."));

    // A tab behind the selected one closes alone.
    ASSERT_TRUE(stage::closeTitled("Release checklist"));
    loop().advance(0.5);
    EXPECT_TRUE(desktop().isRemoved(desktop().find("chrome.tab.release")));
    EXPECT_EQ(text("chrome.window", "AXTitle"), "Tovira design notes - Google Docs - Google Chrome");
    // The window's last tab takes the window with it.
    ASSERT_TRUE(stage::closeTitled("Tovira design notes"));
    EXPECT_TRUE(desktop().isRemoved(desktop().find("chrome.window")));
}

TEST_F(DemoDesktopTest, TheBrowserOpensAnAddressInANewWindowTitledAfterItsPage) {
    const std::string chrome = "file:///Applications/Google%20Chrome.app/";
    platform::Workspace::openURLs(
        {"https://docs.google.com/document/d/1tovira/edit", "https://example.com/a?b=1"}, chrome,
        platform::OpenConfiguration{});
    loop().advance(0.1);
    EXPECT_EQ(desktop().frontPid(), 501);
    const auto read = platform::ax::Element::application(501).copyAttribute("AXWindows");
    const auto windows = read.ok() ? read->asElements() : std::nullopt;
    ASSERT_TRUE(windows);
    std::vector<std::string> titles;
    for (const auto& window : *windows)
        titles.push_back(window.copyAttribute("AXTitle")->asText().value_or(""));
    EXPECT_EQ(titles, (std::vector<std::string>{"example.com/a?b=1 - Google Chrome",
                                                "Tovira design notes - Google Docs - Google Chrome",
                                                "Pull requests · acme/tovira - Google Chrome"}));
    // The new window shows the page: a selected tab of its title and a page at the address.
    EXPECT_TRUE(shown("example.com/a?b=1"));
    const auto page = desktop().stored(desktop().find("chrome.opened.page"), "AXURL");
    ASSERT_TRUE(page);
    EXPECT_EQ(std::get<platform::ax::Url>(*page).text, "https://example.com/a?b=1");
}

} // namespace
