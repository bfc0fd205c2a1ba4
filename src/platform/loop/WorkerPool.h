#pragma once
// A small fixed pool of worker threads behind the loop's background executor.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class WorkerPool {
  public:
    // `lowPriority` runs the threads at utility priority (a higher nice value).
    WorkerPool(unsigned threadCount, bool lowPriority);
    // Finishes the jobs that are running, drops the ones still waiting, joins.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void submit(std::function<void()> job);
    unsigned threadCount() const { return static_cast<unsigned>(threads_.size()); }

    // The shared pools: background work and utility (detached) work.
    static WorkerPool& background();
    static WorkerPool& utility();

  private:
    void work(bool lowPriority);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace platform
