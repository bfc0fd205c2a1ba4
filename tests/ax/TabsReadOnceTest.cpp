// One walk asks each attribute of each element at most once, on the fixture
// desktops and on a strip of many tabs; the calls of a walk grow with the
// elements it visits.

#include "ax/Tabs.h"

#include "platform/ax/Value.h"
#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/workspace.h"
#include "support/DesktopTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::ax::Element;
using platform::sim::node;
using platform::sim::NodeDescription;

class TabsReadOnce : public DesktopTest {
  protected:
    // Runs `walk` once and checks that it read no attribute of any element of
    // the application twice; gives the calls it made.
    std::uint64_t readsOnce(platform::Pid pid, const std::string& what, const std::function<void()>& walk) {
        desktop->resetCalls();
        walk();
        for (const auto& [read, count] : desktop->attributeReads(pid))
            EXPECT_EQ(count, 1u) << what << ": node " << read.first << " " << read.second;
        return desktop->calls(pid);
    }
};

TEST_F(TabsReadOnce, EveryWalkOfTheFixtureDesktops) {
    const char* desktops[] = {"assistant.json", "chromium.json",  "discord.json",   "editor.json",
                              "iterm2.json",    "kimi.json",      "messenger.json", "safari.json",
                              "terminal.json",  "warp-tabs.json", "warp.json"};
    int walked = 0;
    for (const char* name : desktops) {
        loadDesktop(name);
        for (const auto& app : platform::Workspace::runningApplications()) {
            const platform::Pid pid = app.processIdentifier();
            const Element application = Element::application(pid);
            (void)application.setAttribute("AXManualAccessibility", platform::ax::Value::boolean(true));
            loop().advance(2); // trees behind a gate appear
            const auto read = application.copyAttribute("AXWindows");
            const auto windows = read.ok() ? read->asElements() : std::nullopt;
            if (!windows) continue;
            for (const Element& window : *windows) {
                const std::string where = std::string(name) + " pid " + std::to_string(pid);
                std::vector<Element> found;
                readsOnce(pid, where + " all", [&] { found = Tabs::all(window); });
                readsOnce(pid, where + " tab", [&] { (void)Tabs::tab(std::nullopt, window); });
                for (const Element& chat : found) {
                    const auto label = Tabs::label(chat);
                    if (!label) continue;
                    readsOnce(pid, where + " find " + *label, [&] { (void)Tabs::find(*label, window); });
                    readsOnce(pid, where + " findAny " + *label,
                              [&] { (void)Tabs::findAny(*label, window); });
                    readsOnce(pid, where + " field " + *label,
                              [&] { (void)Tabs::field(chat, std::nullopt, window); });
                }
                ++walked;
            }
        }
    }
    EXPECT_GE(walked, 11);
}

// A strip of n tabs with a close button each, beside a page of texts.
NodeDescription stripWindow(int tabs) {
    NodeDescription strip = node("AXTabGroup").frame(0, 30, 4000, 40);
    for (int i = 0; i < tabs; ++i)
        strip.child(node("AXRadioButton")
                        .id("tab" + std::to_string(i))
                        .title("Tab " + std::to_string(i))
                        .frame(50.0 * i, 30, 50, 40)
                        .child(node("AXButton").description("Close")));
    NodeDescription page = node("AXWebArea").frame(0, 80, 1500, 800);
    for (int p = 0; p < 10; ++p)
        page.child(node("AXStaticText").value("Paragraph " + std::to_string(p)));
    return node("AXWindow").id("window").title("Window").frame(0, 0, 1500, 900).child(strip).child(page);
}

TEST_F(TabsReadOnce, AStripCostsTheSameCallsPerTabHoweverLong) {
    // Each tab is looked at from its strip's shortcut test too: the calls per
    // added tab stay the same whether the strip holds 10 or 100 tabs.
    std::vector<std::uint64_t> calls;
    for (int tabs : {10, 20, 100}) {
        freshDesktop();
        platform::sim::AppDescription app;
        app.bundleID = "com.example.browser";
        app.name = "Browser";
        app.windows.push_back(stripWindow(tabs));
        const platform::Pid pid = desktop->addApp(std::move(app));
        const Element window = element("window");
        std::vector<Element> found;
        calls.push_back(
            readsOnce(pid, "all over " + std::to_string(tabs) + " tabs", [&] { found = Tabs::all(window); }));
        EXPECT_EQ(found.size(), static_cast<std::size_t>(tabs));
        readsOnce(pid, "find over " + std::to_string(tabs) + " tabs",
                  [&] { EXPECT_EQ(Tabs::find("Tab 7", window), element("tab7")); });
    }
    const std::uint64_t perTab = (calls[1] - calls[0]) / 10;
    EXPECT_EQ(calls[2] - calls[1], 80 * perTab);
    EXPECT_LE(perTab, 10u);
}

TEST_F(TabsReadOnce, AMemoReadsTogetherWhatItDoesNotHoldAndKeepsAStripsLabels) {
    platform::sim::AppDescription app;
    app.bundleID = "com.example.browser";
    app.name = "Browser";
    app.windows.push_back(stripWindow(3));
    const platform::Pid pid = desktop->addApp(std::move(app));
    const Element tab = element("tab1");
    Tabs::Memo memo;
    const std::uint64_t calls = readsOnce(pid, "together", [&] {
        EXPECT_EQ(memo.string(tab, "AXTitle"), "Tab 1");
        memo.readTogether(tab, Tabs::tabAttributes);
        memo.readTogether(tab, Tabs::tabAttributes);
        for (const std::string_view name : Tabs::tabAttributes)
            (void)memo.attribute(tab, name);
    });
    EXPECT_EQ(calls, 2u) << "the title, then the others in one call";
    for (const std::string_view name : Tabs::tabAttributes) {
        const auto alone = tab.copyAttribute(name);
        EXPECT_EQ(memo.attribute(tab, name).error(), alone.error()) << name;
        if (alone.ok()) {
            EXPECT_EQ(*memo.attribute(tab, name), *alone) << name;
        }
    }

    // A strip's labels are worked out once per memo, each tab read in one call.
    desktop->resetCalls();
    const auto& strip = Tabs::strip(element("tab0"), memo);
    EXPECT_EQ(strip, (std::vector<std::string>{"Tab 0", "Tab 1", "Tab 2"}));
    EXPECT_EQ(desktop->calls(pid), 4u) << "the tab, the strip's children and role, the two other tabs";
    desktop->resetCalls();
    EXPECT_EQ(&Tabs::strip(element("tab2"), memo), &strip);
    EXPECT_EQ(desktop->calls(pid), 0u) << "every tab of the strip was read with it";

    // Past its deadline a memo reads nothing more.
    Tabs::Memo late(platform::clock::continuous());
    desktop->resetCalls();
    late.readTogether(tab, Tabs::tabAttributes);
    EXPECT_EQ(late.attribute(tab, "AXRole").error(), platform::ax::Error::cannotComplete);
    EXPECT_EQ(desktop->calls(pid), 0u);
}

// Two passes run as two timers due at one time: what the first read answers the second only when
// the loop ran nothing in between (no posted work, no other timer, no return to the loop's
// caller), nothing during the first pass, and the first pass only read.
TEST_F(TabsReadOnce, AMomentMemoServesOnlyTheNextPassOfTheSameMoment) {
    enum class Between { nothing, postedWork, timer, caller, workDuringFirst, firstActed };
    struct Case {
        const char* what;
        Between between;
        bool removed;        // what runs in between closes the window
        std::uint64_t calls; // the calls of the second pass
    };
    const Case cases[] = {
        {"nothing", Between::nothing, false, 0},
        {"posted work", Between::postedWork, true, 1},
        {"a timer of the same moment", Between::timer, true, 1},
        {"the loop's caller", Between::caller, true, 1},
        {"work run during the first pass", Between::workDuringFirst, false, 1},
        {"the first pass acted", Between::firstActed, false, 1},
    };
    for (const Case& c : cases) {
        freshDesktop();
        const platform::Pid pid = addApp(node("AXGroup"));
        const Element window = element("Notes.window");
        auto closeWindow = [&] { desktop->remove(desktop->find("Notes.window")); };
        Tabs::MomentMemo moment;
        std::optional<platform::ax::Error> second;
        std::uint64_t calls = 0;

        auto& loop = this->loop();
        loop.addTimer(1, false, [&] {
            Tabs::Memo& memo = moment.begin();
            EXPECT_TRUE(memo.attribute(window, "AXRole").ok()) << c.what;
            if (c.between == Between::postedWork) loop.post(closeWindow);
            if (c.between == Between::workDuringFirst) {
                loop.post([] {});
                loop.drain();
            }
            moment.end(c.between != Between::firstActed);
        });
        if (c.between == Between::timer) loop.addTimer(1, false, closeWindow);
        loop.addTimer(c.between == Between::caller ? 2 : 1, false, [&] {
            desktop->resetCalls();
            second = moment.begin().attribute(window, "AXRole").error();
            calls = desktop->calls(pid);
            moment.end(true);
        });
        loop.advance(1);
        if (c.between == Between::caller) {
            closeWindow();
            loop.advance(1);
        }
        ASSERT_TRUE(second) << c.what;
        EXPECT_EQ(*second == platform::ax::Error::invalidUIElement, c.removed) << c.what;
        EXPECT_EQ(calls, c.calls) << c.what;
    }
}

} // namespace
