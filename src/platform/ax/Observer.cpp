/*
 * Carries notifications from a backend to a callback on the main run loop. A backend calls
 * deliver, which parks the item while no source is added and otherwise posts it; adding a source
 * posts what was parked. Each posted block checks the observer's state again before calling back,
 * since that may have changed while it was queued. The mutex guards this state, and copies of an
 * Observer handle share one holder whose destruction ends delivery.
 */
#include "platform/ax/Observer.h"

#include "platform/ax/Backend.h"

namespace platform::ax {

ObserverCore::ObserverCore(Pid pid, Callback callback, std::shared_ptr<Backend> backend)
    : pid_(pid), callback_(std::move(callback)), backend_(std::move(backend)) {}

void ObserverCore::deliver(Element element, std::string notification) {
    std::unique_lock lock(mutex_);
    if (released_) return;
    Pending item{std::move(element), std::move(notification)};
    if (!source_) {
        waiting_.push_back(std::move(item));
        return;
    }
    Mode mode = mode_;
    // Mode and generation are read under the same lock as the source check, so the item is tied to
    // the source it was queued for.
    std::uint64_t generation = generation_;
    lock.unlock();
    schedule(std::move(item), mode, generation);
}

void ObserverCore::schedule(Pending item, Mode mode, std::uint64_t generation) {
    // A weak reference keeps queued blocks from extending the observer's life.
    std::weak_ptr<ObserverCore> weak = weak_from_this();
    RunLoop::main().post(
        [weak, generation, item = std::move(item)]() {
            auto self = weak.lock();
            if (!self) return;
            Callback callback;
            {
                std::lock_guard lock(self->mutex_);
                // A flag alone would not do: an item posted at generation 0, then a remove and a
                // new add, finds a source present but generation 1, and is dropped.
                if (self->released_ || !self->source_ || self->generation_ != generation) return;
                callback = self->callback_;
            }
            // Called without the lock, so the callback may itself add or remove the source without
            // deadlocking.
            if (callback) callback(item.element, item.notification);
        },
        mode);
}

void ObserverCore::addSource(Mode mode) {
    std::vector<Pending> waiting;
    std::uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        // A second add changes nothing, not even the mode; remove the source first to switch
        // modes.
        if (released_ || source_) return;
        source_ = true;
        mode_ = mode;
        generation = generation_;
        waiting.swap(waiting_);
    }
    for (auto& item : waiting)
        schedule(std::move(item), mode, generation);
}

void ObserverCore::removeSource() {
    std::lock_guard lock(mutex_);
    source_ = false;
    ++generation_;
}

bool ObserverCore::hasSource() const {
    std::lock_guard lock(mutex_);
    return source_;
}

void ObserverCore::release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    source_ = false;
    ++generation_;
    waiting_.clear();
}

// The last handle releases the observer.
struct Observer::Holder {
    std::shared_ptr<ObserverCore> core;
    ~Holder() {
        // Released first, so a notification arriving before the backend has dropped its
        // registrations is discarded.
        core->release();
        core->backend().dropObserver(*core);
    }
};

Result<Observer> Observer::create(Pid pid, Callback callback) {
    if (pid < 1 || !callback) return Error::illegalArgument;
    Observer observer;
    observer.holder_ = std::make_shared<Holder>();
    observer.holder_->core = std::make_shared<ObserverCore>(pid, std::move(callback), backend());
    return observer;
}

Pid Observer::pid() const {
    return holder_ ? holder_->core->pid() : 0;
}

Error Observer::addNotification(const Element& element, std::string_view name) const {
    if (!holder_) return Error::invalidUIElementObserver;
    if (!element || name.empty()) return Error::illegalArgument;
    if (&element.object()->backend() != &holder_->core->backend()) return Error::illegalArgument;
    return element.object()->backend().addNotification(holder_->core, element, name);
}

Error Observer::removeNotification(const Element& element, std::string_view name) const {
    if (!holder_) return Error::invalidUIElementObserver;
    if (!element || name.empty()) return Error::illegalArgument;
    // Another backend's element can never have been registered here, so the answer is the same as
    // for an unknown pair.
    if (&element.object()->backend() != &holder_->core->backend()) return Error::notificationNotRegistered;
    return element.object()->backend().removeNotification(*holder_->core, element, name);
}

void Observer::addRunLoopSource(Mode mode) const {
    if (holder_) holder_->core->addSource(mode);
}

void Observer::removeRunLoopSource() const {
    if (holder_) holder_->core->removeSource();
}

bool Observer::hasRunLoopSource() const {
    return holder_ && holder_->core->hasSource();
}

} // namespace platform::ax
