// Animation groups of panels on the virtual clock.

#include <cmath>

#include "platform/ui/Animation.h"
#include "ShellTestSupport.h"

using namespace platform;

namespace {

// Gives each test its own borderless panel, 80 points square at (100, 100). Time passes when a
// test advances the virtual loop, so values part-way through can be checked.
class AnimationTest : public ShellTest {
  protected:
    std::shared_ptr<ui::Panel> p = ui::Panel::make(gfx::Rect(100, 100, 80, 80), ui::style::borderless);
};

TEST_F(AnimationTest, AlphaFadeReachesZeroAndCompletesOnTheMainLoopAtItsDuration) {
    p->orderFrontRegardless();
    std::optional<double> completedAt;
    double alphaAtCompletion = -1;
    ui::animate(
        {0.18, ui::Timing::easeIn}, [&](ui::Animator& a) { a.setAlpha(*p, 0); },
        [&] {
            completedAt = elapsed();
            alphaAtCompletion = p->alpha();
        });
    EXPECT_DOUBLE_EQ(p->alpha(), 1);
    // Half of the 0.18 s. A linear fade would stand at 0.5 here, so a value above that shows the
    // ease-in.
    loop().advance(0.09);
    EXPECT_GT(p->alpha(), 0.5); // ease-in: slow at first
    EXPECT_LT(p->alpha(), 1);
    EXPECT_FALSE(completedAt);
    // The clock goes on to 0.29, past the end. The completion must still see 0.18, so it runs when
    // the animation is due and not at the end of the advance.
    loop().advance(0.2);
    ASSERT_TRUE(completedAt);
    EXPECT_NEAR(*completedAt, 0.18, 1e-9);
    EXPECT_DOUBLE_EQ(alphaAtCompletion, 0);
}

TEST_F(AnimationTest, AnimationsGoOnInTheEventTrackingMode) {
    bool done = false;
    ui::animate(
        {0.3, ui::Timing::easeOut}, [&](ui::Animator& a) { a.setFrame(*p, gfx::Rect(100, 112, 80, 80)); },
        [&] { done = true; });
    loop().advance(0.15, Mode::EventTracking);
    // minY goes from 100 to 112, so 106 is the linear half-way value at 0.15 of 0.3 s.
    EXPECT_GT(p->frame().minY(), 106); // ease-out: fast at first
    loop().advance(0.2, Mode::EventTracking);
    EXPECT_TRUE(done);
    EXPECT_EQ(p->frame(), gfx::Rect(100, 112, 80, 80));
}

TEST_F(AnimationTest, ANewerAnimationTakesOverAndTheOlderOneCompletesAtOnce) {
    std::vector<std::string> completions;
    ui::animate(
        {0.18}, [&](ui::Animator& a) { a.setAlpha(*p, 0); }, [&] { completions.push_back("out"); });
    loop().advance(0.1);
    double mid = p->alpha();
    ui::animate(
        {0.18}, [&](ui::Animator& a) { a.setAlpha(*p, 1); }, [&] { completions.push_back("in"); });
    // Draining lets no virtual time pass: the fade out is cut off after 0.1 of its 0.18 s, and its
    // completion arrives now because the new group has taken over the same alpha.
    loop().drain();
    EXPECT_EQ(completions, (std::vector<std::string>{"out"}));
    EXPECT_NEAR(p->alpha(), mid, 1e-9); // from the present value
    loop().advance(0.18);
    EXPECT_EQ(completions, (std::vector<std::string>{"out", "in"}));
    EXPECT_DOUBLE_EQ(p->alpha(), 1);

    // No duration: set at once, completion still on the loop.
    ui::animate(
        {0}, [&](ui::Animator& a) { a.setAlpha(*p, 0.5); }, [&] { completions.push_back("now"); });
    EXPECT_DOUBLE_EQ(p->alpha(), 0.5);
    // Still the two from before: the completion is not called from within animate(), even with a
    // duration of zero.
    EXPECT_EQ(completions.size(), 2u);
    loop().drain();
    EXPECT_EQ(completions.size(), 3u);

    ui::flushTransaction();
    EXPECT_EQ(shell().transactionFlushes(), 1);
}

TEST(TimingTest, CurvesKeepTheirEndsAndShapes) {
    for (auto t : {ui::Timing::linear, ui::Timing::easeIn, ui::Timing::easeOut, ui::Timing::easeInEaseOut,
                   ui::Timing::defaultTiming}) {
        EXPECT_DOUBLE_EQ(ui::timingProgress(t, 0), 0);
        EXPECT_DOUBLE_EQ(ui::timingProgress(t, 1), 1);
        // Progress past the end is held at 1, so a late tick cannot overshoot the target.
        EXPECT_DOUBLE_EQ(ui::timingProgress(t, 2), 1);
    }
    EXPECT_LT(ui::timingProgress(ui::Timing::easeIn, 0.5), 0.4);
    EXPECT_GT(ui::timingProgress(ui::Timing::easeOut, 0.5), 0.6);
    EXPECT_NEAR(ui::timingProgress(ui::Timing::easeInEaseOut, 0.5), 0.5, 1e-6);
}

} // namespace
