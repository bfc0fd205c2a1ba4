/*
 * Tests the run loop's posted work, timers, modes and stopping. Most tests use the virtual clock,
 * where advance() and runFor() carry time from one due timer to the next, so firing counts and
 * times can be stated exactly. The last three use the real clock and other threads, and there the
 * run has to start before the threads are joined, since it is the main thread that does what they
 * post. Callbacks write to locals captured by reference, so each test keeps those alive for as
 * long as the loop may call back.
 */
#include "platform/loop/RunLoop.h"
#include "platform/loop/Clock.h"
#include "support/RealLoopTest.h"
#include "support/VirtualLoopTest.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using platform::Mode;
using platform::RunLoop;

class RunLoopTest : public VirtualLoopTest {};

TEST_F(RunLoopTest, PostedWorkRunsInOrderIncludingWhatItPosts) {
    std::vector<std::string> ran;
    loop().post([&] {
        ran.push_back("a");
        // Work posted during a drain joins the end of the queue, behind "b", and still runs in the
        // same drain.
        loop().post([&] { ran.push_back("c"); });
    });
    loop().post([&] { ran.push_back("b"); });
    EXPECT_TRUE(ran.empty()) << "post never runs at once";
    loop().drain();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(elapsed(), 0.0);
}

TEST_F(RunLoopTest, PostedWorkWaitsForItsMode) {
    std::vector<std::string> ran;
    loop().post([&] { ran.push_back("default"); }, Mode::Default);
    loop().post([&] { ran.push_back("tracking"); }, Mode::EventTracking);
    loop().post([&] { ran.push_back("common"); }, Mode::Common);
    // Work for another mode is held, not dropped: "default" stays queued here and runs in the next
    // drain.
    loop().drain(Mode::EventTracking);
    EXPECT_EQ(ran, (std::vector<std::string>{"tracking", "common"}));
    loop().drain(Mode::Default);
    EXPECT_EQ(ran, (std::vector<std::string>{"tracking", "common", "default"}));
}

TEST_F(RunLoopTest, TimersFireAtTheirTimeNotBefore) {
    int once = 0, every = 0;
    loop().addTimer(0.5, false, [&] { ++once; });
    auto repeating = loop().addTimer(0.2, true, [&] { ++every; });
    // Just short of 0.5 s, the repeating timer has fired at 0.2 and 0.4.
    loop().advance(0.499);
    EXPECT_EQ(once, 0);
    EXPECT_EQ(every, 2);
    loop().advance(0.001);
    EXPECT_EQ(once, 1);
    // Time is now 10.5 s, and 10.5 / 0.2 = 52.5 gives 52 whole intervals.
    loop().advance(10);
    EXPECT_EQ(once, 1) << "a one-shot timer fires once";
    EXPECT_EQ(every, 52);
    loop().cancel(repeating);
    loop().cancel(repeating); // unknown ids are ignored
    loop().cancel(987654);
    loop().advance(1);
    EXPECT_EQ(every, 52);
    EXPECT_DOUBLE_EQ(elapsed(), 11.5) << "advance ends at start + seconds";
}

TEST_F(RunLoopTest, TimersAndPostsFireInTimeOrderWithTheClockAtEachDueTime) {
    std::vector<std::pair<std::string, double>> fired;
    auto note = [&](std::string name) { fired.push_back({name, elapsed()}); };
    loop().addTimer(0.3, false, [&] { note("c"); });
    loop().addTimer(0.1, false, [&] {
        note("a");
        // Work posted by a timer runs before the next timer, at the same time.
        loop().post([&] { note("a-posted"); });
        // Set at 0.1 for 0.1 later, this falls due at 0.2 together with "b-tie-first". Equal times
        // fire in the order the timers were added, and this one was added last.
        loop().addTimer(0.1, false, [&] { note("b-tie-second"); });
    });
    loop().addTimer(0.2, false, [&] { note("b-tie-first"); });
    loop().advance(1);
    std::vector<std::pair<std::string, double>> expected = {
        {"a", 0.1}, {"a-posted", 0.1}, {"b-tie-first", 0.2}, {"b-tie-second", 0.2}, {"c", 0.3}};
    ASSERT_EQ(fired.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(fired[i].first, expected[i].first);
        // Due times are sums of doubles, so they are compared with a tolerance while the order is
        // exact.
        EXPECT_NEAR(fired[i].second, expected[i].second, 1e-9) << fired[i].first;
    }
}

TEST_F(RunLoopTest, TimerModes) {
    struct Case {
        Mode timerMode;
        Mode loopMode;
        int firings;
    };
    // A timer fires if its mode equals the loop's or if either of them is Common. In 5.5 s a 1 s
    // timer is due at 1, 2, 3, 4 and 5, hence 5 firings or none.
    const Case cases[] = {
        {Mode::Default, Mode::Default, 5},       {Mode::Default, Mode::EventTracking, 0},
        {Mode::Common, Mode::EventTracking, 5},  {Mode::Common, Mode::Default, 5},
        {Mode::EventTracking, Mode::Default, 0}, {Mode::EventTracking, Mode::Common, 5},
    };
    for (const auto& c : cases) {
        // Drops the previous case's repeating timer, which would otherwise call back into
        // variables that no longer exist.
        loop().reset();
        int fired = 0;
        Mode seen = Mode::Default;
        loop().addTimer(
            1, true,
            [&] {
                ++fired;
                seen = loop().currentMode();
            },
            c.timerMode);
        loop().advance(5.5, c.loopMode);
        EXPECT_EQ(fired, c.firings) << int(c.timerMode) << " in " << int(c.loopMode);
        // A callback sees the mode the loop was run in, not the timer's own: a Common timer in an
        // event-tracking run sees EventTracking.
        if (fired) {
            EXPECT_EQ(seen, c.loopMode);
        }
    }
    EXPECT_EQ(loop().currentMode(), Mode::Default) << "not running means Default";
}

TEST_F(RunLoopTest, HeldBackRepeatingTimerFiresOnceWhenItsModeRunsAgain) {
    std::vector<double> at;
    loop().addTimer(1, true, [&] { at.push_back(elapsed()); });
    // The firings due at 1, 2 and 3 s are held back, and later make up one late firing instead of
    // three.
    loop().advance(3.5, Mode::EventTracking); // a menu is tracked for 3.5 s
    EXPECT_TRUE(at.empty());
    loop().advance(1.0);
    // Once at once (late), then back on its own schedule at 4 s.
    ASSERT_EQ(at.size(), 2u);
    EXPECT_NEAR(at[0], 3.5, 1e-9);
    EXPECT_NEAR(at[1], 4.0, 1e-9);

    // A one-shot timer held back the same way fires once, late.
    int late = 0;
    loop().addTimer(0.1, false, [&] { ++late; });
    loop().advance(1, Mode::EventTracking);
    // The timer fell due during the tracked second, so a drain is enough to fire it, with no more
    // time passing.
    loop().drain();
    EXPECT_EQ(late, 1);
}

TEST_F(RunLoopTest, DrainFiresTimersAlreadyDueWithoutMovingTime) {
    int fired = 0;
    loop().addTimer(0, false, [&] { ++fired; });
    loop().addTimer(0.25, false, [&] { ++fired; });
    loop().drain();
    EXPECT_EQ(fired, 1);
    // Moving the clock directly fires nothing. The loop looks for due timers when it is next
    // drained or run.
    platform::clock::pass(0.25); // time spent inside a call
    EXPECT_EQ(fired, 1);
    loop().drain();
    EXPECT_EQ(fired, 2);
    EXPECT_DOUBLE_EQ(elapsed(), 0.25);
}

TEST_F(RunLoopTest, TimerMayCancelItselfAndOthers) {
    int a = 0, b = 0;
    // Declared first so the callback below can capture it. Both ids are read when that timer
    // fires, by which time the two addTimer calls have returned.
    RunLoop::TimerId other = 0;
    RunLoop::TimerId self = loop().addTimer(0.1, true, [&] {
        ++a;
        loop().cancel(self);
        loop().cancel(other);
    });
    other = loop().addTimer(0.2, false, [&] { ++b; });
    // At 0.1 the first timer cancels itself while its own callback is running, and cancels the
    // other before that one is due at 0.2.
    loop().advance(1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
}

TEST_F(RunLoopTest, ZeroIntervalRepeatingTimerDoesNotSpin) {
    int fired = 0;
    loop().addTimer(0, true, [&] { ++fired; });
    // An interval of 0 must still let time advance, or this call would never return. The upper
    // bound equals one firing at once plus one every 0.1 ms over 1 ms.
    loop().advance(0.001);
    EXPECT_GT(fired, 1);
    EXPECT_LE(fired, 11);
}

TEST_F(RunLoopTest, ResetForgetsTimersAndPostedWork) {
    int ran = 0;
    loop().addTimer(0.1, false, [&] { ++ran; });
    loop().addTimer(
        0.1, true, [&] { ++ran; }, Mode::Common);
    loop().post([&] { ++ran; });
    loop().post([&] { ++ran; }, Mode::EventTracking);
    loop().reset();
    loop().advance(1);
    // A second drain, in another mode, looks for leftovers that the default mode would merely have
    // held back.
    loop().drain(Mode::Common);
    EXPECT_EQ(ran, 0);
}

TEST_F(RunLoopTest, VirtualRunForStopsEarlyOnStop) {
    int ticks = 0;
    loop().addTimer(
        0.5, true,
        [&] {
            if (++ticks == 3) loop().stop();
        },
        Mode::Common);
    // Ticks come at 0.5, 1.0 and 1.5 s, and the third one stops the run with 8.5 s unused.
    loop().runFor(10, Mode::EventTracking);
    EXPECT_EQ(ticks, 3);
    EXPECT_NEAR(elapsed(), 1.5, 1e-9) << "a stopped run does not carry time on";
    // stop() while nothing runs is ignored.
    loop().stop();
    // The earlier stop() left nothing behind to end this run. It goes from 1.5 to 2.5 s and adds
    // the ticks at 2.0 and 2.5.
    loop().runFor(1);
    EXPECT_EQ(ticks, 5);
}

// --- real clock and real threads ------------------------------------------------

TEST_F(RealLoopTest, PostAndWaitFromOtherThreadsRunsOnTheMainThread) {
    const auto mainId = std::this_thread::get_id();
    std::atomic<int> done{0};
    std::atomic<int> wrongThread{0};
    // Each thread writes its own element and the main thread reads them after joining, so no lock
    // is needed.
    std::vector<int> answers(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            EXPECT_FALSE(loop().isMainThread());
            for (int i = 0; i < 50; ++i) {
                // Blocks this thread until the main loop has run the function, then returns its
                // result. The value is unique to thread and round, 3007 for t = 3 and i = 7, so a
                // mixed-up answer would be noticed.
                int v = loop().postAndWait([&, t, i] {
                    if (std::this_thread::get_id() != mainId) ++wrongThread;
                    return t * 1000 + i;
                });
                answers[t] += v == t * 1000 + i ? 1 : 0;
            }
            loop().postAndWait([] {}); // void works too
            // The atomic count lets exactly one thread see 8, the last to finish. It posts the
            // stop instead of calling it, so the stop happens inside the run, where it counts.
            if (++done == 8) loop().post([&] { loop().stop(); });
        });
    // Joining first would deadlock: the threads wait for work that this run performs.
    loop().run();
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrongThread, 0);
    for (int a : answers)
        EXPECT_EQ(a, 50);
    // From the main thread it runs at once.
    EXPECT_EQ(loop().postAndWait([] { return 7; }), 7);
}

TEST_F(RealLoopTest, PostsFromOneThreadKeepTheirOrder) {
    std::vector<int> seen;
    std::thread producer([&] {
        for (int i = 0; i < 1000; ++i)
            loop().post([&seen, i] { seen.push_back(i); });
        // Posted last by the same thread, so if order is kept the loop stops after the thousandth
        // number is in.
        loop().post([&] { loop().stop(); });
    });
    loop().run();
    producer.join();
    ASSERT_EQ(seen.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(seen[i], i);
}

TEST_F(RealLoopTest, RunBlocksUntilTimersAndStopFromAnotherThread) {
    int fired = 0;
    // Taken before the timer is added, so the time measured covers the timer's whole schedule.
    const double start = platform::clock::continuous();
    loop().addTimer(0.02, true, [&] { ++fired; });
    loop().runFor(0.11);
    const double took = platform::clock::continuous() - start;
    EXPECT_GE(took, 0.11);
    // Only one firing is demanded, though five intervals fit into 0.11 s, because a busy machine
    // may merge late ones.
    EXPECT_GE(fired, 1);
    // A loaded machine returns late: the bound is the time that really passed.
    // Each firing takes its own slot on the timer's schedule, so there are at
    // most as many firings as whole intervals passed.
    EXPECT_LE(fired, static_cast<int>(std::floor(took / 0.02 + 1e-9)))
        << "a repeating timer fires at most once per interval that passed (" << took << " s)";

    // An idle run wakes up for a stop from another thread.
    std::thread stopper([] {
        // Gives the main thread time to fall asleep in its run. If it starts late, the posted stop
        // simply waits in the queue.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop().post([] { loop().stop(); });
    });
    // The stop was posted without a mode and still runs here, so such posts are not tied to the
    // default mode.
    loop().run(Mode::EventTracking);
    stopper.join();
    EXPECT_EQ(loop().currentMode(), Mode::Default);
}
