// Terminal's tabs are windows, and every window of the tab group shows the whole tab bar. Finding
// a saved tab binds the window that shows it, showing a tab takes the window Terminal brings up,
// and no place is handed another tab's session: on the faithful desktop and its variants (only
// the front tab's window listed, no tab bar, a title whose size changes when the tab bar appears).

#include "places/Place.h"
#include "places/SavedPlace.h"

#include "platform/log.h"
#include "platform/sim/Desktop.h"
#include "support/PlaceDesktopTest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::ax::Element;
namespace sim = platform::sim;

constexpr platform::Pid terminal = 503;
const std::string zshTab = "~ — -zsh";
const std::string claudeTab = "Fix the login flow — claude";

class PlaceTabWindowsTest : public PlaceDesktopTest {
  protected:
    std::string keyOf(const std::optional<Element>& e) const {
        static const std::vector<std::string> keys = {
            "term.window",  "term.window.zsh",  "term.text.claude",    "term.text.zsh",   "term.tab.claude",
            "term.tab.zsh", "term.zsh.tab.zsh", "term.zsh.tab.claude", "term.window.new", "term.text.new"};
        return PlaceDesktopTest::keyOf(e, keys);
    }

    static SavedPlace saved(std::string title, std::optional<std::string> tab) {
        return SavedPlace("com.apple.Terminal", "Terminal", std::move(title), std::nullopt, std::move(tab));
    }

    Place placeOn(const std::string& window, std::optional<std::string> tab) {
        Place place(terminal, "Terminal", std::string("com.apple.Terminal"), {}, element(window),
                    desktop->text(desktop->find(window), "AXTitle").value_or(""));
        place.tab = std::move(tab);
        return place;
    }

    // Shows the place's tab to the end on the virtual clock; the answer and the seconds it took.
    std::pair<bool, double> show(Place& place) {
        const double start = elapsed();
        auto task = place.showTab(false);
        while (!task.isDone() && elapsed() - start < 30)
            loop().advance(0.005);
        EXPECT_TRUE(task.isDone());
        return {task.isDone() && task.result(), elapsed() - start};
    }

    platform::CapturedLog log;
};

TEST_F(PlaceTabWindowsTest, FindingBindsTheWindowThatShowsTheTabAndOnlyItsInput) {
    struct Case {
        std::string fixture;
        SavedPlace saved;
        std::string window, tabElement, field;
    };
    const SavedPlace zsh = saved("alice — -zsh — 120×40", zshTab);
    const SavedPlace claude = saved("alice — ✳ Fix the login flow — claude — 120×40", claudeTab);
    const std::vector<Case> cases = {
        // Both windows list both tabs: the zsh tab proves only its own window, where it is selected.
        {"terminal-windows.json", zsh, "term.window.zsh", "term.zsh.tab.zsh", "term.text.zsh"},
        {"terminal-windows.json", claude, "term.window", "term.tab.claude", "term.text.claude"},
        // Only the front tab's window is listed: it holds the zsh tab without showing it, so it is
        // bound without the claude session's input.
        {"terminal-windows-front.json", zsh, "term.window", "term.tab.zsh", ""},
        {"terminal-windows-front.json", claude, "term.window", "term.tab.claude", "term.text.claude"},
        // No tab bar: each tab is a window found by its title.
        {"terminal-windows-untabbed.json", saved("alice — -zsh — 120×40", std::nullopt), "term.window.zsh",
         "", "term.text.zsh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture + " " + c.saved.title);
        loadDesktop(c.fixture);
        const auto found = Place::find(c.saved, true);
        ASSERT_TRUE(found);
        EXPECT_EQ(keyOf(found->window), c.window);
        EXPECT_EQ(keyOf(found->tabElement), c.tabElement);
        EXPECT_EQ(keyOf(found->field), c.field);
    }
}

TEST_F(PlaceTabWindowsTest, ShowingTakesTheWindowTerminalBringsUp) {
    // The zsh place bound to the claude tab's window (its bar lists zsh too): pressing the tab
    // brings up the zsh window, which becomes the place's window with its own session's input.
    for (const std::string fixture : {"terminal-windows.json", "terminal-windows-front.json"}) {
        SCOPED_TRACE(fixture);
        loadDesktop(fixture);
        log.clear();
        Place place = placeOn("term.window", zshTab);
        place.tabElement = element("term.tab.zsh");
        place.field = element("term.text.claude");
        const auto [result, seconds] = show(place);
        EXPECT_TRUE(result);
        EXPECT_TRUE(place.shownVerified);
        EXPECT_EQ(keyOf(place.window), "term.window.zsh");
        EXPECT_EQ(keyOf(place.tabElement), "term.zsh.tab.zsh");
        EXPECT_EQ(keyOf(place.field), "term.text.zsh");
        EXPECT_LT(seconds, 0.1) << "nothing clicked, no wait for a bar that never marks the tab";
        EXPECT_TRUE(log.contains("tab ~ — -zsh: shown in its own window of the tab group, taken as the "
                                 "place's window"));
    }
}

TEST_F(PlaceTabWindowsTest, ATabNoWindowShowsGivesNoInput) {
    // The zsh tab's window is gone while the claude window's bar still lists the tab: pressing it
    // brings up nothing, and the claude session's input is not handed out in its place.
    loadDesktop("terminal-windows.json");
    desktop->remove(desktop->find("term.window.zsh"));
    Place place = placeOn("term.window", zshTab);
    place.field = element("term.text.claude");
    const auto [result, seconds] = show(place);
    EXPECT_TRUE(result);
    EXPECT_FALSE(place.shownVerified);
    EXPECT_EQ(keyOf(place.window), "term.window");
    EXPECT_FALSE(place.field);
    EXPECT_TRUE(log.contains("tab ~ — -zsh: no window of its tab group shows it, no input taken"));
}

TEST_F(PlaceTabWindowsTest, AWindowWhoseSizeInTheTitleChangesWhenTheTabBarAppears) {
    // The zsh window is Terminal's only tab: no tab bar, its title "— 80×24". Pinned then, the
    // place is the window itself.
    loadDesktop("terminal-windows-untabbed.json");
    desktop->remove(desktop->find("term.window"));
    const auto zshWindow = desktop->find("term.window.zsh");
    desktop->rename(zshWindow, "alice — -zsh — 80×24");
    loop().drain();
    auto pinned = Place::current(true);
    ASSERT_TRUE(pinned);
    EXPECT_EQ(pinned->tab, std::nullopt);
    EXPECT_EQ(keyOf(pinned->field), "term.text.zsh");
    const auto before = pinned->saved();
    ASSERT_TRUE(before);

    // A second tab opens in front: both windows show the tab bar, which takes a row from the zsh
    // window's session.
    auto bar = [](const std::string& key, bool zshSelected) {
        return sim::node("AXTabGroup")
            .id(key)
            .frame(200, 148, 1000, 26)
            .child(sim::node("AXRadioButton")
                       .subrole("AXTabButton")
                       .title(zshTab)
                       .value(zshSelected ? 1.0 : 0.0)
                       .frame(200, 148, 500, 26))
            .child(sim::node("AXRadioButton")
                       .subrole("AXTabButton")
                       .title("✳ Fix the login flow — claude")
                       .value(zshSelected ? 0.0 : 1.0)
                       .frame(700, 148, 500, 26));
    };
    desktop->addChild(zshWindow, bar("term.zsh.tabs", true));
    desktop->rename(zshWindow, "alice — -zsh — 80×23");
    desktop->addWindow(terminal,
                       sim::node("AXWindow")
                           .id("term.window.new")
                           .title("alice — ✳ Fix the login flow — claude — 80×23")
                           .frame(200, 120, 1000, 700)
                           .child(bar("term.new.tabs", false))
                           .child(sim::node("AXTextArea").id("term.text.new").frame(200, 174, 985, 646)));
    loop().drain();

    // The live place keeps its window and input, and takes the new title.
    Place live = *pinned;
    EXPECT_TRUE(show(live).first);
    EXPECT_EQ(keyOf(live.field), "term.text.zsh");
    EXPECT_TRUE(live.refreshTitle());
    EXPECT_EQ(live.title, "alice — -zsh — 80×23");

    // Found again by the title it has now, the place binds the zsh window. By the title it had
    // before (saved while Tovira did not run) it binds nothing, and so never the other tab's
    // window: the place waits.
    const auto now = live.saved();
    ASSERT_TRUE(now);
    const auto found = Place::find(*now, true);
    ASSERT_TRUE(found);
    EXPECT_EQ(keyOf(found->window), "term.window.zsh");
    EXPECT_EQ(keyOf(found->field), "term.text.zsh");
    EXPECT_FALSE(Place::find(*before, true));
}

} // namespace
