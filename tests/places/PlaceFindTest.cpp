// Binding saved places to live windows on simulated desktops: the window-choice rules, the
// field, the fields of the bound place, the window check, and reviving a field with its log.

#include "places/Place.h"

#include "ax/Tabs.h"
#include "chat/Kimi.h"
#include "platform/ax/Value.h"
#include "platform/log.h"
#include "platform/sim/Desktop.h"
#include "support/PlaceDesktopTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::sim::AppDescription;
using platform::sim::node;
using platform::sim::NodeDescription;

// The bundle identifier decides which rules apply: this one counts as a browser, so addresses take
// part in the window choice and a session is dropped. The editor below stands for an ordinary
// application.
constexpr std::string_view chrome = "com.google.Chrome";
constexpr std::string_view editor = "com.example.editor";

// A window with a tab strip (Chromium's radio buttons in a tab group), a page and a message
// input at its bottom. Keys: <key>, <key>.tab<i>, <key>.page, <key>.field.
NodeDescription tabbedWindow(const std::string& key, const std::optional<std::string>& title,
                             const std::vector<std::string>& tabs,
                             const std::optional<std::string>& document = {}) {
    auto window = node("AXWindow").id(key).frame(0, 0, 1000, 800);
    // Without a title the attribute is left off altogether, which is how a case gets a window
    // whose title cannot be read. The document address is handled the same way.
    if (title) window.title(*title);
    if (document) window.attr("AXDocument", *document);
    auto strip = node("AXTabGroup").id(key + ".tabs").frame(0, 30, 1000, 40);
    // Tabs are 200 wide and laid side by side, so tab 2 starts at x = 400 and five tabs fill the
    // strip. They carry no value, so none is marked as selected.
    for (std::size_t i = 0; i < tabs.size(); ++i)
        strip.child(node("AXRadioButton")
                        .id(key + ".tab" + std::to_string(i))
                        .title(tabs[i])
                        .frame(200.0 * static_cast<double>(i), 30, 200, 40));
    window.child(strip);
    // The page covers y from 80 to 800 and the input y from 700 to 780, so every window built here
    // has an input that a search for a field could return.
    window.child(node("AXWebArea")
                     .id(key + ".page")
                     .frame(0, 80, 1000, 720)
                     .child(node("AXTextArea").id(key + ".field").frame(0, 700, 1000, 80)));
    return window;
}

// The process identifier is not set here; tests that need it take the one addApp returns.
AppDescription app(std::string_view bundleID, std::string name, std::vector<NodeDescription> windows) {
    AppDescription description;
    description.bundleID = std::string(bundleID);
    description.name = std::move(name);
    description.windows = std::move(windows);
    return description;
}

using PlaceFindTest = PlaceDesktopTest;

// --- choosing the window ----------------------------------------------------------------------

struct ChoiceCase {
    std::string what;
    // Added to the desktop in this order. A binding is expected to carry the process identifier of
    // the first one, so the order matters when two instances share a bundle identifier.
    std::vector<AppDescription> apps;
    SavedPlace saved;
    // The chosen window's key ("" for no binding), the tab element's key ("" for none).
    std::string window;
    std::string tabElement;
};

// Application name and host are fixed and no session or page is given, so a case built with this
// differs only in what the window choice looks at: bundle identifier, title, tab and address.
SavedPlace savedWith(std::string_view bundleID, std::string title, std::optional<std::string> tab = {},
                     std::optional<std::string> url = {}) {
    return SavedPlace(std::string(bundleID), "App", std::move(title), std::nullopt, std::move(tab),
                      std::move(url));
}

TEST_F(PlaceFindTest, WindowChoice) {
    const std::string pulls = "https://github.com/acme/tovira/pulls";
    // Cases that expect no binding in a running application with windows either list two windows
    // or use a browser, because an ordinary application's only window is taken as a last resort.
    // In the two-instance case the first instance has two windows for this reason; with one, it
    // would be bound by that rule. In the equal-title case, "Fix the build ✳" merely contains the
    // saved text because of its trailing sign, while "fix THE build" equals it once case is
    // ignored, so the second window wins.
    const std::vector<ChoiceCase> cases = {
        {"a window showing the saved address wins over one holding the saved tab",
         {app(chrome, "Google Chrome",
              {tabbedWindow("a", "Docs - Google Chrome", {"Docs", "Pull requests"},
                            "https://docs.example.com/"),
               tabbedWindow("b", "Issues - Google Chrome", {"Issues"}, pulls)})},
         savedWith(chrome, "Pull requests", "Pull requests", pulls),
         "b",
         ""},
        {"the tab decides when no address fits",
         {app(chrome, "Google Chrome",
              {tabbedWindow("a", "Docs", {"Docs"}, "https://docs.example.com/"),
               tabbedWindow("b", "Issues", {"Issues", "Pull requests"}, "https://example.com/issues")})},
         savedWith(chrome, "Something else", "Pull requests", pulls),
         "b",
         "b.tab1"},
        {"an address with credentials or another scheme does not fit",
         {app(chrome, "Google Chrome",
              {tabbedWindow("a", "One", {}, "https://alice:pw@example.com/x"),
               tabbedWindow("b", "Two", {}, "ftp://example.com/x")})},
         savedWith(chrome, "Nothing", std::nullopt, "https://alice:pw@example.com/x"),
         "",
         ""},
        {"addresses count only for browsers",
         {app(editor, "Editor",
              {tabbedWindow("a", "One", {}, "https://example.com/x"),
               tabbedWindow("b", "Two", {}, "https://example.com/y")})},
         savedWith(editor, "Two", std::nullopt, "https://example.com/x"),
         "b",
         ""},
        {"equal normalized title before containment, whatever the window order",
         {app(editor, "Editor",
              {tabbedWindow("a", "Fix the build ✳", {}), tabbedWindow("b", "fix THE build", {})})},
         savedWith(editor, "✳ Fix the build"),
         "b",
         ""},
        {"containment when no title is equal",
         {app(editor, "Editor",
              {tabbedWindow("a", "Notes", {}), tabbedWindow("b", "· Fix the build •", {})})},
         savedWith(editor, "Fix the build"),
         "b",
         ""},
        {"an unreadable title counts as empty, and an empty saved title matches only it",
         {app(editor, "Editor", {tabbedWindow("a", "Notes", {}), tabbedWindow("b", std::nullopt, {})})},
         savedWith(editor, ""),
         "b",
         ""},
        {"a title of signs alone is empty after normalizing",
         {app(editor, "Editor", {tabbedWindow("a", "Notes", {}), tabbedWindow("b", "✳ · ", {})})},
         savedWith(editor, "— "),
         "b",
         ""},
        {"an empty saved title is not looked for by containment",
         {app(editor, "Editor", {tabbedWindow("a", "Notes", {}), tabbedWindow("b", "Plans", {})})},
         savedWith(editor, ""),
         "",
         ""},
        {"an application's only window, when nothing else fits",
         {app(editor, "Editor", {tabbedWindow("a", "Notes", {"Other"})})},
         savedWith(editor, "Plans", "Missing tab"),
         "a",
         ""},
        {"a browser's only window must fit a rule",
         {app(chrome, "Google Chrome", {tabbedWindow("a", "Notes", {"Other"}, "https://example.com/")})},
         savedWith(chrome, "Plans", "Missing tab", "https://example.com/plans"),
         "",
         ""},
        {"only the first running instance is searched",
         {app(editor, "Editor", {tabbedWindow("first1", "Notes", {}), tabbedWindow("first2", "Draft", {})}),
          app(editor, "Editor", {tabbedWindow("second", "Plans", {})})},
         savedWith(editor, "Plans"),
         "",
         ""},
        {"the application does not run",
         {app(editor, "Editor", {tabbedWindow("a", "Plans", {})})},
         savedWith("com.example.other", "Plans"),
         "",
         ""},
        {"the application lists no window", {app(editor, "Editor", {})}, savedWith(editor, ""), "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Applications added for an earlier case would otherwise still run, and one with the same
        // bundle identifier could be searched first.
        freshDesktop();
        std::vector<std::string> keys;
        std::vector<platform::Pid> pids;
        for (const auto& description : c.apps) {
            pids.push_back(desktop->addApp(description));
            for (const auto& window : description.windows) {
                keys.push_back(window.key);
                // No case gives a window more than two tabs. A case with a third tab needs ".tab2"
                // added here, or that tab could not be named in the comparison. Keys of parts a
                // window lacks may be listed too.
                for (const auto& part : {".tab0", ".tab1", ".field"})
                    keys.push_back(window.key + part);
            }
        }
        // No field is asked for, so the check at the end of the loop expects none even though each
        // window has an input.
        const auto place = Place::find(c.saved, false);
        // This has to be fatal, because the lines after it dereference the place. A failure ends
        // the whole test, so the cases after it do not run.
        ASSERT_EQ(place.has_value(), !c.window.empty());
        if (!place) continue;
        EXPECT_EQ(keyOf(place->window, keys), c.window);
        EXPECT_EQ(keyOf(place->tabElement, keys), c.tabElement);
        EXPECT_EQ(place->pid, pids.front());
        EXPECT_EQ(place->tab, c.saved.tab); // a tab that was not found keeps its name
        EXPECT_FALSE(place->field);
    }
}

TEST_F(PlaceFindTest, UnreadableWindowListGivesNothing) {
    const auto pid = desktop->addApp(app(editor, "Editor", {tabbedWindow("a", "Plans", {})}));
    // Both calls succeed while the list is readable, so the failures below can come only from the
    // change to the list and not from the saved place.
    ASSERT_TRUE(Place::find(savedWith(editor, "Plans"), false));
    ASSERT_TRUE(Place::hasWindow(editor));

    // The attribute stays present but holds a string where a list of windows is expected. The
    // window itself is still on the desktop; it just cannot be reached through the application.
    desktop->set(desktop->appNode(pid), "AXWindows", std::string("not a list"));
    EXPECT_FALSE(Place::find(savedWith(editor, "Plans"), false));
    EXPECT_FALSE(Place::hasWindow(editor));
}

TEST_F(PlaceFindTest, AStalledApplicationIsAskedWithAShortTimeout) {
    const auto pid = desktop->addApp(app(editor, "Editor", {tabbedWindow("a", "Plans", {})}));
    desktop->setStalled(pid, true);
    const double before = elapsed();
    // A field is asked for, yet the search has to end at the unanswered window list. Going on to
    // look for tabs or inputs would add further timeouts and break the bound below.
    EXPECT_FALSE(Place::find(savedWith(editor, "Plans"), true));
    // Two messages (the switch and the window list), each given up after 0.25 s.
    EXPECT_LE(elapsed() - before, 0.5 + 1e-9);
    // Some time must have passed, which shows that the stalled application was really asked and
    // not skipped.
    EXPECT_GT(elapsed() - before, 0.0);
}

TEST_F(PlaceFindTest, HasWindow) {
    // The instance without windows has to be added first: it hides the window of the second
    // instance, which makes the editor count as having none.
    desktop->addApp(app(editor, "Editor", {}));
    desktop->addApp(app(editor, "Editor", {tabbedWindow("a", "Plans", {})}));
    desktop->addApp(app(chrome, "Google Chrome", {tabbedWindow("b", "Plans", {})}));
    EXPECT_FALSE(Place::hasWindow(editor)); // only the first instance counts
    EXPECT_TRUE(Place::hasWindow(chrome));
    EXPECT_FALSE(Place::hasWindow("com.example.absent"));
}

// --- the field and the fields of the place ---------------------------------------------------

TEST_F(PlaceFindTest, FieldUnderTheSavedTabElseTheLowestInput) {
    // A window whose tab strip sits above a page with two inputs; the one below the strip's
    // width is the tab's field, the lower one outside that width is not. The input belongs to
    // the selected tab: a tab behind it has none.
    auto window = node("AXWindow").id("w").title("Chat").frame(0, 0, 1000, 800);
    // The strip spans x from 0 to 300. The value marks the selected tab: 1.0 for "Build", 0.0 for
    // "Test" behind it.
    window.child(
        node("AXTabGroup")
            .id("strip")
            .frame(0, 30, 300, 40)
            .child(node("AXRadioButton").id("tab").title("Build").value(1.0).frame(0, 30, 150, 40))
            .child(node("AXRadioButton").id("back").title("Test").value(0.0).frame(150, 30, 150, 40)));
    // This input spans the same x range as the strip, 0 to 300, and ends at y = 650. The next one
    // starts at x = 600, clear of the strip, and ends at y = 790, so it is the lowest in the
    // window.
    window.child(node("AXTextArea").id("under").frame(0, 600, 300, 50));
    window.child(node("AXTextArea").id("lowest").frame(600, 740, 300, 50));
    desktop->addApp(app(editor, "Editor", {window}));
    const std::vector<std::string> keys = {"w", "tab", "under", "lowest"};

    struct Case {
        std::string what;
        std::optional<std::string> tab;
        bool needsField;
        std::string field;
    };
    // A tab that is found but not selected and a tab that is missing end differently. "Test"
    // exists behind "Build", so it gets no field at all, since the visible inputs belong to
    // another tab. "Deploy" is not in the strip, so the search falls back to the lowest input.
    const std::vector<Case> cases = {
        {"the input below the saved tab", "Build", true, "under"},
        {"a tab behind the selected one: none", "Test", true, ""},
        {"a tab that is not there: the lowest input", "Deploy", true, "lowest"},
        {"no saved tab: the lowest input", std::nullopt, true, "lowest"},
        {"no field asked for", "Build", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The saved title equals the window's title, so the same window is bound in each case
        // whatever the tab is, and only the field varies.
        const auto place = Place::find(savedWith(editor, "Chat", c.tab), c.needsField);
        ASSERT_TRUE(place);
        EXPECT_EQ(keyOf(place->field, keys), c.field);
    }
}

TEST_F(PlaceFindTest, TheBoundPlaceTakesLiveAndSavedFields) {
    AppDescription unnamed = app(editor, "", {tabbedWindow("untitled", std::nullopt, {})});
    // The helper sets a name even when given an empty one, so it is removed here to get an
    // application without any name. Its window has no title either, and it is bound as the
    // application's only window.
    unnamed.name.reset();
    desktop->addApp(app(chrome, "Google Chrome", {tabbedWindow("web", "Pulls - Chrome", {"Pulls"})}));
    desktop->addApp(app("com.apple.Terminal", "Terminal", {tabbedWindow("term", "zsh", {})}));
    desktop->addApp(unnamed);

    struct Case {
        std::string what;
        SavedPlace saved;
        std::string appName, title;
        std::optional<std::string> sessionID, url;
    };
    // Live values win where they exist: the saved "Chrome (saved)" and "Pulls" become "Google
    // Chrome" and "Pulls - Chrome". The browser window shows no document address, so it is found
    // by its tab, and the address in the place is the saved one. The text "not an address" yields
    // no address at all instead of failing the binding.
    const std::vector<Case> cases = {
        {"a browser drops the session",
         SavedPlace(std::string(chrome), "Chrome (saved)", "Pulls", "github.com", "Pulls",
                    "https://github.com/acme/tovira/pulls", "session-1", "chat:1"),
         "Google Chrome", "Pulls - Chrome", std::nullopt, "https://github.com/acme/tovira/pulls"},
        {"another application keeps it",
         SavedPlace("com.apple.Terminal", "Terminal", "zsh", std::nullopt, std::nullopt, "not an address",
                    "session-2"),
         "Terminal", "zsh", "session-2", std::nullopt},
        {"no application name and no window title: the saved ones",
         SavedPlace(std::string(editor), "Editor (saved)", "Saved title"), "Editor (saved)", "Saved title",
         std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto place = Place::find(c.saved, false);
        ASSERT_TRUE(place);
        EXPECT_TRUE(place->shownVerified);
        EXPECT_EQ(place->appName, c.appName);
        EXPECT_EQ(place->bundleID, c.saved.bundleID);
        EXPECT_EQ(place->title, c.title);
        EXPECT_EQ(place->host, c.saved.host);
        EXPECT_EQ(place->tab, c.saved.tab);
        EXPECT_EQ(place->page, c.saved.page);
        EXPECT_EQ(place->sessionID, c.sessionID);
        // The address is compared as text, with a missing one turned into an empty optional so
        // that both outcomes fit one check.
        EXPECT_EQ(place->url ? std::optional(place->url->absoluteString()) : std::nullopt, c.url);
        EXPECT_FALSE(place->pinnedMark);
        // The place saves back to what it was bound from, but for what it could not keep.
        auto again = place->saved();
        ASSERT_TRUE(again);
        // For the browser this means the loss is lasting: "session-1" was in the saved place, but
        // saving the bound place again writes no session.
        EXPECT_EQ(again->session, c.sessionID);
    }
}

TEST_F(PlaceFindTest, AnElectronTreeIsOpenedBeforeTheTabSearch) {
    loadDesktop("messenger.json");
    // There is no second attempt here, so this single call has to open the tree and then find both
    // the row of the saved tab and the input in it.
    const auto place = Place::find(SavedPlace("com.tinyspeck.slackmacgap", "Slack",
                                              "general (Channel) - Acme - Slack", "app.slack.com", "general"),
                                   true);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->tabElement, desktop->element("slack.row.general"));
    EXPECT_EQ(place->field, desktop->element("slack.field"));
}

TEST_F(PlaceFindTest, AKimiPlaceIsBoundWithoutTabElementOrField) {
    loadDesktop("kimi.json");
    const auto place = Place::find(SavedPlace(std::string(Kimi::bundleID), "Kimi", "Kimi", std::nullopt,
                                              "Refactor the parser", std::nullopt, std::nullopt, "work"),
                                   true);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->window, desktop->element("kimi.window"));
    EXPECT_EQ(place->tab, "Refactor the parser");
    EXPECT_EQ(place->page, "work");
    // A field was asked for, and still neither element is set: the task is kept by name and page.
    // The input is filled in later by reviveField, once the window shows the pinned task.
    EXPECT_FALSE(place->tabElement);
    EXPECT_FALSE(place->field);
}

// --- reviving the field -----------------------------------------------------------------------

class ReviveFieldTest : public PlaceFindTest {
  protected:
    // An editor with two windows; "w" has a tab strip with the selected "Build" above the input
    // "under", a tab "Test" behind it, and a lower input "lowest" outside the strip's width.
    void SetUp() override {
        // The base has to run first, because the desktop the window is added to comes from there.
        PlaceFindTest::SetUp();
        auto window = node("AXWindow").id("w").title("Chat").frame(0, 0, 1000, 800);
        // The selected tab covers x from 0 to 100, but its input is sought below the whole strip,
        // 0 to 300. The plain button shares the strip without being a tab, so it can serve both as
        // a field that is no input and as a tab element that is no tab.
        window.child(
            node("AXTabGroup")
                .id("strip")
                .frame(0, 30, 300, 40)
                .child(node("AXRadioButton").id("tab").title("Build").value(1.0).frame(0, 30, 100, 40))
                .child(node("AXRadioButton").id("back").title("Test").value(0.0).frame(100, 30, 100, 40))
                .child(node("AXButton").id("button").title("New").frame(200, 30, 100, 40)));
        window.child(node("AXTextArea").id("under").frame(0, 600, 300, 50));
        // A text field here and a text area above, so the tests cover both roles as inputs.
        window.child(node("AXTextField").id("lowest").frame(600, 740, 300, 50));
        auto other = node("AXWindow").id("other").title("Other").frame(0, 0, 500, 500);
        other.child(node("AXTextField").id("elsewhere").frame(0, 100, 100, 20));
        pid = desktop->addApp(app(editor, "Editor", {window, other}));
    }

    // Built directly and not through Place::find, so tab element and field start out empty and
    // each test sets just the ones it is about.
    Place place() {
        return Place(pid, "Editor", std::string(editor), platform::gfx::Image{}, desktop->element("w"),
                     "Chat");
    }

    // The elements that must not be picked are listed too, so a wrong result shows up by its own
    // key.
    const std::vector<std::string> keys = {"w",     "tab",    "back",      "button",
                                           "under", "lowest", "elsewhere", "other"};
    platform::Pid pid = 0;
};

TEST_F(ReviveFieldTest, AFieldThatIsStillAnInputStaysSilently) {
    platform::CapturedLog log;
    auto p = place();
    p.field = desktop->element("elsewhere"); // still a text field, wherever it is
    // With this tab a new search would end at "under". The field staying at "elsewhere" therefore
    // shows that no search took place.
    p.tabElement = desktop->element("tab");
    p.reviveField();
    EXPECT_EQ(keyOf(p.field, keys), "elsewhere");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ReviveFieldTest, AGoneFieldIsFoundAgain) {
    struct Case {
        std::string what;
        // The button still exists but is not an input, so a field pointing at it counts as gone.
        std::optional<std::string> field;      // the stale field's key ("" for none)
        std::optional<std::string> tabElement; // key
        std::optional<std::string> focused;    // key of the application's focused element
        bool removeLowest;
        std::string expected;
    };
    // The search goes from the tab to the focused input of the window and then to the lowest
    // input. A real tab behind the selected one stops it: with "back" the result is empty although
    // "under" has the focus. With "button" as the tab element the search goes on, and the focused
    // "under" is taken before "lowest".
    const std::vector<Case> cases = {
        {"under the tab", "button", "tab", "elsewhere", false, "under"},
        {"no field at all: under the tab", std::nullopt, "tab", std::nullopt, false, "under"},
        {"a tab behind the selected one: none, not the selected tab's input", "button", "back", "under",
         false, ""},
        {"a tab element that is no tab: the focused input of the window", "button", "button", "under", false,
         "under"},
        {"a focused input of another window does not count", "button", std::nullopt, "elsewhere", false,
         "lowest"},
        {"a focused button does not count", std::nullopt, std::nullopt, "button", false, "lowest"},
        {"nothing left to find", std::nullopt, std::nullopt, std::nullopt, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Focus and removals from one case must not carry over into the next. The place is built
        // after this call because it takes its window and process identifier from the current
        // desktop.
        freshCase();
        if (c.focused) desktop->focus(desktop->find(*c.focused));
        auto p = place();
        if (c.field) p.field = desktop->element(*c.field);
        if (c.tabElement) p.tabElement = desktop->element(*c.tabElement);
        if (c.removeLowest) {
            // With both inputs of this window gone, the one in the other window is still there and
            // must not be taken instead.
            desktop->remove(desktop->find("lowest"));
            desktop->remove(desktop->find("under"));
        }
        platform::CapturedLog log;
        p.reviveField();
        EXPECT_EQ(keyOf(p.field, keys), c.expected);
        // Exactly one line is written per call, also when the search fails, and the wording is the
        // same when the place had no field to begin with.
        EXPECT_EQ(log.lines(), std::vector<std::string>{"field of Editor was gone, found again: " +
                                                        std::string(c.expected.empty() ? "false" : "true")});
    }
}

TEST_F(ReviveFieldTest, ARemovedFieldCountsAsGone) {
    auto p = place();
    // The element is taken before it is removed, so the place holds on to something that no longer
    // exists. No tab element is set, so the search ends at the lowest input.
    p.field = desktop->element("under");
    desktop->remove(desktop->find("under"));
    platform::CapturedLog log;
    p.reviveField();
    EXPECT_EQ(keyOf(p.field, keys), "lowest");
    EXPECT_TRUE(log.contains("field of Editor was gone, found again: true"));
}

TEST_F(PlaceFindTest, ReviveTheFieldOfAKimiPlace) {
    struct Case {
        std::string what;
        std::optional<std::string> page, tab;
        bool removePage; // the window shows nothing recognisable
        std::string field;
    };
    // The field is dropped when the window clearly shows something other than the pinned page or
    // task, but kept when it cannot be told what is shown. The last two cases both leave the
    // pinned content unseen, yet one ends with no field and the other with the old one untouched,
    // even though that is no input.
    const std::vector<Case> cases = {
        {"the pinned task is shown: its input", "work", "Refactor the parser", false, "kimi.work.input"},
        {"another task is shown: no field", "work", "Plan the offsite", false, ""},
        {"another chat page is pinned: no field", "chat:42", std::nullopt, false, ""},
        {"nothing recognisable: the field stays", "work", "Plan the offsite", true, "kimi.window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        loadDesktop("kimi.json");
        Kimi::forgetSeen();
        // Relies on Kimi being the application in front once its desktop is loaded; without its
        // window the identifier would be 0.
        const auto pid = desktop->find("kimi.window") ? desktop->frontPid() : 0;
        Place p(pid, "Kimi", std::string(Kimi::bundleID), platform::gfx::Image{},
                desktop->element("kimi.window"), "Kimi");
        p.page = c.page;
        p.tab = c.tab;
        p.field = desktop->element("kimi.window"); // a stale stand-in: no input at all
        // Removed only after the place is set up, so the window stays valid while its content is
        // gone.
        if (c.removePage) desktop->remove(desktop->find("kimi.content"));
        platform::CapturedLog log;
        p.reviveField();
        EXPECT_EQ(keyOf(p.field, {"kimi.work.input", "kimi.window"}), c.field);
        // Unlike in the editor, no line is written in any of these cases, whether the field is
        // found, dropped or kept.
        EXPECT_TRUE(log.lines().empty());
    }
}

} // namespace
