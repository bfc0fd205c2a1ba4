#pragma once
// Observable values: a value that tells its readers when it changes.
//
//   platform::Observable<std::map<std::string, gfx::Image>> images;
//   auto token = images.subscribe([&] { redraw(); });   // called after each change
//   images.modify([&](auto& all) { all[host] = icon; }); // notifies
//   images.set(other);                                   // notifies unless equal
//
// A reader may also note what it reads and hear once about the next change of
// any of it (a view that rebuilds when a field it read has changed):
//
//   auto token = platform::track([&] { build(store); }, [&] { scheduleRebuild(); });
//
// Values are written and read on the main thread, so notifications arrive on
// the main thread, synchronously, in the order of subscription. A change made
// by a reader while a notification is going on is told once the current round
// has ended (readers are never re-entered). A subscription ends when its token
// is destroyed or cancelled; a token may outlive its observable.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

// Keeps a subscription alive; ends it when destroyed or cancelled. Move-only.
class Subscription {
  public:
    Subscription() = default;
    explicit Subscription(std::function<void()> end) : end_(std::move(end)) {}
    Subscription(Subscription&& other) noexcept : end_(std::exchange(other.end_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            end_ = std::exchange(other.end_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    // Ends the subscription; later calls do nothing.
    void cancel() {
        if (auto end = std::exchange(end_, nullptr)) end();
    }
    // True until cancelled (or moved from).
    bool active() const { return static_cast<bool>(end_); }

  private:
    std::function<void()> end_;
};

namespace detail {

// The readers of one observable value.
class ObservationHub : public std::enable_shared_from_this<ObservationHub> {
  public:
    Subscription add(std::function<void()> onChange);
    void notify();
    std::size_t count() const { return entries_.size(); }

  private:
    struct Entry {
        std::function<void()> onChange;
        bool alive = true;
    };
    void remove(const Entry* entry);

    std::vector<std::shared_ptr<Entry>> entries_;
    bool notifying_ = false;
    bool again_ = false;
};

// Tells the tracking in progress on this thread (if any) that `hub` was read.
void noteRead(const std::shared_ptr<ObservationHub>& hub);

} // namespace detail

// Runs `read` and notes every observable it reads; `onChange` runs once, on the
// first later change of any of them. The token ends the tracking early.
Subscription track(const std::function<void()>& read, std::function<void()> onChange);

template <class T> class Observable {
  public:
    Observable() = default;
    explicit Observable(T initial) : value_(std::move(initial)) {}
    // An observable is a place readers subscribe to: it is neither copied nor moved.
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    // The value (noted as read by a tracking in progress).
    const T& get() const {
        detail::noteRead(hub_);
        return value_;
    }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }

    // Replaces the value and notifies; an equal value (where T can be compared)
    // changes nothing. Returns whether it changed.
    bool set(T value) {
        if constexpr (std::equality_comparable<T>) {
            if (value == value_) return false;
        }
        value_ = std::move(value);
        hub_->notify();
        return true;
    }

    // Changes the value in place through `change(T&)` and notifies.
    template <class F> void modify(F&& change) {
        std::forward<F>(change)(value_);
        hub_->notify();
    }

    // Calls `onChange` after every change while the token lives.
    Subscription subscribe(std::function<void()> onChange) const { return hub_->add(std::move(onChange)); }
    std::size_t subscriberCount() const { return hub_->count(); }

  private:
    T value_{};
    std::shared_ptr<detail::ObservationHub> hub_ = std::make_shared<detail::ObservationHub>();
};

} // namespace platform
