// Tab names that change while the tab stays: Chrome's tab states and memory amounts, VS Code's
// preview tabs, and what the cleaning does not reach (another language, a page's unread count).

#include "places/Place.h"
#include "places/SavedPlace.h"

#include "ax/Tabs.h"
#include "platform/workspace.h"
#include "support/PlaceDesktopTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::ax::Element;
using platform::ax::Value;

const std::string gmail = "Inbox (3) - alice@example.com - Gmail";

class PlaceTabNamesTest : public PlaceDesktopTest {
  protected:
    bool show(Place& place) {
        auto task = place.showTab(false);
        for (int step = 0; step < 2000 && !task.isDone(); ++step)
            loop().advance(0.005);
        EXPECT_TRUE(task.isDone());
        return task.isDone() && task.result();
    }

    long presses(const std::string& key) {
        const auto all = desktop->requests();
        return std::count(all.begin(), all.end(), "AXPress " + key);
    }

    std::optional<std::string> label(const std::string& key) { return Tabs::label(element(key)); }
};

TEST_F(PlaceTabNamesTest, ATabIsFoundAndShownWhateverStateItsNameCarries) {
    struct Case {
        std::string fixture, window, tab, key;
    };
    // Pinned and playing; en dashes and recording; crashed; a network error; an unread count
    // first; VS Code's "Place.h, preview".
    const std::vector<Case> cases = {
        {"chromium-names.json", "chrome.window", "Radio Paradise", "chrome.tab.radio"},
        {"chromium-names.json", "chrome.window", "Standup", "chrome.tab.meet"},
        {"chromium-names.json", "chrome.window", "Roadmap - Google Docs", "chrome.tab.docs"},
        {"chromium-names.json", "chrome.window", "News", "chrome.tab.news"},
        {"chromium-names.json", "chrome.window", "(3) Inbox", "chrome.tab.fastmail"},
        {"editor-real.json", "code.window", "Place.h", "code.tab.place"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        forgetPlaceState();
        loadDesktop(c.fixture);
        Element::application(desktop->frontPid()).setAttribute("AXManualAccessibility", Value::boolean(true));
        loop().advance(3);
        EXPECT_EQ(label(c.key), c.tab);
        Place place = placeOn(c.window, c.tab);
        desktop->clearRequests();
        EXPECT_TRUE(show(place));
        EXPECT_TRUE(place.shownVerified);
        EXPECT_EQ(place.tabElement, element(c.key));
        EXPECT_EQ(presses(c.key), 1);
    }
}

TEST_F(PlaceTabNamesTest, MemoryAmountsChurnWhileTheTabKeepsItsName) {
    loadDesktop("chromium-names.json");
    const auto gmailTab = desktop->find("chrome.tab.gmail");
    const auto window = desktop->find("chrome.window");
    EXPECT_EQ(label("chrome.tab.gmail"), gmail);

    // Saved with the window title of the moment; later the amounts change in the tab and window.
    const SavedPlace saved("com.google.Chrome", "Google Chrome",
                           gmail + " - High memory usage - 1.2 GB - Google Chrome - Alice", "mail.google.com",
                           gmail);
    auto bound = Place::find(saved, false);
    ASSERT_TRUE(bound);
    desktop->rename(gmailTab, gmail + " - Memory usage - 1.4 GB");
    desktop->rename(window, gmail + " - High memory usage - 1.4 GB - Google Chrome - Alice");
    loop().drain();
    EXPECT_EQ(label("chrome.tab.gmail"), gmail);
    EXPECT_TRUE(bound->refreshTitle()) << "the window title follows the amount";
    EXPECT_EQ(bound->shownTitle(), gmail) << "the name shown does not";
    const auto again = Place::find(saved, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->tabElement, element("chrome.tab.gmail"));

    // A name saved with the states in it still finds its tab: it is cleaned when compared.
    const SavedPlace old("com.google.Chrome", "Google Chrome", "Radio Paradise - Google Chrome - Alice",
                         std::nullopt, std::string("Radio Paradise - Pinned - Audio playing"));
    const auto radio = Place::find(old, false);
    ASSERT_TRUE(radio);
    EXPECT_EQ(radio->tabElement, element("chrome.tab.radio"));
}

TEST_F(PlaceTabNamesTest, WhatTheCleaningDoesNotReach) {
    // Chrome in German words the states its own way: they stay in the name, and a changed
    // amount is a new name. The strip tells it as a rename in place, which a pinned chat follows
    // while Tovira runs; a name saved before the change no longer finds its tab.
    loadDesktop("chromium-names-de.json");
    const std::string radio = "Radio Paradise - Angepinnt - Audiowiedergabe - Speichernutzung - 48 MB";
    EXPECT_EQ(label("chrome.tab.radio"), radio);
    const auto before = Tabs::strip(element("chrome.tab.radio"));
    desktop->rename(desktop->find("chrome.tab.radio"),
                    "Radio Paradise - Angepinnt - Audiowiedergabe - Speichernutzung - 52 MB");
    loop().drain();
    const auto renamed = label("chrome.tab.radio");
    ASSERT_TRUE(renamed);
    EXPECT_TRUE(Tabs::isRename(before, Tabs::strip(element("chrome.tab.radio")), radio, *renamed));
    EXPECT_FALSE(Tabs::find(radio, element("chrome.window")));

    // A page that puts its unread count first renames its tab with every new message, in any
    // language.
    loadDesktop("chromium-names.json");
    EXPECT_EQ(label("chrome.tab.fastmail"), "(3) Inbox");
    const auto strip = Tabs::strip(element("chrome.tab.fastmail"));
    desktop->rename(desktop->find("chrome.tab.fastmail"), "(4) Inbox – Memory usage – 97 MB");
    loop().drain();
    EXPECT_EQ(label("chrome.tab.fastmail"), "(4) Inbox");
    EXPECT_TRUE(Tabs::isRename(strip, Tabs::strip(element("chrome.tab.fastmail")), "(3) Inbox", "(4) Inbox"));
    EXPECT_FALSE(Tabs::find("(3) Inbox", element("chrome.window")));
}

} // namespace
