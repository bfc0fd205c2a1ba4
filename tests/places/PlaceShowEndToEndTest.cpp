// A browser tab, a messenger chat and a terminal tab are pinned from the front
// window, the user moves on to other tabs and to another application, and each
// pinned place is brought forward again the way a click on its bubble does it:
// focus, a short pause, then its tab or chat shown.

#include "places/Place.h"

#include "ax/AXRead.h"
#include "ax/Tabs.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/sim/Desktop.h"
#include "support/DesktopTest.h"
#include "support/MergedDesktop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::sim::Desktop;

using merged::finder;

class PlaceShowEndToEndTest : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        desktop = merged::desktop({"chromium", "messenger", "terminal"});
        ASSERT_TRUE(desktop);
        Desktop::install(desktop);
    }

    // The user brings an application forward and presses one of its tabs or rows.
    void userOpens(platform::Pid pid, const std::string& key) {
        desktop->activate(pid);
        desktop->press(desktop->find(key));
        loop().advance(0.5);
    }

    // What a click on the place's bubble does: focus it, and 0.03 s later show
    // its tab or chat. The answer of the show.
    bool bringBack(Place& place) {
        place.focus();
        loop().advance(0.03);
        auto task = place.showTab(true);
        for (int step = 0; step < 2000 && !task.isDone(); ++step)
            loop().advance(0.005);
        EXPECT_TRUE(task.isDone());
        return task.isDone() && task.result();
    }

    platform::CapturedLog log;
};

TEST_F(PlaceShowEndToEndTest, PinnedTabsAndChatsComeBackFromBehindAnotherApplication) {
    struct Pin {
        platform::Pid pid;
        std::string window;
        std::string pinned;   // the tab or row the user pins
        std::string leaveFor; // the one the user opens afterwards
        std::string title;    // the window title while the pinned one shows
    };
    const std::vector<Pin> pins = {
        {501, "chrome.window", "chrome.tab.pulls", "chrome.tab.gmail",
         "Pull requests · acme/tovira - Google Chrome"},
        {504, "slack.window", "slack.row.design", "slack.row.random", "design-team (Channel) - Acme - Slack"},
        {503, "term.window", "term.tab.zsh", "term.tab.claude", "alice — -zsh — 120×40"},
    };

    // Pin each place while it is in front.
    std::vector<Place> places;
    for (const auto& pin : pins) {
        userOpens(pin.pid, pin.pinned);
        auto app = platform::RunningApplication::withProcessIdentifier(pin.pid);
        auto place = Place::current(true, app);
        ASSERT_TRUE(place) << pin.pinned;
        ASSERT_TRUE(place->tab) << pin.pinned;
        EXPECT_EQ(place->window, desktop->element(pin.window));
        places.push_back(*place);
    }
    // The user moves on inside each application, then to Finder.
    for (const auto& pin : pins)
        userOpens(pin.pid, pin.leaveFor);
    desktop->activate(finder);
    ASSERT_EQ(desktop->frontPid(), finder);

    for (std::size_t i = 0; i < pins.size(); ++i) {
        const Pin& pin = pins[i];
        Place& place = places[i];
        ASSERT_FALSE(Tabs::isSelected(desktop->element(pin.pinned))) << pin.pinned;

        EXPECT_TRUE(bringBack(place)) << pin.pinned;
        EXPECT_TRUE(place.shownVerified) << pin.pinned;
        EXPECT_EQ(desktop->frontPid(), pin.pid) << pin.pinned;
        const auto application = platform::ax::Element::application(pin.pid);
        EXPECT_EQ(AXRead::element(application, "AXFocusedWindow"), desktop->element(pin.window))
            << pin.pinned;
        EXPECT_TRUE(Tabs::isSelected(desktop->element(pin.pinned))) << pin.pinned;
        EXPECT_FALSE(Tabs::isSelected(desktop->element(pin.leaveFor))) << pin.pinned;
        EXPECT_EQ(AXRead::string(desktop->element(pin.window), "AXTitle"), pin.title) << pin.pinned;
        EXPECT_EQ(place.tabElement, desktop->element(pin.pinned)) << pin.pinned;

        // Back behind Finder before the next one.
        desktop->activate(finder);
    }
}

} // namespace
