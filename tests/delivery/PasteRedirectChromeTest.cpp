// Delivery into a chat in Chrome whose page is closed to accessibility (tests/fixtures/desktops/
// chromium-closed.json): the words wait for the page and go into its input, or nowhere; never
// into the address bar, where Return would send them off as a search.

#include "delivery/PasteRedirect.h"

#include "ax/TabsCache.h"
#include "platform/log.h"
#include "support/PlaceDesktopTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr platform::Pid chrome = 511;
const std::string address = "chatgpt.com/c/6810";

class PasteRedirectChromeTest : public PlaceDesktopTest {
  protected:
    void SetUp() override {
        PlaceDesktopTest::SetUp();
        loadDesktop("chromium-closed.json");
        desktop->focus(desktop->find("gpt.omnibox")); // the user was in the address bar
    }

    // The pinned chat as a binding after a restart would give it, before any field was found.
    Place chat() {
        Place place(chrome, "Google Chrome", std::string("com.google.Chrome"), {}, element("gpt.window"),
                    "ChatGPT - Google Chrome - Alice");
        place.tab = "ChatGPT";
        return place;
    }

    // Runs a delivery to its end; the virtual seconds it took.
    double run(platform::Task<Delivered> task, bool expected) {
        const double start = elapsed();
        while (!task.isDone() && elapsed() - start < 30)
            loop().advance(0.01);
        loop().drain();
        EXPECT_TRUE(task.isDone());
        EXPECT_EQ(task.isDone() && task.result().reached, expected);
        return elapsed() - start;
    }

    std::string value(const char* key) { return desktop->text(desktop->find(key), "AXValue").value_or("-"); }
    long switchSets() const {
        const auto all = desktop->requests();
        return std::count(all.begin(), all.end(), "set app 511 AXEnhancedUserInterface true");
    }

    platform::CapturedLog log;
};

TEST_F(PasteRedirectChromeTest, TheWordsWaitForThePageAndGoIntoItsInput) {
    const double took = run(PasteRedirect::deliver("hello there", chat(), true), true);
    EXPECT_EQ(desktop->sent(chrome), std::vector<std::string>{"hello there"});
    EXPECT_EQ(value("gpt.omnibox"), address);
    EXPECT_GE(took, 2.0);
    EXPECT_LT(took, 3.5);
    EXPECT_EQ(switchSets(), 1);
}

TEST_F(PasteRedirectChromeTest, NothingIsTypedWhileThePageStaysClosed) {
    // Tovira turned the switch on earlier in this process and something turned it off for good.
    Tabs::notePageSwitchTurned(chrome);
    const double took = run(PasteRedirect::deliver("private words", chat(), true), false);
    EXPECT_GE(took, 3.0) << "the page is looked for during 3 s";
    EXPECT_LT(took, 4.5);
    EXPECT_TRUE(desktop->sent(chrome).empty());
    EXPECT_EQ(value("gpt.omnibox"), address);
    EXPECT_EQ(switchSets(), 0);
    EXPECT_TRUE(log.contains("deliver: no input found in the page, nothing typed"));
}

TEST_F(PasteRedirectChromeTest, AWindowManagerMoveJustBeforeTheDeliveryIsWaitedOut) {
    ASSERT_TRUE(run(PasteRedirect::deliver("first", chat(), true), true) >= 2.0);
    desktop->windowManagerMove(desktop->find("gpt.window"), {40, 33});
    ASSERT_EQ(element("gpt.window").copyAttribute("AXChildren")->asElements()->size(), 2u) << "page closed";
    const double took = run(PasteRedirect::deliver("second", chat(), true), true);
    EXPECT_GE(took, 2.0);
    EXPECT_EQ(desktop->sent(chrome), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(value("gpt.omnibox"), address);
    EXPECT_EQ(switchSets(), 1);
}

} // namespace
