// Event taps: the port that queues the events a tap sees for the tap's own
// thread, and that thread's run loop.

#include <vector>

#include "platform/events.h"

namespace platform::events {

namespace {

bool isNotice(Type type) {
    return type == Type::tapDisabledByTimeout || type == Type::tapDisabledByUserInput;
}

// The run loop of a thread other than the main one: the tap sources added to it.
thread_local std::vector<std::shared_ptr<TapSource>> threadSources;

} // namespace

TapPort::TapPort(TapLocation location, TapPlacement placement, TapOptions options, EventMask mask,
                 TapCallback callback, void* user)
    : location_(location), placement_(placement), options_(options), mask_(mask), callback_(callback),
      user_(user) {}

// An invalidated port reads as disabled whatever the flag says, even if `setEnabled(true)` comes
// after `invalidate`.
bool TapPort::isEnabled() const {
    std::lock_guard lock(mutex_);
    return enabled_ && valid_;
}

void TapPort::setEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
}

bool TapPort::isValid() const {
    std::lock_guard lock(mutex_);
    return valid_;
}

void TapPort::invalidate() {
    // The queue is taken out under the lock and handed on after its release, so `pass` runs
    // without `mutex_` held.
    std::deque<Queued> left;
    {
        std::lock_guard lock(mutex_);
        if (!valid_) return;
        valid_ = false;
        left.swap(queue_);
    }
    // Wakes a thread blocked in `serveOne`, which then finds the port invalid and returns false,
    // ending its loop.
    wake_.notify_all();
    // What the tap had not seen yet goes on as if there were no tap.
    for (auto& q : left) {
        if (q.pass && !isNotice(q.event.type())) q.pass(q.event);
        std::lock_guard lock(mutex_);
        --inFlight_;
    }
}

bool TapPort::offer(const Event& event, std::function<void(const Event&)> pass) {
    {
        std::lock_guard lock(mutex_);
        // False means the port kept nothing and will not call `pass`: the event stays with the
        // caller.
        if (!valid_ || !enabled_) return false;
        bool sees = (mask_ & maskOf(event.type())) != 0;
        // An event the tap does not see still waits behind those it is
        // answering, so the stream keeps its order.
        if (!sees && inFlight_ == 0) return false;
        queue_.push_back({event, std::move(pass), sees});
        // Counts the queued events and the one being answered, since `serveOne` pops first and
        // counts down last. An empty queue therefore does not mean an idle tap: with one event in
        // its callback the count is 1, and an unseen event is queued rather than refused.
        ++inFlight_;
    }
    wake_.notify_all();
    return true;
}

void TapPort::disable(Type notice) {
    {
        std::lock_guard lock(mutex_);
        if (!valid_) return;
        enabled_ = false;
        // The notice joins the same queue, so the callback hears of it after the events already
        // accepted, which are still served while new offers are refused. It is marked as seen
        // whatever the mask holds.
        queue_.push_back({Event::notice(notice), {}, true});
        ++inFlight_;
    }
    wake_.notify_all();
}

std::size_t TapPort::inFlight() const {
    std::lock_guard lock(mutex_);
    return inFlight_;
}

bool TapPort::serveOne() {
    Queued q{Event::notice(Type::null), {}, false};
    {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return !valid_ || !queue_.empty(); });
        // `invalidate` has emptied the queue by then, so this test must come before `front()`.
        if (!valid_) return false;
        q = std::move(queue_.front());
        queue_.pop_front();
    }
    Type type = q.event.type();
    if (q.sees) {
        // Called without the lock, so other threads can go on offering. A listen-only tap's answer
        // is ignored; otherwise null drops the event and a returned event goes on in its place.
        Event* out = callback_(nullptr, type, &q.event, user_);
        if (!isNotice(type) && q.pass) {
            if (options_ == TapOptions::listenOnly)
                q.pass(q.event);
            else if (out)
                q.pass(*out);
        }
    } else if (q.pass) {
        q.pass(q.event);
    }
    {
        std::lock_guard lock(mutex_);
        --inFlight_;
    }
    return true;
}

std::shared_ptr<TapPort> tapCreate(TapLocation location, TapPlacement placement, TapOptions options,
                                   EventMask mask, TapCallback callback, void* user) {
    if (!callback) return nullptr;
    auto port = std::make_shared<TapPort>(location, placement, options, mask, callback, user);
    if (!backend()->addTap(port)) return nullptr;
    return port;
}

void tapEnable(TapPort& tap, bool enable) {
    tap.setEnabled(enable);
}

bool tapIsEnabled(const TapPort& tap) {
    return tap.isEnabled();
}

std::shared_ptr<TapSource> tapRunLoopSource(const std::shared_ptr<TapPort>& tap) {
    if (!tap || !tap->isValid()) return nullptr;
    return std::make_shared<TapSource>(tap);
}

void addToCurrentRunLoop(const std::shared_ptr<TapSource>& source) {
    if (source) threadSources.push_back(source);
}

void runCurrentRunLoop() {
    for (;;) {
        // A shared pointer of its own keeps the source alive while it is served, even if a
        // callback adds to `threadSources`. The inner loop stays with it until its port is
        // invalidated; the search then starts again and ends when no valid port is left.
        std::shared_ptr<TapSource> source;
        for (const auto& s : threadSources)
            if (s->port()->isValid()) {
                source = s;
                break;
            }
        if (!source) break;
        while (source->port()->serveOne()) {
        }
    }
    threadSources.clear();
}

} // namespace platform::events
