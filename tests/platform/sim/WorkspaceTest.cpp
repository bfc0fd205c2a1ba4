// Running applications, the workspace, the window list and Show Desktop on the
// simulated desktop.

#include "platform/workspace.h"
#include "platform/log.h"
#include "platform/ShowDesktop.h"
#include "support/DesktopTest.h"

using platform::RunningApplication;
using platform::Workspace;
using platform::WorkspaceEvent;
using platform::ax::Element;
using platform::ax::Error;
namespace sim = platform::sim;

namespace {

// Builds an application with a single window. The window's id is the name plus ".window", which is
// how tests find it again: "Editor" gives element("Editor.window"). Tests that leave pid at 0 read
// the real one back from addApp or from the opened application.
sim::AppDescription appSpec(std::string name, std::string bundleID, platform::Pid pid = 0) {
    sim::AppDescription a;
    a.pid = pid;
    a.name = name;
    a.bundleID = bundleID;
    a.bundleURL = "file:///Applications/" + name + ".app/";
    // Every application gets the same frame, so the windows overlap completely and a hit test at
    // one point tells which of them is on top.
    a.windows.push_back(sim::node("AXWindow").id(name + ".window").title(name).frame(0, 0, 500, 400));
    return a;
}

class WorkspaceTest : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        // The order matters: Editor is added first and so starts out in front, which the
        // activation and window list tests rely on.
        editor = desktop->addApp(appSpec("Editor", "com.example.editor", 610));
        browser = desktop->addApp(appSpec("Browser", "com.example.browser", 620));
    }

    // Records the workspace notifications of one kind.
    Workspace::ObserverId record(WorkspaceEvent event, std::vector<platform::Pid>& into) {
        // The observer holds a reference to the caller's vector, so the caller has to remove it
        // before that vector goes out of scope.
        return Workspace::addObserver(
            event, [&into](const RunningApplication& app) { into.push_back(app.processIdentifier()); });
    }

    platform::Pid editor = 0, browser = 0;
};

TEST_F(WorkspaceTest, LookupsAndProperties) {
    auto app = RunningApplication::withProcessIdentifier(browser);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->bundleIdentifier(), "com.example.browser");
    EXPECT_EQ(app->localizedName(), "Browser");
    EXPECT_EQ(app->bundleURL(), "file:///Applications/Browser.app/");
    EXPECT_FALSE(app->iconPNG());
    EXPECT_FALSE(app->isTerminated());
    // at(0) throws on an empty list, so a failed lookup ends the test instead of reading past the
    // end.
    EXPECT_EQ(RunningApplication::withBundleIdentifier("com.example.editor").at(0).processIdentifier(),
              editor);
    EXPECT_TRUE(RunningApplication::withBundleIdentifier("com.example.none").empty());
    EXPECT_FALSE(RunningApplication::withProcessIdentifier(4242));
    // The test process counts as a running application too, with its own pid and bundle
    // identifier.
    EXPECT_EQ(Workspace::currentPid(), desktop->ownPid());
    EXPECT_EQ(RunningApplication::current().bundleIdentifier(), "app.tovira.tile");
    // The first application with a window came forward.
    EXPECT_EQ(Workspace::frontmostApplication()->processIdentifier(), editor);
    EXPECT_TRUE(RunningApplication::withProcessIdentifier(editor)->isActive());
    EXPECT_EQ(Workspace::urlForApplication("com.example.editor"), "file:///Applications/Editor.app/");
}

TEST_F(WorkspaceTest, APidFindsItsRunningLaunchOnly) {
    // The handle is copied out of the optional, so it outlives the quit and can be compared with
    // the next launch.
    const auto first = *RunningApplication::withProcessIdentifier(editor);
    desktop->quit(editor);
    EXPECT_FALSE(RunningApplication::withProcessIdentifier(editor));
    // The pid taken again by a new launch: the lookup finds that one, the old handle stays quit.
    ASSERT_EQ(desktop->addApp(appSpec("Editor", "com.example.editor", 610)), editor);
    const auto second = RunningApplication::withProcessIdentifier(editor);
    ASSERT_TRUE(second);
    // Both handles carry pid 610 and the same bundle identifier, so equality has to look at the
    // launch and not just at those values.
    EXPECT_FALSE(*second == first);
    EXPECT_FALSE(second->isTerminated());
    EXPECT_TRUE(first.isTerminated());
    EXPECT_EQ(RunningApplication::withProcessIdentifier(desktop->ownPid())->bundleIdentifier(),
              "app.tovira.tile");
}

TEST_F(WorkspaceTest, ActivationCanBeImmediateDelayedOrRefused) {
    std::vector<platform::Pid> activated;
    auto id = record(WorkspaceEvent::didActivate, activated);
    auto app = *RunningApplication::withProcessIdentifier(browser);

    EXPECT_TRUE(app.activate());
    EXPECT_EQ(Workspace::frontmostApplication()->processIdentifier(), browser);
    EXPECT_EQ(Element::application(browser).copyAttribute("AXFrontmost")->asBoolean(), true);

    desktop->setActivation(editor, sim::Activation::delayed, 0.2);
    auto editorApp = *RunningApplication::withProcessIdentifier(editor);
    // The return value says that the request was accepted, not that the application is in front
    // yet.
    EXPECT_TRUE(editorApp.activate());
    // 0.19 s is just short of the 0.2 s delay, so Browser still leads; the next 0.01 s completes
    // it and Editor comes forward.
    loop().advance(0.19);
    EXPECT_EQ(desktop->frontPid(), browser);
    loop().advance(0.01);
    EXPECT_EQ(desktop->frontPid(), editor);

    desktop->setActivation(browser, sim::Activation::refused);
    // A refused activation still reports success, through activate() and through the AXFrontmost
    // attribute alike. Callers can learn the outcome only by looking at which application is in
    // front.
    EXPECT_TRUE(app.activate());
    EXPECT_EQ(Element::application(browser).setAttribute("AXFrontmost", platform::ax::Value::boolean(true)),
              Error::success);
    // A full second is well past the earlier 0.2 s delay, so a merely late activation would show
    // up here.
    loop().advance(1);
    EXPECT_EQ(desktop->frontPid(), editor);
    // One entry for the immediate and one for the delayed activation; the refused requests add
    // none.
    EXPECT_EQ(activated, (std::vector<platform::Pid>{browser, editor}));
    Workspace::removeObserver(id);
}

TEST_F(WorkspaceTest, HideUnhideAndTerminate) {
    std::vector<platform::Pid> quit;
    auto id = record(WorkspaceEvent::didTerminate, quit);
    auto app = *RunningApplication::withProcessIdentifier(editor);
    EXPECT_TRUE(app.hide());
    EXPECT_TRUE(app.isHidden());
    EXPECT_EQ(desktop->frontPid(), browser); // the next application came forward
    // Both windows cover the point (10, 10), so the element found there shows whose window is now
    // on top.
    EXPECT_EQ(Element::systemWide().elementAtPosition(10, 10).value(), element("Browser.window"));
    EXPECT_TRUE(app.unhide());
    EXPECT_FALSE(app.isHidden());

    // Fetched while the application still runs, to check below that an element reference goes
    // stale with its application.
    auto window = element("Editor.window");
    EXPECT_TRUE(app.terminate());
    EXPECT_TRUE(app.isTerminated());
    // Unlike a refused activation, which returns true, activating a terminated application returns
    // false.
    EXPECT_FALSE(app.activate());
    EXPECT_EQ(window.copyAttribute("AXTitle").error(), Error::invalidUIElement);
    EXPECT_FALSE(RunningApplication::withProcessIdentifier(editor));
    EXPECT_TRUE(quit.empty()); // notifications come on the main loop
    // Delivers the queued notification; before this the vector has to be empty although the handle
    // already reports termination.
    loop().drain();
    EXPECT_EQ(quit, std::vector<platform::Pid>{editor});

    // The pid comes back with another launch: the old handle stays terminated.
    auto again = desktop->addApp(appSpec("Editor", "com.example.editor", editor));
    EXPECT_EQ(again, editor);
    EXPECT_TRUE(app.isTerminated());
    EXPECT_FALSE(RunningApplication::withProcessIdentifier(editor)->isTerminated());
    // The pid is equal, but this is a different launch, so the handles differ.
    EXPECT_FALSE(*RunningApplication::withProcessIdentifier(editor) == app);
    Workspace::removeObserver(id);
}

TEST_F(WorkspaceTest, OpeningLaunchesInstalledApplicationsAndReopensWindowless) {
    std::vector<platform::Pid> launched;
    auto id = record(WorkspaceEvent::didLaunch, launched);
    auto mail = appSpec("Mail", "com.example.mail");
    mail.info = platform::BundleInfo{{{"Mail link", {"mailto", "message"}}}};
    // Installed but not running: no pid exists until openURLs launches it.
    desktop->addInstalledApp(mail);
    // The path here has no trailing slash while the description's URL has one; both must lead to
    // the same bundle.
    EXPECT_EQ(Workspace::bundleInfo("file:///Applications/Mail.app")->urlTypes.at(0).schemes.at(1),
              "message");

    std::optional<RunningApplication> opened;
    // The completion writes to locals by reference, so the loop has to be drained before this test
    // returns.
    Workspace::openURLs({"mailto:ana@example.com"}, "file:///Applications/Mail.app/", {},
                        [&](std::optional<RunningApplication> app, std::optional<std::string> error) {
                            EXPECT_FALSE(error);
                            opened = app;
                        });
    EXPECT_FALSE(opened); // completion later, on the main loop
    loop().drain();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->localizedName(), "Mail");
    // Default options bring the launched application forward, in contrast to the activates = false
    // case below.
    EXPECT_EQ(desktop->frontPid(), opened->processIdentifier());
    EXPECT_EQ(desktop->openedURLs(opened->processIdentifier()),
              std::vector<std::string>{"mailto:ana@example.com"});
    EXPECT_EQ(launched, std::vector<platform::Pid>{opened->processIdentifier()});

    std::optional<std::string> failure;
    // A path with no installed application is reported through the completion's error, again only
    // once the loop runs.
    Workspace::openApplication("file:///Applications/Missing.app/", {},
                               [&](auto, std::optional<std::string> error) { failure = error; });
    loop().drain();
    EXPECT_TRUE(failure);

    // A running application without windows opens one when asked to open.
    auto description = appSpec("Notes", "com.example.notes", 630);
    // Without its window the application runs windowless, and reopenWindow describes the one it
    // creates when asked to open.
    description.windows.clear();
    description.reopenWindow = sim::node("AXWindow").id("notes.new").title("Untitled");
    auto notes = desktop->addApp(description);
    EXPECT_TRUE(Element::application(notes).copyAttribute("AXWindows")->asElements()->empty());
    Workspace::openApplication("file:///Applications/Notes.app/", {.activates = false});
    // No drain is needed here: the window of an already running application exists as soon as the
    // call returns.
    EXPECT_EQ(Element::application(notes).copyAttribute("AXWindows")->asElements()->size(), 1u);
    EXPECT_NE(desktop->frontPid(), notes);
    Workspace::removeObserver(id);
}

TEST_F(WorkspaceTest, OpenURLFindsTheApplicationForItsScheme) {
    auto description = appSpec("Code", "com.example.code");
    description.info = platform::BundleInfo{{{"Code", {"vscode"}}}};
    auto code = desktop->addApp(description);
    // Only the part before the colon selects the application, here "vscode" from its declared URL
    // types; the rest is passed along in the URL.
    EXPECT_TRUE(Workspace::openURL("vscode://anthropic.claude-code/open?session=1"));
    EXPECT_EQ(desktop->openedURLs(code).size(), 1u);
    // A scheme that no application declares and a string without a scheme both return false.
    EXPECT_FALSE(Workspace::openURL("nothing://here"));
    EXPECT_FALSE(Workspace::openURL("no scheme"));
}

TEST_F(WorkspaceTest, WindowListHasTheWindowsOnScreenFrontToBack) {
    auto list = platform::windowList(true).value();
    ASSERT_EQ(list.size(), 2u);
    // Editor is in front, so its window leads the list.
    EXPECT_EQ(list[0].ownerPid, editor);
    EXPECT_EQ(list[0].name, "Editor");
    EXPECT_EQ(list[0].layer, 0);
    EXPECT_TRUE(list[0].onScreen);
    RunningApplication::withProcessIdentifier(browser)->hide();
    // Passing true leaves out the hidden Browser window, giving 1; passing false still counts it,
    // giving 2.
    EXPECT_EQ(platform::windowList(true)->size(), 1u);
    EXPECT_EQ(platform::windowList(false)->size(), 2u);
    desktop->setWindowListReadable(false);
    // An unreadable list yields no value, which callers can tell apart from a readable list that
    // is empty.
    EXPECT_FALSE(platform::windowList(true));
}

TEST_F(WorkspaceTest, LeaveShowDesktopEndsItOnlyWhenItIsOn) {
    platform::CapturedLog log;
    Desktop::leaveShowDesktop(); // no Dock at all
    desktop->setShowingDesktop(false);
    EXPECT_FALSE(Desktop::isShowingDesktop());
    Desktop::leaveShowDesktop();
    // Neither call so far found Show Desktop on, so nothing was sent and nothing logged.
    EXPECT_TRUE(desktop->dockNotifications().empty());
    EXPECT_TRUE(log.lines().empty());

    desktop->setShowingDesktop(true);
    EXPECT_TRUE(Desktop::isShowingDesktop());
    Desktop::leaveShowDesktop();
    // Comparing the whole list proves that exactly one notification went out, after which the
    // simulated Dock ends the mode.
    EXPECT_EQ(desktop->dockNotifications(), std::vector<std::string>{"com.apple.showdesktop.awake"});
    EXPECT_FALSE(Desktop::isShowingDesktop());
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"show desktop was on: turned off before bringing a window forward"});
}

TEST_F(WorkspaceTest, WithoutTheDockFunctionShowDesktopStaysOn) {
    platform::CapturedLog log;
    desktop->setShowingDesktop(true);
    desktop->setDockSenderAvailable(false);
    Desktop::leaveShowDesktop();
    EXPECT_TRUE(Desktop::isShowingDesktop());
    // The log line reports a completed switch-off, so it must not appear when the notification
    // could not be sent.
    EXPECT_TRUE(log.lines().empty());
    desktop->setWindowListReadable(false); // an unreadable list counts as off
    EXPECT_FALSE(Desktop::isShowingDesktop());
}

} // namespace
