// The faithful fixture variants (tests/fixtures/desktops/*-real.json and the
// others named below) behave as their descriptions say: Chrome's switch,
// quiet tab strip and tab groups, Slack's delayed tree and late row mark, VS
// Code's tab names, Warp's single text area, an empty Claude chat, and
// Terminal's tabs that are windows.

#include "platform/ax/Observer.h"
#include "support/LargeMessenger.h"
#include "support/ReadingDesktopTest.h"

#include <algorithm>

using platform::ax::Element;
using platform::ax::Error;
using platform::ax::Observer;
using platform::ax::Value;

namespace {

// Loads one fixture per scenario, acts on elements by their id, moves the loop's clock forward and
// reads the tree again. Notifications gather in heard once a test has called listen().
class FaithfulFixturesTest : public ReadingDesktopTest {
  protected:
    // An attribute that cannot be read, or that holds no elements, gives an empty list. A count of
    // 0 therefore does not tell a childless element from an unreadable one.
    std::vector<Element> children(std::string_view key) {
        auto r = element(key).copyAttribute("AXChildren");
        return r.ok() ? r->asElements().value_or(std::vector<Element>{}) : std::vector<Element>{};
    }
    // Gives one entry per child, in order, so the result also checks the number of children: "-"
    // stands for an attribute that could not be read and "?" for a value that is not text.
    std::vector<std::string> names(std::string_view key, const char* attribute) {
        std::vector<std::string> out;
        for (const auto& c : children(key)) {
            auto r = c.copyAttribute(attribute);
            out.push_back(r.ok() ? r->asText().value_or("?") : "-");
        }
        return out;
    }
    // The callback writes to this fixture's heard, so the observer must not outlive the test.
    // Tests keep it in a local variable while they act and check.
    Observer listen(platform::Pid pid, std::vector<std::string> notifications) {
        auto observer = Observer::create(pid, [this](const Element&, const std::string& n) {
                            heard.push_back(n);
                        }).value();
        // Registering on the application element covers the windows and tabs below it, which is
        // where the tests expect the changes.
        for (auto& n : notifications)
            EXPECT_EQ(observer.addNotification(Element::application(pid), n), Error::success);
        observer.addRunLoopSource();
        return observer;
    }
    bool heardOf(const char* name) const {
        return std::find(heard.begin(), heard.end(), name) != heard.end();
    }

    // Names in the order of arrival. Nothing clears it, so heardOf() answers for the whole time
    // since listen().
    std::vector<std::string> heard;
};

TEST_F(FaithfulFixturesTest, ChromeOpensItsPageToTheEnhancedSwitchAndKeepsItsTabStripQuiet) {
    loadDesktop("chromium-real.json");
    auto app = Element::application(501);
    // The lookup by id falls inside the measured span too, so the 3 ms are those of the single
    // attribute read.
    const double start = elapsed();
    ASSERT_TRUE(element("chrome.window").copyAttribute("AXTitle").ok());
    EXPECT_NEAR(elapsed() - start, 0.003, 1e-9) << "a call costs 3 ms";
    EXPECT_EQ(text("chrome.window", "AXTitle"), "Pull requests · acme/tovira - Google Chrome - Alice");

    // The tab strip is there at once; the page only after the enhanced switch.
    EXPECT_EQ(children("chrome.window").size(), 1u) << "the toolbar alone";
    // This application does not know the manual switch. The page still takes its full 2 s from the
    // enhanced set on the next line.
    EXPECT_EQ(app.setAttribute("AXManualAccessibility", Value::boolean(true)), Error::attributeUnsupported);
    ASSERT_EQ(app.setAttribute("AXEnhancedUserInterface", Value::boolean(true)), Error::success);
    // Reads move the clock as well: 1.9 s and a 3 ms read stay below 2 s, and the further 0.1 s
    // goes past it.
    loop().advance(1.9);
    EXPECT_EQ(children("chrome.window").size(), 1u) << "Chrome waits 2 s after the set";
    loop().advance(0.1);
    EXPECT_EQ(children("chrome.window").size(), 2u);

    // A tab group is a header beside its tabs; a collapsed group hides its tab.
    EXPECT_EQ(names("chrome.tabs", "AXRole"),
              (std::vector<std::string>{"AXRadioButton", "AXRadioButton", "AXTabGroup", "AXRadioButton",
                                        "AXTabGroup", "AXButton"}));
    EXPECT_EQ(text("chrome.tabgroup.work", "AXDescription"), "Work, 1 tab, Expanded");
    // The tab is a sibling of its group's header, not a child, so the end of its title is what
    // ties it to the group by name.
    EXPECT_EQ(text("chrome.tab.docs", "AXTitle"), "Roadmap - Google Docs - Part of group Work");
    EXPECT_EQ(text("chrome.tabgroup.later", "AXDescription"), "Later, 1 tab, Collapsed");

    // A switch of tab is told by the title, not by a selection change of the strip.
    auto observer = listen(501, {"AXSelectedChildrenChanged", "AXTitleChanged"});
    // The observer is in place before the press, so a notification sent at once would be heard
    // too.
    ASSERT_EQ(element("chrome.tab.gmail").performAction("AXPress"), Error::success);
    loop().advance(0.3);
    EXPECT_EQ(number("chrome.tab.gmail", "AXValue"), 1.0);
    EXPECT_EQ(text("chrome.window", "AXTitle"),
              "Inbox (3) - alice@example.com - Gmail - Google Chrome - Alice");
    EXPECT_TRUE(heardOf("AXTitleChanged"));
    // This says something because listen() asked for the notification: it would be in heard if the
    // strip had sent it.
    EXPECT_FALSE(heardOf("AXSelectedChildrenChanged"));
}

TEST_F(FaithfulFixturesTest, ChromeInItsFieldTrialOpensItsPageOnlyToTheSwitch) {
    loadDesktop("chromium-closed.json");
    auto app = Element::application(511);
    // The toolbar and the find bar are there from the start, so a third child means that the page
    // has opened.
    auto open = [&] { return children("gpt.window").size() == 3u; };
    EXPECT_EQ(children("gpt.window").size(), 2u) << "the toolbar and the find bar";
    EXPECT_EQ(app.copyAttribute("AXFocusedUIElement").error(), Error::noValue) << "the prompt is not there";
    // The read is itself the step under test. The second that follows gives it time to take
    // effect, and nothing opens.
    EXPECT_EQ(app.copyAttribute("AXRole")->asText(), "AXApplication");
    loop().advance(1);
    EXPECT_FALSE(open()) << "a role read opens nothing in the field trial";

    // A second set within 2 s postpones the opening.
    ASSERT_EQ(app.setAttribute("AXEnhancedUserInterface", Value::boolean(true)), Error::success);
    // Counted from the first set, the second comes at 1.5 s. At 3.4 s the page is still closed,
    // although the first set is long past its 2 s. It opens at 3.5 s, 2 s after the second.
    loop().advance(1.5);
    ASSERT_EQ(app.setAttribute("AXEnhancedUserInterface", Value::boolean(true)), Error::success);
    loop().advance(1.9);
    EXPECT_FALSE(open());
    loop().advance(0.1);
    EXPECT_TRUE(open());
    // The focused element had no value while the page was closed. Opening the page brings the
    // prompt and the focus together.
    EXPECT_EQ(*app.copyAttribute("AXFocusedUIElement")->asElement(), element("gpt.prompt"));
}

TEST_F(FaithfulFixturesTest, SlackBuildsItsTreeLateAndRetitlesBeforeItMarksTheRow) {
    loadDesktop("messenger-real.json");
    // The messenger takes the manual switch, and it does so without an error, but its window stays
    // empty until 2 s have passed.
    ASSERT_EQ(Element::application(504).setAttribute("AXManualAccessibility", Value::boolean(true)),
              Error::success);
    loop().advance(1.9);
    EXPECT_EQ(children("slack.window").size(), 0u);
    loop().advance(0.1);
    EXPECT_EQ(children("slack.window").size(), 1u);

    ASSERT_EQ(element("slack.row.random").performAction("AXPress"), Error::success);
    // Two steps follow one press: at 0.2 s the title already names the new channel while the old
    // row is still marked, and by 0.5 s the mark has moved. Code that reads between them sees two
    // different answers.
    loop().advance(0.2);
    EXPECT_EQ(text("slack.window", "AXTitle"), "random (Channel) - Acme - Slack");
    EXPECT_EQ(text("slack.row.general", "AXARIACurrent"), "page") << "the row is marked later";
    loop().advance(0.3);
    EXPECT_EQ(text("slack.row.random", "AXARIACurrent"), "page");
    // The old row loses the attribute itself. It is not left with an empty text.
    EXPECT_EQ(element("slack.row.general").copyAttribute("AXARIACurrent").error(),
              Error::attributeUnsupported);
}

TEST_F(FaithfulFixturesTest, CodeNamesItsEditorGroupOnlyOnceThereAreSeveral) {
    loadDesktop("editor-real.json");
    ASSERT_EQ(Element::application(506).setAttribute("AXManualAccessibility", Value::boolean(true)),
              Error::success);
    loop().advance(2);
    EXPECT_EQ(names("code.tabs", "AXDescription"),
              (std::vector<std::string>{"Tabs.cpp, pinned", "Place.h, preview"}));
    // The split is read back without moving the clock. The group's name goes to the end of both
    // descriptions, after "pinned" or "preview".
    ASSERT_EQ(element("code.split").performAction("AXPress"), Error::success);
    EXPECT_EQ(
        names("code.tabs", "AXDescription"),
        (std::vector<std::string>{"Tabs.cpp, pinned, Editor Group 1", "Place.h, preview, Editor Group 1"}));
}

TEST_F(FaithfulFixturesTest, WarpIsOneTextAreaWithoutValueAndClaudeMayShowEmptyLists) {
    loadDesktop("warp-real.json");
    auto kids = children("warp.window");
    ASSERT_EQ(kids.size(), 1u);
    EXPECT_EQ(kids[0], element("warp.input"));
    // The text area has the attribute but gives no value for it, so a reader gets noValue and not
    // attributeUnsupported.
    EXPECT_EQ(element("warp.input").copyAttribute("AXValue").error(), Error::noValue);
    EXPECT_EQ(element("warp.input").copyAttribute("AXSize")->asSize()->height, 692);

    loadDesktop("assistant-empty.json");
    ASSERT_EQ(Element::application(505).setAttribute("AXManualAccessibility", Value::boolean(true)),
              Error::success);
    loop().advance(2);
    // Reading the name first shows that the sidebar exists, because children() would give an empty
    // list for an unreadable one as well.
    EXPECT_EQ(text("claude.sidebar", "AXDescription"), "Recents");
    EXPECT_TRUE(children("claude.sidebar").empty());
    EXPECT_TRUE(children("claude.transcript").empty());
}

TEST_F(FaithfulFixturesTest, TerminalTabsAreWindowsThatAPressedTabRaises) {
    loadDesktop("terminal-windows.json");
    auto app = Element::application(503);
    auto observer = listen(503, {"AXFocusedWindowChanged", "AXMainWindowChanged", "AXTitleChanged"});
    EXPECT_EQ(app.copyAttribute("AXWindows")->asElements()->size(), 2u);
    EXPECT_EQ(*app.copyAttribute("AXFocusedWindow")->asElement(), element("term.window"));
    // Each window has its own tab bar with its own elements. The comparison covers the titles,
    // their order and their number.
    EXPECT_EQ(names("term.tabs", "AXTitle"), names("term.tabs.zsh", "AXTitle"))
        << "one tab bar, shown in each";

    ASSERT_EQ(element("term.tab.zsh").performAction("AXPress"), Error::success);
    // Notifications reach heard through the run loop, so the loop runs before they are checked.
    loop().drain();
    EXPECT_EQ(*app.copyAttribute("AXFocusedWindow")->asElement(), element("term.window.zsh"));
    EXPECT_EQ(*app.copyAttribute("AXMainWindow")->asElement(), element("term.window.zsh"));
    EXPECT_EQ(*app.copyAttribute("AXFocusedUIElement")->asElement(), element("term.text.zsh"));
    // The first window keeps its title because the press brought another window forward and
    // changed nothing in this one.
    EXPECT_EQ(text("term.window", "AXTitle"), "alice — ✳ Fix the login flow — claude — 120×40")
        << "no retitle";
    // The pressed tab belongs to the first window's bar. This one is its counterpart in the bar of
    // the window that came up.
    EXPECT_EQ(number("term.zsh.tab.zsh", "AXValue"), 1.0);
    EXPECT_TRUE(heardOf("AXFocusedWindowChanged"));
    EXPECT_TRUE(heardOf("AXMainWindowChanged"));
    EXPECT_FALSE(heardOf("AXTitleChanged"));
}

TEST_F(FaithfulFixturesTest, TerminalVariantsListOnlyTheFrontTabOrNoTabBar) {
    // Like children(), gives an empty list on a failed read, and the comparisons below then fail
    // instead of the access.
    auto windows = [](platform::Pid pid) {
        auto list = Element::application(pid).copyAttribute("AXWindows");
        return list.ok() ? list->asElements().value_or(std::vector<Element>{}) : std::vector<Element>{};
    };
    // Only the front tab's window is listed; the pressed tab's window comes up and takes its place
    // in the list.
    loadDesktop("terminal-windows-front.json");
    auto app = Element::application(503);
    // Comparing whole lists checks both that the front window is there and that the other tab's
    // window is not.
    EXPECT_EQ(windows(503), std::vector<Element>{element("term.window")});
    ASSERT_EQ(element("term.tab.zsh").performAction("AXPress"), Error::success);
    loop().drain();
    EXPECT_EQ(windows(503), std::vector<Element>{element("term.window.zsh")});
    EXPECT_EQ(*app.copyAttribute("AXFocusedWindow")->asElement(), element("term.window.zsh"));
    EXPECT_EQ(*app.copyAttribute("AXFocusedUIElement")->asElement(), element("term.text.zsh"));

    // A window apart from the tab group (another frame) is listed beside it.
    desktop->addWindow(503, platform::sim::node("AXWindow").id("term.other").frame(0, 0, 400, 300));
    // The window of the pressed tab and the added one make two. The first tab's window stays out
    // of the list.
    EXPECT_EQ(windows(503).size(), 2u);

    // Without a tab bar each tab is a window listed on its own, named by its title.
    loadDesktop("terminal-windows-untabbed.json");
    EXPECT_EQ(windows(503), (std::vector<Element>{element("term.window"), element("term.window.zsh")}));
    // A scroll area is the window's one child, so there is no tab bar to read tabs from.
    EXPECT_EQ(names("term.window", "AXRole"), std::vector<std::string>{"AXScrollArea"});
    EXPECT_EQ(text("term.window.zsh", "AXTitle"), "alice — -zsh — 120×40");
}

TEST_F(FaithfulFixturesTest, TheLargeMessengerHasThousandsOfElementsAndItsFieldLate) {
    const support::LargeMessengerShape shape;
    // The size computed from the shape is later compared with a walk over the tree, so the two
    // must change together.
    const int size = support::largeMessengerSize(shape);
    EXPECT_GE(size, 2000);
    EXPECT_LE(size, 5000);
    auto pid = desktop->addApp(support::largeMessenger(shape));
    ASSERT_EQ(Element::application(pid).setAttribute("AXManualAccessibility", Value::boolean(true)),
              Error::success);
    // The tree opens after the shape's own delay. A walk before that would miss what the gate
    // holds back.
    loop().advance(shape.gateDelay);

    // Walk the tree depth first: every element counted, the field among the last.
    int count = 0, fieldAt = -1;
    // A stack of its own in place of recursion, starting at the window, which counts as the first
    // element.
    std::vector<Element> stack{element("big.window")};
    while (!stack.empty()) {
        Element e = stack.back();
        stack.pop_back();
        // The position is the number of elements visited before the field. It stays -1 if the
        // field is never met, and the last check then fails.
        if (e == element("big.field")) fieldAt = count;
        ++count;
        auto kids = e.copyAttribute("AXChildren");
        // An element without readable children has been counted already and simply ends its
        // branch.
        if (!kids.ok()) continue;
        auto list = kids->asElements().value_or(std::vector<Element>{});
        // Pushed in reverse, so that the first child is on top and is visited next: children A, B,
        // C go on as C, B, A and come off as A, B, C.
        stack.insert(stack.end(), list.rbegin(), list.rend());
    }
    EXPECT_EQ(count, size);
    // Positions start at 0, so the field must be one of the last four elements: size - 4 up to
    // size - 1.
    EXPECT_GT(fieldAt, size - 5);
}

} // namespace
