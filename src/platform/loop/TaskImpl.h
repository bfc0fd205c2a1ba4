#pragma once
// The machinery behind Task (included at the end of Task.h).
//
// Ownership: a running coroutine frame is owned by whatever will resume it
// next: the timer of a sleep, the background job and then the posted resume
// of `background`, or the task it awaits. Each holds a `Resumer`; a resumer
// that is dropped without resuming (a forgotten timer, `RunLoop::reset`)
// destroys the frame, and a frame destroyed unfinished also destroys the
// tasks waiting for it. A finished frame frees itself; its result stays in
// the shared state for the Task handles.

#include "platform/loop/RunLoop.h"

#include <vector>

namespace platform {
namespace detail {

struct Resumer;

struct TaskState {
    virtual ~TaskState() = default;
    bool done = false;
    bool cancelled = false;
    // The coroutines awaiting this task, resumed when it finishes.
    std::vector<std::coroutine_handle<>> continuations;
    // The task this one awaits right now (cancelled along with it).
    std::shared_ptr<TaskState> awaiting;
    // The task that was running when this one was last entered.
    TaskState* outer = nullptr;
    // The sleep in progress, if any.
    RunLoop::TimerId sleepTimer = 0;
    std::weak_ptr<Resumer> sleepResumer;
};

template <class T> struct TaskStateOf : TaskState { std::optional<T> value; };
template <> struct TaskStateOf<void> : TaskState {};

// Owns a suspended coroutine until it is resumed (see above).
struct Resumer {
    explicit Resumer(std::coroutine_handle<> h, TaskState* sleepingTask = nullptr)
        : handle(h), sleeping(sleepingTask) {}
    ~Resumer();
    Resumer(const Resumer&) = delete;
    Resumer& operator=(const Resumer&) = delete;
    // Resumes the coroutine; later calls do nothing.
    void resume();

    std::coroutine_handle<> handle;
    TaskState* sleeping;
};

// The task running now on this thread (the innermost one entered).
void enterTask(TaskState* task);
void leaveTask(TaskState* task);
void cancelTask(TaskState& task);
// Starts a sleep of the task suspended at `h`; false when it returns at once.
bool startSleep(TaskState& task, std::coroutine_handle<> h, double seconds);
// The task starts awaiting `child`.
void linkChild(TaskState& task, const std::shared_ptr<TaskState>& child);
// The coroutine `self` has finished: frees it and gives the coroutine to
// transfer to (an awaiting task, or none).
std::coroutine_handle<> finishTask(TaskState& task, std::coroutine_handle<> self) noexcept;
// The coroutine `self` is destroyed before finishing.
void abandonTask(TaskState& task, std::coroutine_handle<> self) noexcept;
[[noreturn]] void escapedException() noexcept;
[[noreturn]] void taskMisuse(const char* what) noexcept;

template <class X> struct IsTask : std::false_type {};
template <class U> struct IsTask<Task<U>> : std::true_type {};

// Every co_await inside a Task goes through this wrapper, which keeps track
// of the running task and of the task being awaited.
template <class A> struct TrackedAwaiter {
    A inner; // a reference when an lvalue is awaited
    TaskState* task;

    bool await_ready() { return inner.await_ready(); }
    template <class P> auto await_suspend(std::coroutine_handle<P> h) {
        if constexpr (IsTask<std::remove_cvref_t<A>>::value) {
            if (inner.state_) linkChild(*task, inner.state_);
        }
        leaveTask(task);
        return inner.await_suspend(h);
    }
    decltype(auto) await_resume() {
        enterTask(task);
        if constexpr (IsTask<std::remove_cvref_t<A>>::value) task->awaiting.reset();
        return inner.await_resume();
    }
};

struct InitialAwaiter {
    TaskState* task;
    bool await_ready() const noexcept { return true; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept { enterTask(task); }
};

struct FinalAwaiter {
    TaskState* task;
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> self) const noexcept {
        return finishTask(*task, self);
    }
    void await_resume() const noexcept {}
};

template <class T> struct PromiseBase {
    std::shared_ptr<TaskStateOf<T>> state = std::make_shared<TaskStateOf<T>>();

    PromiseBase() = default;
    PromiseBase(const PromiseBase&) = delete;
    PromiseBase& operator=(const PromiseBase&) = delete;

    InitialAwaiter initial_suspend() noexcept { return {state.get()}; }
    FinalAwaiter final_suspend() noexcept { return {state.get()}; }
    void unhandled_exception() noexcept { escapedException(); }
    template <class A> TrackedAwaiter<A> await_transform(A&& awaitable) {
        return TrackedAwaiter<A>{std::forward<A>(awaitable), state.get()};
    }
};

template <class T> struct PromiseReturn : PromiseBase<T> {
    void return_value(T value) { this->state->value.emplace(std::move(value)); }
};
template <> struct PromiseReturn<void> : PromiseBase<void> {
    void return_void() noexcept {}
};

} // namespace detail

template <class T> struct Task<T>::promise_type : detail::PromiseReturn<T> {
    ~promise_type() {
        if (!this->state->done)
            detail::abandonTask(*this->state, std::coroutine_handle<promise_type>::from_promise(*this));
    }
    Task get_return_object() {
        Task task;
        task.state_ = this->state;
        return task;
    }
};

template <class T> void Task<T>::cancel() {
    if (state_) detail::cancelTask(*state_);
}

template <class T> bool Task<T>::isCancelled() const {
    return state_ && state_->cancelled;
}

template <class T> bool Task<T>::isDone() const {
    return state_ && state_->done;
}

template <class T> template <class U>
requires(!std::is_void_v<U>) const U& Task<T>::result() const {
    static_assert(std::is_same_v<U, T>, "result() gives the task's own type");
    auto* s = static_cast<detail::TaskStateOf<T>*>(state_.get());
    if (!s || !s->value) detail::taskMisuse("the result of a task that has not finished was read");
    return *s->value;
}

template <class T> bool Task<T>::await_ready() const noexcept {
    return !state_ || state_->done;
}

template <class T> void Task<T>::await_suspend(std::coroutine_handle<> awaiting) {
    state_->continuations.push_back(awaiting);
}

template <class T> T Task<T>::await_resume() {
    if constexpr (!std::is_void_v<T>) {
        auto* s = static_cast<detail::TaskStateOf<T>*>(state_.get());
        if (!s || !s->value) detail::taskMisuse("a task without a result was awaited");
        if constexpr (std::is_copy_constructible_v<T>)
            return *s->value;
        else
            return std::move(*s->value);
    }
}

// --- sleep ------------------------------------------------------------------

struct SleepAwaiter {
    double seconds;
    bool await_ready() const noexcept { return false; }
    template <class P> bool await_suspend(std::coroutine_handle<P> h) {
        return detail::startSleep(*h.promise().state, h, seconds);
    }
    void await_resume() const noexcept {}
};

// --- background ---------------------------------------------------------------

namespace detail {

template <class F> struct BackgroundJob {
    using Result = std::invoke_result_t<F&>;
    explicit BackgroundJob(F f) : fn(std::move(f)) {}
    F fn;
    std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> value;
    void run() {
        if constexpr (std::is_void_v<Result>) {
            fn();
            value.emplace(true);
        } else {
            value.emplace(fn());
        }
    }
};

} // namespace detail

template <class F> struct BackgroundAwaiter {
    using Result = typename detail::BackgroundJob<F>::Result;
    std::shared_ptr<detail::BackgroundJob<F>> job;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        auto resumer = std::make_shared<detail::Resumer>(h);
        RunLoop::main().runInBackground([job = job, resumer = std::move(resumer)]() mutable {
            job->run();
            // The worker keeps no hold on the coroutine once its resume is posted.
            RunLoop::main().post([resumer = std::move(resumer)] { resumer->resume(); });
        });
    }
    Result await_resume() {
        if constexpr (!std::is_void_v<Result>) return std::move(*job->value);
    }
};

template <class F> auto background(F fn) {
    return BackgroundAwaiter<F>{std::make_shared<detail::BackgroundJob<F>>(std::move(fn))};
}

// --- detached -----------------------------------------------------------------

template <class F, class Then> void detached(F work, Then then) {
    using Result = std::invoke_result_t<F&>;
    auto workHeld = std::make_shared<F>(std::move(work));
    auto thenHeld = std::make_shared<Then>(std::move(then));
    RunLoop::main().runInBackground(
        [workHeld = std::move(workHeld), thenHeld = std::move(thenHeld)]() mutable {
            if constexpr (std::is_void_v<Result>) {
                (*workHeld)();
                RunLoop::main().post([thenHeld = std::move(thenHeld)] { (*thenHeld)(); });
            } else {
                auto answer = std::make_shared<Result>((*workHeld)());
                RunLoop::main().post(
                    [thenHeld = std::move(thenHeld), answer] { (*thenHeld)(std::move(*answer)); });
            }
        },
        true);
}

} // namespace platform
