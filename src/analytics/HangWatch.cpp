#include "analytics/HangWatch.h"

#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "platform/loop/WorkerPool.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

struct HangWatch::Shared {
    Report report;
    std::mutex lock; // guards `waiting`
    bool waiting = false;

    // Ends the queue's timer loop.
    std::mutex stopLock;
    std::condition_variable stopWake;
    bool stopping = false;
};

namespace {

double uptimeSeconds() {
    return static_cast<double>(platform::clock::uptimeNanos()) / 1e9;
}

// The main thread answered: the probe measures how long it waited.
void probe(const std::weak_ptr<HangWatch::Shared>& weak, double t0) {
    auto shared = weak.lock();
    if (!shared) return;
    {
        std::lock_guard held(shared->lock);
        shared->waiting = false;
    }
    double waited = uptimeSeconds() - t0;
    if (waited >= HangWatch::threshold && shared->report)
        shared->report(static_cast<std::int64_t>(std::floor(waited)));
}

// One tick on the watch's queue: post a probe unless one is still outstanding.
void tick(const std::shared_ptr<HangWatch::Shared>& shared) {
    {
        std::lock_guard held(shared->lock);
        if (shared->waiting) return;
        shared->waiting = true;
    }
    double t0 = uptimeSeconds();
    std::weak_ptr<HangWatch::Shared> weak = shared;
    platform::RunLoop::main().post([weak, t0] { probe(weak, t0); });
}

// The queue's 1 s timer: fires on a fixed schedule; fires missed while the
// queue was held up fold into one.
void timerLoop(const std::shared_ptr<HangWatch::Shared>& shared) {
    using clock = std::chrono::steady_clock;
    const auto step =
        std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(HangWatch::interval));
    auto next = clock::now() + step;
    std::unique_lock held(shared->stopLock);
    while (!shared->stopping) {
        if (shared->stopWake.wait_until(held, next, [&] { return shared->stopping; })) break;
        held.unlock();
        tick(shared);
        held.lock();
        auto now = clock::now();
        while (next <= now)
            next += step;
    }
}

} // namespace

HangWatch::HangWatch(Report report, Ticks ticks) : ticks_(ticks), shared_(std::make_shared<Shared>()) {
    shared_->report = std::move(report);
}

HangWatch::~HangWatch() {
    {
        std::lock_guard held(shared_->stopLock);
        shared_->stopping = true;
    }
    shared_->stopWake.notify_all();
    queue_.reset(); // joins the queue's thread
}

void HangWatch::start() {
    if (isStarted()) return;
    ++queuesMade_;
    if (ticks_ == Ticks::byCaller) {
        nextDue_ = platform::clock::continuous() + interval;
        return;
    }
    queue_ = std::make_unique<platform::WorkerPool>(1, /*lowPriority=*/true);
    auto shared = shared_;
    queue_->submit([shared] { timerLoop(shared); });
}

bool HangWatch::isStarted() const {
    return queuesMade_ > 0;
}

int HangWatch::queuesMade() const {
    return queuesMade_;
}

void HangWatch::runDueTicks() {
    if (ticks_ != Ticks::byCaller || !isStarted()) return;
    double now = platform::clock::continuous();
    if (now < nextDue_) return;
    tick(shared_);
    while (nextDue_ <= now)
        nextDue_ += interval;
}
