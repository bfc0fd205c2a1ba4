// The tab search around a field stops at its budget on a Slack-size messenger at 4 ms a call:
// however much judging remains after the walk (every selected-looking row read, the second walk
// for the row named above the field, the header read), the call returns within the budget plus
// the one call under way when the time ran out.

#include "ax/Tabs.h"

#include "platform/ax/Value.h"
#include "support/LargeMessenger.h"
#include "support/PlaceDesktopTest.h"

#include <gtest/gtest.h>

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

TEST_F(TabsTabBudgetTest, TheWindowWalkEndsWithinItsBudget) {
    const double start = elapsed();
    (void)Tabs::all(element("big.window"));
    EXPECT_LE(elapsed() - start, Tabs::budget + shape.callCost + 1e-9);
}

} // namespace
