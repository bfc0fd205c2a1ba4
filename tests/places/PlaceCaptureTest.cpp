// Capturing the front window: the typical applications, the field rule, the title and address
// rules, the tab search and its budget, chat and Warp names, the terminal mark.

#include "places/Place.h"

#include "ax/Tabs.h"
#include "brands/BrandIcons.h"
#include "brands/Favicons.h"
#include "chat/Kimi.h"
#include "platform/net/HttpTesting.h"
#include "platform/sim/Desktop.h"
#include "support/PlaceDesktopTest.h"

#include <gtest/gtest.h>

#include <string>

struct PlaceCaptureAccess {
    static std::optional<platform::ax::Element> lowestTextArea(const platform::ax::Element& in) {
        return Place::lowestTextArea(in);
    }
};

namespace {

using platform::ax::Element;
using platform::sim::AppDescription;
using platform::sim::node;
using platform::sim::NodeDescription;

class PlaceCaptureTest : public PlaceDesktopTest {
  protected:
    using PlaceDesktopTest::keyOf;
    // The key of the node an element stands for among the known keys.
    std::string keyOf(const std::optional<Element>& e) { return keyOf(e, knownKeys); }

    std::vector<std::string> knownKeys;
};

// --- the typical applications ------------------------------------------------------------

struct Expected {
    std::string fixture;
    std::string field;
    std::string title;
    std::optional<std::string> url;
    std::optional<std::string> host;
    std::optional<std::string> tab;
    std::string tabElement;
    std::optional<std::string> page;
    std::optional<std::string> pinnedMark;
    // Captured once before: the manual-accessibility switch that the first capture leaves set
    // opens an Electron-style tree, so its field is found from the second capture on.
    bool second = false;
};

TEST_F(PlaceCaptureTest, TypicalApplicationsCapturedWithTheirTab) {
    const std::vector<Expected> cases = {
        {"chromium.json", "chrome.comment", "Pull requests · acme/tovira",
         "https://github.com/acme/tovira/pulls", "github.com", "Pull requests · acme/tovira",
         "chrome.tab.pulls", std::nullopt, std::nullopt},
        {"safari.json", "safari.feedback", "Release notes – Tovira", "https://tovira.app/releases",
         "tovira.app", "Release notes – Tovira", "safari.tab.releases", std::nullopt, std::nullopt},
        {"messenger.json", "slack.field", "general (Channel) - Acme - Slack",
         "https://app.slack.com/client/T0ACME/C0GENERAL", "app.slack.com", "general", "slack.row.general",
         std::nullopt, std::nullopt, true},
        {"terminal.json", "term.text.claude", "alice — ✳ Fix the login flow — claude — 120×40", std::nullopt,
         std::nullopt, "Fix the login flow — claude", "term.tab.claude", std::nullopt, "claudecode"},
        {"warp.json", "warp.input", "✳ Fix the login flow — claude", std::nullopt, std::nullopt,
         "Fix the login flow — claude", "", std::nullopt, "claudecode"},
        {"kimi.json", "kimi.work.input", "Kimi", std::nullopt, std::nullopt, "Refactor the parser",
         "kimi.task.parser", "work", std::nullopt},
    };
    knownKeys = {"chrome.comment", "chrome.tab.pulls",  "safari.feedback",  "safari.tab.releases",
                 "slack.field",    "slack.row.general", "term.text.claude", "term.tab.claude",
                 "warp.input",     "kimi.work.input",   "kimi.task.parser"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        loadDesktop(c.fixture);
        if (c.second) {
            ASSERT_TRUE(Place::current(true));
        }
        const auto place = Place::current(true);
        ASSERT_TRUE(place);
        EXPECT_TRUE(place->shownVerified);
        EXPECT_EQ(place->pid, desktop->frontPid());
        EXPECT_EQ(keyOf(place->field), c.field);
        EXPECT_EQ(place->title, c.title);
        EXPECT_EQ(place->url ? std::optional(place->url->absoluteString()) : std::nullopt, c.url);
        EXPECT_EQ(place->host, c.host);
        EXPECT_EQ(place->tab, c.tab);
        EXPECT_EQ(keyOf(place->tabElement), c.tabElement);
        EXPECT_EQ(place->page, c.page);
        EXPECT_EQ(place->pinnedMark, c.pinnedMark);
        EXPECT_EQ(place->sessionID, std::nullopt);
        EXPECT_EQ(Tabs::budget, 0.4);
        if (c.host) {
            EXPECT_TRUE(Favicons::shared().wasAsked(*c.host));
        }
    }
    // The site icons were asked for, and nothing left this machine.
    EXPECT_EQ(platform::net::testing::transfersStarted(), 0u);
}

TEST_F(PlaceCaptureTest, ATabSwitchedToAndBackIsCapturedWithItsTab) {
    // The keyboard focus follows the page a tab shows, so after switching to
    // another tab and back the capture finds the tab around the focused field.
    loadDesktop("chromium.json");
    knownKeys = {"chrome.tab.pulls", "chrome.tab.gmail", "chrome.comment", "chrome.omnibox",
                 "chrome.page.gmail"};
    ASSERT_EQ(element("chrome.tab.gmail").performAction("AXPress"), platform::ax::Error::success);
    loop().advance(0.3);
    auto away = Place::current(true);
    ASSERT_TRUE(away);
    EXPECT_EQ(keyOf(away->tabElement), "chrome.tab.gmail");
    EXPECT_EQ(away->tab, "Inbox (3) - alice@example.com - Gmail");
    // The page itself has the focus; with the tab asked for, the field is the
    // lowest text input of the page, and Gmail's page has none: the page stays
    // the field. The address bar, the window's lowest text input, never is.
    const auto focused =
        platform::ax::Element::application(desktop->frontPid()).copyAttribute("AXFocusedUIElement");
    ASSERT_TRUE(focused.ok());
    EXPECT_EQ(focused.value().asElement(), element("chrome.page.gmail"));
    EXPECT_EQ(keyOf(away->field), "chrome.page.gmail");

    ASSERT_EQ(element("chrome.tab.pulls").performAction("AXPress"), platform::ax::Error::success);
    loop().advance(0.3);
    auto back = Place::current(true);
    ASSERT_TRUE(back);
    EXPECT_EQ(keyOf(back->tabElement), "chrome.tab.pulls");
    EXPECT_EQ(keyOf(back->field), "chrome.comment");
    EXPECT_EQ(back->tab, "Pull requests · acme/tovira");
}

TEST_F(PlaceCaptureTest, WithoutTheTabTheWindowAloneIsCaptured) {
    loadDesktop("chromium.json");
    const auto place = Place::current(false);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->tab, std::nullopt);
    EXPECT_EQ(place->tabElement, std::nullopt);
    EXPECT_EQ(place->pinnedMark, std::nullopt);
    EXPECT_EQ(place->field, element("chrome.comment"));
    EXPECT_EQ(place->host, "github.com");
    EXPECT_EQ(place->appName, "Google Chrome");
    EXPECT_EQ(place->bundleID, "com.google.Chrome");
}

TEST_F(PlaceCaptureTest, NothingToCapture) {
    loadDesktop("chromium.json");
    // Our own process in front, with a window and a focused field.
    const auto own = desktop->ownPid();
    const auto window = desktop->addWindow(own, node("AXWindow").id("own.window").title("Tiles"));
    desktop->addChild(window, node("AXTextField").id("own.field"));
    desktop->activate(own);
    ASSERT_EQ(desktop->frontPid(), own);
    ASSERT_TRUE(element("own.window"));
    EXPECT_FALSE(Place::current(true));
    EXPECT_FALSE(Place::current(false));
    EXPECT_FALSE(Place::current(false, platform::RunningApplication::current()));
    // Another application given by name is still captured.
    EXPECT_TRUE(Place::current(false, platform::RunningApplication::withProcessIdentifier(501)));

    freshDesktop();
    AppDescription bare; // an application without a window
    bare.bundleID = "com.example.empty";
    bare.name = "Empty";
    const auto pid = desktop->addApp(std::move(bare));
    desktop->activate(pid);
    EXPECT_FALSE(Place::current(true));
    EXPECT_FALSE(Place::current(true, platform::RunningApplication::withProcessIdentifier(pid)));
}

TEST_F(PlaceCaptureTest, AnApplicationWithoutNameIsCalledApp) {
    freshDesktop();
    AppDescription app;
    app.windows.push_back(node("AXWindow").id("w").title("Untitled"));
    const auto pid = desktop->addApp(std::move(app));
    const auto place = Place::current(false, platform::RunningApplication::withProcessIdentifier(pid));
    ASSERT_TRUE(place);
    EXPECT_EQ(place->appName, "App");
    EXPECT_EQ(place->bundleID, std::nullopt);
    EXPECT_EQ(place->title, "Untitled");
    EXPECT_EQ(place->window, element("w"));
}

} // namespace

namespace {

// A small browser (Chromium's bundle identifier) with one window built by the test.
class BuiltCaptureTest : public PlaceCaptureTest {
  protected:
    platform::Pid add(NodeDescription window, std::string bundleID = "com.google.Chrome",
                      std::string focused = "") {
        freshDesktop();
        AppDescription app;
        app.bundleID = std::move(bundleID);
        app.name = "Browser";
        app.focused = std::move(focused);
        app.windows.push_back(std::move(window));
        const auto pid = desktop->addApp(std::move(app));
        desktop->activate(pid);
        return pid;
    }

    static NodeDescription input(std::string key, double y, std::string role = "AXTextArea") {
        return node(std::move(role)).id(std::move(key)).frame(100, y, 400, 40);
    }
};

TEST_F(BuiltCaptureTest, FieldRule) {
    knownKeys = {"page", "top", "bottom", "other.field"};
    const auto window = [] {
        return node("AXWindow")
            .id("w")
            .title("Window")
            .frame(0, 0, 800, 800)
            .child(node("AXWebArea")
                       .id("page")
                       .title("Page")
                       .frame(0, 40, 800, 760)
                       .child(input("top", 100))
                       .child(node("AXGroup").child(input("bottom", 600, "AXTextField"))));
    };
    struct Case {
        const char* name;
        std::string focus; // "" : nothing focused
        bool withTab;
        std::string field;
    };
    const std::vector<Case> cases = {
        {"focused input", "top", true, "top"},
        {"focused page, with tab", "page", true, "bottom"},
        {"focused page, without tab", "page", false, "page"},
        {"nothing focused, with tab", "", true, "bottom"},
        {"nothing focused, without tab", "", false, ""},
        {"focus in another window", "other.field", false, "bottom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pid = add(window());
        desktop->addWindow(pid, node("AXWindow").id("other").title("Other").child(input("other.field", 700)));
        if (!c.focus.empty()) desktop->focus(desktop->find(c.focus));
        // The captured window comes in front; the focus stays where it was.
        ASSERT_EQ(element("w").performAction("AXRaise"), platform::ax::Error::success);
        const auto place = Place::current(c.withTab);
        ASSERT_TRUE(place);
        EXPECT_EQ(place->window, element("w"));
        EXPECT_EQ(keyOf(place->field), c.field);
    }
}

TEST_F(BuiltCaptureTest, FocusedPageStaysTheFieldWhenThePageHasNoInput) {
    add(node("AXWindow").id("w").child(node("AXWebArea").id("page").title("Page")), "com.google.Chrome",
        "page");
    knownKeys = {"page"};
    const auto place = Place::current(true);
    ASSERT_TRUE(place);
    EXPECT_EQ(keyOf(place->field), "page");
}

TEST_F(BuiltCaptureTest, LowestTextInput) {
    // Inputs at the same height: the first one met breadth first wins; an input whose position
    // does not read counts as at the top; deeper elements are looked at too.
    add(node("AXWindow")
            .id("w")
            .child(node("AXGroup").child(node("AXGroup").child(input("deep", 500))))
            .child(input("shallow", 500, "AXTextField"))
            .child(node("AXTextArea").id("nowhere"))
            .child(node("AXStaticText").id("label").frame(0, 900, 10, 10))
            .child(node("AXGroup")
                       .id("odd")
                       .child(node("AXTextField").id("above").frame(0, -20, 10, 10))
                       .child(node("AXTextArea").id("worded").attr("AXPosition", std::string("low")))));
    knownKeys = {"deep", "shallow", "nowhere", "worded"};
    EXPECT_EQ(keyOf(PlaceCaptureAccess::lowestTextArea(element("w"))), "shallow");
    // A position of another kind counts as the top of the screen, below an input above it.
    EXPECT_EQ(keyOf(PlaceCaptureAccess::lowestTextArea(element("odd"))), "worded");
    EXPECT_EQ(keyOf(PlaceCaptureAccess::lowestTextArea(element("nowhere"))), "nowhere");
    EXPECT_EQ(PlaceCaptureAccess::lowestTextArea(element("label")), std::nullopt);
}

TEST_F(BuiltCaptureTest, LowestTextInputLooksAtMost3000Elements) {
    // Breadth first: the window, the filler group, its texts, the group holding the input, the
    // input: with 2996 texts the input is the 3000th element.
    for (const int texts : {2996, 2997}) {
        SCOPED_TRACE(texts);
        NodeDescription filler = node("AXGroup");
        for (int i = 0; i < texts; ++i)
            filler.child(node("AXStaticText"));
        filler.child(node("AXGroup").child(input("late", 700)));
        add(node("AXWindow").id("w").child(std::move(filler)));
        knownKeys = {"late"};
        Tabs::budget = 1e6; // the count alone bounds this walk
        EXPECT_EQ(keyOf(PlaceCaptureAccess::lowestTextArea(element("w"))), texts == 2996 ? "late" : "");
    }
}

TEST_F(BuiltCaptureTest, LowestTextInputStopsAtTheBudget) {
    NodeDescription filler = node("AXGroup");
    for (int i = 0; i < 400; ++i)
        filler.child(node("AXStaticText"));
    filler.child(node("AXGroup").child(input("late", 700)));
    const auto pid = add(node("AXWindow").id("w").child(std::move(filler)));
    knownKeys = {"late"};
    desktop->setCallCost(pid, 0.001); // a few calls per element: the walk needs more than 0.4 s
    EXPECT_EQ(keyOf(PlaceCaptureAccess::lowestTextArea(element("w"))), "");
    Tabs::budget = 10;
    EXPECT_EQ(keyOf(PlaceCaptureAccess::lowestTextArea(element("w"))), "late");
}

TEST_F(BuiltCaptureTest, TitleRule) {
    struct Case {
        const char* name;
        std::string outer, inner;
        std::optional<std::string> window;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"inner page title", "Outer", "Inner", "Window", "Inner"},
        {"empty inner title falls through", "Outer", "", "Window", "Outer"},
        {"then to the window", "", "", "Window", "Window"},
        {"unreadable window title", "", "", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NodeDescription window =
            node("AXWindow")
                .id("w")
                .child(node("AXWebArea")
                           .title(c.outer)
                           .child(node("AXGroup").child(
                               node("AXWebArea").title(c.inner).child(input("field", 500)))));
        if (c.window)
            window.title(*c.window);
        else
            window.attr("AXTitle", 3.0);
        add(std::move(window), "com.example.editor", "field");
        const auto place = Place::current(false);
        ASSERT_TRUE(place);
        EXPECT_EQ(place->title, c.title);
        EXPECT_EQ(Place::titleOf(element("w"), std::nullopt), c.window.value_or(""));
    }
}

TEST_F(BuiltCaptureTest, PageAddressAndHost) {
    using platform::sim::Stored;
    using platform::sim::url;
    struct Case {
        const char* name;
        std::optional<Stored> pageURL; // the web area's "AXURL"; nothing: no web area
        std::optional<std::string> document;
        std::string bundleID;
        std::optional<std::string> address;
        std::optional<std::string> host;
    };
    const std::string chrome = "com.google.Chrome";
    const std::vector<Case> cases = {
        {"address of the page", url("https://example.com/a?b#c"), "https://other.org/", chrome,
         "https://example.com/a?b#c", "example.com"},
        {"address as text", Stored(std::string("https://example.com/t")), std::nullopt, chrome,
         "https://example.com/t", "example.com"},
        {"a page address that is not one ends the walk", Stored(3.0), "https://other.org/", chrome,
         "https://other.org/", "other.org"},
        {"no user name or password", url("https://alice:secret@example.com/inbox"), std::nullopt, chrome,
         "https://example.com/inbox", "example.com"},
        {"non-ASCII host", url("https://b\u00fccher.example/"), std::nullopt, chrome,
         "https://xn--bcher-kva.example/", "xn--bcher-kva.example"},
        {"document of a browser", std::nullopt, "https://docs.example.org/d/1", chrome,
         "https://docs.example.org/d/1", "docs.example.org"},
        {"file document", std::nullopt, "file:///Users/alice/notes.html", chrome,
         "file:///Users/alice/notes.html", std::nullopt},
        {"document of another scheme", std::nullopt, "ftp://files.example.org/x", chrome, std::nullopt,
         std::nullopt},
        {"scheme not written in lowercase", std::nullopt, "HTTPS://example.org/", chrome, std::nullopt,
         std::nullopt},
        {"document without user name", std::nullopt, "https://bob:pw@example.org/x", chrome,
         "https://example.org/x", "example.org"},
        {"document of an editor", std::nullopt, "https://example.org/", "com.example.editor", std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NodeDescription field = input("field", 500);
        NodeDescription window = node("AXWindow").id("w").title("Window");
        if (c.document) window.attr("AXDocument", *c.document);
        if (c.pageURL) {
            // An outer web area with an address of its own: the walk ends at the first one.
            window.child(node("AXWebArea")
                             .attr("AXURL", url("https://outer.example/"))
                             .child(node("AXWebArea").attr("AXURL", *c.pageURL).child(std::move(field))));
        } else {
            window.child(std::move(field));
        }
        add(std::move(window), c.bundleID, "field");
        const auto place = Place::current(false);
        ASSERT_TRUE(place);
        EXPECT_EQ(place->url ? std::optional(place->url->absoluteString()) : std::nullopt, c.address);
        EXPECT_EQ(place->host, c.host);
        if (c.pageURL && !c.document) {
            EXPECT_EQ(Place::pageHost(element("field")), c.host);
        }
    }
}

TEST_F(BuiltCaptureTest, AddressWalkLooksAtTwentyElements) {
    // The field and 18 groups and the web area are 20 elements; one group more is too far.
    for (const int groups : {18, 19}) {
        SCOPED_TRACE(groups);
        NodeDescription inner = input("field", 500);
        for (int i = 0; i < groups; ++i)
            inner = node("AXGroup").child(std::move(inner));
        add(node("AXWindow")
                .id("w")
                .child(node("AXWebArea")
                           .attr("AXURL", platform::sim::url("https://deep.example/"))
                           .child(std::move(inner))));
        const auto address = Place::pageURL(element("field"));
        EXPECT_EQ(address.has_value(), groups == 18);
    }
    EXPECT_EQ(Place::pageURL(std::nullopt), std::nullopt);
}

} // namespace

namespace {

TEST_F(BuiltCaptureTest, TabSearchRunsOnARaisedBudgetAndPutsItBack) {
    // The tab strip comes last in the walk, behind a large page: under the standing budget of 0.4 s
    // the walk ends before it, under the capture's 1.2 s it gets there.
    NodeDescription page = node("AXWebArea").id("page").title("Page");
    for (int i = 0; i < 60; ++i) {
        NodeDescription group = node("AXGroup");
        for (int j = 0; j < 10; ++j)
            group.child(node("AXGroup"));
        page.child(std::move(group));
    }
    const auto pid = add(
        node("AXWindow")
            .id("w")
            .title("Docs - Browser")
            .child(std::move(page))
            .child(
                node("AXTabGroup")
                    .frame(0, 0, 800, 30)
                    .child(node("AXRadioButton").id("tab.docs").title("Docs").value(1.0).frame(0, 0, 200, 30))
                    .child(node("AXRadioButton").title("Mail").value(0.0).frame(200, 0, 200, 30))),
        "com.google.Chrome", "page");
    knownKeys = {"tab.docs", "page"};
    // A walk reads each attribute once: about two calls per group here.
    desktop->setCallCost(pid, 0.0004);

    const double before = elapsed();
    EXPECT_EQ(Tabs::tab(std::nullopt, element("w")), std::nullopt); // the standing budget runs out
    const double walk = elapsed() - before;
    ASSERT_GE(walk, 0.4 - 1e-9);
    EXPECT_LE(walk, 0.4 + 0.0004 + 1e-9); // it stops at the budget, with the one call under way

    const auto place = Place::current(true);
    ASSERT_TRUE(place);
    EXPECT_EQ(keyOf(place->tabElement), "tab.docs");
    EXPECT_EQ(place->tab, "Docs");
    EXPECT_EQ(keyOf(place->field), "page"); // a page without inputs stays the field
    EXPECT_EQ(Tabs::budget, 0.4);

    Tabs::budget = 0.3; // a caller's own budget comes back too
    ASSERT_TRUE(Place::current(true));
    EXPECT_EQ(Tabs::budget, 0.3);
    ASSERT_TRUE(Place::current(false));
    EXPECT_EQ(Tabs::budget, 0.3);
}

TEST_F(PlaceCaptureTest, FocusedSidebarRowSearchesWithoutTheField) {
    loadDesktop("messenger.json");
    ASSERT_TRUE(Place::current(true)); // opens the tree
    desktop->focus(desktop->find("slack.row.random"));
    knownKeys = {"slack.row.general", "slack.row.random"};
    ASSERT_EQ(keyOf(Tabs::tab(element("slack.row.random"), element("slack.window"))), "");
    const auto place = Place::current(true);
    ASSERT_TRUE(place);
    EXPECT_EQ(keyOf(place->field), "slack.row.random");
    EXPECT_EQ(keyOf(place->tabElement), "slack.row.general");
    EXPECT_EQ(place->tab, "general");
}

TEST_F(PlaceCaptureTest, TextInputOutsideEveryTabKeepsNoTabElement) {
    loadDesktop("messenger.json");
    ASSERT_TRUE(Place::current(true));
    // A search field left of the sidebar: no selected row stands left of it.
    desktop->addChild(desktop->find("slack.web"),
                      node("AXTextField").id("slack.search").description("Search").frame(82, 80, 50, 24));
    desktop->focus(desktop->find("slack.search"));
    knownKeys = {"slack.search", "slack.row.general"};
    ASSERT_EQ(keyOf(Tabs::tab(std::nullopt, element("slack.window"))), "slack.row.general");
    const auto place = Place::current(true);
    ASSERT_TRUE(place);
    EXPECT_EQ(keyOf(place->field), "slack.search");
    EXPECT_EQ(place->tabElement, std::nullopt);
    EXPECT_EQ(place->tab, "general"); // named by the window title
}

TEST_F(PlaceCaptureTest, MessengerFieldOpensOnlyWithTheTab) {
    loadDesktop("messenger.json");
    const auto first = Place::current(false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->field, std::nullopt); // the tree is still closed, and stays so
    EXPECT_EQ(first->tab, std::nullopt);
    ASSERT_TRUE(Place::current(false));
    EXPECT_EQ(Place::current(false)->field, std::nullopt);

    const auto pinned = Place::current(true); // sets the switch and leaves it set
    ASSERT_TRUE(pinned);
    EXPECT_EQ(pinned->tab, "general");
    const auto later = Place::current(false);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->field, element("slack.field"));
    EXPECT_EQ(later->host, "app.slack.com");
}

TEST_F(BuiltCaptureTest, ChatNameFromTheHeaderOfAMessenger) {
    // No tab or row, and a window title that names no chat: a messenger names the chat from the
    // header above its input; other applications take no name.
    const auto window = [] {
        return node("AXWindow")
            .id("w")
            .title("Slack")
            .frame(0, 0, 1000, 800)
            .child(node("AXWebArea")
                       .id("web")
                       .frame(0, 0, 1000, 800)
                       .child(node("AXButton").title("design-team").frame(300, 20, 300, 30))
                       .child(node("AXTextArea").id("field").frame(300, 700, 600, 60)));
    };
    for (const auto& [bundleID, tab] : std::vector<std::pair<std::string, std::optional<std::string>>>{
             {"com.tinyspeck.slackmacgap", "design-team"}, {"com.example.notes", std::nullopt}}) {
        SCOPED_TRACE(bundleID);
        add(window(), bundleID, "field");
        const auto place = Place::current(true);
        ASSERT_TRUE(place);
        EXPECT_EQ(place->tab, tab);
        EXPECT_EQ(place->tabElement, std::nullopt);
        EXPECT_FALSE(Place::current(false)->tab);
    }
}

TEST_F(PlaceCaptureTest, TerminalMarkFromTheTitleAndTheTab) {
    loadDesktop("terminal.json");
    const auto window = desktop->find("term.window");
    struct Case {
        std::string windowTitle, tabTitle;
        std::optional<std::string> mark;
    };
    const std::vector<Case> cases = {
        {"alice — zsh — 120×40", "✳ Fix the login flow — claude", "claude"}, // from the tab
        {"alice — codex — 120×40", "~ — -zsh", "codex"},                     // from the title
        {"alice — zsh — 120×40", "~ — -zsh",
         BrandIcons::key("Terminal", "com.apple.Terminal", "alice — zsh")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windowTitle + " / " + c.tabTitle);
        desktop->rename(window, c.windowTitle);
        desktop->rename(desktop->find("term.tab.claude"), c.tabTitle);
        const auto place = Place::current(true);
        ASSERT_TRUE(place);
        EXPECT_EQ(place->pinnedMark, c.mark);
        EXPECT_EQ(Place::current(false)->pinnedMark, std::nullopt);
    }
}

TEST_F(PlaceCaptureTest, WarpNameIsTheCleanedWindowTitle) {
    loadDesktop("warp.json");
    const auto window = desktop->find("warp.window");
    desktop->rename(window, "\u2807 Deploy the site \u2014 codex");
    auto place = Place::current(true);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->tab, Tabs::base("\u2807 Deploy the site \u2014 codex"));
    EXPECT_EQ(place->tab, "Deploy the site — codex");
    EXPECT_EQ(place->pinnedMark, "codex");
    EXPECT_EQ(place->tabElement, std::nullopt);
    EXPECT_EQ(Place::current(false)->tab, std::nullopt);

    desktop->set(window, "AXTitle", 5.0); // an unreadable title: no name
    place = Place::current(true);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->tab, std::nullopt);
    EXPECT_EQ(place->title, "");
}

TEST_F(PlaceCaptureTest, KimiChatPage) {
    loadDesktop("kimi.json");
    desktop->press(desktop->find("kimi.work.toChat"));
    loop().advance(1);
    knownKeys = {"kimi.chat.input", "kimi.chat.trip"};
    const auto place = Place::current(true);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->page, "chat:19a7c2e4");
    EXPECT_EQ(place->tab, "Trip ideas for May");
    EXPECT_EQ(keyOf(place->tabElement), "kimi.chat.trip");
    EXPECT_EQ(keyOf(place->field), "kimi.chat.input");
    EXPECT_EQ(place->url, std::nullopt);
    EXPECT_EQ(place->host, std::nullopt);

    // Without the tab the same window is a general capture.
    const auto whole = Place::current(false);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->page, std::nullopt);
    EXPECT_EQ(whole->tab, std::nullopt);
}

TEST_F(BuiltCaptureTest, KimiWindowShowingNoPageIsCapturedLikeAnyOther) {
    add(node("AXWindow").id("w").title("Kimi").frame(0, 0, 800, 600).child(input("field", 400)),
        std::string(Kimi::bundleID), "field");
    knownKeys = {"field"};
    const auto place = Place::current(true);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->page, std::nullopt);
    EXPECT_EQ(place->tab, std::nullopt);
    EXPECT_EQ(keyOf(place->field), "field");
    EXPECT_EQ(place->title, "Kimi");
}

} // namespace

namespace {

TEST_F(PlaceCaptureTest, AStalledApplicationIsGivenUpOnQuickly) {
    loadDesktop("terminal.json");
    desktop->setStalled(desktop->frontPid(), true);
    const double before = elapsed();
    EXPECT_FALSE(Place::current(true)); // neither the focused nor the main window answers
    // Two messages of 0.25 s each, not the process-wide six seconds.
    EXPECT_NEAR(elapsed() - before, 0.5, 0.01);
    EXPECT_EQ(Tabs::budget, 0.4);
}

} // namespace

namespace {

TEST_F(BuiltCaptureTest, LowestTextInputAmongHugeChildLists) {
    // Wide groups: the walk looks at 3000 elements and queues no more than it can look at. Breadth
    // first, the second group's child 995 is the 3000th element, its child 996 the 3001st.
    for (const int at : {995, 996}) {
        SCOPED_TRACE(at);
        NodeDescription window = node("AXWindow").id("w");
        for (int g = 0; g < 3; ++g) {
            NodeDescription group = node("AXGroup");
            for (int i = 0; i < 2000; ++i)
                group.child(g == 1 && i == at ? input("late", 700) : node("AXStaticText"));
            window.child(std::move(group));
        }
        add(std::move(window));
        knownKeys = {"late"};
        Tabs::budget = 1e6;
        EXPECT_EQ(keyOf(PlaceCaptureAccess::lowestTextArea(element("w"))), at == 995 ? "late" : "");
    }
}

} // namespace
