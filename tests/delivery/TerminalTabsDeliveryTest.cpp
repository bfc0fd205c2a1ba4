// Delivery into a Terminal tab whose tabs are windows: the words and the Return reach the pinned
// tab's own shell session, never the session of the tab in front, on the faithful desktop and its
// variants.

#include "delivery/PasteRedirect.h"
#include "places/Place.h"
#include "places/SavedPlace.h"
#include "platform/defaults.h"
#include "support/PlaceDesktopTest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::ax::Value;

class TerminalTabsDeliveryTest : public PlaceDesktopTest {
  protected:
    void SetUp() override {
        PlaceDesktopTest::SetUp();
        platform::Defaults::useInMemoryStandardForTesting();
    }

    bool run(platform::Task<Delivered> task) {
        const double start = elapsed();
        while (!task.isDone() && elapsed() - start < 30)
            loop().advance(0.001);
        loop().drain();
        EXPECT_TRUE(task.isDone());
        return task.isDone() && task.result().reached;
    }

    std::string value(const std::string& key) {
        auto r = element(key).copyAttribute("AXValue");
        return r.ok() ? r->asText().value_or("<not text>") : "<error>";
    }
};

TEST_F(TerminalTabsDeliveryTest, TheZshTabsWordsGoToItsOwnSession) {
    struct Case {
        std::string fixture;
        std::optional<std::string> tab; // the saved tab (none: pinned as a window)
    };
    const std::vector<Case> cases = {
        {"terminal-windows.json", std::string("~ — -zsh")},
        {"terminal-windows-front.json", std::string("~ — -zsh")},
        {"terminal-windows-untabbed.json", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        forgetPlaceState();
        loadDesktop(c.fixture);
        // The claude session in front holds a half-typed line of the user's.
        desktop->set(desktop->find("term.text.claude"), "AXValue", std::string("half-typed"));
        const SavedPlace zsh("com.apple.Terminal", "Terminal", "alice — -zsh — 120×40", std::nullopt, c.tab);
        const auto place = Place::find(zsh, true);
        ASSERT_TRUE(place);

        EXPECT_TRUE(run(PasteRedirect::deliver("ls -la", *place, true, std::nullopt, {}, false)));
        EXPECT_EQ(desktop->sent(503), std::vector<std::string>{"ls -la"});
        EXPECT_EQ(value("term.text.claude"), "half-typed");
        EXPECT_EQ(value("term.text.zsh"), "");
    }
}

TEST_F(TerminalTabsDeliveryTest, ATabNoWindowShowsIsNotTypedIntoTheTabInFront) {
    // The zsh tab's window is gone while the claude window's bar still lists the tab; the tile's
    // place was bound to the claude window with that session's input.
    loadDesktop("terminal-windows.json");
    desktop->set(desktop->find("term.text.claude"), "AXValue", std::string("half-typed"));
    desktop->remove(desktop->find("term.window.zsh"));
    Place place(503, "Terminal", std::string("com.apple.Terminal"), {}, element("term.window"),
                "alice — ✳ Fix the login flow — claude — 120×40");
    place.tab = "~ — -zsh";
    place.tabElement = element("term.tab.zsh");
    place.field = element("term.text.claude");

    EXPECT_FALSE(run(PasteRedirect::deliver("rm -rf build", place, true, std::nullopt, {}, false)));
    EXPECT_TRUE(desktop->sent(503).empty());
    EXPECT_EQ(value("term.text.claude"), "half-typed");
}

} // namespace
