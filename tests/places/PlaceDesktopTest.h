#pragma once
// A place test on a fresh simulated desktop that starts from none of the place and tab state an
// earlier test left: no brand icons, no open tab cache, no Kimi chats seen, and the tab search on
// its usual budget.

#include "ax/Tabs.h"
#include "chat/Kimi.h"
#include "places/Place.h"
#include "support/DesktopTest.h"

#include <optional>
#include <string>
#include <vector>

class PlaceDesktopTest : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        Place::icons.clear();
        Tabs::resetOpenCache();
        Kimi::forgetSeen();
        Tabs::budget = 0.4;
    }

    // The key of the node an element stands for: "" for nothing, "?" for none of the keys.
    std::string keyOf(const std::optional<platform::ax::Element>& e, const std::vector<std::string>& keys) {
        if (!e) return "";
        for (const auto& key : keys)
            if (desktop->find(key) && desktop->element(key) == *e) return key;
        return "?";
    }
};
