// A Chrome window whose page is closed to accessibility (tests/fixtures/desktops/
// chromium-closed.json): a capture, a binding or a revived field never takes the browser's own
// inputs, the page is opened with Chrome's accessibility interface switch, set once, and its
// input is found once the page shows.

#include "places/Place.h"
#include "places/SavedPlace.h"

#include "ax/TabsCache.h"
#include "platform/ax/Value.h"
#include "support/PlaceDesktopTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::ax::Element;
using platform::ax::Value;

constexpr platform::Pid chrome = 511;
const std::string switchSet = "set app 511 AXEnhancedUserInterface true";

class PlaceChromePageTest : public PlaceDesktopTest {
  protected:
    void SetUp() override {
        PlaceDesktopTest::SetUp();
        loadDesktop("chromium-closed.json");
    }

    std::string keyOf(const std::optional<Element>& e) const {
        return PlaceDesktopTest::keyOf(e, {"gpt.prompt", "gpt.omnibox", "gpt.find", "gpt.page"});
    }
    long switchSets() const {
        const auto all = desktop->requests();
        return std::count(all.begin(), all.end(), switchSet);
    }
    void focus(const std::string& key) { desktop->focus(desktop->find(key)); }
    SavedPlace saved() const {
        return SavedPlace("com.google.Chrome", "Google Chrome", "ChatGPT - Google Chrome - Alice",
                          "chatgpt.com", std::string("ChatGPT"), std::string("https://chatgpt.com/c/6810"));
    }
};

TEST_F(PlaceChromePageTest, ACaptureWhileThePageIsClosedTakesNoInputOfTheBrowser) {
    struct Case {
        std::string focused; // "" keeps the focus in the closed page
        bool withTab;
    };
    for (const auto& c : std::vector<Case>{{"", true},
                                           {"", false},
                                           {"gpt.omnibox", true},
                                           {"gpt.omnibox", false},
                                           {"gpt.find", true},
                                           {"gpt.find", false}}) {
        SCOPED_TRACE(c.focused + (c.withTab ? " with the tab" : " without the tab"));
        forgetPlaceState();
        loadDesktop("chromium-closed.json");
        if (!c.focused.empty()) focus(c.focused);
        const auto place = Place::current(c.withTab);
        ASSERT_TRUE(place);
        EXPECT_EQ(keyOf(place->field), "");
        EXPECT_EQ(place->title, "ChatGPT - Google Chrome - Alice");
        EXPECT_EQ(place->tab, c.withTab ? std::optional<std::string>("ChatGPT") : std::nullopt);
        // Only a pin, which takes the field, asks Chrome to open its page.
        EXPECT_EQ(switchSets(), c.withTab ? 1 : 0);
    }
}

TEST_F(PlaceChromePageTest, ThePageFieldIsFoundTwoSecondsAfterTheSwitchWhichIsSetOnce) {
    focus("gpt.omnibox");
    const double before = elapsed();
    ASSERT_TRUE(Place::current(true));
    const double after = elapsed();
    ASSERT_EQ(switchSets(), 1);
    ASSERT_LT(after - before, 0.5);

    // A second pin within the 2 s must not set the switch again: that would postpone the page.
    loop().advance(before + 1.0 - elapsed());
    ASSERT_TRUE(Place::current(true));
    EXPECT_EQ(switchSets(), 1);
    loop().advance(before + 1.9 - elapsed());
    EXPECT_EQ(keyOf(Place::current(true)->field), "");

    // The address bar still has the keyboard focus: the page's input is taken.
    loop().advance(after + 2.0 - elapsed());
    const auto place = Place::current(true);
    ASSERT_TRUE(place);
    EXPECT_EQ(keyOf(place->field), "gpt.prompt");
    EXPECT_EQ(place->title, "ChatGPT");
    EXPECT_EQ(place->tab, "ChatGPT");
    EXPECT_EQ(switchSets(), 1);
}

TEST_F(PlaceChromePageTest, TheSwitchIsLeftAloneWhileItReadsTrueAndSetOncePerProcess) {
    // Another tool turned it on: a pin neither sets it again nor turns it off.
    ASSERT_EQ(Element::application(chrome).setAttribute("AXEnhancedUserInterface", Value::boolean(true)),
              platform::ax::Error::success);
    desktop->clearRequests();
    ASSERT_TRUE(Place::current(true));
    ASSERT_TRUE(Place::find(saved(), true));
    EXPECT_TRUE(desktop->requests().size() > 0);
    for (const auto& request : desktop->requests())
        EXPECT_EQ(request.find("AXEnhancedUserInterface"), std::string::npos) << request;

    // Turned off for good after Tovira set it once: it is not set again in this process.
    forgetPlaceState();
    loadDesktop("chromium-closed.json");
    ASSERT_TRUE(Place::current(true));
    ASSERT_EQ(Element::application(chrome).setAttribute("AXEnhancedUserInterface", Value::boolean(false)),
              platform::ax::Error::success);
    loop().advance(3);
    ASSERT_TRUE(Place::current(true));
    ASSERT_TRUE(Place::find(saved(), true));
    EXPECT_EQ(switchSets(), 1);
}

TEST_F(PlaceChromePageTest, BindingAndRevivingTakeOnlyThePagesInput) {
    // Bound while the page is closed: the tab, no field; a binding without the field sets nothing.
    ASSERT_TRUE(Place::find(saved(), false));
    EXPECT_EQ(switchSets(), 0);
    auto found = Place::find(saved(), true);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->tabElement);
    EXPECT_EQ(keyOf(found->field), "");
    EXPECT_EQ(switchSets(), 1);

    // A field that is the address bar (the focused input, too) is no field of the place.
    focus("gpt.omnibox");
    Place place = *found;
    place.field = element("gpt.omnibox");
    place.reviveField();
    EXPECT_EQ(keyOf(place.field), "");
    place.tabElement.reset();
    place.field = element("gpt.omnibox");
    place.reviveField();
    EXPECT_EQ(keyOf(place.field), "");

    loop().advance(2);
    place.reviveField();
    EXPECT_EQ(keyOf(place.field), "gpt.prompt");
    found->reviveField();
    EXPECT_EQ(keyOf(found->field), "gpt.prompt");
}

} // namespace
