// Showing a place's tab or chat on the simulated desktop: every way a run
// ends, with its answer, its proof and its log lines.

#include "places/Place.h"

#include "ax/Tabs.h"
#include "chat/Kimi.h"
#include "chat/SessionCache.h"
#include "platform/events.h"
#include "platform/log.h"
#include "platform/sim/Desktop.h"
#include "support/DesktopTest.h"
#include "support/TranscriptHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::ax::Element;
using platform::sim::AppDescription;
using platform::sim::Behaviour;
using platform::sim::Desktop;
using platform::sim::Effect;
using platform::sim::node;
using platform::sim::NodeDescription;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Text = std::optional<std::string>;

// The ids from here to `code` have to be the ones used in the desktop files that load() reads,
// since a place is built from the number and not looked up by name.
constexpr platform::Pid chrome = 501;
constexpr platform::Pid terminal = 503;
constexpr platform::Pid slack = 504;
constexpr platform::Pid kimi = 512;
constexpr platform::Pid warp = 521;
constexpr platform::Pid code = 531;
constexpr platform::Pid built = 601; // the applications the tests build themselves
constexpr platform::Pid finder = 690;

// The wait of the click: the application in front (10 x 0.05 s).
constexpr double frontWait = 0.5;

// The tests build a place by hand, run showTab() to its end on the virtual clock and check what it
// left behind. Two outcomes are kept apart throughout: the answer tells the caller whether to go
// on, and `shownVerified` tells whether the tab or chat was proven to be on screen. A browser tab
// can answer true unproven, while a chat row that did not open answers false.
class PlaceShowTest : public DesktopTest {
  protected:
    void load(const std::string& fixture) { loadDesktop(fixture + ".json"); }
    platform::sim::NodeId id(const std::string& key) { return desktop->find(key); }
    Text text(const std::string& key, const char* attribute) { return desktop->text(id(key), attribute); }

    // Takes the title from the live window, or an empty one if none can be read. Field and tab
    // element stay unset, so showTab() has to find them unless the test puts them in itself.
    Place placeOf(platform::Pid pid, const std::string& app, const std::string& bundleID,
                  const std::string& window, Text tab) {
        Place place(pid, app, bundleID, {}, element(window), text(window, "AXTitle").value_or(""));
        place.tab = std::move(tab);
        return place;
    }

    // Another application in front, with a window out of the way of the others.
    void finderInFront() {
        AppDescription description;
        description.pid = finder;
        description.bundleID = "com.apple.finder";
        description.name = "Finder";
        description.windows.push_back(
            node("AXWindow").id("finder.window").title("Desktop").frame(1600, 900, 200, 100));
        desktop->addApp(description);
        desktop->activate(finder);
    }

    // Runs a show to its end on the virtual clock; its answer and the virtual
    // seconds it took.
    struct Outcome {
        bool result = false;
        double seconds = 0;
    };
    // Moves the clock in steps of 5 ms until the task is done. A task that finishes without
    // waiting skips the loop and takes exactly 0 s; otherwise the time is rounded up to a step,
    // which is why the tests compare it with a small tolerance. The limit of 30 virtual seconds
    // ends a show that hangs, and the result is read from a finished task alone.
    Outcome run(Place& place, bool userClick = false) {
        const double start = elapsed();
        auto task = place.showTab(userClick);
        while (!task.isDone() && elapsed() - start < 30)
            loop().advance(0.005);
        EXPECT_TRUE(task.isDone());
        return {task.isDone() && task.result(), elapsed() - start};
    }

    long presses(const std::string& key) {
        // Kept in a local so that begin and end belong to one list. An entry has to equal the
        // whole text, so a count for chat2 leaves out presses of chat23.
        const auto r = desktop->requests();
        return std::count(r.begin(), r.end(), "AXPress " + key);
    }
    long pressesOfAnything() {
        const auto r = desktop->requests();
        // A match at position 0 is a prefix test, so a request that mentions AXPress further on is
        // left out.
        return std::count_if(r.begin(), r.end(),
                             [](const std::string& s) { return s.rfind("AXPress ", 0) == 0; });
    }
    // Left mouse buttons pressed by posted events.
    long clicks() {
        // Presses that a test posts itself are counted too, so a test that holds the mouse button
        // down has to compare with a count taken beforehand.
        long n = 0;
        for (const auto& p : desktop->postedEvents())
            if (p.event.type() == platform::events::Type::leftMouseDown) ++n;
        return n;
    }

    platform::CapturedLog log;
};

// --- Entry: no tab, window revival -----------------------------------------------------------

TEST_F(PlaceShowTest, APlaceWithoutATabIsShownWithoutAskingAnything) {
    load("chromium");
    Place place = placeOf(chrome, "Google Chrome", "com.google.Chrome", "chrome.window", std::nullopt);
    place.shownVerified = false; // left over from an earlier run
    // Drops what the preparation recorded, so that an empty list at the end means the run asked
    // nothing.
    desktop->clearRequests();
    desktop->resetCalls();

    const auto [result, seconds] = run(place);
    EXPECT_TRUE(result);
    EXPECT_TRUE(place.shownVerified);
    // Exactly zero, because the task was done before the clock had to move once.
    EXPECT_EQ(seconds, 0);
    EXPECT_THAT(desktop->requests(), IsEmpty()) << "not even the manual-accessibility switch";
    EXPECT_THAT(log.lines(), IsEmpty());
}

TEST_F(PlaceShowTest, AClosedWindowIsTakenAgainWithinTwelveAttempts) {
    struct Case {
        const char* what;
        std::optional<double> reopensAfter; // when the application shows a new window
        bool quits;
        double seconds;
        bool revived;
    };
    const std::vector<Case> cases = {
        {"opened again after 0.45 s: found by the sixth attempt", 0.45, false, 0.5, true},
        {"opened again at once", 0.0, false, 0.0, true},
        {"never opened again: twelve attempts, the last one slept too", std::nullopt, false, 1.2, false},
        {"application quit: no attempt", std::nullopt, true, 0.0, false},
    };
    for (const auto& c : cases) {
        freshCase();
        AppDescription notes;
        notes.pid = built;
        notes.bundleID = "com.apple.Notes";
        notes.name = "Notes";
        notes.windows.push_back(node("AXWindow").id("old").title("Groceries").frame(100, 100, 600, 400));
        desktop->addApp(notes);
        Place place = placeOf(built, "Notes", "com.apple.Notes", "old", std::nullopt);
        // Gives the place an element of the closed window, to see whether a revival drops it along
        // with the old window and a failed one leaves both.
        place.tabElement = element("old");
        // Kept apart from the place, whose window may be replaced; sameObject below then shows
        // that it is still this very one.
        const Element old = place.window;
        desktop->remove(id("old"));
        if (c.quits) desktop->quit(built);
        // Added before the show starts, so the first attempt finds it and no time passes.
        if (c.reopensAfter && *c.reopensAfter == 0)
            desktop->addWindow(built,
                               node("AXWindow").id("new").title("Groceries").frame(100, 100, 600, 400));

        const double start = elapsed();
        auto task = place.showTab();
        while (!task.isDone() && elapsed() - start < 5) {
            // The id test keeps the window from being added again on each later step of the loop.
            if (c.reopensAfter && *c.reopensAfter > 0 && !id("new") && elapsed() - start >= *c.reopensAfter)
                desktop->addWindow(built,
                                   node("AXWindow").id("new").title("Groceries").frame(100, 100, 600, 400));
            loop().advance(0.005);
        }
        ASSERT_TRUE(task.isDone()) << c.what;
        EXPECT_TRUE(task.result()) << c.what;
        // Leaves room for one clock step of 5 ms and rounding.
        EXPECT_NEAR(elapsed() - start, c.seconds, 0.006) << c.what;
        if (c.revived) {
            EXPECT_EQ(place.window, element("new")) << c.what;
            EXPECT_FALSE(place.tabElement) << c.what;
            EXPECT_THAT(log.lines(), ElementsAre("window of Notes opened again: taken as the place's window"))
                << c.what;
        } else {
            EXPECT_TRUE(place.window.sameObject(old)) << c.what;
            EXPECT_TRUE(place.tabElement) << c.what << ": the old window and tab stay";
            EXPECT_THAT(log.lines(), IsEmpty()) << c.what;
        }
        log.clear();
    }
}

// --- Kimi and Warp -------------------------------------------------------------------------

TEST_F(PlaceShowTest, KimiPageShownOrNot) {
    struct Case {
        Text tab;
        Text page;
        bool result;
        Text field;
        Text row;
        std::vector<std::string> lines;
    };
    // Unlike the Chrome place without a tab above, a Kimi place without a tab is not let through:
    // with no page kept there is nowhere to navigate, so the third case answers false and takes
    // neither field nor row. In the other two the run fills in both, and they belong to the page
    // it went to.
    const std::vector<Case> cases = {
        {"Refactor the parser", "work", true, "kimi.work.input", "kimi.task.parser", {}},
        {"Quarterly plan", "chat:2b8e0f51", true, "kimi.chat.input", "kimi.chat.plan", {}},
        {std::nullopt,
         std::nullopt,
         false,
         std::nullopt,
         std::nullopt,
         {"Kimi - (no page kept: pin it again): not on screen, nothing delivered"}},
    };
    for (const auto& c : cases) {
        freshCase();
        load("kimi");
        Place place = placeOf(kimi, "Kimi", "com.moonshot.kimichat", "kimi.window", c.tab);
        place.page = c.page;
        const std::string what = c.tab.value_or("-");
        const auto outcome = run(place);

        EXPECT_EQ(outcome.result, c.result) << what;
        EXPECT_EQ(place.shownVerified, c.result) << what;
        EXPECT_EQ(place.tab, c.tab) << what;
        if (c.field) {
            EXPECT_EQ(place.field, element(*c.field)) << what;
            EXPECT_EQ(place.tabElement, element(*c.row)) << what;
        } else {
            EXPECT_FALSE(place.field) << what;
            EXPECT_FALSE(place.tabElement) << what;
        }
        const auto requests = desktop->requests();
        // The manual-accessibility switch is expected ahead of all navigation. at() throws on an
        // empty list, so a run that asked nothing fails here as well.
        EXPECT_EQ(requests.at(0), "set app 512 AXManualAccessibility true") << what;
        // Kimi's navigation writes its own lines; the run adds only its verdict.
        for (const auto& line : c.lines)
            EXPECT_TRUE(log.contains(line)) << what;
        if (c.result) {
            for (const auto& line : log.lines())
                EXPECT_EQ(line.find("not on screen"), std::string::npos) << line;
        }
        log.clear();
    }
}

TEST_F(PlaceShowTest, WarpAnswersWithItsStepsAndStaysProven) {
    // For Warp the answer alone tells the two cases apart: the proof flag stays true even for a
    // name that no tab has. The window title becomes the wanted name in the found case, and no
    // element is kept in either.
    for (const auto& [tab, found] :
         std::vector<std::pair<std::string, bool>>{{"npm run dev", true}, {"not a tab", false}}) {
        freshCase();
        load("warp-tabs");
        Place place = placeOf(warp, "Warp", "dev.warp.Warp-Stable", "warp.window", tab);
        EXPECT_EQ(run(place).result, found) << tab;
        EXPECT_TRUE(place.shownVerified) << tab;
        EXPECT_EQ(text("warp.window", "AXTitle") == tab, found) << tab;
        EXPECT_EQ(place.tab, tab);
        EXPECT_FALSE(place.tabElement);
    }
}

// --- Choosing the element --------------------------------------------------------------------

TEST_F(PlaceShowTest, AKeptSideBarViewIsNeitherPressedNorProven) {
    AppDescription app;
    app.pid = built;
    app.bundleID = "ru.keepcoder.Telegram";
    app.name = "Telegram";
    app.windows.push_back(
        node("AXWindow")
            .id("window")
            .title("Telegram")
            .frame(0, 0, 1000, 800)
            .child(
                node("AXTabGroup")
                    .frame(0, 740, 300, 60)
                    .child(node("AXRadioButton").id("chats").title("Chats").value(1.0).frame(0, 740, 100, 60))
                    .child(node("AXRadioButton")
                               .id("calls")
                               .title("Calls")
                               .value(0.0)
                               .frame(100, 740, 100, 60))));
    desktop->addApp(app);
    Place place = placeOf(built, "Telegram", "ru.keepcoder.Telegram", "window", "Calls");
    // The kept element is a view switch of the messenger's side bar, a radio button in the tab
    // group at the foot of the list. The run recognises it and ends at once: the answer is true,
    // so the caller goes on, but the proof is withdrawn and nothing is pressed, even for a user's
    // click.
    place.tabElement = element("calls");
    desktop->clearRequests();

    const auto [result, seconds] = run(place, true);
    EXPECT_TRUE(result);
    EXPECT_FALSE(place.shownVerified);
    EXPECT_EQ(seconds, 0);
    EXPECT_EQ(pressesOfAnything(), 0);
    EXPECT_THAT(log.lines(),
                ElementsAre("tab Calls: a side bar view, not a chat; nothing to switch, pin the chat again"));
}

TEST_F(PlaceShowTest, AMessengerChatWithoutARowCountsOnlyWhenItIsOpenNow) {
    struct Case {
        const char* what;
        Text windowTitle;
        Text header;
        bool userClick;
        bool open;
    };
    // No row is found in any of these cases, so there is nothing to press and the chat that is
    // open decides. Either the window title or the header has to name ops-alerts. If neither does,
    // the answer is false, because going on would reach whichever chat is open. A user's click
    // adds a search through the list before the same decision.
    const std::vector<Case> cases = {
        {"the window title names it", "ops-alerts (Channel) - Acme - Slack", std::nullopt, false, true},
        {"the header above the focused field names it", std::nullopt, "ops-alerts", false, true},
        {"another chat is open", std::nullopt, std::nullopt, false, false},
        {"a click pages the list in vain, then the same test", std::nullopt, std::nullopt, true, false},
        {"a click pages the list in vain, the title names it", "ops-alerts (Channel) - Acme - Slack",
         std::nullopt, true, true},
    };
    for (const auto& c : cases) {
        freshCase();
        load("messenger");
        if (c.windowTitle) desktop->set(id("slack.window"), "AXTitle", *c.windowTitle);
        if (c.header) desktop->set(id("slack.header.name"), "AXTitle", *c.header);
        Place place = placeOf(slack, "Slack", "com.tinyspeck.slackmacgap", "slack.window", "ops-alerts");
        place.field = element("slack.field");
        desktop->clearRequests();

        const auto outcome = run(place, c.userClick);
        EXPECT_EQ(outcome.result, c.open) << c.what;
        EXPECT_EQ(place.shownVerified, c.open) << c.what;
        EXPECT_EQ(pressesOfAnything(), 0) << c.what;
        EXPECT_THAT(log.lines(), ElementsAre(std::string("tab ops-alerts: no row in the list; ") +
                                             (c.open ? "it is the chat open now"
                                                     : "another chat is open, nothing delivered")))
            << c.what;
        EXPECT_EQ(desktop->requests().at(0), "set app 504 AXManualAccessibility true") << c.what;
        log.clear();
    }
}

// A messenger whose chat list draws five rows at a time: 30 buttons "Chat 1"...
// that each open their chat when pressed, left of the message field.
void addPagedMessenger(Desktop& desktop) {
    // The list is 200 high and a row 40, so five fit. Chat n starts at 50 + 40 × (n − 1), which
    // puts Chat 23 at 930, far below the list's lower edge at 250.
    NodeDescription list = node("AXScrollArea").id("list").frame(0, 50, 250, 200).paged(5);
    list.child(node("AXScrollBar").id("list.bar"));
    for (int i = 1; i <= 30; ++i) {
        const std::string name = "Chat " + std::to_string(i);
        NodeDescription row = node("AXButton")
                                  .id("chat" + std::to_string(i))
                                  .title(name)
                                  .frame(0, 50 + 40.0 * (i - 1), 250, 40);
        // The first row starts out selected, to agree with the window's title Chat 1.
        row.attr("AXSelected", i == 1);
        // Opening takes 0.1 s and changes both the row's selection and the window title, the two
        // signs that the log line of a show reports.
        row.action("AXPress", Behaviour{0.1, {Effect::select(), Effect::set("window", {{"AXTitle", name}})}});
        list.child(std::move(row));
    }
    AppDescription app;
    app.pid = built;
    app.bundleID = "ru.keepcoder.Telegram";
    app.name = "Telegram";
    app.focused = "field";
    app.windows.push_back(node("AXWindow")
                              .id("window")
                              .title("Chat 1")
                              .frame(0, 0, 1000, 1000)
                              .child(std::move(list))
                              .child(node("AXTextArea").id("field").frame(300, 900, 600, 40)));
    desktop.addApp(std::move(app));
}

TEST_F(PlaceShowTest, OnlyAUserClickPagesAMessengersList) {
    for (bool userClick : {true, false}) {
        freshCase();
        addPagedMessenger(*desktop);
        // Puts the list at its top, where Chat 23 is not drawn, so paging is needed to reach it.
        // Without a user's click that paging is not done, and the place ends up without a row and
        // with nothing pressed.
        element("list.bar").setAttribute("AXValue", platform::ax::Value::number(0));
        Place place = placeOf(built, "Telegram", "ru.keepcoder.Telegram", "window", "Chat 23");

        const auto outcome = run(place, userClick);
        EXPECT_EQ(outcome.result, userClick);
        EXPECT_EQ(place.shownVerified, userClick);
        if (userClick) {
            EXPECT_EQ(place.tabElement, element("chat23"));
            EXPECT_EQ(text("window", "AXTitle"), "Chat 23");
            EXPECT_EQ(place.field, element("field")) << "the focused input of the place's window";
            EXPECT_THAT(
                log.lines(),
                ElementsAre("tab Chat 23: found by paging the chat list",
                            "tab Chat 23: selected before=false after=true clicked=false on screen=true "
                            "title=Chat 23"));
        } else {
            EXPECT_FALSE(place.tabElement);
            EXPECT_EQ(presses("chat23"), 0);
            EXPECT_THAT(
                log.lines(),
                ElementsAre("tab Chat 23: no row in the list; another chat is open, nothing delivered"));
        }
        log.clear();
    }
}

TEST_F(PlaceShowTest, AClosedEditorChatIsReopenedOrTheRunEnds) {
    const std::string session = "7f9c2b1e-0000-4000-8000-000000000001";
    // `known` decides whether the chat's session was remembered under the pinned name. Without it
    // there is nothing to open and the answer is false. With it the session is opened again, and
    // the second of its titles is the label that the new tab carries.
    for (bool known : {false, true}) {
        freshCase();
        // Lives for one pass, so each of the two passes has a home of its own.
        TranscriptHome home;
        load("editor-reopen");
        if (known)
            SessionCache::remember(
                ChatHistory::Session{session, {"Login bug", "Fix the login redirect loop"}, 0, ""},
                "Login bug");
        // The pinned name is the one the session was remembered by, not the label the reopened tab
        // will have.
        Place place = placeOf(code, "Code", "com.microsoft.VSCode", "code.window", "Login bug");

        const auto outcome = run(place);
        // A reopened chat is found but stays unproven: the editor was opened
        // behind, so its tab is not clicked, and the window title names the file.
        EXPECT_EQ(outcome.result, known);
        // Answer and flag cross over here: the run that found nothing leaves the flag at its
        // initial true, while the one that reopened the chat sets it to false.
        EXPECT_EQ(place.shownVerified, !known) << "unchanged when nothing was reopened";
        if (!known) {
            EXPECT_THAT(log.lines(),
                        ElementsAre("tab Login bug: closed, and no chat history to open it from"));
            EXPECT_FALSE(place.tabElement);
            EXPECT_EQ(place.tab, "Login bug");
        } else {
            EXPECT_EQ(place.tabElement, element("code.tab.chat"));
            EXPECT_EQ(place.tab, "Fix the login redirect loop") << "the live label replaces the wanted name";
            EXPECT_EQ(clicks(), 0);
            EXPECT_THAT(
                log.lines(),
                ElementsAre("tab Login bug: closed chat opened again (session " + session + ")",
                            "tab Login bug: selected before=true after=true clicked=false on screen=false "
                            "title=Tabs.cpp — tovira"));
        }
        log.clear();
    }
}

TEST_F(PlaceShowTest, AnAgentChatRenamedSincePinningIsFoundByItsSessionTitles) {
    TranscriptHome home;
    const std::string session = "3c1d2e4f-0000-4000-8000-000000000009";
    // Forms one JSON line, closed by the brace added after the session id. It gives the session a
    // title that the remembered entry below does not have, so the new name has to be learned from
    // the transcript.
    const std::string path =
        home.add("-Users-alice-tovira", session,
                 R"({"type":"custom-title","customTitle":"Fix the login redirect loop","sessionId":")" +
                     session + "\"}\n",
                 platform::clock::now());
    // Remembered under the old title but with the transcript's path, through which the newer title
    // can be read.
    SessionCache::remember(ChatHistory::Session{session, {"Login bug"}, 0, path}, "Login bug");

    AppDescription editor;
    editor.pid = built;
    editor.bundleID = "com.todesktop.230313mzl4w4u92"; // an editor: no browser, terminal or messenger
    editor.name = "Cursor";
    // Makes a press select the pressed tab and name it in the window title without delay. Both
    // tabs use it, so selection and title stay in step.
    const auto select = [](const std::string& title) {
        return Behaviour{0, {Effect::select(), Effect::set("window", {{"AXTitle", title}})}};
    };
    editor.windows.push_back(
        node("AXWindow")
            .id("window")
            .title("Tabs.cpp — tovira")
            .frame(0, 0, 1400, 900)
            .child(node("AXTabGroup")
                       .frame(300, 30, 1100, 35)
                       .child(node("AXRadioButton")
                                  .id("file")
                                  .title("Tabs.cpp")
                                  .value(1.0)
                                  .frame(300, 30, 160, 35)
                                  .action("AXPress", select("Tabs.cpp — tovira")))
                       .child(node("AXRadioButton")
                                  .id("chat")
                                  .title("Fix the login redirect loop")
                                  .value(0.0)
                                  .frame(460, 30, 240, 35)
                                  .action("AXPress", select("Fix the login redirect loop — tovira")))));
    desktop->addApp(editor);
    desktop->activate(built);
    Place place = placeOf(built, "Cursor", "com.todesktop.230313mzl4w4u92", "window", "Login bug");
    // Ties the place to the transcript. No tab is called Login bug any more, so without the
    // session the pinned name would match nothing in the window.
    place.sessionID = session;

    const auto outcome = run(place);
    EXPECT_TRUE(outcome.result);
    EXPECT_EQ(place.tabElement, element("chat"));
    EXPECT_EQ(place.tab, "Fix the login redirect loop");
    EXPECT_EQ(desktop->stored(id("chat"), "AXValue"), platform::sim::Stored(1.0));
    // The window title names the chat's new title, not the pinned name: pressed,
    // then clicked in vain, and not proven.
    EXPECT_FALSE(place.shownVerified);
    EXPECT_EQ(presses("chat"), 1);
    EXPECT_EQ(clicks(), 1);
    EXPECT_THAT(log.lines(),
                ElementsAre("tab Login bug: selected before=false after=true clicked=true on screen=false "
                            "title=Fix the login redirect loop — tovira"));
}

TEST_F(PlaceShowTest, AKimiIdentifierInAnotherLetterCaseLooksForAnyElementByName) {
    struct Case {
        const char* bundleID;
        bool found;
    };
    // The same application runs under two identifiers, so the outcome depends on the identifier
    // alone. The first differs from com.moonshot.kimichat in its capitals: it does not take the
    // page route, which fails when no page is kept, but it still allows the wide search. The
    // second does not, and the run ends like one for a closed chat without history.
    for (const auto& c : {Case{"com.moonshot.KimiChat", true}, Case{"com.example.Notes", false}}) {
        freshCase();
        TranscriptHome home;
        AppDescription app;
        app.pid = built;
        app.bundleID = c.bundleID;
        app.name = "Kimi";
        // A lone button is no tab and no list row: only the search for any element finds it.
        app.windows.push_back(
            node("AXWindow")
                .id("window")
                .title("Kimi")
                .frame(0, 0, 1000, 800)
                .child(node("AXWebArea")
                           .frame(0, 30, 1000, 770)
                           .child(node("AXButton")
                                      .id("task")
                                      .title("Plan the offsite")
                                      .frame(20, 100, 240, 30)
                                      .action("AXPress",
                                              Behaviour{0, {Effect::set({}, {{"AXSelected", true}})}}))));
        desktop->addApp(app);
        desktop->activate(built);
        Place place = placeOf(built, "Kimi", c.bundleID, "window", "Plan the offsite");

        EXPECT_EQ(run(place).result, c.found) << c.bundleID;
        EXPECT_EQ(place.tabElement, c.found ? std::optional<Element>(element("task")) : std::nullopt)
            << c.bundleID;
        EXPECT_EQ(presses("task"), c.found ? 1 : 0) << c.bundleID;
        if (!c.found) {
            EXPECT_THAT(log.lines(),
                        ElementsAre("tab Plan the offsite: closed, and no chat history to open it from"));
        }
        log.clear();
    }
}

// --- Pressing and clicking a tab -------------------------------------------------------------

TEST_F(PlaceShowTest, ABrowserTabIsPressedOrClickedAtItsCentre) {
    const std::string pulls = "Pull requests · acme/tovira";
    const std::string gmail = "Inbox (3) - alice@example.com - Gmail";
    struct Case {
        const char* what;
        std::string tab;
        Text windowTitle;     // set before the run
        bool behind = false;  // another application in front
        bool noFrame = false; // the tab's position cannot be read
        bool mouseHeld = false;
        bool verified;
        double seconds;
        long clicks;
        std::string line;
    };
    // A selected tab is not pressed again; the window title decides whether its page is really up.
    // If the title does not name it, a click follows, and that needs the browser in front, a
    // readable frame and a free mouse button. The front is waited for up to 0.5 s and given up
    // after that. A held button is waited for 1 s and then clicked anyway, and the page takes
    // another 0.3 s, so that case lasts 1.3 s.
    const std::vector<Case> cases = {
        {"an unselected tab is pressed and opens 0.3 s later", gmail, std::nullopt, false, false, false, true,
         0.3, 0,
         "tab " + gmail + ": selected before=false after=true clicked=false on screen=true title=" + gmail +
             " - Google Chrome"},
        {"the selected tab named by the window title: nothing to do", pulls, std::nullopt, false, false,
         false, true, 0, 0,
         "tab " + pulls + ": selected before=true after=true clicked=false on screen=true title=" + pulls +
             " - Google Chrome"},
        {"selected, but the title does not name it: clicked, and its page comes back", pulls,
         "Loading - Google Chrome", false, false, false, true, 0.3, 1,
         "tab " + pulls + ": selected before=true after=true clicked=true on screen=true title=" + pulls +
             " - Google Chrome"},
        {"the browser stays behind: no click after the front wait", pulls, "Loading - Google Chrome", true,
         false, false, false, frontWait, 0,
         "tab " + pulls +
             ": selected before=true after=true clicked=false on screen=false title=Loading - Google Chrome"},
        {"no frame: no click and no wait", pulls, "Loading - Google Chrome", false, true, false, false, 0, 0,
         "tab " + pulls +
             ": selected before=true after=true clicked=false on screen=false title=Loading - Google Chrome"},
        {"the user holds the mouse button: the click waits 1 s for it", pulls, "Loading - Google Chrome",
         false, false, true, true, 1.0 + 0.3, 1,
         "tab " + pulls + ": selected before=true after=true clicked=true on screen=true title=" + pulls +
             " - Google Chrome"},
    };
    for (const auto& c : cases) {
        freshCase();
        load("chromium");
        if (c.windowTitle) desktop->set(id("chrome.window"), "AXTitle", *c.windowTitle);
        if (c.behind) finderInFront();
        // Translates the label that the place is pinned by into the key of its tab in the loaded
        // desktop.
        const std::string tabKey = c.tab == gmail ? "chrome.tab.gmail" : "chrome.tab.pulls";
        // Makes the position unreadable, which leaves no centre to click.
        if (c.noFrame) desktop->set(id(tabKey), "AXPosition", platform::sim::NoValue{});
        if (c.mouseHeld) {
            // The user's button is down over nothing of the browser's.
            auto down = platform::events::Event::mouse(nullptr, platform::events::Type::leftMouseDown,
                                                       {1700, 1000}, platform::events::MouseButton::left);
            ASSERT_TRUE(down);
            platform::events::post(platform::events::TapLocation::hid, *down);
            // Bit 0 stands for the left button. The check makes sure that the run starts with it
            // held; otherwise the case would pass through the ordinary click.
            ASSERT_EQ(platform::events::pressedMouseButtons() & 1u, 1u);
        }
        Place place = placeOf(chrome, "Google Chrome", "com.google.Chrome", "chrome.window", c.tab);
        desktop->clearRequests();
        // In the held-button case the test's own press is already in the count, so the difference
        // below is what the run clicked.
        const long before = clicks();
        // Read after the test's own mouse event, which may have moved the pointer, so this is the
        // position the run has to bring it back to.
        const platform::Point home = desktop->pointer();

        const auto outcome = run(place);
        EXPECT_TRUE(outcome.result) << c.what << ": a tab always lets the caller go on";
        EXPECT_EQ(place.shownVerified, c.verified) << c.what;
        // Two clock steps of 5 ms and a little rounding are allowed.
        EXPECT_NEAR(outcome.seconds, c.seconds, 0.011) << c.what;
        EXPECT_EQ(clicks() - before, c.clicks) << c.what;
        EXPECT_EQ(place.tabElement, element(tabKey)) << c.what;
        EXPECT_EQ(presses(tabKey), c.tab == gmail ? 1 : 0) << c.what << ": only an unselected tab is pressed";
        EXPECT_THAT(log.lines(), ElementsAre(c.line)) << c.what;
        if (c.clicks) {
            EXPECT_EQ(desktop->warps().back(), home) << c.what << ": the pointer goes back";
        }
        log.clear();
    }
}

TEST_F(PlaceShowTest, TheInputBelowAShownTabBecomesThePlacesField) {
    load("chromium");
    // Moves to another tab first, so that the run has to open the pinned one. The pause of 0.5 s
    // covers the 0.3 s that a tab of this browser takes to open.
    desktop->press(id("chrome.tab.gmail"));
    loop().advance(0.5);
    Place place =
        placeOf(chrome, "Google Chrome", "com.google.Chrome", "chrome.window", "Pull requests · acme/tovira");
    EXPECT_TRUE(run(place).result);
    EXPECT_TRUE(place.shownVerified);
    // The place began without a field, so this one was found after the tab had opened.
    EXPECT_EQ(place.field, element("chrome.comment"));
}

// No press action is set on the second tab, so neither the press nor the click changes anything.
// The answer is still true because a tab failed and not a chat row; the Delta row further down
// fails in the same way and answers false.
TEST_F(PlaceShowTest, ATabThatNeverOpensStillAnswersTrueUnproven) {
    AppDescription app;
    app.pid = built;
    app.bundleID = "com.example.Viewer";
    app.name = "Viewer";
    app.windows.push_back(
        node("AXWindow")
            .id("window")
            .title("First - Viewer")
            .frame(0, 0, 1000, 800)
            .child(
                node("AXTabGroup")
                    .frame(0, 30, 600, 30)
                    .child(node("AXRadioButton").id("first").title("First").value(1.0).frame(0, 30, 200, 30))
                    .child(node("AXRadioButton")
                               .id("stuck")
                               .title("Second")
                               .value(0.0)
                               .frame(200, 30, 200, 30))));
    desktop->addApp(app);
    // In front from the start, so the click is really tried and no wait for the application is
    // added to the 2.5 s.
    desktop->activate(built);
    Place place = placeOf(built, "Viewer", "com.example.Viewer", "window", "Second");

    const auto [result, seconds] = run(place);
    EXPECT_TRUE(result);
    EXPECT_FALSE(place.shownVerified);
    EXPECT_EQ(presses("stuck"), 1) << "a tab has no inner element to press";
    EXPECT_EQ(clicks(), 1);
    // Press loops of 5 and 10 passes, the click's loop of 10 passes: 0.1 s each.
    EXPECT_NEAR(seconds, 2.5, 0.011);
    // Its tab bar is a direct child of the window, as in native window tabs: the window's input is
    // the other tab's, so the place keeps none.
    EXPECT_THAT(log.lines(), ElementsAre("tab Second: selected before=false after=false clicked=true on "
                                         "screen=false title=First - Viewer",
                                         "tab Second: no window of its tab group shows it, no input taken"));
}

TEST_F(PlaceShowTest, ATerminalTabKeptAcrossARenameIsPressedAndProvenByItsRole) {
    load("terminal");
    Place place = placeOf(terminal, "Terminal", "com.apple.Terminal", "term.window", "npm run dev");
    // The kept element is used although its label is not npm run dev, and the run then takes the
    // live label as the tab name. The window title does not contain the pinned name either, so the
    // proof cannot come from there.
    place.tabElement = element("term.tab.zsh");

    const auto [result, seconds] = run(place);
    EXPECT_TRUE(result);
    EXPECT_TRUE(place.shownVerified) << "a terminal tab counts as on screen";
    EXPECT_EQ(place.tab, Tabs::label(element("term.tab.zsh")));
    EXPECT_EQ(place.field, element("term.text.zsh"));
    EXPECT_EQ(seconds, 0) << "a terminal tab is selected at once";
    EXPECT_THAT(log.lines(),
                ElementsAre("tab npm run dev: selected before=false after=true clicked=false on screen=true "
                            "title=alice — -zsh — 120×40"));
}

TEST_F(PlaceShowTest, ANameOfNothingButAnEllipsisSkipsTheTitleTest) {
    AppDescription app;
    app.pid = built;
    app.bundleID = "com.example.Viewer";
    app.name = "Viewer";
    app.windows.push_back(
        node("AXWindow")
            .id("window")
            .title("First - Viewer")
            .frame(0, 0, 1000, 800)
            .child(
                node("AXTabGroup")
                    .frame(0, 30, 600, 30)
                    .child(node("AXRadioButton").id("first").title("First").value(1.0).frame(0, 30, 200, 30))
                    .child(node("AXRadioButton")
                               .id("cut")
                               .title("\u2026")
                               .value(0.0)
                               .frame(200, 30, 200, 30)
                               .action("AXPress", Behaviour{0, {Effect::select()}}))));
    desktop->addApp(app);
    desktop->activate(built);
    // The spaces around the ellipsis do not keep the name from matching the tab, whose label is
    // the ellipsis alone. The log prints the name as it was pinned, hence the extra spaces in its
    // line.
    Place place = placeOf(built, "Viewer", "com.example.Viewer", "window", " \u2026 ");

    EXPECT_TRUE(run(place).result);
    // The window title cannot name an empty bare name: the tab's opening alone proves it.
    EXPECT_TRUE(place.shownVerified);
    EXPECT_EQ(clicks(), 0);
    EXPECT_THAT(log.lines(),
                ElementsAre("tab  \u2026 : selected before=false after=true clicked=false on screen=false "
                            "title=First - Viewer"));
}

// --- Rows ----------------------------------------------------------------------------------------

// A chat application whose sidebar rows open in different ways, and a second
// window with an input of its own.
void addRowApp(Desktop& desktop) {
    // The name stands on a text inside the row and not on the row itself, so a search by name has
    // to look into the row. Callers give each row its own frame, 28 below the one before.
    const auto row = [](const std::string& key, const std::string& name) {
        return node("AXRow")
            .id(key)
            .frame(0, 0, 260, 28)
            .child(node("AXStaticText").value(name).frame(20, 5, 120, 18));
    };
    // The row's key is passed in because the pressed element need not be the row: gamma's inner
    // button has to select gamma and not itself. `after` is the delay in seconds before selection
    // and title change together.
    const auto opens = [](const std::string& key, const std::string& name, double after) {
        return Behaviour{after,
                         {Effect::select(key), Effect::set("window", {{"AXTitle", name + " - Chat"}})}};
    };
    NodeDescription sidebar = node("AXGroup").id("sidebar").frame(0, 40, 260, 400);
    sidebar.child(row("alpha", "Alpha").frame(0, 40, 260, 28).attr("AXSelected", true));
    sidebar.child(row("beta", "Beta")
                      .frame(0, 68, 260, 28)
                      .attr("AXSelected", false)
                      .action("AXPress", opens("beta", "Beta", 0.2)));
    // Only the button inside the row opens it.
    sidebar.child(row("gamma", "Gamma")
                      .frame(0, 96, 260, 28)
                      .attr("AXSelected", false)
                      .child(node("AXButton")
                                 .id("gamma.open")
                                 .description("Open")
                                 .frame(220, 100, 20, 20)
                                 .action("AXPress", opens("gamma", "Gamma", 0))));
    // An action without a behaviour: pressing this row changes nothing, so a run goes through all
    // its attempts.
    sidebar.child(row("delta", "Delta").frame(0, 124, 260, 28).attr("AXSelected", false).action("AXPress"));

    AppDescription app;
    app.pid = built;
    app.bundleID = "com.example.Chat";
    app.name = "Chat";
    app.focused = "field";
    app.windows.push_back(node("AXWindow")
                              .id("window")
                              .title("Alpha - Chat")
                              .frame(0, 0, 1000, 800)
                              .child(std::move(sidebar))
                              .child(node("AXTextArea").id("field").frame(300, 700, 600, 60)));
    // Holds an input of the same process in another window, which must not become the field of a
    // place in the first window.
    app.windows.push_back(node("AXWindow")
                              .id("other")
                              .title("Notes - Chat")
                              .frame(1100, 0, 400, 400)
                              .child(node("AXTextArea").id("other.field").frame(1120, 300, 360, 60)));
    desktop.addApp(std::move(app));
    desktop.activate(built);
}

TEST_F(PlaceShowTest, ARowOpensWhenPressedOrNotAtAll) {
    struct Case {
        std::string tab;
        bool opens;
        double seconds;
        long innerPresses;
        long clicks;
        std::vector<std::string> lines;
    };
    // A row that is open adds 0.15 s at the end. Alpha, open from the start, takes just that, and
    // Beta needs 0.2 s to open, so 0.35 s. Gamma's own press is given 0.5 s before the button
    // inside opens it at once, so 0.65 s. Delta uses up 0.5 + 1 + 1 = 2.5 s and gets no such
    // addition, since it did not open.
    const std::vector<Case> cases = {
        {"Alpha",
         true,
         0.15,
         0,
         0,
         {"tab Alpha: selected before=true after=true clicked=false on screen=true title=Alpha - Chat"}},
        {"Beta",
         true,
         0.2 + 0.15,
         0,
         0,
         {"tab Beta: selected before=false after=true clicked=false on screen=true title=Beta - Chat"}},
        // The row's own press does nothing: after 0.5 s the button inside it.
        {"Gamma",
         true,
         0.5 + 0.15,
         1,
         0,
         {"tab Gamma: selected before=false after=true clicked=false on screen=true title=Gamma - Chat"}},
        // Press loops (0.5 + 1 s), the click and its loop (1 s), then given up.
        {"Delta",
         false,
         2.5,
         0,
         1,
         {"tab Delta: selected before=false after=false clicked=true on screen=true title=Alpha - Chat",
          "tab Delta: the chat did not open in its list, nothing delivered"}},
    };
    for (const auto& c : cases) {
        freshCase();
        addRowApp(*desktop);
        Place place = placeOf(built, "Chat", "com.example.Chat", "window", c.tab);
        const auto outcome = run(place);
        EXPECT_EQ(outcome.result, c.opens) << c.tab;
        // For these rows answer and proof agree. Delta's log line says on screen=true, yet the row
        // was not selected after the click, and that settles it.
        EXPECT_EQ(place.shownVerified, c.opens) << c.tab;
        EXPECT_NEAR(outcome.seconds, c.seconds, 0.011) << c.tab;
        EXPECT_EQ(presses("gamma.open"), c.innerPresses) << c.tab;
        EXPECT_EQ(clicks(), c.clicks) << c.tab;
        EXPECT_THAT(log.lines(), ::testing::ElementsAreArray(c.lines)) << c.tab;
        // When the chat did not open, the input in the window belongs to another chat, so Delta
        // leaves the place without a field.
        EXPECT_EQ(place.field, c.opens ? std::optional<Element>(element("field")) : std::nullopt) << c.tab;
        log.clear();
    }
}

TEST_F(PlaceShowTest, AfterARowOpensOnlyAnInputOfThePlacesWindowIsTaken) {
    struct Case {
        const char* focused;
        bool taken;
    };
    // The chat opens in all three cases; what varies is the element that has the focus. An input
    // in the place's window is taken, an input in another window is refused, and the sidebar is no
    // input at all.
    for (const auto& c : {Case{"field", true}, Case{"other.field", false}, Case{"sidebar", false}}) {
        freshCase();
        addRowApp(*desktop);
        // Replaces the focus that the application was set up with, so the case decides what the
        // run finds focused.
        desktop->focus(id(c.focused));
        Place place = placeOf(built, "Chat", "com.example.Chat", "window", "Beta");
        EXPECT_TRUE(run(place).result) << c.focused;
        EXPECT_EQ(place.field, c.taken ? std::optional<Element>(element(c.focused)) : std::nullopt)
            << c.focused;
    }
}

TEST_F(PlaceShowTest, SlacksLaggingTreeCountsTheRowOpenedByItsTitle) {
    load("messenger");
    // A row whose press changes the chat and the window title but leaves the
    // sidebar's mark and the header behind.
    desktop->addChild(
        id("slack.sidebar"),
        node("AXRow")
            .id("slack.row.ops")
            .subrole("AXOutlineRow")
            .frame(140, 262, 260, 28)
            .action("AXPress",
                    Behaviour{0.2,
                              {Effect::set("slack.window",
                                           {{"AXTitle", std::string("ops (Channel) - Acme - Slack")}})}})
            .child(node("AXStaticText").value("ops").frame(170, 267, 120, 18)));
    Place place = placeOf(slack, "Slack", "com.tinyspeck.slackmacgap", "slack.window", "ops");

    // The press leaves the row unmarked, so the row is clicked as well. After that the window
    // title, which names ops since 0.2 s after the press, counts as the sign of opening and makes
    // the line say after=true. Without this rule the chat would be given up like the Delta row.
    const auto [result, seconds] = run(place, true);
    EXPECT_TRUE(result);
    EXPECT_TRUE(place.shownVerified);
    EXPECT_EQ(place.tabElement, element("slack.row.ops"));
    EXPECT_EQ(place.field, element("slack.field"));
    EXPECT_THAT(log.lines(),
                ElementsAre("tab ops: Slack's tree is behind, its title names the chat",
                            "tab ops: selected before=false after=true clicked=true on screen=true "
                            "title=ops (Channel) - Acme - Slack"));

    // A row of the same list that opens as usual goes without the Slack line.
    log.clear();
    // Pressing this row marks it as selected, so neither the click nor the title rule comes into
    // play, and the cleared log holds a single line.
    Place random = placeOf(slack, "Slack", "com.tinyspeck.slackmacgap", "slack.window", "random");
    EXPECT_TRUE(run(random, true).result);
    EXPECT_THAT(log.lines(),
                ElementsAre("tab random: selected before=false after=true clicked=false on screen=true "
                            "title=random (Channel) - Acme - Slack"));
}

} // namespace
