// The typical applications of tests/fixtures/desktops behave like the real ones.

#include "platform/ax/Observer.h"
#include "platform/log.h"
#include "support/ReadingDesktopTest.h"

#include <filesystem>
#include <set>

using platform::ax::Element;
using platform::ax::Error;
using platform::ax::Observer;
using platform::ax::Value;
namespace sim = platform::sim;

namespace {

// Drives the fixtures by pressing, setting and typing, then reads the result back after the delay
// of the application concerned. Most checks go through ids, while elements fetched before an
// action show what becomes of a held one.
class FixturesTest : public ReadingDesktopTest {
  protected:
    // Takes an element and not an id, so it also works on tabs and pages that were reached through
    // another element. A failed read gives an empty list.
    std::vector<Element> children(const Element& e) {
        auto r = e.copyAttribute("AXChildren");
        return r.ok() ? r->asElements().value_or(std::vector<Element>{}) : std::vector<Element>{};
    }

    // Every notification of one application, in order.
    Observer listen(platform::Pid pid, std::vector<std::string> names) {
        // The callback appends to this fixture's heard, so the returned observer must end before
        // the fixture does.
        auto observer = Observer::create(pid, [this](const Element&, const std::string& n) {
                            heard.push_back(n);
                        }).value();
        for (auto& n : names)
            EXPECT_EQ(observer.addNotification(Element::application(pid), n), Error::success);
        // Without the source on the run loop the callback would not be called while the loop runs.
        observer.addRunLoopSource();
        return observer;
    }

    // Repeats are kept, because one test counts how often a name arrived.
    std::vector<std::string> heard;
};

TEST_F(FixturesTest, EveryFixtureLoadsWithItsApplicationInFront) {
    struct Case {
        const char* file;
        const char* bundleID;
    };
    // The bundle identifier is that of the application expected in front. Several files describe
    // the same application in different states, so identifiers repeat.
    const std::vector<Case> cases = {
        {"chromium.json", "com.google.Chrome"},
        {"safari.json", "com.apple.Safari"},
        {"terminal.json", "com.apple.Terminal"},
        {"messenger.json", "com.tinyspeck.slackmacgap"},
        {"assistant.json", "com.anthropic.claudefordesktop"},
        {"editor.json", "com.microsoft.VSCode"},
        {"iterm2.json", "com.googlecode.iterm2"},
        {"discord.json", "com.hnc.Discord"},
        {"kimi.json", "com.moonshot.kimichat"},
        {"warp.json", "dev.warp.Warp-Stable"},
        {"warp-tabs.json", "dev.warp.Warp-Stable"},
        {"editor-reopen.json", "com.apple.Notes"},
        {"chromium-real.json", "com.google.Chrome"},
        {"chromium-closed.json", "com.google.Chrome"},
        {"messenger-real.json", "com.tinyspeck.slackmacgap"},
        {"editor-real.json", "com.microsoft.VSCode"},
        {"warp-real.json", "dev.warp.Warp-Stable"},
        {"assistant-empty.json", "com.anthropic.claudefordesktop"},
        {"terminal-windows.json", "com.apple.Terminal"},
        {"terminal-windows-front.json", "com.apple.Terminal"},
        {"terminal-windows-untabbed.json", "com.apple.Terminal"},
        {"chromium-names.json", "com.google.Chrome"},
        {"chromium-names-de.json", "com.google.Chrome"},
    };
    // Every desktop in the fixtures folder is in the table.
    std::set<std::string> listed;
    // The names are gathered first so that a new file in the folder fails the test until it has a
    // row above.
    for (const auto& c : cases)
        listed.insert(c.file);
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(TOVIRA_FIXTURES) + "/desktops")) {
        // Files of other types may lie in the folder without a row in the table.
        if (entry.path().extension() == ".json") {
            EXPECT_TRUE(listed.contains(entry.path().filename().string()))
                << entry.path() << " is not checked";
        }
    }
    for (const auto& c : cases) {
        // A new capture for every file, begun before it loads, so that a logged line is blamed on
        // the right file.
        platform::CapturedLog log;
        loadDesktop(c.file);
        EXPECT_TRUE(log.lines().empty()) << c.file << ": " << (log.lines().empty() ? "" : log.lines()[0]);
        auto front = platform::Workspace::frontmostApplication();
        // Stops here when nothing is in front, since the lines below read through the result.
        ASSERT_TRUE(front) << c.file;
        EXPECT_EQ(front->bundleIdentifier(), c.bundleID);
        // No accessibility switch is set in this loop, so the focused window must be readable even
        // in applications whose content appears later.
        auto window = Element::application(front->processIdentifier()).copyAttribute("AXFocusedWindow");
        ASSERT_TRUE(window.ok()) << c.file;
        EXPECT_EQ(window->asElement()->copyAttribute("AXRole")->asText(), "AXWindow");
    }
}

TEST_F(FixturesTest, ChromiumTabPressSelectsItAfterThreeTenthsOfASecond) {
    loadDesktop("chromium.json");
    auto events = listen(501, {"AXTitleChanged", "AXValueChanged", "AXSelectedChildrenChanged"});

    // Tabs are radio buttons without subrole under the tab strip.
    auto gmail = element("chrome.tab.gmail");
    // A reader cannot recognise these tabs by a subrole. The role of the parent, checked next, is
    // what marks them as tabs.
    EXPECT_EQ(gmail.copyAttribute("AXSubrole").error(), Error::attributeUnsupported);
    EXPECT_EQ(gmail.copyAttribute("AXParent")->asElement()->copyAttribute("AXRole")->asText(), "AXTabGroup");

    ASSERT_EQ(gmail.performAction("AXPress"), Error::success);
    // Together with the 0.01 s below this makes exactly 0.3 s. Just before that the old tab must
    // still be selected, so code that reads right after the press sees the old state.
    loop().advance(0.29);
    EXPECT_EQ(number("chrome.tab.gmail", "AXValue"), 0.0);
    EXPECT_EQ(number("chrome.tab.pulls", "AXValue"), 1.0);
    loop().advance(0.01);
    EXPECT_EQ(number("chrome.tab.gmail", "AXValue"), 1.0);
    EXPECT_EQ(number("chrome.tab.pulls", "AXValue"), 0.0);
    EXPECT_EQ(number("chrome.tab.docs", "AXValue"), 0.0);
    EXPECT_EQ(text("chrome.window", "AXTitle"), "Inbox (3) - alice@example.com - Gmail - Google Chrome");

    // The content shows the tab's page, with its address.
    auto pages = children(element("chrome.content"));
    // One page and not two: the new tab's page takes the place of the old one.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].copyAttribute("AXRole")->asText(), "AXWebArea");
    EXPECT_EQ(pages[0].copyAttribute("AXURL")->asUrl(), "https://mail.google.com/mail/u/0/#inbox");
    // Delivers the notifications still waiting, which matters for the exact count below.
    loop().drain();
    EXPECT_NE(std::find(heard.begin(), heard.end(), "AXSelectedChildrenChanged"), heard.end());
    // The two tabs and the address field.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "AXValueChanged"), 3);
    EXPECT_NE(std::find(heard.begin(), heard.end(), "AXTitleChanged"), heard.end());
}

TEST_F(FixturesTest, ChromiumTabInsideAGroupSelectsAcrossTheStrip) {
    loadDesktop("chromium.json");
    auto docs = element("chrome.tab.docs");
    // The tab lies one level deeper than the others, inside a group, yet its selection must also
    // clear the tab outside that group.
    EXPECT_EQ(docs.copyAttribute("AXParent")->asElement()->copyAttribute("AXRole")->asText(), "AXGroup");
    ASSERT_EQ(docs.performAction("AXPress"), Error::success);
    loop().advance(0.3);
    EXPECT_EQ(number("chrome.tab.docs", "AXValue"), 1.0);
    EXPECT_EQ(number("chrome.tab.pulls", "AXValue"), 0.0);
}

TEST_F(FixturesTest, ChromiumClosingATabRemovesItsElements) {
    loadDesktop("chromium.json");
    auto tab = element("chrome.tab.gmail");
    // The close button is the tab's first child. at() throws if the tab has no children, so the
    // test fails there and reads nothing past the end.
    auto close = children(tab).at(0);
    ASSERT_EQ(close.copyAttribute("AXDescription")->asText(), "Close");
    ASSERT_EQ(close.performAction("AXPress"), Error::success);
    // The element was fetched before the press. Once its tab is closed, it answers with
    // invalidUIElement, and so does the button that was inside it.
    EXPECT_EQ(tab.copyAttribute("AXTitle").error(), Error::invalidUIElement);
    EXPECT_EQ(close.copyAttribute("AXRole").error(), Error::invalidUIElement);
    EXPECT_EQ(children(element("chrome.tabs")).size(), 3u);
}

TEST_F(FixturesTest, SafariTabBarIsAGroupWithTabs) {
    loadDesktop("safari.json");
    auto bar = element("safari.tabbar");
    EXPECT_EQ(bar.copyAttribute("AXRole")->asText(), "AXGroup");
    // The tabs are read through AXTabs, because the bar's role, a plain group, does not give it
    // away as a tab bar.
    auto tabs = bar.copyAttribute("AXTabs")->asElements().value();
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[1].copyAttribute("AXSubrole")->asText(), "AXTabButton");
    ASSERT_EQ(tabs[1].performAction("AXPress"), Error::success);
    // The switch is complete after 0.1 s here, against 0.3 s in the Chromium fixture.
    loop().advance(0.1);
    EXPECT_EQ(number("safari.tab.wiki", "AXValue"), 1.0);
    EXPECT_EQ(text("safari.window", "AXTitle"), "Accessibility – Wikipedia");
    // Fetched after the switch, so this is the page of the newly selected tab.
    auto page = children(element("safari.scroll")).at(0);
    EXPECT_EQ(page.copyAttribute("AXURL")->asUrl(), "https://en.wikipedia.org/wiki/Accessibility");
}

TEST_F(FixturesTest, TerminalTabsArePressableAndTheSessionIsATextArea) {
    loadDesktop("terminal.json");
    auto tabs = element("term.tabs").copyAttribute("AXTabs")->asElements().value();
    ASSERT_EQ(tabs.size(), 2u);
    ASSERT_EQ(tabs[1].performAction("AXPress"), Error::success); // at once
    EXPECT_EQ(number("term.tab.zsh", "AXValue"), 1.0);
    EXPECT_EQ(text("term.window", "AXTitle"), "alice — -zsh — 120×40");
    // The focus moves with the tab: it is now in the text area of the session that was brought up.
    auto focused = Element::application(503).copyAttribute("AXFocusedUIElement")->asElement().value();
    EXPECT_EQ(focused, element("term.text.zsh"));
    EXPECT_EQ(focused.copyAttribute("AXRole")->asText(), "AXTextArea");
}

TEST_F(FixturesTest, ITermTabsAreNamedByTheirDescriptionAndCloseWithTheirButton) {
    loadDesktop("iterm2.json");
    // The name is in the description and there is no subrole, so code that looks at titles or
    // subroles does not find these tabs.
    auto tab = element("iterm.tab.build");
    EXPECT_EQ(tab.copyAttribute("AXSubrole").error(), Error::attributeUnsupported);
    EXPECT_EQ(tab.copyAttribute("AXDescription")->asText(), "make — build");
    ASSERT_EQ(tab.performAction("AXPress"), Error::success);
    EXPECT_EQ(number("iterm.tab.build", "AXValue"), 1.0);
    EXPECT_EQ(number("iterm.tab.claude", "AXValue"), 0.0);
    // Closing acts on the tab that was just selected. The held element turns invalid and one child
    // remains in the bar.
    auto close = children(tab).at(0);
    EXPECT_EQ(close.copyAttribute("AXDescription")->asText(), "Close Tab");
    ASSERT_EQ(close.performAction("AXPress"), Error::success);
    EXPECT_EQ(tab.copyAttribute("AXValue").error(), Error::invalidUIElement);
    EXPECT_EQ(children(element("iterm.tabbar")).size(), 1u);
}

TEST_F(FixturesTest, MessengerTreeAppearsOnlyAfterManualAccessibility) {
    // In this fixture the tree is there as soon as the switch is set, with no step of the clock
    // between the set and the first read.
    loadDesktop("messenger.json");
    auto app = Element::application(504);
    auto window = element("slack.window");
    EXPECT_TRUE(children(window).empty());
    EXPECT_EQ(app.copyAttribute("AXFocusedUIElement").error(), Error::noValue);
    // The same point is tested again after the switch, when it finds the message field. Until then
    // the window is the deepest element there.
    EXPECT_EQ(Element::systemWide().elementAtPosition(500, 850).value(), window); // only the shell

    ASSERT_EQ(app.setAttribute("AXManualAccessibility", Value::boolean(true)), Error::success);
    ASSERT_EQ(children(window).size(), 1u);
    EXPECT_EQ(app.copyAttribute("AXFocusedUIElement")->asElement(), element("slack.field"));
    EXPECT_EQ(Element::systemWide().elementAtPosition(500, 850).value(), element("slack.field"));

    // Sidebar rows, the open one marked current.
    auto rows = children(element("slack.sidebar"));
    // Checked before the rows are used by index. Row 1 is the open channel and row 2 the one to be
    // pressed.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1].copyAttribute("AXARIACurrent")->asText(), "page");
    EXPECT_EQ(rows[2].copyAttribute("AXARIACurrent").error(), Error::attributeUnsupported);

    ASSERT_EQ(rows[2].performAction("AXPress"), Error::success);
    // By 0.2 s the mark, the window title and the field's description have all changed, so this
    // fixture shows no state in between.
    loop().advance(0.2);
    EXPECT_EQ(text("slack.row.random", "AXARIACurrent"), "page");
    EXPECT_EQ(element("slack.row.general").copyAttribute("AXARIACurrent").error(),
              Error::attributeUnsupported);
    EXPECT_EQ(text("slack.window", "AXTitle"), "random (Channel) - Acme - Slack");
    EXPECT_EQ(text("slack.field", "AXDescription"), "Message to random");
}

// The error returned by the set is no proof that it failed: callers have to wait and look at the
// tree.
TEST_F(FixturesTest, GateCanOpenLaterAndItsSetCanReportAnError) {
    sim::AppDescription description;
    description.name = "Discord";
    description.manualAccessibilityGate = true;
    description.gateDelay = 0.5;
    description.gateSetError = Error::attributeUnsupported;
    // The gate is on the web area, so the window itself can be read from the start and gains its
    // child when the gate opens.
    description.windows.push_back(
        sim::node("AXWindow").id("w").child(sim::node("AXWebArea").id("web").gate()));
    auto pid = desktop->addApp(description);
    EXPECT_EQ(Element::application(pid).setAttribute("AXManualAccessibility", Value::boolean(true)),
              Error::attributeUnsupported);
    // Nothing is visible right after the set, and 0.5 s later, the delay given above, the web area
    // is there.
    EXPECT_TRUE(children(element("w")).empty());
    loop().advance(0.5);
    EXPECT_EQ(children(element("w")).size(), 1u); // it took effect all the same
}

TEST_F(FixturesTest, AssistantPromptSubmitsAndSidebarLinksOpenChats) {
    loadDesktop("assistant.json");
    ASSERT_EQ(Element::application(505).setAttribute("AXManualAccessibility", Value::boolean(true)),
              Error::success);
    auto prompt = element("claude.prompt");
    // Setting the value only fills the prompt. It is the Return key below that sends it.
    ASSERT_EQ(prompt.setAttribute("AXValue", Value::text("Summarise the diff")), Error::success);
    auto source = platform::events::Source::create(platform::events::SourceState::combinedSession);
    // Down, then up, as one key stroke. The events name no application, so they go where the
    // keyboard goes.
    for (bool down : {true, false})
        platform::events::post(
            platform::events::TapLocation::hid,
            *platform::events::Event::keyboard(&*source, platform::events::key::returnKey, down));
    // One entry, so the key going up does not send the text a second time.
    EXPECT_EQ(desktop->sent(505), std::vector<std::string>{"Summarise the diff"});
    EXPECT_EQ(text("claude.prompt", "AXValue"), "");

    ASSERT_EQ(element("claude.chat.plan").performAction("AXPress"), Error::success);
    // The press and its effects are 0.2 s apart: the row's mark and the title of the web area
    // change together.
    loop().advance(0.2);
    EXPECT_EQ(text("claude.chat.plan", "AXARIACurrent"), "page");
    EXPECT_EQ(text("claude.web", "AXTitle"), "Quarterly plan - Claude");
}

TEST_F(FixturesTest, EditorTabsCarryTheirEditorGroup) {
    loadDesktop("editor.json");
    // The tabs are read directly after this set, so this fixture opens its tree without a delay.
    ASSERT_EQ(Element::application(506).setAttribute("AXManualAccessibility", Value::boolean(true)),
              Error::success);
    auto tabs = children(element("code.tabs"));
    ASSERT_EQ(tabs.size(), 2u);
    // The group is named here although nothing has been split, so readers must accept the suffix
    // with a single group too.
    EXPECT_EQ(tabs[1].copyAttribute("AXDescription")->asText(), "Place.h, Editor Group 1");
    ASSERT_EQ(tabs[1].performAction("AXPress"), Error::success);
    // The selection and the window title follow the press at once, with no step of the clock.
    EXPECT_EQ(number("code.tab.place", "AXValue"), 1.0);
    EXPECT_EQ(text("code.window", "AXTitle"), "Place.h — tovira");
}

} // namespace
