/*
 * Tests the process-wide clock in its two states. A virtual clock starts at set values and moves
 * when pass() is called, carrying the wall, continuous, media and uptime readings along together;
 * the real clock runs by itself and ignores pass().
 */
#include "platform/loop/Clock.h"

#include <cmath>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace clk = platform::clock;

// The clock is global state, so each test hands it back real, even after a failed assertion.
class ClockTest : public ::testing::Test {
  protected:
    void TearDown() override { clk::useReal(); }
};

TEST_F(ClockTest, VirtualClocksStartTogetherAndMoveOnlyThroughPass) {
    clk::useVirtual(1'700'000'000.0);
    ASSERT_TRUE(clk::isVirtual());
    EXPECT_EQ(clk::now(), 1'700'000'000.0);
    EXPECT_EQ(clk::continuous(), 1000.0);
    EXPECT_EQ(clk::mediaTime(), 1000.0);
    // The same 1000 s as the readings above, in whole nanoseconds.
    EXPECT_EQ(clk::uptimeNanos(), 1'000'000'000'000ull);

    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(clk::continuous(), 1000.0) << "real time must not leak into the virtual clock";

    clk::pass(2.5);
    EXPECT_DOUBLE_EQ(clk::now(), 1'700'000'002.5);
    EXPECT_DOUBLE_EQ(clk::continuous(), 1002.5);
    EXPECT_DOUBLE_EQ(clk::mediaTime(), 1002.5);
    EXPECT_EQ(clk::uptimeNanos(), 1'002'500'000'000ull);

    // Nothing moves time backwards or breaks it.
    for (double odd : {-1.0, std::nan(""), 0.0})
        clk::pass(odd);
    EXPECT_DOUBLE_EQ(clk::continuous(), 1002.5);
    // An endless step still moves time forward, but by a finite amount, so later sums stay usable.
    clk::pass(INFINITY);
    EXPECT_TRUE(std::isfinite(clk::continuous()));
    EXPECT_GT(clk::continuous(), 1002.5);

    // Switching to virtual again starts over.
    clk::useVirtual();
    EXPECT_EQ(clk::now(), 1'800'000'000.0);
    EXPECT_EQ(clk::continuous(), 1000.0);
}

// 4 threads × 1000 steps × 1 ms add 4 s to the starting 1000 s. Comparing whole nanoseconds would
// show a single lost update or piled-up rounding.
TEST_F(ClockTest, PassIsExactAcrossThreads) {
    clk::useVirtual();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 1000; ++i)
                clk::pass(0.001);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(clk::uptimeNanos(), 1'004'000'000'000ull);
}

TEST_F(ClockTest, RealClocksAdvanceAndPassDoesNothing) {
    clk::useVirtual();
    clk::useReal();
    EXPECT_FALSE(clk::isVirtual());
    double wall = clk::now();
    EXPECT_GT(wall, 1'600'000'000.0); // after 2020
    double before = clk::continuous();
    std::uint64_t upBefore = clk::uptimeNanos();
    double mediaBefore = clk::mediaTime();
    clk::pass(3600);
    // Lets real time move on, so the strict comparisons below hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GT(clk::continuous(), before);
    // The 60 s bound leaves room for a slow machine, yet is far below the 3600 s that pass() would
    // have added.
    EXPECT_LT(clk::continuous(), before + 60);
    EXPECT_GT(clk::uptimeNanos(), upBefore);
    EXPECT_GT(clk::mediaTime(), mediaBefore);
    EXPECT_LT(clk::now(), wall + 60);
}
