// The tab search around a field stops at its budget on a Slack-size messenger at 4 ms a call:
// however much judging remains after the walk (every selected-looking row read, the second walk
// for the row named above the field, the header read), the call returns within the budget plus
// the one call under way when the time ran out.

#include "ax/Tabs.h"

#include "platform/ax/Value.h"
#include "support/LargeMessenger.h"
#include "support/PlaceDesktopTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using platform::ax::Element;

class TabsTabBudgetTest : public PlaceDesktopTest {
  protected:
    void SetUp() override {
        PlaceDesktopTest::SetUp();
        desktop->addApp(support::largeMessenger(shape));
        desktop->activate(slack);
        (void)Element::application(slack).setAttribute("AXManualAccessibility",
                                                       platform::ax::Value::boolean(true));
        loop().advance(shape.gateDelay + 0.5);
        desktop->resetCalls();
    }

    static constexpr platform::Pid slack = 504;
    support::LargeMessengerShape shape;
};

TEST_F(TabsTabBudgetTest, TheSearchAroundAFieldEndsWithinItsBudget) {
    for (const double budget : {1.2, 0.4, 0.15}) {
        SCOPED_TRACE(budget);
        const Tabs::BudgetScope scope(budget);
        for (const bool withField : {true, false}) {
            SCOPED_TRACE(withField);
            std::optional<Element> field;
            if (withField) field = element("big.field");
            const std::uint64_t callsBefore = desktop->calls(slack);
            const double start = elapsed();
            (void)Tabs::tab(field, element("big.window"));
            const double spent = elapsed() - start;
            EXPECT_LE(spent, budget + shape.callCost + 1e-9);
            // Each call costs 4 ms: no more calls than the budget pays for, and one under way.
            EXPECT_LE(desktop->calls(slack) - callsBefore,
                      static_cast<std::uint64_t>(budget / shape.callCost) + 1);
        }
    }
    EXPECT_EQ(Tabs::budget, 0.4);
}

TEST_F(TabsTabBudgetTest, AFreeTreeIsStillSearchedWhole) {
    // At no cost per call the deadline never comes: the open row around the field is found.
    desktop->setCallCost(slack, 0);
    const Tabs::BudgetScope scope(1.2);
    const auto found = Tabs::tab(element("big.field"), element("big.window"));
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, element("big.row.0"));
    EXPECT_EQ(Tabs::label(*found), "general");
}

TEST_F(TabsTabBudgetTest, TheSearchByNameEndsWithinItsBudget) {
    // The search a refresh pass runs: the walk and the judging of every row it gathered stop
    // at the deadline, so a row far down the list is not reached within the budget.
    for (const double budget : {0.4, 0.15}) {
        SCOPED_TRACE(budget);
        const Tabs::BudgetScope scope(budget);
        for (const char* name : {"chat-250", "general", "no such chat"}) {
            SCOPED_TRACE(name);
            const std::uint64_t callsBefore = desktop->calls(slack);
            const double start = elapsed();
            const auto found = Tabs::find(name, element("big.window"));
            EXPECT_LE(elapsed() - start, budget + shape.callCost + 1e-9);
            EXPECT_LE(desktop->calls(slack) - callsBefore,
                      static_cast<std::uint64_t>(budget / shape.callCost) + 1);
            if (std::string(name) == "chat-250") {
                EXPECT_FALSE(found);
            }
        }
    }
}

TEST_F(TabsTabBudgetTest, AUsersSearchJudgesTheGatheredRowsOnItsAllowance) {
    // A user's request reads longer: the walk still stops at the budget, past the chat list,
    // and the rows it gathered are judged on the allowance, so the row far down is found.
    struct Case {
        const char* name;
        double allowance;
        bool found;
    };
    const Case cases[] = {
        {"chat-250", 12, true},      {"general", 12, true},  {"chat-299", 12, true},
        {"no such chat", 12, false}, {"chat-250", 2, false}, // too short to judge so many rows
        {"chat-250", 0.1, false},                            // never below the budget
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.allowance));
        const double start = elapsed();
        const auto found = Tabs::find(c.name, element("big.window"), c.allowance);
        const double spent = elapsed() - start;
        EXPECT_LE(spent, std::max(c.allowance, Tabs::budget) + shape.callCost + 1e-9);
        if (c.found) {
            ASSERT_TRUE(found);
            EXPECT_EQ(Tabs::label(*found), c.name);
        } else {
            EXPECT_FALSE(found);
        }
        RecordProperty(std::string(c.name) + ".seconds", std::to_string(spent));
    }
    EXPECT_EQ(Tabs::budget, 0.4);
}

TEST_F(TabsTabBudgetTest, TheWindowWalkEndsWithinItsBudget) {
    const double start = elapsed();
    (void)Tabs::all(element("big.window"));
    EXPECT_LE(elapsed() - start, Tabs::budget + shape.callCost + 1e-9);
}

} // namespace
