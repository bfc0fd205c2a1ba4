/*
 * Runs submitted jobs on a fixed set of threads that share one queue. submit() appends under the
 * mutex and wakes one thread; work() is the loop of each thread and takes from the front, so jobs
 * start in the order they were queued. Destruction raises the stop flag, wakes the threads and
 * joins them before clearing the queue. A job that throws ends the process.
 */
#include "platform/loop/WorkerPool.h"

#include "platform/log.h"

#include <algorithm>
#include <exception>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

WorkerPool::WorkerPool(unsigned threadCount, bool lowPriority) {
    threads_.reserve(threadCount);
    for (unsigned i = 0; i < threadCount; ++i)
        threads_.emplace_back([this, lowPriority] { work(lowPriority); });
}

WorkerPool::~WorkerPool() {
    {
        // Setting the flag under the mutex keeps a worker from missing the wake-up between testing
        // its condition and going to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        t.join();
    // Jobs that never started are dropped here, on the exiting thread.
    jobs_.clear();
}

void WorkerPool::submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerPool::work(bool lowPriority) {
    if (lowPriority) {
        // Linux applies the nice value to the calling thread only. A refusal
        // leaves the thread at normal priority, which is harmless.
        auto tid = static_cast<id_t>(syscall(SYS_gettid));
        (void)setpriority(PRIO_PROCESS, tid, 10);
    }
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Tested before the queue, so a stopping pool leaves waiting jobs untouched.
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // The lock is released by now, so a job may itself call submit().
        try {
            job();
        } catch (const std::exception& e) {
            tileLog.log("background work threw an exception: %{public}s", e.what());
            std::terminate();
        } catch (...) {
            tileLog.log("background work threw an exception of unknown type");
            std::terminate();
        }
    }
}

WorkerPool& WorkerPool::background() {
    // hardware_concurrency() may return 0 when the count is unknown.
    static WorkerPool pool(std::max(2u, std::thread::hardware_concurrency()), false);
    return pool;
}

WorkerPool& WorkerPool::utility() {
    static WorkerPool pool(2, true);
    return pool;
}

} // namespace platform
