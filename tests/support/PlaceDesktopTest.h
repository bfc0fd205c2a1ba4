#pragma once
// A place test on a fresh simulated desktop that starts from none of the place and tab state an
// earlier test left: no brand icons, no open tab cache, no Kimi chats seen, and the tab search on
// its usual budget.

#include "ax/TabsCache.h"
#include "ax/TabsWalk.h"
#include "chat/Kimi.h"
#include "places/Place.h"
#include "platform/workspace.h"
#include "support/DesktopTest.h"

#include <optional>
#include <string>
#include <vector>

class PlaceDesktopTest : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        Tabs::budget = 0.4;
    }

    // Forgets what earlier captures left behind: the brand icons, the open tab cache and the Kimi
    // chats seen, as a fresh start of the program would.
    static void forgetPlaceState() {
        Place::icons.clear();
        Tabs::resetOpenCache();
        Kimi::forgetSeen();
    }

    // A place on the window `window` of the front application, naming `tab`.
    Place placeOn(const std::string& window, std::string tab) {
        const auto front = platform::Workspace::frontmostApplication();
        Place place(front->processIdentifier(), front->localizedName().value_or(""),
                    front->bundleIdentifier(), {}, element(window),
                    desktop->text(desktop->find(window), "AXTitle").value_or(""));
        place.tab = std::move(tab);
        return place;
    }

    // The key of the node an element stands for: "" for nothing, "?" for none of the keys.
    std::string keyOf(const std::optional<platform::ax::Element>& e,
                      const std::vector<std::string>& keys) const {
        if (!e) return "";
        for (const auto& key : keys)
            if (desktop->find(key) && desktop->element(key) == *e) return key;
        return "?";
    }
};
