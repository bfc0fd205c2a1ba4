// TabEvents on the simulated desktop: the two filters, watching and
// unwatching processes, refusals tried again, ended processes whose pid comes
// back, and no callback after an observer's owner is gone.

#include "ax/TabEvents.h"

#include "support/DesktopTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using platform::Pid;
namespace sim = platform::sim;

class TabEventsTest : public DesktopTest {
  protected:
    // An application with a tab strip of two tabs and a text field; returns its pid.
    Pid addBrowser(const std::string& name, Pid pid = 0) {
        sim::AppDescription app;
        app.pid = pid;
        app.bundleID = "com.example." + name;
        app.name = name;
        app.windows.push_back(
            sim::node("AXWindow")
                .id(name + ".window")
                .title(name + " window")
                .frame(0, 0, 800, 600)
                .child(sim::node("AXTabGroup")
                           .id(name + ".tabs")
                           .child(sim::node("AXRadioButton").id(name + ".one").title("One"))
                           .child(sim::node("AXRadioButton").id(name + ".two").title("Two")))
                .child(sim::node("AXTextField").id(name + ".field").frame(10, 500, 300, 30)));
        return desktop->addApp(std::move(app));
    }

    // Makes `events` report into `heard`.
    void listen(TabEvents& events) {
        events.onChange = [this](Pid pid) { heard.push_back(pid); };
    }

    void renameWindow(const std::string& name, const std::string& title) {
        desktop->rename(desktop->find(name + ".window"), title);
    }

    std::vector<Pid> heard;
};

TEST(TabEventsFilters, TabAndFrontFilters) {
    struct Case {
        std::string name;
        std::optional<std::string> role;
        bool tab;
        bool front;
    };
    const std::vector<Case> cases = {
        {"AXSelectedChildrenChanged", std::nullopt, true, true},
        {"AXSelectedChildrenChanged", "AXTabGroup", true, true},
        {"AXTitleChanged", "AXWindow", true, true},
        {"AXTitleChanged", "AXRadioButton", false, false},
        {"AXTitleChanged", std::nullopt, false, false},
        {"AXTitleChanged", "", false, false},
        {"AXFocusedUIElementChanged", std::nullopt, false, true},
        {"AXFocusedWindowChanged", std::nullopt, false, true},
        {"AXMainWindowChanged", std::nullopt, false, true},
        {"AXValueChanged", std::nullopt, false, false},
        {"AXUIElementDestroyed", "AXWindow", false, false},
        {"axtitlechanged", "AXWindow", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TabEvents::concerns(c.name, c.role), c.tab) << c.name << " " << c.role.value_or("(none)");
        EXPECT_EQ(TabEvents::frontConcerns(c.name, c.role), c.front)
            << c.name << " " << c.role.value_or("(none)");
    }
    EXPECT_EQ(TabEvents::tabNotes, (std::vector<std::string>{"AXSelectedChildrenChanged", "AXTitleChanged"}));
    EXPECT_EQ(
        TabEvents::frontNotes,
        (std::vector<std::string>{"AXSelectedChildrenChanged", "AXTitleChanged", "AXFocusedWindowChanged",
                                  "AXMainWindowChanged", "AXFocusedUIElementChanged"}));
}

TEST_F(TabEventsTest, TabChangesReachTheHandlerWithThePid) {
    Pid pid = addBrowser("Browser");
    TabEvents events;
    listen(events);
    events.watch({pid});
    ASSERT_EQ(events.watched(), std::vector<Pid>{pid});

    // A window title change and a tab switch pass; a tab's own title change and
    // a focus move do not.
    renameWindow("Browser", "Renamed window");
    loop().drain();
    EXPECT_EQ(heard, std::vector<Pid>{pid});

    desktop->rename(desktop->find("Browser.one"), "Renamed tab");
    desktop->focus(desktop->find("Browser.field"));
    loop().drain();
    EXPECT_EQ(heard, std::vector<Pid>{pid});

    desktop->set(desktop->find("Browser.two"), "AXSelected", true);
    loop().drain();
    EXPECT_EQ(heard, (std::vector<Pid>{pid, pid}));
}

TEST_F(TabEventsTest, FrontObserverHearsFocusMovesAlsoWhileAMenuIsTracked) {
    Pid pid = addBrowser("Browser");
    TabEvents events(TabEvents::frontNotes, &TabEvents::frontConcerns);
    listen(events);
    events.watch({pid});

    desktop->focus(desktop->find("Browser.field"));
    loop().drain(platform::Mode::EventTracking);
    EXPECT_EQ(heard, std::vector<Pid>{pid});

    // The tab filter's title rule holds for the front observer as well.
    desktop->rename(desktop->find("Browser.one"), "Renamed tab");
    loop().drain();
    EXPECT_EQ(heard, std::vector<Pid>{pid});
}

TEST_F(TabEventsTest, WatchBringsTheObservedSetInLine) {
    Pid a = addBrowser("A");
    Pid b = addBrowser("B");
    TabEvents events;
    listen(events);

    // Pids that can name no process are passed over.
    events.watch({a, b, 0, -5});
    EXPECT_EQ(events.watched(), (std::vector<Pid>{a, b}));

    // The same set again: no new observer, not one call into either application.
    desktop->resetCalls();
    events.watch({a, b, 0, -5});
    EXPECT_EQ(desktop->calls(a), 0u);
    EXPECT_EQ(desktop->calls(b), 0u);

    // Leaving one out stops its notifications, also one already queued.
    renameWindow("B", "B renamed");
    events.watch({a});
    renameWindow("A", "A renamed");
    loop().drain();
    EXPECT_EQ(heard, std::vector<Pid>{a});

    events.watch({});
    EXPECT_TRUE(events.watched().empty());
    renameWindow("A", "A renamed again");
    loop().drain();
    EXPECT_EQ(heard, std::vector<Pid>{a});
}

TEST_F(TabEventsTest, RefusingProcessIsTriedAgainAtEveryCall) {
    Pid pid = addBrowser("Messenger");
    desktop->refuseNotifications(pid, {}, true);
    TabEvents events;
    listen(events);

    for (int attempt = 0; attempt < 2; ++attempt) {
        desktop->resetCalls();
        events.watch({pid});
        EXPECT_TRUE(events.watched().empty());
        // Both notes were asked for again.
        EXPECT_EQ(desktop->calls(pid), TabEvents::tabNotes.size()) << attempt;
    }

    // One refused name leaves the other: the process is watched for it.
    desktop->refuseNotifications(pid, {"AXTitleChanged"});
    events.watch({pid});
    EXPECT_EQ(events.watched(), std::vector<Pid>{pid});
    renameWindow("Messenger", "Renamed");
    desktop->set(desktop->find("Messenger.two"), "AXSelected", true);
    loop().drain();
    EXPECT_EQ(heard, std::vector<Pid>{pid});
}

TEST_F(TabEventsTest, ProcessStillLaunchingIsWatchedOnceItAnswers) {
    Pid pid = addBrowser("Launching");
    desktop->setLaunching(pid, true);
    TabEvents events;
    listen(events);
    events.watch({pid});
    EXPECT_TRUE(events.watched().empty());

    desktop->setLaunching(pid, false);
    events.watch({pid});
    EXPECT_EQ(events.watched(), std::vector<Pid>{pid});
}

TEST_F(TabEventsTest, EndedProcessWhosePidComesBackIsWatchedAfresh) {
    Pid pid = addBrowser("First");
    TabEvents events;
    listen(events);
    events.watch({pid});

    desktop->quit(pid);
    // A pid that names no process any more cannot be subscribed: unwatched,
    // and tried again later.
    events.watch({pid});
    EXPECT_TRUE(events.watched().empty());

    ASSERT_EQ(addBrowser("Second", pid), pid);
    events.watch({pid});
    EXPECT_EQ(events.watched(), std::vector<Pid>{pid});
    renameWindow("Second", "Second renamed");
    loop().drain();
    EXPECT_EQ(heard, std::vector<Pid>{pid});
}

TEST_F(TabEventsTest, PidReusedBetweenTwoCallsIsWatchedAfresh) {
    Pid pid = addBrowser("First");
    TabEvents events;
    listen(events);
    events.watch({pid});

    desktop->quit(pid);
    ASSERT_EQ(addBrowser("Second", pid), pid);
    events.watch({pid});
    renameWindow("Second", "Second renamed");
    loop().drain();
    EXPECT_EQ(heard, std::vector<Pid>{pid});
}

TEST_F(TabEventsTest, NothingHappensBeforeTheHandlerIsSet) {
    Pid pid = addBrowser("Browser");
    TabEvents events;
    events.watch({pid});
    renameWindow("Browser", "Renamed before");
    loop().drain();

    // Setting the handler later does not replay what came before.
    listen(events);
    loop().drain();
    EXPECT_TRUE(heard.empty());
    renameWindow("Browser", "Renamed after");
    loop().drain();
    EXPECT_EQ(heard, std::vector<Pid>{pid});
}

TEST_F(TabEventsTest, NoCallbackAfterTheOwnerIsGone) {
    Pid pid = addBrowser("Browser");
    auto count = std::make_shared<int>(0);
    auto events = std::make_unique<TabEvents>(TabEvents::frontNotes, &TabEvents::frontConcerns);
    events->onChange = [count](Pid) { ++*count; };
    events->watch({pid});

    // Notifications queued on the loop when the object goes are never delivered.
    renameWindow("Browser", "Renamed");
    desktop->focus(desktop->find("Browser.field"));
    events.reset();
    loop().drain();
    renameWindow("Browser", "Renamed again");
    loop().drain();
    EXPECT_EQ(*count, 0);
}

TEST_F(TabEventsTest, HandlerMayEndItsOwnObject) {
    Pid pid = addBrowser("Browser");
    auto events = std::make_unique<TabEvents>(TabEvents::frontNotes, &TabEvents::frontConcerns);
    int calls = 0;
    events->onChange = [&](Pid) {
        ++calls;
        events.reset();
    };
    events->watch({pid});

    // Two notifications queued: the first ends the object, the second is dropped.
    renameWindow("Browser", "Renamed");
    desktop->focus(desktop->find("Browser.field"));
    loop().drain();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(events, nullptr);
}

} // namespace

namespace {

TEST_F(TabEventsTest, TabSwitchesOnTheFaithfulDesktops) {
    // What the tab watcher hears of a switch of tab on desktops that answer as
    // the real applications do.
    struct Case {
        const char* file;
        Pid pid;
        const char* tab;
        // Changes the tab watcher hears after 0.25 s and after 1 s; what the front observer
        // (which also hears focus moves) has heard after 1 s.
        std::size_t early;
        std::size_t late;
        std::size_t frontLate;
    };
    const std::vector<Case> cases = {
        // Chrome posts no selection change for its tab strip: the window's retitle alone tells.
        {"chromium-real.json", 501, "chrome.tab.gmail", 0, 1, 2},
        // Slack retitles the window at 0.2 s and marks the row at 0.5 s: the first change is
        // heard while the old row still shows as selected, and a second one follows.
        {"messenger-real.json", 504, "slack.row.random", 1, 2, 2},
        // Terminal's tabs are windows: a switch raises another window and retitles none, so the
        // tab watcher hears nothing (only the front observer, through the focused and main
        // window changes and the focus move). A user sees a pinned Terminal tab's tile keep its "open" state
        // until something else asks again.
        {"terminal-windows.json", 503, "term.tab.zsh", 0, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        loadDesktop(c.file);
        platform::ax::Element::application(c.pid).setAttribute("AXManualAccessibility",
                                                               platform::ax::Value::boolean(true));
        loop().advance(3);
        heard.clear();
        TabEvents events;
        listen(events);
        events.watch({c.pid});
        std::vector<Pid> front;
        TabEvents frontEvents(TabEvents::frontNotes, &TabEvents::frontConcerns);
        frontEvents.onChange = [&](Pid pid) { front.push_back(pid); };
        frontEvents.watch({c.pid});
        ASSERT_EQ(desktop->element(c.tab).performAction("AXPress"), platform::ax::Error::success);
        loop().advance(0.25);
        EXPECT_EQ(heard.size(), c.early);
        loop().advance(0.75);
        EXPECT_EQ(heard.size(), c.late);
        EXPECT_EQ(front.size(), c.frontLate);
    }
}

} // namespace
