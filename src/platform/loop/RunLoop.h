#pragma once
// The main run loop: modes, timers, and the ways other threads reach the main
// thread. One RunLoop (`RunLoop::main()`) owns all of the system's state.

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace platform {

// A timer or source lives in the modes it was added to. `Common` means both.
enum class Mode { Default, EventTracking, Common };

class RunLoop {
  public:
    using TimerId = std::uint64_t;

    // The main loop. Created on first use; the thread that first calls this
    // (or `adoptCurrentThread`) is the main thread.
    static RunLoop& main();
    // Makes the calling thread the main thread (tests call this in SetUp).
    void adoptCurrentThread();
    bool isMainThread() const;

    // A timer firing after `interval` seconds (continuous clock), once or
    // every `interval` seconds. Meant for the main thread (safe from any).
    // Returns an id for `cancel`. A repeating timer fires at most every
    // 0.1 ms; one that falls due while its mode is not running fires once
    // when the mode runs again and then keeps to its own schedule.
    TimerId addTimer(double interval, bool repeats, std::function<void()> fire, Mode mode = Mode::Default);
    // Removes a timer; unknown or already fired ids are ignored.
    void cancel(TimerId id);

    // Runs `fn` on the main thread on a later turn of the loop, in the given
    // modes. Callable from any thread.
    void post(std::function<void()> fn, Mode mode = Mode::Common);

    // Runs `fn` on the main thread and waits for its value. From the main
    // thread it runs `fn` at once. Callable from any thread.
    template <class F> auto postAndWait(F&& fn) -> std::invoke_result_t<F>;

    // Runs the loop in `mode` until `stop` (real clocks: blocks while idle;
    // virtual clock: moves time from timer to timer and returns when nothing
    // is left to run).
    void run(Mode mode = Mode::Default);
    // Runs the loop in `mode` for `seconds` of loop time, then returns
    // (a menu being tracked runs the loop in EventTracking for a while).
    void runFor(double seconds, Mode mode = Mode::Default);
    void stop();

    // Runs `observer` on the main thread each time the loop on the real clock has run work
    // (posted functions or timers) and has nothing more to run before it waits; an empty
    // function removes it. A window that shows the application's state looks for changes
    // there, so an idle application wakes nobody.
    void setSettledObserver(std::function<void()> observer);

    // A count that moves by one as each piece of the loop's work starts (a posted function, a
    // timer, the settled observer) and as each run of the loop begins (`run`, `runFor`,
    // `advance`, `drain`). A timer that reads one more than the work before it read when that
    // work ended knows that nothing ran in between, not even the caller of a run.
    std::uint64_t workStarted() const;

    // The mode the loop is running in now (Default when not running).
    Mode currentMode() const;

    // --- virtual clock (tests) ---------------------------------------------
    // Runs everything already posted (and whatever that posts) in `mode`,
    // and the timers already due, without moving time.
    void drain(Mode mode = Mode::Default);
    // Moves virtual time forward by `seconds`, firing due timers and resuming
    // due sleeps in time order, draining posted work between them, in `mode`.
    // The clock is set to each due time before firing (ties fire in the order
    // they were scheduled) and ends at the start plus `seconds`. On the real
    // clocks this is `runFor`.
    void advance(double seconds, Mode mode = Mode::Default);

    // Background work (`background`, `detached`) runs on worker threads by
    // default; tests may make it run inline on the calling thread so that a
    // run is deterministic.
    void setBackgroundInline(bool inlineWork);
    bool backgroundInline() const;
    // Runs `work` on the background executor (or inline, see above).
    void runInBackground(std::function<void()> work, bool utility = false);
    // Forgets every timer, posted function, pending sleep and the settled observer (tests).
    void reset();

  private:
    RunLoop();
    struct State;
    std::shared_ptr<State> state_;
};

template <class F> auto RunLoop::postAndWait(F&& fn) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    if (isMainThread()) return fn();
    auto promise = std::make_shared<std::promise<R>>();
    auto future = promise->get_future();
    post([promise, &fn]() {
        if constexpr (std::is_void_v<R>) {
            fn();
            promise->set_value();
        } else {
            promise->set_value(fn());
        }
    });
    return future.get();
}

} // namespace platform
