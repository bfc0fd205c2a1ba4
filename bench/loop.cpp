// The cost of the main loop's basic steps: a timer firing, a task resuming
// after a sleep or a posted resume, posted work, and a cross-thread
// postAndWait round trip.

#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "platform/loop/Task.h"
#include "support/MainLoop.h"

#include <benchmark/benchmark.h>
#include <thread>

using platform::Mode;
using platform::RunLoop;
using platform::Task;

namespace {

// One repeating timer; each iteration moves the virtual clock one interval.
void BM_TimerFireVirtual(benchmark::State& state) {
    auto& loop = useVirtualMainLoop();
    std::int64_t fired = 0;
    loop.addTimer(0.001, true, [&] { ++fired; });
    for (auto _ : state)
        loop.advance(0.001);
    if (fired != static_cast<std::int64_t>(state.iterations())) state.SkipWithError("timer missed a slot");
    state.SetItemsProcessed(fired);
    loop.reset();
}
BENCHMARK(BM_TimerFireVirtual);

// The same with other timers waiting further ahead in the schedule.
void BM_TimerFireVirtualAmongMany(benchmark::State& state) {
    auto& loop = useVirtualMainLoop();
    for (int i = 0; i < state.range(0); ++i)
        loop.addTimer(1e6 + i, false, [] {});
    std::int64_t fired = 0;
    loop.addTimer(0.001, true, [&] { ++fired; });
    for (auto _ : state)
        loop.advance(0.001);
    state.SetItemsProcessed(fired);
    loop.reset();
}
BENCHMARK(BM_TimerFireVirtualAmongMany)->Arg(100)->Arg(10000);

// Adding a one-shot timer and firing it.
void BM_OneShotTimerVirtual(benchmark::State& state) {
    auto& loop = useVirtualMainLoop();
    std::int64_t fired = 0;
    for (auto _ : state) {
        loop.addTimer(0.001, false, [&] { ++fired; });
        loop.advance(0.001);
    }
    state.SetItemsProcessed(fired);
    loop.reset();
}
BENCHMARK(BM_OneShotTimerVirtual);

Task<void> sleeper(std::int64_t& resumes, double step) {
    for (;;) {
        co_await platform::sleep(step);
        ++resumes;
    }
}

// A task resuming from sleep(0.001) as the virtual clock moves.
void BM_TaskSleepResumeVirtual(benchmark::State& state) {
    auto& loop = useVirtualMainLoop();
    std::int64_t resumes = 0;
    auto task = sleeper(resumes, 0.001);
    for (auto _ : state)
        loop.advance(0.001);
    state.SetItemsProcessed(resumes);
    loop.reset(); // frees the suspended frame
}
BENCHMARK(BM_TaskSleepResumeVirtual);

Task<void> zeroSleeper(std::int64_t& resumes, int count) {
    for (int i = 0; i < count; ++i) {
        co_await platform::sleep(0);
        ++resumes;
    }
}

// sleep(0): the task resumes on the next turn of the loop. A drain keeps
// turning until the task is done, so each iteration runs a task through 1000
// resumes.
void BM_TaskSleepZeroResume(benchmark::State& state) {
    auto& loop = useVirtualMainLoop();
    std::int64_t resumes = 0;
    for (auto _ : state) {
        auto task = zeroSleeper(resumes, 1000);
        loop.drain();
    }
    state.SetItemsProcessed(resumes);
    loop.reset();
}
BENCHMARK(BM_TaskSleepZeroResume);

Task<void> backgroundLoop(std::int64_t& resumes, int count) {
    for (int i = 0; i < count; ++i)
        resumes += co_await platform::background([] { return 1; });
}

// A posted resume: background work run inline, the task resumed by the loop;
// 1000 resumes per iteration.
void BM_TaskPostedResume(benchmark::State& state) {
    auto& loop = useVirtualMainLoop();
    std::int64_t resumes = 0;
    for (auto _ : state) {
        auto task = backgroundLoop(resumes, 1000);
        loop.drain();
    }
    state.SetItemsProcessed(resumes);
    loop.reset();
}
BENCHMARK(BM_TaskPostedResume);

// Posting and running one function.
void BM_PostAndDrain(benchmark::State& state) {
    auto& loop = useVirtualMainLoop();
    std::int64_t ran = 0;
    for (auto _ : state) {
        loop.post([&] { ++ran; });
        loop.drain();
    }
    state.SetItemsProcessed(ran);
    loop.reset();
}
BENCHMARK(BM_PostAndDrain);

// Real clock: a chain of posted functions on a running loop, 1000 per iteration.
void BM_PostChainReal(benchmark::State& state) {
    auto& loop = useRealMainLoop();
    std::int64_t ran = 0;
    for (auto _ : state) {
        int left = 1000;
        std::function<void()> step = [&] {
            ++ran;
            if (--left == 0)
                loop.stop();
            else
                loop.post(step);
        };
        loop.post(step);
        loop.run();
    }
    state.SetItemsProcessed(ran);
    loop.reset();
}
BENCHMARK(BM_PostChainReal)->UseRealTime();

// Real clock: a repeating timer of 0.1 ms firing on a blocked, waking loop.
void BM_TimerFireReal(benchmark::State& state) {
    auto& loop = useRealMainLoop();
    std::int64_t fired = 0;
    for (auto _ : state) {
        int left = 100;
        auto id = loop.addTimer(0.0001, true, [&] {
            ++fired;
            if (--left == 0) loop.stop();
        });
        loop.run();
        loop.cancel(id);
    }
    state.SetItemsProcessed(fired);
    state.counters["timer_period_ns"] = 100'000;
    loop.reset();
}
BENCHMARK(BM_TimerFireReal)->Unit(benchmark::kMillisecond)->UseRealTime();

// Real threads: the main loop answers postAndWait from another thread.
void BM_PostAndWaitRoundTrip(benchmark::State& state) {
    auto& loop = useRealMainLoop();
    std::int64_t answered = 0;
    for (auto _ : state) {
        std::thread caller([&] {
            for (int i = 0; i < 1000; ++i)
                answered += loop.postAndWait([i] { return i >= 0 ? 1 : 0; });
            loop.post([&] { loop.stop(); });
        });
        loop.run();
        caller.join();
    }
    state.SetItemsProcessed(answered);
}
BENCHMARK(BM_PostAndWaitRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
