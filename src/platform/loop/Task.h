#pragma once
// Task: a C++20 coroutine that runs on the main loop.
//
//   platform::Task<bool> showIt() {
//       co_await platform::sleep(0.15);          // continuous clock
//       auto n = co_await platform::background([] { return readFile(); });
//       co_return n > 0;
//   }
//
// A Task starts at once when it is called (eagerly) and runs on the main
// thread until its first suspension. It can be awaited by another task, and it
// can be cancelled: a cancelled task keeps running, but every sleep it is in or
// enters returns at once and counts as done. Cancelling a task also cancels
// the task it is awaiting at that moment. Dropping the Task object does not stop
// the coroutine (it runs on, detached, and frees itself when done).
//
// Lifetime rule. A task outlives the object that started it whenever that
// object is destroyed while the task waits. A member coroutine (and any task
// that reaches an object it does not own after a wait) therefore takes a weak
// handle of its owner's `Lifetime` (platform/loop/Lifetime.h) before its
// first suspension, and asks it right after every co_await: when the owner is
// gone it co_returns at once and touches nothing of it. Its parameters and
// locals live in its own frame and stay valid.
//
//   platform::Task<> TileStore::look(TileID id) {
//       const auto life = life_.weak();
//       co_await platform::sleep(0.2);
//       if (!life) co_return;
//       ...
//   }
//
// g++ 12 destroys a lambda or brace-initialised aggregate twice when it is
// created inside a co_await expression and owns something (a captured
// string): give such work a name first, then await it.
//
//   auto read = [path] { return readTitles(path); };
//   auto titles = co_await platform::background(std::move(read));

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace platform {

namespace detail {
struct TaskState; // shared between the coroutine and its Task handles
}

template <class T = void> class Task {
  public:
    struct promise_type;
    Task() = default;

    // Asks the task to stop waiting: sleeps return at once. Main thread.
    void cancel();
    bool isCancelled() const;
    bool isDone() const;
    // The result of a finished task (non-void tasks only).
    template <class U = T>
    requires(!std::is_void_v<U>) const U& result() const;

    // Awaiting a task suspends until it has finished and gives its result.
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> awaiting);
    T await_resume();

    // Implementation-defined; declared here so the promise can be complete.
    std::shared_ptr<detail::TaskState> state_;
};

// Whether the task running now on the main thread has been cancelled
// (false outside a task).
bool currentTaskCancelled();

// Suspends the running task for `seconds` on the continuous clock. Returns
// at once when the task is (or becomes) cancelled.
struct SleepAwaiter;
SleepAwaiter sleep(double seconds);

// Runs `fn` on the background executor and resumes the awaiting task on the
// main loop with its result.
template <class F> auto background(F fn);

// Starts utility-priority work off the main thread; `then` receives its
// answer on the main loop. Not awaited.
template <class F, class Then> void detached(F work, Then then);

} // namespace platform

#include "platform/loop/TaskImpl.h"
