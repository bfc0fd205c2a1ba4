// Capture, show, find and focus on the faithful desktops: the fixture variants
// that answer as the real applications do (a cost per call, Electron's late
// tree, Chrome's switch and names, Terminal's tabs as windows, VS Code's tab
// names) and a Slack-size messenger. Where the outcome is not what a user
// would want, the test keeps the outcome as it is and says what the user sees.

#include "places/Place.h"
#include "places/SavedPlace.h"

#include "ax/Tabs.h"
#include "platform/log.h"
#include "platform/workspace.h"
#include "support/LargeMessenger.h"
#include "support/PlaceDesktopTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::ax::Element;
using platform::ax::Value;
using ::testing::ElementsAre;

const std::vector<std::string> keys = {
    "chrome.comment",  "chrome.omnibox", "chrome.tab.docs",  "slack.field",   "code.terminal",
    "warp.input",      "claude.prompt",  "term.text.claude", "term.text.zsh", "term.window",
    "term.window.zsh", "term.tab.zsh",   "chrome.tab.gmail", "big.field",     "big.window",
    "slack.window",    "chrome.window",  "code.window"};

class PlaceFaithfulTest : public PlaceDesktopTest {
  protected:
    std::string keyOf(const std::optional<Element>& e) const { return PlaceDesktopTest::keyOf(e, keys); }

    // Turns on the front application's web tree and waits until an Electron
    // application has built it.
    void openWebTree() {
        Element::application(desktop->frontPid()).setAttribute("AXManualAccessibility", Value::boolean(true));
        loop().advance(3);
    }

    struct Outcome {
        bool result = false;
        double seconds = 0;
        std::uint64_t calls = 0;
    };
    Outcome show(Place& place, bool userClick = false) {
        desktop->resetCalls();
        const double start = elapsed();
        auto task = place.showTab(userClick);
        while (!task.isDone() && elapsed() - start < 60)
            loop().advance(0.005);
        EXPECT_TRUE(task.isDone());
        return {task.isDone() && task.result(), elapsed() - start, desktop->calls(place.pid)};
    }

    std::string focusedWindow(platform::Pid pid) {
        auto w = Element::application(pid).copyAttribute("AXFocusedWindow");
        return keyOf(w.ok() ? w->asElement() : std::nullopt);
    }

    platform::CapturedLog log;
};

TEST_F(PlaceFaithfulTest, CaptureOnTheFaithfulDesktops) {
    struct Expected {
        std::string field;
        std::string title;
        std::optional<std::string> tab;
        std::optional<std::string> url;
    };
    struct Case {
        std::string fixture;
        Expected first;         // captured at once
        Expected second;        // captured again 3 s later
        bool assistive = false; // an assistive application (VoiceOver) runs
    };
    const std::string pulls = "Pull requests · acme/tovira";
    const std::string slack = "general (Channel) - Acme - Slack";
    const std::vector<Case> cases = {
        // Chrome's page is closed to accessibility: the first capture has no field (never the
        // address bar) and the window's title, which keeps " - Google Chrome - Alice" because
        // only a bare " - Google Chrome" is cleaned off. The capture's read of the application's
        // role opens the page 0.2 s later: the next capture has the comment box the user was
        // typing in and the page's own title.
        {"chromium-real.json",
         {"", pulls + " - Google Chrome - Alice", pulls, "https://github.com/acme/tovira/pulls"},
         {"chrome.comment", pulls, pulls, "https://github.com/acme/tovira/pulls"}},
        // With VoiceOver on, Chrome's page is open: the comment box is the field and the title is
        // the page's own, without the profile.
        {"chromium-real.json",
         {"chrome.comment", pulls, pulls, "https://github.com/acme/tovira/pulls"},
         {"chrome.comment", pulls, pulls, "https://github.com/acme/tovira/pulls"},
         true},
        // Slack builds its tree 2 s after the switch: the first capture has no field and no
        // address (the chat is named from the window title); a later one has both.
        {"messenger-real.json",
         {"", slack, "general", std::nullopt},
         {"slack.field", slack, "general", "https://app.slack.com/client/T0ACME/C0GENERAL"}},
        // VS Code likewise: the first capture has neither the terminal's input nor the tab.
        {"editor-real.json",
         {"", "Tabs.cpp — tovira", std::nullopt, std::nullopt},
         {"code.terminal", "Tabs.cpp — tovira", "Tabs.cpp", std::nullopt}},
        // Warp's single text area over the whole window is the field.
        {"warp-real.json",
         {"warp.input", "✳ Fix the login flow — claude", "Fix the login flow — claude", std::nullopt},
         {"warp.input", "✳ Fix the login flow — claude", "Fix the login flow — claude", std::nullopt}},
        // A new Claude chat: no chat is named, the prompt is found once the tree is there.
        {"assistant-empty.json",
         {"", "Claude", std::nullopt, std::nullopt},
         {"claude.prompt", "Claude", std::nullopt, "https://claude.ai/new"}},
        // Terminal with a window per tab captures as the one-window Terminal does.
        {"terminal-windows.json",
         {"term.text.claude", "alice — ✳ Fix the login flow — claude — 120×40", "Fix the login flow — claude",
          std::nullopt},
         {"term.text.claude", "alice — ✳ Fix the login flow — claude — 120×40", "Fix the login flow — claude",
          std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        forgetPlaceState();
        loadDesktop(c.fixture);
        desktop->setAssistiveTechnology(c.assistive);
        for (const Expected* e : {&c.first, &c.second}) {
            const auto place = Place::current(true);
            ASSERT_TRUE(place);
            EXPECT_EQ(keyOf(place->field), e->field);
            EXPECT_EQ(place->title, e->title);
            EXPECT_EQ(place->tab, e->tab);
            EXPECT_EQ(place->url ? std::optional(place->url->absoluteString()) : std::nullopt, e->url);
            loop().advance(3);
        }
    }
}

TEST_F(PlaceFaithfulTest, TerminalTabsAsWindows) {
    // (The zsh tab's binding and show: PlaceTabWindowsTest.)
    loadDesktop("terminal-windows.json");
    constexpr platform::Pid terminal = 503;
    element("term.tab.zsh").performAction("AXPress");
    loop().advance(0.1);
    ASSERT_EQ(focusedWindow(terminal), "term.window.zsh");

    // The claude tab's place while zsh is in front: its own window's bar marks claude, so the
    // show counts it shown at once and raises nothing; the caller's focus raises the window.
    Place claude = placeOn("term.window", "Fix the login flow — claude");
    auto outcome = show(claude);
    EXPECT_TRUE(outcome.result);
    EXPECT_TRUE(claude.shownVerified);
    EXPECT_EQ(outcome.seconds, 0);
    EXPECT_EQ(focusedWindow(terminal), "term.window.zsh");
    claude.focus();
    loop().advance(0.5);
    EXPECT_EQ(focusedWindow(terminal), "term.window");
    EXPECT_EQ(
        keyOf(platform::ax::Element::application(terminal).copyAttribute("AXFocusedUIElement")->asElement()),
        "term.text.claude");
}

TEST_F(PlaceFaithfulTest, ShowOnTheFaithfulDesktops) {
    struct Case {
        std::string fixture;
        std::string window;
        std::string tab;
        bool userClick;
        bool result;
        bool verified;
        // Virtual seconds the show takes at the fixture's cost per call (at most).
        double seconds;
    };
    const std::vector<Case> cases = {
        // Chrome: pressed, selected 0.3 s later, proven by the window title with its profile.
        {"chromium-real.json", "chrome.window", "Inbox (3) - alice@example.com - Gmail", false, true, true,
         1.0},
        // Slack: the row is pressed at once and the chat opens 0.2 s later, but at 4 ms a call
        // the show's repeated walks keep it going for about 7 s: the tile's field comes late.
        {"messenger-real.json", "slack.window", "random", true, true, true, 7.5},
        // VS Code: the preview tab "Place.h, preview" is found by the name "Place.h" and shown.
        {"editor-real.json", "code.window", "Place.h", false, true, true, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        forgetPlaceState();
        loadDesktop(c.fixture);
        openWebTree();
        Place place = placeOn(c.window, c.tab);
        const auto outcome = show(place, c.userClick);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(place.shownVerified, c.verified);
        EXPECT_LE(outcome.seconds, c.seconds);
        RecordProperty(c.fixture + ".seconds", std::to_string(outcome.seconds));
    }
}

TEST_F(PlaceFaithfulTest, TheLargeMessengerIsCapturedShownAndFoundSlowly) {
    // Slack's size at 4 ms a call: every path finds what it looks for. The capture's tab search
    // stops at its raised budget of 1.2 s (the open row comes first in the walk). Showing a row
    // far down the list judges the rows the walk gathered on the show's longer allowance (the
    // search within the walk budget alone would not reach it), and finding still takes many
    // seconds of the main thread (its walks stop at their budget only between whole elements'
    // reads, and several walks run one after another). A user waits that long after clicking a
    // Slack tile.
    desktop->addApp(support::largeMessenger());
    desktop->activate(504);
    openWebTree();

    double start = elapsed();
    const auto place = Place::current(true);
    ASSERT_TRUE(place);
    EXPECT_EQ(keyOf(place->field), "big.field");
    EXPECT_EQ(place->tab, "general");
    EXPECT_LT(elapsed() - start, 1.2 + 0.1) << "capture";

    Place chat = placeOn("big.window", "chat-250");
    const auto outcome = show(chat, true);
    EXPECT_TRUE(outcome.result);
    EXPECT_TRUE(chat.shownVerified);
    EXPECT_EQ(keyOf(chat.field), "big.field");
    EXPECT_GT(outcome.seconds, 2.0) << "show";

    SavedPlace saved("com.tinyspeck.slackmacgap", "Slack", "chat-20 (Channel) - Acme - Slack",
                     "app.slack.com", std::string("chat-20"));
    start = elapsed();
    const auto found = Place::find(saved, true);
    ASSERT_TRUE(found);
    EXPECT_EQ(keyOf(found->field), "big.field");
    EXPECT_TRUE(found->tabElement);
    EXPECT_GT(elapsed() - start, 2.0) << "find";
}

TEST_F(PlaceFaithfulTest, FindBeforeElectronBuiltItsTree) {
    // Right after a restart Slack's tree is not there yet: the place is found by its title,
    // without a field or a row; a user's first click on the tile focuses the window only.
    loadDesktop("messenger-real.json");
    SavedPlace saved("com.tinyspeck.slackmacgap", "Slack", "random (Channel) - Acme - Slack", "app.slack.com",
                     std::string("random"));
    auto early = Place::find(saved, true);
    ASSERT_TRUE(early);
    EXPECT_EQ(keyOf(early->field), "");
    EXPECT_FALSE(early->tabElement);
    loop().advance(3);
    auto late = Place::find(saved, true);
    ASSERT_TRUE(late);
    EXPECT_EQ(keyOf(late->field), "slack.field");
    EXPECT_TRUE(late->tabElement);

    // Chrome: the grouped tab is found by its name with " - Part of group Work" cleaned off. It
    // is behind the selected tab, so the window's input is not its own, and while its page is
    // closed to accessibility no input of the browser would do: no field.
    loadDesktop("chromium-real.json");
    SavedPlace docs("com.google.Chrome", "Google Chrome", "Roadmap - Google Docs - Google Chrome",
                    "docs.google.com", std::string("Roadmap - Google Docs"),
                    std::string("https://docs.google.com/document/d/1abc/edit"));
    auto tab = Place::find(docs, true);
    ASSERT_TRUE(tab);
    EXPECT_EQ(keyOf(tab->tabElement), "chrome.tab.docs");
    EXPECT_EQ(keyOf(tab->field), "");
}

} // namespace

namespace {

TEST_F(PlaceFaithfulTest, ChromeTabNamesThatChangeWithoutARename) {
    // Chrome adds the tab's state to its accessible name while the page stays the same
    // (chromium/chromium browser_view.cc GetAccessibleTabLabel): the group, " - Pinned" and the
    // crash, network error or audio state are cleaned off, so the pinned Gmail tab is found by
    // its name and pressed whatever its state.
    const std::string gmail = "Inbox (3) - alice@example.com - Gmail";
    struct Case {
        std::string suffix;
        bool found;
    };
    const std::vector<Case> cases = {
        {" - Part of group Work", true},
        {" - Part of group Work - Pinned", true},
        {" - Pinned", true},
        {" - Pinned - Audio playing", true},
        {" - Network error", true},
        {" - Crashed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        forgetPlaceState();
        loadDesktop("chromium-real.json");
        desktop->rename(desktop->find("chrome.tab.gmail"), gmail + c.suffix);
        EXPECT_EQ(Tabs::label(element("chrome.tab.gmail")), c.found ? gmail : gmail + c.suffix);
        Place place = placeOn("chrome.window", gmail);
        desktop->clearRequests();
        const auto outcome = show(place);
        EXPECT_EQ(outcome.result, c.found);
        EXPECT_EQ(keyOf(place.tabElement), c.found ? "chrome.tab.gmail" : "");
        const auto requests = desktop->requests();
        EXPECT_EQ(std::count(requests.begin(), requests.end(), "AXPress chrome.tab.gmail"), c.found ? 1 : 0);
    }
}

} // namespace
