/*
 * Checks how coroutine tasks start, suspend, resume, cancel and free their frames. All but the
 * last two cases run on a loop with virtual time: a task runs inside the call that creates it up
 * to its first wait, and the test then moves the clock with advance or runs what is already due
 * with drain. Tasks report through vectors owned by the test body, so order and timing can be
 * compared exactly. The last case uses the real loop and threads, to see that results return to
 * the main thread.
 */
#include "platform/loop/Task.h"
#include "platform/loop/Lifetime.h"
#include "support/RealLoopTest.h"
#include "support/VirtualLoopTest.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using platform::background;
using platform::currentTaskCancelled;
using platform::detached;
using platform::Task;

namespace {

// Counts how many of these are alive, to see coroutine frames being freed.
struct FrameProbe {
    static inline int alive = 0;
    FrameProbe() { ++alive; }
    FrameProbe(const FrameProbe&) { ++alive; }
    ~FrameProbe() { --alive; }
};

// The name is taken by value, so it is kept in the frame across the wait. The vector is only
// referred to and has to outlive the task.
Task<void> sleepAndNote(double seconds, std::vector<std::string>& notes, std::string name) {
    FrameProbe probe;
    co_await platform::sleep(seconds);
    notes.push_back(name);
}

Task<int> answerAfter(double seconds, int answer) {
    co_await platform::sleep(seconds);
    co_return answer;
}

} // namespace

class TaskTest : public VirtualLoopTest {
  protected:
    void SetUp() override {
        VirtualLoopTest::SetUp();
        FrameProbe::alive = 0;
    }
};

TEST_F(TaskTest, SleepResumesOnlyOnceItsTimeHasPassed) {
    std::vector<std::string> notes;
    auto task = sleepAndNote(0.15, notes, "woke");
    EXPECT_FALSE(task.isDone());
    // Turning the loop without moving time must not wake the sleeper. 0.149 is just short of the
    // 0.15 asked for, and the further 0.001 reaches it.
    loop().drain();
    loop().advance(0.149);
    EXPECT_TRUE(notes.empty());
    EXPECT_FALSE(task.isDone());
    loop().advance(0.001);
    EXPECT_EQ(notes, std::vector<std::string>{"woke"});
    EXPECT_TRUE(task.isDone());
    EXPECT_EQ(FrameProbe::alive, 0) << "a finished frame is freed";
}

TEST_F(TaskTest, TaskStartsEagerlyAndRunsToItsFirstSuspension) {
    std::vector<std::string> notes;
    // The coroutine lambdas here take what they need as parameters, not captures: parameters are
    // copied into the coroutine frame, while captures stay in the closure, a temporary gone at the
    // end of this statement. Here nothing suspends, so the result is there as soon as the call
    // returns.
    auto task = [](std::vector<std::string>& n) -> Task<int> {
        n.push_back("started");
        co_return 3;
    }(notes);
    EXPECT_EQ(notes, std::vector<std::string>{"started"});
    ASSERT_TRUE(task.isDone());
    EXPECT_EQ(task.result(), 3);
}

TEST_F(TaskTest, SleepsAndTimersInterleaveInTimeOrder) {
    std::vector<std::string> notes;
    // The expected order follows due time, not creation: 0.1, 0.2, 0.2, 0.3. The two at 0.2 keep
    // the order in which they were scheduled, timer first.
    auto a = sleepAndNote(0.3, notes, "sleep 0.3");
    loop().addTimer(0.2, false, [&] { notes.push_back("timer 0.2"); });
    auto b = sleepAndNote(0.1, notes, "sleep 0.1");
    auto c = sleepAndNote(0.2, notes, "sleep 0.2"); // same time as the timer, scheduled later
    loop().advance(1);
    EXPECT_EQ(notes, (std::vector<std::string>{"sleep 0.1", "timer 0.2", "sleep 0.2", "sleep 0.3"}));
}

TEST_F(TaskTest, CancelledSleepReturnsAtOnceAndTheTaskGoesOn) {
    std::vector<std::string> notes;
    auto task = [](std::vector<std::string>& n) -> Task<void> {
        n.push_back(currentTaskCancelled() ? "cancelled" : "running");
        co_await platform::sleep(60);
        n.push_back(currentTaskCancelled() ? "cancelled" : "running");
        co_await platform::sleep(60); // a later sleep returns at once too
        n.push_back("after second sleep");
    }(notes);
    loop().advance(1);
    EXPECT_EQ(notes.size(), 1u);
    // Cancelling does not unwind the task: it ends the current wait early and sets a flag that the
    // body may read. The 60-second waits therefore cost no virtual time, and the clock still reads
    // 1.0 at the end.
    task.cancel();
    EXPECT_TRUE(task.isCancelled());
    EXPECT_EQ(notes.size(), 1u) << "the resume comes on the next turn of the loop";
    loop().drain();
    EXPECT_EQ(notes, (std::vector<std::string>{"running", "cancelled", "after second sleep"}));
    EXPECT_TRUE(task.isDone());
    EXPECT_DOUBLE_EQ(elapsed(), 1.0);
    EXPECT_FALSE(currentTaskCancelled()) << "outside any task";
}

TEST_F(TaskTest, AwaitingATaskGivesItsResult) {
    auto parent = []() -> Task<int> {
        int a = co_await answerAfter(0.5, 20);
        // Awaiting a finished task does not suspend.
        auto done = []() -> Task<int> { co_return 1; }();
        int b = co_await done;
        int c = co_await done; // a task can be awaited again
        co_return a + b + c;
    }();
    loop().advance(0.4);
    EXPECT_FALSE(parent.isDone());
    loop().advance(0.1);
    ASSERT_TRUE(parent.isDone());
    EXPECT_EQ(parent.result(), 22);
}

TEST_F(TaskTest, SeveralTasksAwaitingOneAllResumeInOrder) {
    std::vector<std::string> notes;
    auto shared = answerAfter(1, 5);
    // Each waiter holds its own copy of the handle in its frame, and the copies refer to one
    // running task. Its single answer goes to all three, in the order they began to wait.
    auto waiter = [](Task<int> t, std::vector<std::string>& n, std::string name) -> Task<void> {
        int v = co_await t;
        n.push_back(name + "=" + std::to_string(v));
    };
    auto w1 = waiter(shared, notes, "first");
    auto w2 = waiter(shared, notes, "second");
    auto w3 = waiter(shared, notes, "third");
    loop().advance(1);
    EXPECT_EQ(notes, (std::vector<std::string>{"first=5", "second=5", "third=5"}));
}

TEST_F(TaskTest, CancellingTheParentCancelsTheAwaitedChild) {
    std::vector<std::string> notes;
    Task<int> child;
    auto parent = [](Task<int>& childOut, std::vector<std::string>& n) -> Task<void> {
        childOut = answerAfter(100, 9);
        int v = co_await childOut;
        n.push_back("child gave " + std::to_string(v));
        co_await platform::sleep(100);
        n.push_back("parent done");
    }(child, notes);
    loop().advance(1);
    // The cancel reaches the child's 100-second sleep as well as the parent's later one. The child
    // still gives its 9, and both end with the clock at 1.
    parent.cancel();
    EXPECT_TRUE(child.isCancelled());
    loop().drain();
    EXPECT_EQ(notes, (std::vector<std::string>{"child gave 9", "parent done"}));
    EXPECT_TRUE(child.isDone());
    EXPECT_DOUBLE_EQ(elapsed(), 1.0);

    // A task cancelled before it awaits a child passes the cancel on as well.
    auto late = []() -> Task<int> {
        co_await platform::sleep(1);
        int v = co_await answerAfter(100, 4);
        co_return v;
    }();
    // The cancel arrives during the first sleep, before the child exists. The child, started
    // afterwards, must still skip its 100 seconds for the drain alone to finish it.
    late.cancel();
    loop().drain();
    EXPECT_TRUE(late.isDone());
    EXPECT_EQ(late.result(), 4);
}

TEST_F(TaskTest, CancellingTheChildLeavesTheParentAlone) {
    std::vector<std::string> notes;
    auto child = answerAfter(5, 1);
    auto parent = [](Task<int> c, std::vector<std::string>& n) -> Task<void> {
        co_await c;
        n.push_back(currentTaskCancelled() ? "parent cancelled" : "parent running");
    }(child, notes);
    child.cancel();
    loop().drain();
    EXPECT_EQ(notes, std::vector<std::string>{"parent running"});
    EXPECT_FALSE(parent.isCancelled());
}

TEST_F(TaskTest, BackgroundInlineIsDeterministic) {
    std::vector<std::string> notes;
    const auto mainId = std::this_thread::get_id();
    auto task = [](std::vector<std::string>& n, std::thread::id mainId) -> Task<std::string> {
        // On the virtual loop the work runs on the calling thread, inside the await, and just the
        // resume is queued. So the first piece has run before the call returns, and the second
        // waits for the drain.
        auto text = co_await background([&n, mainId] {
            n.push_back(std::this_thread::get_id() == mainId ? "work inline" : "work elsewhere");
            return std::string("read");
        });
        co_await background([&n] { n.push_back("void work"); });
        n.push_back("resumed");
        co_return text;
    }(notes, mainId);
    EXPECT_EQ(notes, std::vector<std::string>{"work inline"}) << "resumes on a later turn";
    loop().drain();
    EXPECT_EQ(notes, (std::vector<std::string>{"work inline", "void work", "resumed"}));
    ASSERT_TRUE(task.isDone());
    EXPECT_EQ(task.result(), "read");
}

TEST_F(TaskTest, DetachedAnswersOnTheMainLoop) {
    std::vector<int> answers;
    bool voidDone = false;
    detached([] { return 41; }, [&](int v) { answers.push_back(v + 1); });
    detached([] {}, [&] { voidDone = true; });
    EXPECT_TRUE(answers.empty());
    loop().drain();
    EXPECT_EQ(answers, std::vector<int>{42});
    EXPECT_TRUE(voidDone);
}

TEST_F(TaskTest, DroppedTaskRunsOnAndFreesItsFrame) {
    std::vector<std::string> notes;
    // The returned handle is destroyed at the end of this statement. The frame must not go with
    // it: the count is still 1, and drops to 0 when the sleep is over and the body ends.
    sleepAndNote(0.5, notes, "still ran");
    EXPECT_EQ(FrameProbe::alive, 1);
    loop().advance(1);
    EXPECT_EQ(notes, std::vector<std::string>{"still ran"});
    EXPECT_EQ(FrameProbe::alive, 0);
}

TEST_F(TaskTest, ResetFreesSuspendedFramesAndTheirWaiters) {
    std::vector<std::string> notes;
    auto waiter = [](std::vector<std::string>& n) -> Task<void> {
        FrameProbe probe;
        co_await sleepAndNote(10, n, "never");
        n.push_back("never either");
    }(notes);
    auto bg = []() -> Task<void> {
        FrameProbe probe;
        co_await background([] { return 1; });
    }();
    // The three are the waiter, the sleepAndNote frame it awaits, and bg, which has its work done
    // but its resume still queued. Advancing 20 afterwards passes the 10-second mark, to show that
    // no timer is left to wake a destroyed frame.
    EXPECT_EQ(FrameProbe::alive, 3);
    loop().reset();
    EXPECT_EQ(FrameProbe::alive, 0);
    EXPECT_FALSE(waiter.isDone());
    loop().advance(20);
    EXPECT_TRUE(notes.empty());
}

TEST_F(TaskTest, CancelAfterTheSleepEndedChangesNothingButTheFlag) {
    std::vector<std::string> notes;
    auto task = sleepAndNote(0.1, notes, "woke");
    loop().advance(0.1);
    task.cancel();
    loop().drain();
    EXPECT_EQ(notes, std::vector<std::string>{"woke"});
    EXPECT_TRUE(task.isCancelled());
    Task<int> empty;
    empty.cancel();
    EXPECT_FALSE(empty.isDone());
}

namespace {

// An object whose member task notes into the object itself after each wait.
struct Owner {
    Task<void> noteAfter(double seconds) {
        // Taken while the owner still exists and kept in the frame. After the wait `this` may
        // point to freed memory, so the handle is tested before a member is touched.
        const auto life = life_.weak();
        co_await platform::sleep(seconds);
        if (!life) co_return;
        notes.push_back(seconds);
    }
    std::vector<double> notes;
    // Declared last, so destroyed first: weak handles have expired before notes goes.
    platform::Lifetime life_;
};

} // namespace

TEST_F(TaskTest, AMemberTaskWhoseOwnerIsGoneEndsQuietly) {
    EXPECT_FALSE(platform::Lifetime::Weak{}) << "a handle of no owner";
    auto owner = std::make_unique<Owner>();
    const auto life = owner->life_.weak();
    auto early = owner->noteAfter(0.1);
    auto late = owner->noteAfter(0.3);
    loop().advance(0.2);
    EXPECT_EQ(owner->notes, std::vector<double>{0.1});
    EXPECT_TRUE(life);
    // At 0.2 the first task has written and the second still sleeps until 0.3. The later advance
    // resumes it, and it has to finish through the early co_return.
    owner.reset();
    EXPECT_FALSE(life);
    loop().advance(1); // under AddressSanitizer a task that wrote into the freed owner fails here
    EXPECT_TRUE(late.isDone());
}

TEST(TaskDeathTest, AnExceptionEscapingATaskEndsTheProgramWithAMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            [[maybe_unused]] auto t = []() -> Task<void> {
                throw std::runtime_error("disk on fire");
                // Never reached, but it makes the lambda a coroutine. Without it the throw would
                // leave a plain function and reach the caller directly.
                co_return;
            }();
        },
        "an exception escaped a task: disk on fire");
}

// --- real threads ---------------------------------------------------------------

using TaskThreadTest = RealLoopTest;

TEST_F(TaskThreadTest, BackgroundResultComesBackOnTheMainThread) {
    const auto mainId = std::this_thread::get_id();
    // Atomic because workers raise it. The plain resumedOnMain is touched only by code running on
    // the main thread.
    std::atomic<int> workOffMain{0};
    std::vector<Task<int>> tasks;
    int resumedOnMain = 0;
    for (int i = 0; i < 16; ++i)
        tasks.push_back([](int i, std::thread::id mainId, std::atomic<int>& off, int& onMain) -> Task<int> {
            int v = co_await background([i, mainId, &off] {
                if (std::this_thread::get_id() != mainId) ++off;
                return i * i;
            });
            if (std::this_thread::get_id() == mainId) ++onMain;
            co_return v;
        }(i, mainId, workOffMain, resumedOnMain));
    auto allDone = [&] {
        for (auto& t : tasks)
            if (!t.isDone()) return false;
        return true;
    };
    // Bounded to 500 turns of 0.01, about 5 seconds, so a lost resume fails the test instead of
    // hanging it.
    for (int turns = 0; turns < 500 && !allDone(); ++turns)
        loop().runFor(0.01);
    ASSERT_TRUE(allDone());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(tasks[i].result(), i * i);
    EXPECT_EQ(workOffMain, 16);
    EXPECT_EQ(resumedOnMain, 16);

    std::atomic<bool> detachedOffMain{false};
    bool answered = false;
    detached(
        [&] {
            detachedOffMain = std::this_thread::get_id() != mainId;
            return std::string("probe");
        },
        [&](std::string s) {
            answered = s == "probe" && std::this_thread::get_id() == mainId;
            loop().stop();
        });
    loop().runFor(5);
    EXPECT_TRUE(detachedOffMain);
    EXPECT_TRUE(answered);
}
