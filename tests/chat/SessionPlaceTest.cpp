// Which places may name a Claude Code transcript, and the editor link that
// opens a session again, on the simulated desktop.

#include "chat/ChatHistory.h"
#include "chat/SessionCache.h"
#include "places/Place.h"

#include "platform/sim/Desktop.h"
#include "support/DesktopTest.h"

#include <gtest/gtest.h>

namespace {

using platform::sim::AppDescription;
using platform::sim::Desktop;
using platform::sim::node;

// A well-formed identifier in UUID shape. The editor link accepts it, while "../../etc" is refused
// with the same editor.
const std::string sessionID = "7f9c2b1e-0000-4000-8000-000000000001";

// One simulated application serves all the Place rows. It is given no bundle identifier of its
// own; each Place carries the one handed to place(), so the same window can pose as an editor, a
// terminal or a browser.
class SessionPlaceTest : public DesktopTest {
  protected:
    // The tab and the button share the title "Login bug", so the case "element is no tab" differs
    // from the accepted one in its element alone and not in any text.
    void SetUp() override {
        DesktopTest::SetUp();
        AppDescription app;
        app.name = "Code";
        // A tab strip with a real tab, and a button that is no tab.
        app.windows.push_back(node("AXWindow")
                                  .id("w")
                                  .title("Login bug — app")
                                  .child(node("AXTabGroup")
                                             .id("strip")
                                             .child(node("AXRadioButton").id("tab").title("Login bug"))
                                             .child(node("AXButton").id("button").title("Login bug"))));
        pid = desktop->addApp(std::move(app));
    }

    // Builds a Place on the window "w" of the simulated application. The name, bundle identifier,
    // tab and title are taken as given and need not agree with that application, which lets a row
    // describe a combination without adding another one.
    Place place(std::optional<std::string> bundleID, std::optional<std::string> tab, const char* element,
                std::string appName = "Code", std::string title = "Login bug — app") {
        Place p(pid, std::move(appName), std::move(bundleID), platform::gfx::Image{}, desktop->element("w"),
                std::move(title));
        p.tab = std::move(tab);
        // A null key leaves tabElement unset, which the case "no tab element" depends on.
        if (element) p.tabElement = desktop->element(element);
        return p;
    }

    // Adds the application and finds it again by its new process identifier. The lookup is
    // dereferenced unchecked, so the description must give a process that can be found.
    platform::RunningApplication launch(AppDescription description) {
        const platform::Pid launched = desktop->addApp(std::move(description));
        return *platform::RunningApplication::withProcessIdentifier(launched);
    }

    platform::Pid pid = 0;
};

} // namespace

// The first row is the accepted one, and each later row changes one argument of it. A failing row
// therefore points at a single condition: the bundle identifier, the tab name or the tab element.
TEST_F(SessionPlaceTest, readsTranscript) {
    struct Case {
        const char* what;
        Place place;
        bool reads;
    } cases[] = {
        {"editor tab", place("com.microsoft.VSCode", "Login bug", "tab"), true},
        {"no bundle identifier", place(std::nullopt, "Login bug", "tab"), true},
        {"no tab name", place("com.microsoft.VSCode", std::nullopt, "tab"), false},
        {"no tab element", place("com.microsoft.VSCode", "Login bug", nullptr), false},
        {"element is no tab", place("com.microsoft.VSCode", "Login bug", "button"), false},
        {"terminal", place("com.googlecode.iterm2", "Login bug", "tab"), false},
        {"browser", place("com.google.Chrome", "Login bug", "tab"), false},
        {"messenger", place("com.tinyspeck.slackmacgap", "Login bug", "tab"), false},
        {"Warp", place("dev.warp.Warp-Stable", "Login bug", "tab"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SessionCache::readsTranscript(c.place), c.reads) << c.what;

    // The tab element is asked on the spot: a closed tab no longer reads.
    const Place editor = place("com.microsoft.VSCode", "Login bug", "tab");
    // The Place above must be built before the tab goes, because it takes its handle to the tab
    // element then. Its arguments are those of the first row, so the removal alone turns the
    // answer to false.
    desktop->remove(desktop->find("tab"));
    EXPECT_FALSE(SessionCache::readsTranscript(editor));
}

// Apart from the editor row, these places have no tab element, and without one even the editor
// above reads no transcript. A true in those rows has to come from the session identifier, the
// pinned mark, the tab name or the title.
TEST_F(SessionPlaceTest, mayBeClaude) {
    // A browser was refused as a transcript reader above, so the identifier alone has to carry
    // this one.
    auto withSession = place("com.google.Chrome", "Login bug", nullptr);
    withSession.sessionID = sessionID;
    auto emptySession = place("com.google.Chrome", "Login bug", nullptr);
    emptySession.sessionID = "";
    // The tab and the title both say "zsh", which a later row shows is refused by itself. The mark
    // is the only hint left.
    auto markedClaude = place("com.googlecode.iterm2", "zsh", nullptr, "iTerm2", "zsh");
    markedClaude.pinnedMark = "claude";
    auto markedCode = place("com.googlecode.iterm2", "zsh", nullptr, "iTerm2", "zsh");
    markedCode.pinnedMark = "claudecode";
    // The title "claude" would be enough for a terminal without a mark. Expecting false here fixes
    // the order: a pinned mark is decided on first, and the title cannot overrule it.
    auto markedCodex = place("com.googlecode.iterm2", "zsh", nullptr, "iTerm2", "claude");
    markedCodex.pinnedMark = "codex";

    struct Case {
        const char* what;
        Place place;
        bool may;
    } cases[] = {
        {"a session identifier", withSession, true},
        {"an empty session identifier", emptySession, false},
        {"an editor tab that may name a transcript", place("com.microsoft.VSCode", "Login bug", "tab"), true},
        {"a terminal pinned with the claude mark", markedClaude, true},
        {"a terminal pinned with Claude Code's mark", markedCode, true},
        {"the pinned mark wins over the title", markedCodex, false},
        {"a terminal whose tab names claude",
         place("com.googlecode.iterm2", "claude", nullptr, "iTerm2", "zsh"), true},
        {"a terminal whose title names claude",
         place("com.apple.Terminal", std::nullopt, nullptr, "Terminal", "claude — 80×24"), true},
        {"a terminal showing Claude Code's idle mark",
         place("com.googlecode.iterm2", std::nullopt, nullptr, "iTerm2", "\u2733 Fix the bug"), true},
        {"a window title of Claude Code's idle mark and claude",
         place("com.apple.Terminal", "\u2733 Fix the bug", nullptr, "Terminal",
               "demo \u2014 \u2733 Fix the bug \u2014 claude \u2014 120\u00d780"),
         true},
        {"a terminal without claude", place("com.googlecode.iterm2", "zsh", nullptr, "iTerm2", "zsh"), false},
        {"the Claude app is no terminal",
         place("com.anthropic.claudefordesktop", std::nullopt, nullptr, "Claude", "Claude"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SessionCache::mayBeClaude(c.place), c.may) << c.what;
}

// The link is made from what the running application declares about itself: it needs a bundle
// address and takes its scheme from the URL types. One editor that works comes first, then
// applications that each spoil one part of it.
TEST_F(SessionPlaceTest, editorLink) {
    // The bundle info is always set, even when the list of types is empty, so "no URL types" tests
    // an empty list and not absent info.
    auto editor = [](std::optional<std::string> bundleURL, std::vector<platform::UrlType> types) {
        AppDescription description;
        description.name = "Editor";
        description.bundleID = "com.example.editor";
        description.bundleURL = std::move(bundleURL);
        description.info = platform::BundleInfo{std::move(types)};
        return description;
    };
    const std::string app = "file:///Applications/Editor.app/";

    // Two schemes in the first type and another in the second make the order count: the link has
    // to start with "vscode", the first scheme of the first type.
    auto vscode =
        launch(editor(app, {{"Visual Studio Code URL", {"vscode", "vscode-insiders"}}, {"x", {"other"}}}));
    auto link = ChatHistory::openURL(sessionID, vscode);
    // Ends the test here when there is no link, since the next lines dereference it.
    ASSERT_TRUE(link);
    EXPECT_EQ(link->absoluteString(), "vscode://anthropic.claude-code/open?session=" + sessionID);
    // Asking for the scheme and query separately shows that the text splits as a URL, with the
    // identifier wholly inside the query.
    EXPECT_EQ(link->scheme(), "vscode");
    EXPECT_EQ(link->query(), "session=" + sessionID);

    // In the row "first type without schemes" the second type does offer "vscode", yet no link is
    // expected: there is no falling back to a later type.
    struct Case {
        const char* what;
        AppDescription description;
    } refused[] = {
        {"no bundle address", editor(std::nullopt, {{"n", {"vscode"}}})},
        {"no URL types", editor(app, {})},
        {"first type without schemes", editor(app, {{"n", {}}, {"m", {"vscode"}}})},
        {"a web scheme", editor(app, {{"n", {"https"}}})},
        {"a file scheme", editor(app, {{"n", {"file"}}})},
        {"a malformed scheme", editor(app, {{"n", {"vs code"}}})},
    };
    // The loop variable is not const because each description is moved into launch(). The label is
    // a separate member and stays usable for the message.
    for (Case& c : refused)
        EXPECT_EQ(ChatHistory::openURL(sessionID, launch(std::move(c.description))), std::nullopt) << c.what;

    // This editor gave a link above, so the refusal comes from the identifier. The next line turns
    // it round: a good identifier with an application that was never launched.
    EXPECT_EQ(ChatHistory::openURL("../../etc", vscode), std::nullopt);
    EXPECT_EQ(ChatHistory::openURL(sessionID, platform::RunningApplication{}), std::nullopt);
}
