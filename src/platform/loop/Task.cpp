#include "platform/loop/Task.h"

#include "platform/log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace detail {
namespace {

// The task whose code is running now on this thread.
thread_local TaskState* runningTask = nullptr;

} // namespace

Resumer::~Resumer() {
    if (sleeping) {
        sleeping->sleepTimer = 0;
        sleeping->sleepResumer.reset();
    }
    if (handle) std::exchange(handle, {}).destroy();
}

void Resumer::resume() {
    if (sleeping) {
        sleeping->sleepTimer = 0;
        sleeping->sleepResumer.reset();
        sleeping = nullptr;
    }
    if (auto h = std::exchange(handle, {})) h.resume();
}

void enterTask(TaskState* task) {
    if (runningTask == task) return;
    task->outer = runningTask;
    runningTask = task;
}

void leaveTask(TaskState* task) {
    if (runningTask == task) runningTask = task->outer;
}

void cancelTask(TaskState& task) {
    task.cancelled = true;
    if (auto resumer = task.sleepResumer.lock()) {
        // The sleep ends on the next turn of the loop: the resume is posted
        // before the timer (the other holder of the coroutine) is dropped.
        RunLoop::TimerId timer = task.sleepTimer;
        task.sleepTimer = 0;
        task.sleepResumer.reset();
        resumer->sleeping = nullptr;
        auto& loop = RunLoop::main();
        loop.post([resumer] { resumer->resume(); });
        loop.cancel(timer);
    }
    if (auto child = task.awaiting) cancelTask(*child);
}

bool startSleep(TaskState& task, std::coroutine_handle<> h, double seconds) {
    if (task.cancelled) return false;
    auto resumer = std::make_shared<Resumer>(h, &task);
    task.sleepResumer = resumer;
    // Sleeps are not tied to a mode: they run on in EventTracking too.
    task.sleepTimer = RunLoop::main().addTimer(
        seconds, false, [resumer] { resumer->resume(); }, Mode::Common);
    return true;
}

void linkChild(TaskState& task, const std::shared_ptr<TaskState>& child) {
    task.awaiting = child;
    // A cancelled task does not wait out a child's sleeps either.
    if (task.cancelled) cancelTask(*child);
}

std::coroutine_handle<> finishTask(TaskState& task, std::coroutine_handle<> self) noexcept {
    task.done = true;
    auto continuations = std::move(task.continuations);
    task.continuations.clear();
    task.awaiting.reset();
    leaveTask(&task);
    // Frees the frame; `task` may be gone after this when no Task handle holds it.
    self.destroy();
    if (continuations.empty()) return std::noop_coroutine();
    for (std::size_t i = 0; i + 1 < continuations.size(); ++i)
        continuations[i].resume();
    return continuations.back();
}

void abandonTask(TaskState& task, std::coroutine_handle<> self) noexcept {
    if (auto child = std::move(task.awaiting)) {
        auto& waiting = child->continuations;
        waiting.erase(std::remove(waiting.begin(), waiting.end(), self), waiting.end());
    }
    if (runningTask == &task) runningTask = task.outer;
    // Whoever waited for this task can never be resumed: free them too.
    auto continuations = std::move(task.continuations);
    task.continuations.clear();
    for (auto h : continuations)
        h.destroy();
}

void escapedException() noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        tileLog.log("an exception escaped a task: %{public}s", e.what());
    } catch (...) {
        tileLog.log("an exception of unknown type escaped a task");
    }
    std::terminate();
}

void taskMisuse(const char* what) noexcept {
    tileLog.log("task misuse: %{public}s", what);
    std::abort();
}

} // namespace detail

bool currentTaskCancelled() {
    auto* task = detail::runningTask;
    return task && task->cancelled;
}

SleepAwaiter sleep(double seconds) {
    return SleepAwaiter{seconds};
}

} // namespace platform
