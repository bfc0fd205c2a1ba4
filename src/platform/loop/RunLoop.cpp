#include "platform/loop/RunLoop.h"

#include "platform/loop/Clock.h"
#include "platform/loop/ClockDetail.h"
#include "platform/loop/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <tuple>
#include <unordered_map>

namespace platform {
namespace {

using clock::detail::addNanos;
using clock::detail::continuousNanos;
using clock::detail::toNanos;

// Repeating timers fire at most every 0.1 ms, so a zero interval cannot spin.
constexpr std::int64_t shortestRepeatNanos = 100'000;

constexpr int modeIndex(Mode m) {
    return m == Mode::Default ? 0 : m == Mode::EventTracking ? 1 : 2;
}

// The item modes that run while the loop runs in `loopMode`.
struct ModeSet {
    int indices[3];
    int count;
};
constexpr ModeSet runnableIn(Mode loopMode) {
    if (loopMode == Mode::Common) return {{0, 1, 2}, 3};
    return {{modeIndex(loopMode), 2, 0}, 2};
}

struct Posted {
    std::function<void()> fn;
    std::uint64_t seq;
};

struct TimerKey {
    std::int64_t deadline;
    std::uint64_t seq;
    RunLoop::TimerId id;
    bool operator<(const TimerKey& o) const {
        return std::tie(deadline, seq, id) < std::tie(o.deadline, o.seq, o.id);
    }
};

struct Timer {
    std::int64_t deadline;
    std::int64_t interval;
    bool repeats;
    int mode;
    std::uint64_t seq;
    std::shared_ptr<std::function<void()>> fire;
};

} // namespace

struct RunLoop::State {
    mutable std::mutex mutex;
    std::condition_variable wake;

    // Posted functions, one queue per mode; `seq` keeps FIFO order across them.
    std::deque<Posted> posted[3];
    std::uint64_t postSeq = 0;

    std::unordered_map<TimerId, Timer> timers;
    std::set<TimerKey> schedule[3];
    TimerId nextTimerId = 1;
    std::uint64_t timerSeq = 0;

    std::atomic<std::thread::id> mainThread{};
    std::atomic<bool> backgroundInline{false};
    std::atomic<bool> stopRequested{false};
    // Runs when the loop on the real clock has done work and is about to wait (main thread only).
    std::function<void()> settled;
    std::atomic<int> runDepth{0};
    std::atomic<Mode> mode{Mode::Default};
    // Moves as each piece of work starts and as each run of the loop begins (see `workStarted`).
    std::atomic<std::uint64_t> workCount{0};
    void countWork() { workCount.fetch_add(1, std::memory_order_relaxed); }

    // --- under `mutex` --------------------------------------------------------
    void scheduleLocked(TimerId id, Timer& t) {
        t.seq = timerSeq++;
        schedule[t.mode].insert({t.deadline, t.seq, id});
    }

    const TimerKey* earliestLocked(Mode loopMode) const {
        const TimerKey* best = nullptr;
        auto set = runnableIn(loopMode);
        for (int i = 0; i < set.count; ++i) {
            const auto& s = schedule[set.indices[i]];
            if (!s.empty() && (!best || *s.begin() < *best)) best = &*s.begin();
        }
        return best;
    }

    std::deque<Posted>* firstPostedLocked(Mode loopMode) {
        std::deque<Posted>* best = nullptr;
        auto set = runnableIn(loopMode);
        for (int i = 0; i < set.count; ++i) {
            auto& q = posted[set.indices[i]];
            if (!q.empty() && (!best || q.front().seq < best->front().seq)) best = &q;
        }
        return best;
    }

    std::size_t postedCountLocked(Mode loopMode) const {
        std::size_t n = 0;
        auto set = runnableIn(loopMode);
        for (int i = 0; i < set.count; ++i)
            n += posted[set.indices[i]].size();
        return n;
    }

    // --- any thread -----------------------------------------------------------
    bool runOnePosted(Mode loopMode) {
        std::function<void()> fn;
        {
            std::lock_guard lock(mutex);
            auto* q = firstPostedLocked(loopMode);
            if (!q) return false;
            fn = std::move(q->front().fn);
            q->pop_front();
        }
        countWork();
        if (fn) fn();
        return true;
    }

    // Fires the earliest timer runnable in `loopMode` whose deadline is at or
    // before `limit`. On the virtual clock `moveClock` first sets the clock to
    // its deadline (never backwards: a timer whose mode was not running fires
    // late, at the present time).
    bool fireOneTimer(Mode loopMode, std::int64_t limit, bool moveClock) {
        std::shared_ptr<std::function<void()>> fire;
        {
            std::lock_guard lock(mutex);
            const TimerKey* key = earliestLocked(loopMode);
            if (!key || key->deadline > limit) return false;
            TimerKey k = *key;
            auto it = timers.find(k.id);
            Timer& t = it->second;
            schedule[t.mode].erase(k);
            if (moveClock) clock::detail::advanceVirtualTo(k.deadline);
            fire = t.fire;
            if (t.repeats) {
                // The next slot after now on the timer's own schedule: a timer
                // that was held back fires once, not once per missed slot.
                std::int64_t now = std::max(continuousNanos(), k.deadline);
                std::int64_t next = addNanos(k.deadline, t.interval);
                if (next <= now) {
                    std::int64_t missed = (now - k.deadline) / t.interval;
                    next = addNanos(k.deadline, (missed + 1) * t.interval);
                }
                t.deadline = next;
                scheduleLocked(k.id, t);
            } else {
                timers.erase(it);
            }
        }
        countWork();
        (*fire)();
        return true;
    }

    // Runs posted work and timers due now until nothing is left.
    void settle(Mode loopMode) {
        for (;;) {
            if (runOnePosted(loopMode)) continue;
            if (fireOneTimer(loopMode, continuousNanos(), false)) continue;
            return;
        }
    }

    // Moves the virtual clock through every timer due up to `end` (no end:
    // until nothing is scheduled), settling between them. Returns false when
    // stopped by `stop()` (only when `stoppable`).
    bool virtualRun(Mode loopMode, std::optional<std::int64_t> end, bool stoppable) {
        for (;;) {
            if (stoppable && stopRequested.exchange(false)) return false;
            if (runOnePosted(loopMode)) continue;
            std::int64_t limit = end ? *end : std::numeric_limits<std::int64_t>::max();
            if (fireOneTimer(loopMode, limit, true)) continue;
            break;
        }
        if (end) clock::detail::advanceVirtualTo(*end);
        return true;
    }

    void realRun(Mode loopMode, std::optional<std::int64_t> end) {
        for (;;) {
            if (stopRequested.exchange(false)) return;
            // One turn: the work posted before the turn began, then the timers
            // due at its start (work that keeps re-posting itself cannot starve
            // the timers or `stop`).
            std::size_t count;
            {
                std::lock_guard lock(mutex);
                count = postedCountLocked(loopMode);
            }
            bool worked = false;
            for (std::size_t i = 0; i < count && !stopRequested.load(); ++i) {
                if (!runOnePosted(loopMode)) break;
                worked = true;
            }
            std::int64_t turnStart = continuousNanos();
            while (!stopRequested.load() && fireOneTimer(loopMode, turnStart, false))
                worked = true;
            if (stopRequested.exchange(false)) return;
            if (worked && settled) {
                // A copy: the observer may replace itself. What it posts runs on the next turn.
                auto observer = settled;
                countWork();
                observer();
            }
            std::int64_t now = continuousNanos();
            if (end && now >= *end) return;

            std::unique_lock lock(mutex);
            if (stopRequested.load() || firstPostedLocked(loopMode)) continue;
            std::optional<std::int64_t> wakeAt = end;
            if (const TimerKey* k = earliestLocked(loopMode))
                wakeAt = wakeAt ? std::min(*wakeAt, k->deadline) : k->deadline;
            if (wakeAt) {
                if (*wakeAt > now) wake.wait_for(lock, std::chrono::nanoseconds(*wakeAt - now));
            } else {
                wake.wait(lock);
            }
        }
    }

    // Takes every timer and posted function out, to be destroyed by the caller
    // outside the lock (destroying them may post or cancel again).
    void takeAll(std::deque<Posted> (&posts)[3], std::unordered_map<TimerId, Timer>& oldTimers) {
        std::lock_guard lock(mutex);
        for (int i = 0; i < 3; ++i) {
            posts[i].swap(posted[i]);
            schedule[i].clear();
        }
        oldTimers.swap(timers);
    }
};

namespace {

// Sets the loop's mode for the length of a run and restores the outer one.
class ModeScope {
  public:
    ModeScope(std::atomic<Mode>& mode, Mode inner) : mode_(mode), outer_(mode.exchange(inner)) {}
    ~ModeScope() { mode_.store(outer_); }

  private:
    std::atomic<Mode>& mode_;
    Mode outer_;
};

} // namespace

RunLoop::RunLoop() : state_(std::make_shared<State>()) {
    state_->mainThread = std::this_thread::get_id();
}

RunLoop& RunLoop::main() {
    // Never destroyed: work still finishing at exit (worker threads, coroutine
    // frames) may reach the loop until the very end.
    static RunLoop* loop = new RunLoop();
    return *loop;
}

void RunLoop::adoptCurrentThread() {
    state_->mainThread = std::this_thread::get_id();
}

bool RunLoop::isMainThread() const {
    return state_->mainThread.load() == std::this_thread::get_id();
}

RunLoop::TimerId RunLoop::addTimer(double interval, bool repeats, std::function<void()> fire, Mode mode) {
    std::int64_t step = toNanos(interval);
    if (repeats) step = std::max(step, shortestRepeatNanos);
    TimerId id;
    {
        std::lock_guard lock(state_->mutex);
        id = state_->nextTimerId++;
        Timer t{addNanos(continuousNanos(), step),
                step,
                repeats,
                modeIndex(mode),
                0,
                std::make_shared<std::function<void()>>(std::move(fire))};
        auto& stored = state_->timers.emplace(id, std::move(t)).first->second;
        state_->scheduleLocked(id, stored);
    }
    state_->wake.notify_all();
    return id;
}

void RunLoop::cancel(TimerId id) {
    std::shared_ptr<std::function<void()>> dropped;
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->timers.find(id);
        if (it == state_->timers.end()) return;
        state_->schedule[it->second.mode].erase({it->second.deadline, it->second.seq, id});
        dropped = std::move(it->second.fire);
        state_->timers.erase(it);
    }
    // `dropped` is destroyed here, outside the lock.
}

void RunLoop::post(std::function<void()> fn, Mode mode) {
    {
        std::lock_guard lock(state_->mutex);
        state_->posted[modeIndex(mode)].push_back({std::move(fn), state_->postSeq++});
    }
    state_->wake.notify_all();
}

void RunLoop::run(Mode mode) {
    state_->countWork();
    ModeScope scope(state_->mode, mode);
    ++state_->runDepth;
    if (clock::isVirtual())
        state_->virtualRun(mode, std::nullopt, true);
    else
        state_->realRun(mode, std::nullopt);
    --state_->runDepth;
}

void RunLoop::runFor(double seconds, Mode mode) {
    state_->countWork();
    ModeScope scope(state_->mode, mode);
    ++state_->runDepth;
    std::int64_t end = addNanos(continuousNanos(), toNanos(seconds));
    if (clock::isVirtual())
        state_->virtualRun(mode, end, true);
    else
        state_->realRun(mode, end);
    --state_->runDepth;
}

void RunLoop::stop() {
    if (state_->runDepth.load() == 0) return;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopRequested = true;
    }
    state_->wake.notify_all();
}

void RunLoop::setSettledObserver(std::function<void()> observer) {
    state_->settled = std::move(observer);
}

std::uint64_t RunLoop::workStarted() const {
    return state_->workCount.load(std::memory_order_relaxed);
}

Mode RunLoop::currentMode() const {
    return state_->mode.load();
}

void RunLoop::drain(Mode mode) {
    state_->countWork();
    ModeScope scope(state_->mode, mode);
    state_->settle(mode);
}

void RunLoop::advance(double seconds, Mode mode) {
    if (!clock::isVirtual()) {
        runFor(seconds, mode);
        return;
    }
    state_->countWork();
    ModeScope scope(state_->mode, mode);
    state_->virtualRun(mode, addNanos(continuousNanos(), toNanos(seconds)), false);
}

void RunLoop::setBackgroundInline(bool inlineWork) {
    state_->backgroundInline = inlineWork;
}

bool RunLoop::backgroundInline() const {
    return state_->backgroundInline.load();
}

void RunLoop::runInBackground(std::function<void()> work, bool utility) {
    if (state_->backgroundInline.load()) {
        work();
        return;
    }
    (utility ? WorkerPool::utility() : WorkerPool::background()).submit(std::move(work));
}

void RunLoop::reset() {
    // Destroying a forgotten function may itself post or add timers (a
    // coroutine frame ending); forget those too, a few rounds at most.
    for (int round = 0; round < 8; ++round) {
        std::deque<Posted> posts[3];
        std::unordered_map<TimerId, Timer> timers;
        state_->takeAll(posts, timers);
        bool any = !timers.empty();
        for (auto& q : posts)
            any = any || !q.empty();
        if (!any) break;
    }
    state_->stopRequested = false;
    state_->settled = nullptr;
}

} // namespace platform
