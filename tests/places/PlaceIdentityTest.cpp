// A place's identity, liveness, live names and brand key, on the typical applications.

#include "places/Place.h"

#include "ax/Tabs.h"
#include "chat/Kimi.h"
#include "platform/sim/Desktop.h"
#include "platform/text/Text.h"
#include "support/PlaceDesktopTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::ax::Element;
using platform::sim::node;

class PlaceIdentityTest : public PlaceDesktopTest {
  protected:
    // When nothing could be captured, the test is marked as failed but goes on with a blank place
    // of pid 0, so callers need no null check. With `withTab` the place also keeps the tab, row or
    // page in front; without it, it stands for the whole window.
    Place capture(bool withTab) {
        auto place = Place::current(withTab);
        EXPECT_TRUE(place);
        return place ? *place : Place(0, "", std::nullopt, {}, Element{}, "");
    }

    // A place of the given kind, built by hand.
    static Place made(std::optional<std::string> bundleID, std::string title,
                      std::optional<std::string> tab) {
        Place place(1, "Notes", std::move(bundleID), {}, Element{}, std::move(title));
        place.tab = std::move(tab);
        return place;
    }
};

// Two places are the same window when both the process and the window element agree. Each copy
// below changes one of the two, so each half is checked on its own; differing tabs do not count.
TEST_F(PlaceIdentityTest, SameWindow) {
    loadDesktop("chromium.json");
    const Place whole = capture(false);
    const Place pinned = capture(true);
    EXPECT_TRUE(pinned.sameWindow(whole)); // whatever their tabs
    EXPECT_TRUE(whole.sameWindow(pinned));

    Place elsewhere = whole;
    elsewhere.window = desktop->element(desktop->addWindow(whole.pid, node("AXWindow").title("Second")));
    EXPECT_FALSE(elsewhere.sameWindow(whole));
    Place otherProcess = whole;
    // The window element stays equal here, so the false answer comes from the pid alone.
    otherProcess.pid = whole.pid + 1;
    EXPECT_FALSE(otherProcess.sameWindow(whole));
}

// The place passed in tells which window is in front, while the pinned tab's state is read from
// its own element at the time of the call. That is why `front`, captured before the tab switch,
// can be used again after it.
TEST_F(PlaceIdentityTest, ShownInABrowser) {
    loadDesktop("chromium.json");
    const Place pinned = capture(true);
    ASSERT_TRUE(pinned.tabElement);
    const Place front = capture(false);
    const Place whole = capture(false);

    EXPECT_TRUE(whole.isShown(front, false)); // a whole window is shown whenever it is in front
    EXPECT_TRUE(pinned.isShown(front, false));
    EXPECT_TRUE(pinned.isShown(front, true));

    Place withoutElement = pinned;
    withoutElement.tabElement.reset();
    EXPECT_FALSE(withoutElement.isShown(front, true)); // never shown, even in its window

    // Another window of the same process in front is not enough, even for a place that covers a
    // whole window.
    Place otherWindow = front;
    otherWindow.window = desktop->element(desktop->addWindow(front.pid, node("AXWindow").title("Second")));
    EXPECT_FALSE(whole.isShown(otherWindow, true));

    // Another tab comes forward: the pinned tab, a radio button, is no longer shown.
    desktop->press(desktop->find("chrome.tab.gmail"));
    // The press takes effect after a delay on the virtual clock, so the selection needs time to
    // move.
    loop().advance(0.5);
    EXPECT_FALSE(pinned.isShown(front, true));
    EXPECT_FALSE(pinned.isShown(front, false));
    EXPECT_TRUE(whole.isShown(front, false));
}

TEST_F(PlaceIdentityTest, ShownSidebarRowOpenInTheHeader) {
    loadDesktop("messenger.json");
    capture(true); // opens the messenger's tree
    const Place pinned = capture(true);
    // Makes sure the second capture found the row; the checks below would otherwise run on a place
    // without an element.
    ASSERT_EQ(pinned.tabElement, desktop->element("slack.row.general"));
    const Place front = capture(false);
    EXPECT_TRUE(pinned.isShown(front, true));

    // The window title no longer names the row, so it is not selected; the header above the
    // field still shows its chat.
    desktop->rename(desktop->find("slack.window"), "Acme - Slack");
    // Guards the point of the test: with the row unselected, the next answer has to come from the
    // header.
    ASSERT_FALSE(Tabs::isSelected(*pinned.tabElement));
    EXPECT_TRUE(pinned.isShown(front, true));
    EXPECT_TRUE(pinned.isShown(front, false)); // the cached open state, computed now

    // Any other role needs to be selected.
    Place text = pinned;
    text.tabElement = desktop->element("slack.web");
    EXPECT_FALSE(text.isShown(front, true));
}

TEST_F(PlaceIdentityTest, ShownWarpTabByTheCleanedWindowTitle) {
    loadDesktop("warp.json");
    const Place pinned = capture(true);
    ASSERT_EQ(pinned.tab, "Fix the login flow — claude");
    // Without an element there is no selection to read, so the tab name is compared with the
    // window title. A leading glyph is dropped first: U+2733 or U+2807 before the name makes no
    // difference, while a small f in fix does.
    ASSERT_FALSE(pinned.tabElement);
    const Place front = capture(false);
    EXPECT_TRUE(pinned.isShown(front, false));

    desktop->rename(desktop->find("warp.window"), "\u2733 fix the login flow \u2014 claude"); // case matters
    EXPECT_FALSE(pinned.isShown(front, false));
    desktop->rename(desktop->find("warp.window"), "\u2807 Fix the login flow \u2014 claude"); // another glyph
    EXPECT_TRUE(pinned.isShown(front, false));
}

TEST_F(PlaceIdentityTest, ShownKimiPage) {
    loadDesktop("kimi.json");
    const Place pinned = capture(true);
    ASSERT_EQ(pinned.page, "work");
    const Place front = capture(false);
    EXPECT_TRUE(pinned.isShown(front, true));

    // The work page stays in front while this copy asks for a chat page, so it is not shown. Its
    // element is dropped because it belongs to the work task.
    Place chat = pinned;
    chat.page = "chat";
    chat.tab = "Trip ideas for May";
    chat.tabElement.reset();
    EXPECT_FALSE(chat.isShown(front, true));
}

// A place is gone when its window was destroyed or its process does not run, and not when the
// application fails to answer in time. Treating a slow application as closed would lose places
// that are still open.
TEST_F(PlaceIdentityTest, WindowGone) {
    loadDesktop("terminal.json");
    const Place place = capture(false);
    EXPECT_FALSE(place.windowGone());

    desktop->setStalled(place.pid, true); // the role copy times out: still alive
    EXPECT_FALSE(place.windowGone());
    desktop->setStalled(place.pid, false);

    Place closed = place;
    // A window made for this check can be removed while the one `place` holds stays open in the
    // same process, which shows that the answer follows the window and not the application.
    const auto window = desktop->addWindow(place.pid, node("AXWindow").title("Closing"));
    closed.window = desktop->element(window);
    desktop->remove(window);
    EXPECT_TRUE(closed.windowGone());
    EXPECT_FALSE(place.windowGone());

    // Comes after the other checks on this process, since they need it running.
    desktop->quit(place.pid);
    EXPECT_TRUE(place.windowGone());

    Place unknown = place;
    unknown.pid = 4242;
    EXPECT_TRUE(unknown.windowGone());
}

// refreshTitle() answers whether it changed anything in the place, so a repeated call with nothing
// new returns false. Title, address and tab name are followed separately, and each step below
// moves some of them and leaves the others.
TEST_F(PlaceIdentityTest, RefreshInABrowserKeepsTheAddressOfThePinnedTab) {
    loadDesktop("chromium.json");
    Place place = capture(true);
    place.field.reset(); // no web area to ask: the window's document is the address
    const std::string pulls = "https://github.com/acme/tovira/pulls";
    ASSERT_EQ(place.url->absoluteString(), pulls);

    // Without the page, the title is the window's.
    EXPECT_TRUE(place.refreshTitle());
    EXPECT_EQ(place.title, "Pull requests · acme/tovira - Google Chrome");
    EXPECT_FALSE(place.refreshTitle()); // nothing changed
    const auto window = desktop->find("chrome.window");

    // The window still shows the pinned tab: its document is taken.
    desktop->set(window, "AXDocument", std::string("https://github.com/acme/tovira/pulls?q=open"));
    // The title is the same as before, so this true comes from the new address alone.
    EXPECT_TRUE(place.refreshTitle());
    EXPECT_EQ(place.url->absoluteString(), "https://github.com/acme/tovira/pulls?q=open");
    EXPECT_EQ(place.title, "Pull requests · acme/tovira - Google Chrome");

    // Another tab in front: the title follows the window, the address stays.
    desktop->press(desktop->find("chrome.tab.gmail"));
    loop().advance(0.5);
    EXPECT_TRUE(place.refreshTitle());
    // Title and address part here. The window is now named after the mail tab, but taking its
    // document as well would turn the pinned tab's place into one for another page; the tab name
    // stays for the same reason.
    EXPECT_EQ(place.title, "Inbox (3) - alice@example.com - Gmail - Google Chrome");
    EXPECT_EQ(place.url->absoluteString(), "https://github.com/acme/tovira/pulls?q=open");
    EXPECT_EQ(place.tab, "Pull requests · acme/tovira");

    // An empty title is kept out, and so is a missing address.
    desktop->set(window, "AXTitle", std::string(""));
    // A number where an address belongs gives nothing to take, so the kept address and host
    // survive.
    desktop->set(window, "AXDocument", 1.0);
    EXPECT_FALSE(place.refreshTitle());
    EXPECT_EQ(place.title, "Inbox (3) - alice@example.com - Gmail - Google Chrome");
    EXPECT_EQ(place.url->absoluteString(), "https://github.com/acme/tovira/pulls?q=open");
    EXPECT_EQ(place.host, "github.com");
}

TEST_F(PlaceIdentityTest, RefreshFollowsThePageAroundTheField) {
    loadDesktop("chromium.json");
    // The field is kept this time, so the page around it is asked and not the window: the title
    // comes without the browser's name at the end.
    Place place = capture(false);
    const auto page = desktop->find("chrome.page.pulls");
    desktop->set(page, "AXTitle", std::string("Issues · acme/tovira"));
    // The login part before the host is left out of the address the place keeps.
    desktop->set(page, "AXURL", platform::sim::url("https://user:pw@github.com/acme/tovira/issues"));
    EXPECT_TRUE(place.refreshTitle());
    EXPECT_EQ(place.title, "Issues · acme/tovira");
    EXPECT_EQ(place.url->absoluteString(), "https://github.com/acme/tovira/issues");
    EXPECT_FALSE(place.refreshTitle());
}

TEST_F(PlaceIdentityTest, RefreshRenamesAKimiTask) {
    loadDesktop("kimi.json");
    Place place = capture(true);
    ASSERT_EQ(place.tab, "Refactor the parser");
    const std::string title = place.title;
    // Nothing differs right after the capture, so the true answer further down is due to the
    // rename.
    EXPECT_FALSE(place.refreshTitle());

    desktop->rename(desktop->find("kimi.task.parser"), "Parser rewrite");
    EXPECT_EQ(place.kimiName(), "Parser rewrite"); // the live name, before any refresh
    EXPECT_TRUE(place.refreshTitle());
    EXPECT_EQ(place.tab, "Parser rewrite");
    // Renaming a task reaches the tab name and leaves the window title as it was.
    EXPECT_EQ(place.title, title);
    EXPECT_FALSE(place.refreshTitle());

    // Not a work page: the kept row does not name it.
    Place chat = place;
    // The copy still holds the task's row. With another page kimiName() answers with the tab name
    // instead, so the rename to Third name below does not reach it.
    chat.page = "chat";
    EXPECT_EQ(chat.kimiName(), "Parser rewrite"); // its tab
    desktop->rename(desktop->find("kimi.task.parser"), "Third name");
    EXPECT_EQ(chat.kimiName(), "Parser rewrite");
}

TEST(PlaceNames, ShownTitle) {
    struct Case {
        std::string title;
        std::optional<std::string> tab;
        std::string shown;
    };
    // A tab name wins over the title and is used even when empty, so an empty tab gives an empty
    // text and not Notes. Without a tab, marks, dashes and spaces are cut from the start of the
    // title: ✳ Fix the login flow loses its mark, while 42 — answers begins with a digit and keeps
    // its dash. If nothing is left, the application's name is used.
    const std::vector<Case> cases = {
        {"✳ Fix the login flow", std::nullopt, "Fix the login flow"},
        {"(3) Inbox", "Inbox", "Inbox"},
        {"— ✳ ·  ", std::nullopt, "Notes"},
        {"", std::nullopt, "Notes"},
        {"", "", ""},
        {"42 — answers", std::nullopt, "42 — answers"},
        {"⠋ Café — done", std::nullopt, "Café — done"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Place place(1, "Notes", std::nullopt, {}, Element{}, c.title);
        place.tab = c.tab;
        EXPECT_EQ(place.shownTitle(), c.shown);
    }
}

TEST(PlaceNames, Normalized) {
    // What stands before the first letter or number goes and the rest is put in lower case, so a
    // trailing ✳ stays. The fraction ½ counts as a number and is kept, and Straße keeps its ß. The
    // last pair writes its first é as a letter with a separate accent and gets the
    // single-character form back.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"✳ Fix The Login", "fix the login"},
        {"  --Ünïcode ✳", "ünïcode ✳"},
        {"½ cup", "½ cup"},
        {"⠋⠙", ""},
        {"", ""},
        {"Straße", "straße"},
        {"e\u0301t\u00e9", "\u00e9t\u00e9"},
    };
    for (const auto& [text, normalized] : cases)
        EXPECT_EQ(Place::normalized(platform::text::sanitize(text)), normalized) << text;
}

TEST(PlaceNames, ShowsPinnedAndTakesOnlyWindow) {
    // A missing name fits even an empty title, while an empty name does not fit Inbox. Otherwise
    // the name has to occur in the title whatever its letter case, with ß equal to SS.
    EXPECT_TRUE(Place::showsPinned(std::nullopt, ""));
    EXPECT_TRUE(Place::showsPinned("inbox", "Inbox (3) - Gmail"));
    EXPECT_TRUE(Place::showsPinned("STRASSE", "Straße - Maps"));
    EXPECT_FALSE(Place::showsPinned("Docs", "Inbox (3) - Gmail"));
    EXPECT_FALSE(Place::showsPinned("", "Inbox"));

    // The two browsers answer false; the terminal, the editor and a place without a bundle
    // identifier answer true.
    EXPECT_FALSE(Place::takesOnlyWindow("com.google.Chrome"));
    EXPECT_FALSE(Place::takesOnlyWindow("com.apple.Safari"));
    EXPECT_TRUE(Place::takesOnlyWindow("com.apple.Terminal"));
    EXPECT_TRUE(Place::takesOnlyWindow("com.microsoft.VSCode"));
    EXPECT_TRUE(Place::takesOnlyWindow(std::nullopt));
}

TEST(PlaceNames, BrandKey) {
    struct Case {
        const char* name;
        std::optional<std::string> bundleID;
        std::string title;
        std::optional<std::string> tab, session, mark;
        std::optional<std::string> key;
    };
    // Outside a browser a session decides, so a terminal with the mark codex still gives
    // claudecode. In a browser the session is passed over and the same mark gives codex. Without
    // session and mark, the title is read together with the tab name: ✳ claude joined to alice —
    // zsh gives claudecode.
    const std::vector<Case> cases = {
        {"session in a terminal", "com.apple.Terminal", "zsh", std::nullopt, "abc", "codex", "claudecode"},
        {"session in an editor", "com.microsoft.VSCode", "x", std::nullopt, "abc", std::nullopt,
         "claudecode"},
        {"session in a browser takes the mark", "com.google.Chrome", "x", std::nullopt, "abc", "codex",
         "codex"},
        {"session in a browser takes the rules", "com.google.Chrome", "ChatGPT", std::nullopt, "abc",
         std::nullopt, "openai"},
        {"the mark", "com.apple.Terminal", "zsh", std::nullopt, std::nullopt, "gemini", "gemini"},
        {"the tab joins the title", "com.apple.Terminal", "alice — zsh", "✳ claude", std::nullopt,
         std::nullopt, "claudecode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Place place(1, "App", c.bundleID, {}, Element{}, c.title);
        place.tab = c.tab;
        place.sessionID = c.session;
        place.pinnedMark = c.mark;
        EXPECT_EQ(place.brandKey(), c.key);
    }
}

TEST(PlaceNames, TheKeptBrandKeyFollowsWhatItIsWorkedOutFrom) {
    // The key a place kept against the key of a new place with the same fields.
    auto fresh = [](const Place& like) {
        // Carries over the fields that the steps change; session and mark are left out because no
        // step sets them.
        Place place(like.pid, like.appName, like.bundleID, {}, like.window, like.title);
        place.tab = like.tab;
        return place.brandKey();
    };
    // Asked for its key right away, so that the first step already has a kept key to replace.
    Place place(1, "App", std::string("com.apple.Terminal"), {}, Element{}, "alice — zsh");
    (void)place.brandKey();
    // The steps build on each other, since `place` is not reset between them, and each has to end
    // in a key different from the one before it. Reordering or dropping a step can leave two
    // neighbours with the same key.
    const std::vector<std::pair<const char*, std::function<void(Place&)>>> steps = {
        {"a tab", [](Place& p) { p.tab = "✳ claude"; }},
        {"no tab", [](Place& p) { p.tab.reset(); }},
        {"a title", [](Place& p) { p.title = "gemini"; }},
        {"a name", [](Place& p) { p.appName = "Claude"; }},
        {"a bundle",
         [](Place& p) {
             p.appName = "App";
             p.bundleID = "com.openai.codex";
         }},
    };
    for (const auto& [what, change] : steps) {
        SCOPED_TRACE(what);
        // A copy shares what was kept; a change to either is worked out anew for that one.
        const Place before = place;
        // The copy was taken after the previous key had been worked out, so both places hold the
        // same kept key when this one changes.
        change(place);
        EXPECT_NE(place.brandKey(), before.brandKey());
        EXPECT_EQ(place.brandKey(), fresh(place));
        EXPECT_EQ(before.brandKey(), fresh(before));
    }
}

} // namespace
