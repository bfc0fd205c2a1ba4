// The hang watch: one report per stall of 2 s or more, made when the main
// thread answers again; none for a loop that keeps answering.

#include "analytics/HangWatch.h"

#include "support/RealLoopTest.h"
#include "support/VirtualLoopTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

class HangWatchTest : public VirtualLoopTest {
  protected:
    // The main thread is held up: time moves in 0.1 s steps and the watch's
    // queue keeps ticking, but nothing posted to the main loop runs.
    void stall(HangWatch& watch, double seconds) {
        for (long i = std::lround(seconds * 10); i > 0; --i) {
            platform::clock::pass(0.1);
            watch.runDueTicks();
        }
    }
    // The main thread answers: between 0.1 s steps it runs what was posted.
    void idle(HangWatch& watch, double seconds) {
        for (long i = std::lround(seconds * 10); i > 0; --i) {
            loop().advance(0.1);
            watch.runDueTicks();
            loop().drain();
        }
    }

    std::vector<std::int64_t> reports;
    HangWatch watch{[this](std::int64_t seconds) { reports.push_back(seconds); }, HangWatch::Ticks::byCaller};
};

TEST_F(HangWatchTest, AStallOfFiveAndAHalfSecondsGivesOneReport) {
    // Wherever the stall falls between two ticks.
    for (double offset : {0.0, 0.3, 0.5, 0.9}) {
        reports.clear();
        watch.start();
        idle(watch, 1.0 + offset);
        stall(watch, 5.5);
        idle(watch, 3);
        ASSERT_EQ(reports.size(), 1u) << offset;
        EXPECT_TRUE(reports[0] == 4 || reports[0] == 5) << offset << ": " << reports[0];
    }
}

TEST_F(HangWatchTest, ShortStallsAndABusyButAnsweringLoopGiveNone) {
    watch.start();
    idle(watch, 1.2);
    stall(watch, 1.9);
    idle(watch, 2);
    // Busy for 0.5 s at a time, answering in between, for 10 s.
    for (int turn = 0; turn < 20; ++turn) {
        stall(watch, 0.5);
        loop().drain();
    }
    idle(watch, 2);
    EXPECT_TRUE(reports.empty());
}

TEST_F(HangWatchTest, TwoStallsWithAnAnswerBetweenGiveTwoReports) {
    watch.start();
    idle(watch, 1.5);
    stall(watch, 5);
    idle(watch, 2);
    stall(watch, 5);
    idle(watch, 2);
    ASSERT_EQ(reports.size(), 2u);
    for (auto seconds : reports)
        EXPECT_TRUE(seconds == 4 || seconds == 5) << seconds;
}

TEST_F(HangWatchTest, StartingTwiceMakesOneQueue) {
    EXPECT_FALSE(watch.isStarted());
    watch.start();
    watch.start();
    EXPECT_EQ(watch.queuesMade(), 1);
    HangWatch own{[](std::int64_t) {}};
    own.start();
    own.start();
    EXPECT_EQ(own.queuesMade(), 1);
}

TEST_F(HangWatchTest, AProbeOfADestroyedWatchDoesNothing) {
    auto gone = std::make_unique<HangWatch>([this](std::int64_t s) { reports.push_back(s); },
                                            HangWatch::Ticks::byCaller);
    gone->start();
    stall(*gone, 3.5); // a probe waits on the main loop
    gone.reset();
    loop().drain();
    EXPECT_TRUE(reports.empty());
}

// On the real clock, with the watch's own queue thread.
using HangWatchRealTest = RealLoopTest;

TEST_F(HangWatchRealTest, AStalledMainThreadIsReportedOnceWhenItAnswers) {
    std::vector<std::int64_t> reports;
    HangWatch watch{[&](std::int64_t seconds) { reports.push_back(seconds); }};
    watch.start();
    loop().runFor(0.2);
    auto began = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(4000));
    for (int i = 0; i < 200 && reports.empty(); ++i)
        loop().runFor(0.01);
    double stalled = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // The main loop answers for a while: nothing more.
    loop().runFor(1.5);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_GE(reports[0], 2);
    EXPECT_LE(static_cast<double>(reports[0]), stalled);
}

} // namespace
