#pragma once
// HangWatch: notices when the main thread stops answering for 2 s or more.
//
// Every second a tick on the watch's own serial queue (one utility-priority
// thread) posts a small probe to the main loop carrying the uptime at the
// tick, unless the last probe has not run yet. When the probe runs on the main
// thread it measures how long it waited; a wait of 2 s or more is reported
// (truncated to whole seconds) through the watch's report function, on the
// main thread. One stall therefore gives one report, made when the main thread
// answers again; its length counts from the tick that posted the probe, so it
// can be up to 1 s shorter than the stall itself.
//
// `waiting` (a probe is outstanding) is the only state the two threads share,
// and it is read and written under the watch's lock; the main thread takes the
// lock only for one assignment, so the watch never holds the main thread up.
//
// The application starts the watch once (Analytics start does) and it runs
// until the process ends. Destroying the watch stops its queue; a probe still
// on the main loop then does nothing.

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {
class WorkerPool;
}

class HangWatch {
  public:
    // Where the ticks come from: the watch's own serial queue firing every
    // second on the real clock (the application), or the caller through
    // `runDueTicks` (tests on the virtual clock, which move time themselves).
    enum class Ticks { ownQueue, byCaller };
    // Runs on the main thread with the whole seconds the probe waited.
    using Report = std::function<void(std::int64_t seconds)>;

    static constexpr double interval = 1;  // seconds between ticks
    static constexpr double threshold = 2; // a probe that waited this long is a hang

    explicit HangWatch(Report report, Ticks ticks = Ticks::ownQueue);
    ~HangWatch();
    HangWatch(const HangWatch&) = delete;
    HangWatch& operator=(const HangWatch&) = delete;

    // Starts the ticks, the first 1 s from now; does nothing when already started.
    void start();
    bool isStarted() const;
    // Serial queues made so far (one once started, whatever the number of starts).
    int queuesMade() const;

    // `Ticks::byCaller`: runs the tick that has fallen due on the continuous
    // clock since the last one; ticks missed in between fold into this one, as
    // a timer source's do. Call from the thread that stands for the queue.
    void runDueTicks();

    struct Shared;

  private:
    Ticks ticks_;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<platform::WorkerPool> queue_;
    double nextDue_ = 0; // byCaller: continuous-clock time of the next tick
    int queuesMade_ = 0;
};
