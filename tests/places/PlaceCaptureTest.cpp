// Capturing the front window: the typical applications, the field rule, the title and address
// rules, the tab search and its budget, chat and Warp names, the terminal mark.

#include "places/Place.h"

#include "ax/Tabs.h"
#include "chat/Kimi.h"
#include "platform/sim/Desktop.h"
#include "support/VirtualLoopTest.h"

#include <gtest/gtest.h>

#include <string>

struct PlaceCaptureAccess {
    static std::optional<platform::ax::Element> lowestTextArea(const platform::ax::Element& in) {
        return Place::lowestTextArea(in);
    }
};

namespace {

using platform::ax::Element;
using platform::sim::AppSpec;
using platform::sim::Desktop;
using platform::sim::node;
using platform::sim::NodeSpec;

class PlaceCaptureTest : public VirtualLoopTest {
  protected:
    void SetUp() override {
        VirtualLoopTest::SetUp();
        Place::icons.clear();
        Tabs::resetOpenCache();
        Kimi::forgetSeen();
        Tabs::budget = 0.4;
    }

    void load(const std::string& name) {
        desktop = Desktop::load(std::string(TOVIRA_FIXTURES) + "/desktops/" + name);
        ASSERT_TRUE(desktop) << name;
        Desktop::install(desktop);
    }

    void make() {
        desktop = Desktop::make();
        Desktop::install(desktop);
    }

    Element element(std::string_view key) { return desktop->element(key); }

    // The key of the node an element stands for ("" for nothing, "?" for an unknown node).
    std::string keyOf(const std::optional<Element>& e) {
        if (!e) return "";
        for (const auto& key : knownKeys)
            if (desktop->find(key) && desktop->element(key) == *e) return key;
        return "?";
    }

    std::shared_ptr<Desktop> desktop;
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
        {"chromium.json", "chrome.comment", "Pull requests · acme/tovira", "https://github.com/acme/tovira/pulls",
         "github.com", "Pull requests · acme/tovira", "chrome.tab.pulls", std::nullopt, std::nullopt},
        {"safari.json", "safari.feedback", "Release notes – Tovira", "https://tovira.app/releases", "tovira.app",
         "Release notes – Tovira", "safari.tab.releases", std::nullopt, std::nullopt},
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
    knownKeys = {"chrome.comment",   "chrome.tab.pulls", "safari.feedback", "safari.tab.releases",
                 "slack.field",      "slack.row.general", "term.text.claude", "term.tab.claude",
                 "warp.input",       "kimi.work.input",   "kimi.task.parser"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        load(c.fixture);
        if (c.second) ASSERT_TRUE(Place::current(true));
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
    }
}

TEST_F(PlaceCaptureTest, WithoutTheTabTheWindowAloneIsCaptured) {
    load("chromium.json");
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
    load("chromium.json");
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

    make();
    AppSpec bare; // an application without a window
    bare.bundleID = "com.example.empty";
    bare.name = "Empty";
    const auto pid = desktop->addApp(std::move(bare));
    desktop->activate(pid);
    EXPECT_FALSE(Place::current(true));
    EXPECT_FALSE(Place::current(true, platform::RunningApplication::withProcessIdentifier(pid)));
}

TEST_F(PlaceCaptureTest, AnApplicationWithoutNameIsCalledApp) {
    make();
    AppSpec app;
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
    platform::Pid add(NodeSpec window, std::string bundleID = "com.google.Chrome", std::string focused = "") {
        make();
        AppSpec app;
        app.bundleID = std::move(bundleID);
        app.name = "Browser";
        app.focused = std::move(focused);
        app.windows.push_back(std::move(window));
        const auto pid = desktop->addApp(std::move(app));
        desktop->activate(pid);
        return pid;
    }

    static NodeSpec input(std::string key, double y, std::string role = "AXTextArea") {
        return node(std::move(role)).id(std::move(key)).frame(100, y, 400, 40);
    }
};

TEST_F(BuiltCaptureTest, FieldRule) {
    knownKeys = {"page", "top", "bottom", "other.field"};
    const auto window = [] {
        return node("AXWindow").id("w").title("Window").frame(0, 0, 800, 800).child(
            node("AXWebArea").id("page").title("Page").frame(0, 40, 800, 760).child(input("top", 100)).child(
                node("AXGroup").child(input("bottom", 600, "AXTextField"))));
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
    add(node("AXWindow").id("w").child(node("AXWebArea").id("page").title("Page")), "com.google.Chrome", "page");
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
            .child(node("AXStaticText").id("label").frame(0, 900, 10, 10)));
    knownKeys = {"deep", "shallow", "nowhere"};
    EXPECT_EQ(keyOf(PlaceCaptureAccess::lowestTextArea(element("w"))), "shallow");
    EXPECT_EQ(keyOf(PlaceCaptureAccess::lowestTextArea(element("nowhere"))), "nowhere");
    EXPECT_EQ(PlaceCaptureAccess::lowestTextArea(element("label")), std::nullopt);
}

TEST_F(BuiltCaptureTest, LowestTextInputLooksAtMost3000Elements) {
    // Breadth first: the window, the filler group, its texts, the group holding the input, the
    // input: with 2996 texts the input is the 3000th element.
    for (const int texts : {2996, 2997}) {
        SCOPED_TRACE(texts);
        NodeSpec filler = node("AXGroup");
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
    NodeSpec filler = node("AXGroup");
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
        NodeSpec window = node("AXWindow").id("w").child(node("AXWebArea").title(c.outer).child(
            node("AXGroup").child(node("AXWebArea").title(c.inner).child(input("field", 500)))));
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
        {"non-ASCII host", url("https://b\u00fccher.example/"), std::nullopt, chrome, "https://xn--bcher-kva.example/",
         "xn--bcher-kva.example"},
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
        NodeSpec field = input("field", 500);
        NodeSpec window = node("AXWindow").id("w").title("Window");
        if (c.document) window.attr("AXDocument", *c.document);
        if (c.pageURL) {
            // An outer web area with an address of its own: the walk ends at the first one.
            window.child(node("AXWebArea").attr("AXURL", url("https://outer.example/")).child(
                node("AXWebArea").attr("AXURL", *c.pageURL).child(std::move(field))));
        } else {
            window.child(std::move(field));
        }
        add(std::move(window), c.bundleID, "field");
        const auto place = Place::current(false);
        ASSERT_TRUE(place);
        EXPECT_EQ(place->url ? std::optional(place->url->absoluteString()) : std::nullopt, c.address);
        EXPECT_EQ(place->host, c.host);
        if (c.pageURL && !c.document) EXPECT_EQ(Place::pageHost(element("field")), c.host);
    }
}

TEST_F(BuiltCaptureTest, AddressWalkLooksAtTwentyElements) {
    // The field and 18 groups and the web area are 20 elements; one group more is too far.
    for (const int groups : {18, 19}) {
        SCOPED_TRACE(groups);
        NodeSpec inner = input("field", 500);
        for (int i = 0; i < groups; ++i)
            inner = node("AXGroup").child(std::move(inner));
        add(node("AXWindow").id("w").child(
            node("AXWebArea").attr("AXURL", platform::sim::url("https://deep.example/")).child(std::move(inner))));
        const auto address = Place::pageURL(element("field"));
        EXPECT_EQ(address.has_value(), groups == 18);
    }
    EXPECT_EQ(Place::pageURL(std::nullopt), std::nullopt);
}

} // namespace
