// Accessibility observers on the simulated desktop.

#include "platform/ax/Observer.h"
#include "support/DesktopTest.h"

using platform::Mode;
using platform::ax::Element;
using platform::ax::Error;
using platform::ax::Observer;
namespace sim = platform::sim;

namespace {

// Runs each test against one application with a group of two tabs, and records every callback in
// heard. Changes are made on the simulated desktop, and callbacks run only when the test drains
// the loop, so a test can look at the state before and after delivery.
class ObserverTest : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        pid = addApp(sim::node("AXTabGroup")
                         .id("tabs")
                         .child(sim::node("AXRadioButton").id("one").title("One").value(1.0))
                         .child(sim::node("AXRadioButton").id("two").title("Two").value(0.0)));
        window = desktop->find("Notes.window");
    }

    // Creates an observer whose callback appends to heard. It has no registration and no source
    // yet; the caller adds both. The caller also has to keep the returned observer, since a
    // released one no longer calls back.
    Observer make() {
        auto r = Observer::create(pid, [this](const Element& e, const std::string& name) {
            heard.push_back({e, name});
        });
        EXPECT_TRUE(r.ok());
        return *r;
    }

    // Only the names, in order of arrival, for tests that do not care which element was reported.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& [e, n] : heard)
            out.push_back(n);
        return out;
    }

    platform::Pid pid = 0;
    sim::NodeId window = 0;
    // Shared by all observers that make() creates, so a test using a second one clears it first.
    std::vector<std::pair<Element, std::string>> heard;
};

TEST_F(ObserverTest, TitleChangeArrivesOnTheMainLoopNotInsideTheChange) {
    auto observer = make();
    ASSERT_EQ(observer.addNotification(element("Notes.window"), "AXTitleChanged"), Error::success);
    observer.addRunLoopSource(Mode::Common);

    desktop->rename(window, "Renamed");
    // The change itself only queues the notification. Code that reacts to it therefore never runs
    // in the middle of a change, and must be ready to find the tree changed further by the time it
    // runs.
    EXPECT_TRUE(heard.empty());
    loop().drain();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].second, "AXTitleChanged");
    EXPECT_EQ(heard[0].first, element("Notes.window"));
    // The callback carries the element, not the new title, which has to be read afterwards.
    EXPECT_EQ(heard[0].first.copyAttribute("AXTitle")->asText(), "Renamed");

    desktop->rename(window, "Renamed"); // no change, no notification
    loop().drain();
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(ObserverTest, ApplicationElementHearsItsWindowsAndElements) {
    auto observer = make();
    auto app = Element::application(pid);
    // Registering on the application covers everything inside it, so neither the window nor the
    // tabs are registered themselves.
    for (const char* n : {"AXTitleChanged", "AXSelectedChildrenChanged", "AXFocusedUIElementChanged"})
        ASSERT_EQ(observer.addNotification(app, n), Error::success) << n;
    observer.addRunLoopSource();
    desktop->rename(window, "New title");
    // Selecting a tab is reported for the group that holds it, not for the tab, which is why the
    // second element below is "tabs". The focus does not move, so the third registration stays
    // silent.
    desktop->set(desktop->find("two"), "AXSelected", true);
    loop().drain();
    EXPECT_EQ(names(), (std::vector<std::string>{"AXTitleChanged", "AXSelectedChildrenChanged"}));
    EXPECT_EQ(heard[1].first, element("tabs"));
}

TEST_F(ObserverTest, RegistrationOutcomes) {
    auto observer = make();
    auto app = Element::application(pid);
    EXPECT_EQ(observer.addNotification(app, "AXTitleChanged"), Error::success);
    EXPECT_EQ(observer.addNotification(app, "AXTitleChanged"), Error::notificationAlreadyRegistered);
    // Removing something never registered is an error of its own and leaves the existing
    // registration alone, as the next line shows by removing that one successfully.
    EXPECT_EQ(observer.removeNotification(app, "AXFocusedWindowChanged"), Error::notificationNotRegistered);
    EXPECT_EQ(observer.removeNotification(app, "AXTitleChanged"), Error::success);

    // Only the listed name is refused; another one still registers on the same element.
    desktop->refuseNotifications(pid, {"AXTitleChanged"});
    EXPECT_EQ(observer.addNotification(app, "AXTitleChanged"), Error::notificationUnsupported);
    EXPECT_EQ(observer.addNotification(app, "AXFocusedWindowChanged"), Error::success);
    // With the flag set everything is refused, even with an empty list. A name not used so far is
    // taken, as one already registered could fail for that reason instead.
    desktop->refuseNotifications(pid, {}, true);
    EXPECT_EQ(observer.addNotification(app, "AXMainWindowChanged"), Error::notificationUnsupported);
    desktop->refuseNotifications(pid, {});

    // An application that is still starting gives cannotComplete, the same error as a stalled one,
    // so this error means "try again later" and not "never".
    desktop->setLaunching(pid, true);
    EXPECT_EQ(observer.addNotification(app, "AXMainWindowChanged"), Error::cannotComplete);
    desktop->setLaunching(pid, false);

    // The handle is taken before the removal, because the id can no longer be looked up
    // afterwards.
    auto gone = element("one");
    desktop->remove(desktop->find("one"));
    EXPECT_EQ(observer.addNotification(gone, "AXTitleChanged"), Error::invalidUIElement);

    desktop->setStalled(pid, true);
    double start = elapsed();
    EXPECT_EQ(observer.addNotification(app, "AXCreated"), Error::cannotComplete);
    // Registering is a message like any other: it waits for the process-wide timeout of 6 s before
    // it fails.
    EXPECT_DOUBLE_EQ(elapsed() - start, 6.0);

    // There is no process 0 to observe, so creation itself fails here.
    EXPECT_FALSE(Observer::create(0, [](const Element&, const std::string&) {}).ok());
}

TEST_F(ObserverTest, ApplicationWithoutAccessibilityGivesNotImplemented) {
    sim::AppDescription description;
    description.name = "Legacy";
    description.accessible = false;
    auto legacy = desktop->addApp(description);
    // Creating the observer succeeds even though the application has no accessibility; that shows
    // only at the first registration.
    auto observer = Observer::create(legacy, [](const Element&, const std::string&) {}).value();
    EXPECT_EQ(observer.addNotification(Element::application(legacy), "AXTitleChanged"),
              Error::notImplemented);
}

TEST_F(ObserverTest, NothingArrivesBeforeTheSourceIsAddedOrAfterItIsRemoved) {
    auto observer = make();
    ASSERT_EQ(observer.addNotification(element("Notes.window"), "AXTitleChanged"), Error::success);
    // The change happens while no source is attached. It is kept and delivered once the source is
    // added, so registering first and attaching later loses nothing.
    desktop->rename(window, "A");
    loop().drain();
    EXPECT_TRUE(heard.empty());
    observer.addRunLoopSource();
    loop().drain();
    EXPECT_EQ(names(), std::vector<std::string>{"AXTitleChanged"});

    desktop->rename(window, "B");
    observer.removeRunLoopSource(); // queued callbacks are dropped with the source
    loop().drain();
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(ObserverTest, SourceModesDecideWhenCallbacksRun) {
    auto defaultOnly = make();
    ASSERT_EQ(defaultOnly.addNotification(element("Notes.window"), "AXTitleChanged"), Error::success);
    defaultOnly.addRunLoopSource(Mode::Default);
    desktop->rename(window, "While tracking");
    // Stands for a loop that is busy tracking the mouse. A source in the default mode does not run
    // there, but its callback stays queued and comes with the next drain in the default mode.
    loop().drain(Mode::EventTracking);
    EXPECT_TRUE(heard.empty());
    loop().drain(Mode::Default);
    EXPECT_EQ(heard.size(), 1u);

    // The first observer is still alive, so its entry is removed. It listens only to the title of
    // the first window and adds nothing to what follows.
    heard.clear();
    auto common = make();
    ASSERT_EQ(common.addNotification(Element::application(pid), "AXMainWindowChanged"), Error::success);
    common.addRunLoopSource(Mode::Common);
    // A new window becomes the main window, and the source in the common modes delivers that even
    // during tracking.
    desktop->addWindow(pid, sim::node("AXWindow").id("second").title("Second"));
    loop().drain(Mode::EventTracking);
    ASSERT_EQ(names(), std::vector<std::string>{"AXMainWindowChanged"});
    EXPECT_EQ(heard[0].first, element("second"));
}

TEST_F(ObserverTest, ReleasedObserverNeverCallsBack) {
    {
        auto observer = make();
        ASSERT_EQ(observer.addNotification(element("Notes.window"), "AXTitleChanged"), Error::success);
        observer.addRunLoopSource();
        // The notification is already queued when the observer goes out of scope. Releasing it
        // must drop the queued callback too, which would otherwise reach into an owner that may be
        // gone.
        desktop->rename(window, "Queued");
    }
    loop().drain();
    EXPECT_TRUE(heard.empty());
}

TEST_F(ObserverTest, ClosingAWindowPostsDestroyedLater) {
    auto observer = make();
    auto w = element("Notes.window");
    // Registered on the window itself and while it exists; registering on a removed element fails.
    ASSERT_EQ(observer.addNotification(w, "AXUIElementDestroyed"), Error::success);
    ASSERT_EQ(observer.addNotification(Element::application(pid), "AXFocusedWindowChanged"), Error::success);
    observer.addRunLoopSource();
    desktop->remove(window);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(w.copyAttribute("AXRole").error(), Error::invalidUIElement); // gone at once
    loop().drain();
    // Checked before heard[0] is read. The count is left open because the change of the focused
    // window is registered too; what matters is that the destruction comes first.
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard[0].second, "AXUIElementDestroyed");
    // The delivered element still equals the handle held by the test although every read from it
    // fails, so it can serve to find and drop what was stored for the window.
    EXPECT_EQ(heard[0].first, w);
    EXPECT_EQ(heard[0].first.copyAttribute("AXRole").error(), Error::invalidUIElement);
}

} // namespace
