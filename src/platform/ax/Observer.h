#pragma once
// Observer: receives accessibility notifications of one process.
//
// Notifications are registered per element and name; an application may
// refuse some or all of them (the code says why). Callbacks arrive on the main
// run loop, in the modes of the observer's run-loop source, and never inside
// the call that caused the change. Nothing is delivered before the source is
// added; what arrives before waits for it. When the last handle to an
// observer goes, its source is removed and its registrations are dropped: no
// callback runs after that.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ax/Element.h"
#include "platform/loop/RunLoop.h"

namespace platform::ax {

class Backend;

// The shared state of an observer, as backends see it.
class ObserverCore : public std::enable_shared_from_this<ObserverCore> {
  public:
    using Callback = std::function<void(const Element& element, const std::string& notification)>;

    ObserverCore(Pid pid, Callback callback, std::shared_ptr<Backend> backend);
    Pid pid() const { return pid_; }
    Backend& backend() const { return *backend_; }

    // Queues one notification for the callback (any thread).
    void deliver(Element element, std::string notification);

    void addSource(Mode mode);
    void removeSource();
    bool hasSource() const;
    // The observer is gone: nothing is delivered any more.
    void release();

  private:
    struct Pending {
        Element element;
        std::string notification;
    };
    void schedule(Pending item, Mode mode, std::uint64_t generation);

    Pid pid_;
    Callback callback_;
    std::shared_ptr<Backend> backend_;
    mutable std::mutex mutex_;
    bool source_ = false;
    bool released_ = false;
    Mode mode_ = Mode::Common;
    std::uint64_t generation_ = 0; // grows whenever the source is removed
    std::vector<Pending> waiting_; // arrived while no source was added
};

class Observer {
  public:
    using Callback = ObserverCore::Callback;

    Observer() = default;
    // A new observer for a process. Error::illegalArgument for a pid below 1
    // or an empty callback.
    static Result<Observer> create(Pid pid, Callback callback);

    explicit operator bool() const { return holder_ != nullptr; }
    Pid pid() const;

    // Error::success, or why not: notificationAlreadyRegistered,
    // notificationUnsupported, notImplemented, cannotComplete,
    // invalidUIElement, apiDisabled, illegalArgument.
    Error addNotification(const Element& element, std::string_view name) const;
    // Error::notificationNotRegistered for a pair that was never added.
    Error removeNotification(const Element& element, std::string_view name) const;

    // Adds the observer's source to the main run loop in `mode`; callbacks
    // run only while it is added.
    void addRunLoopSource(Mode mode = Mode::Common) const;
    // Removes it; queued callbacks are dropped.
    void removeRunLoopSource() const;
    bool hasRunLoopSource() const;

  private:
    struct Holder;
    std::shared_ptr<Holder> holder_;
};

} // namespace platform::ax
