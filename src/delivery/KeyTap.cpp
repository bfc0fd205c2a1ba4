/*
 * Watches the session's key-downs on a thread of its own and lets the main thread decide about the
 * few that matter. `start` makes the tap and runs its loop; for each event `callback` either
 * returns it at once or blocks in `postAndWait` while `handOver` asks the handler on the main
 * thread. The handler must be set before `start`, since both threads use the object without a
 * lock. Destruction has to keep the main loop answering, or a blocked callback would never let the
 * thread end.
 */
#include "delivery/KeyTap.h"

#include <atomic>

#include "platform/ax/Element.h"
#include "platform/log.h"
#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "platform/Thread.h"

using platform::events::Event;
using platform::events::Type;
namespace events = platform::events;

namespace {

// These two types come from the system through the same callback although the mask asks only for
// key-downs.
bool isNotice(Type type) {
    return type == Type::tapDisabledByTimeout || type == Type::tapDisabledByUserInput;
}

} // namespace

KeyTap::~KeyTap() {
    if (!thread_.joinable()) return;
    // Invalidating the tap takes away its run loop source, which lets the thread's loop return.
    if (tap_) tap_->invalidate();
    // The tap thread may be waiting for a hand-over: keep the main loop
    // answering until the thread has ended.
    auto& loop = platform::RunLoop::main();
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The join runs on a helper thread because the calling thread must stay free to drain the main
    // loop.
    std::thread joiner([this, done] {
        thread_.join();
        done->store(true);
    });
    while (!done->load()) {
        if (loop.isMainThread()) loop.drain();
        std::this_thread::yield();
    }
    joiner.join();
}

void KeyTap::listen() const {
    tileLog.log("trusted=%{bool,public}d listening for dictation", platform::ax::isProcessTrusted());
}

void KeyTap::start() {
    // Once per launch: a tap refused at start-up stays away until the next one.
    if (started_) return;
    started_ = true;
    // A default tap, unlike a listen-only one, can drop events. It gets `this` as its user
    // pointer, so the object must stay in place while the tap lives.
    tap_ = events::tapCreate(events::TapLocation::session, events::TapPlacement::headInsert,
                             events::TapOptions::defaultTap, events::maskOf(Type::keyDown), &KeyTap::callback,
                             this);
    tileLog.log("trusted=%{bool,public}d tap=%{bool,public}d", platform::ax::isProcessTrusted(),
                tap_ != nullptr);
    if (!tap_) return;
    auto source = events::tapRunLoopSource(tap_);
    if (!source) return;
    // The thread captures its own share of the tap and does not touch the object's members.
    auto tap = tap_;
    thread_ = platform::startThread("key tap", platform::ThreadQoS::userInteractive, [source, tap] {
        // The source must be added from inside the new thread, as it goes to the current thread's
        // run loop. Running the loop comes last because it blocks.
        events::addToCurrentRunLoop(source);
        events::tapEnable(*tap, true);
        events::runCurrentRunLoop();
    });
}

bool KeyTap::isEnabled() const {
    return tap_ && events::tapIsEnabled(*tap_);
}

void KeyTap::enable() {
    if (tap_) events::tapEnable(*tap_, true);
}

bool KeyTap::needsMain(std::int64_t key, bool command, bool control) {
    return command || key == events::key::returnKey || key == events::key::enter ||
           (key == events::key::tab && control);
}

std::optional<std::string> KeyTap::slowKeyLine(std::uint64_t delayNanos, std::string_view waited) {
    // A timestamp in the future wraps to a huge delay and is not logged, nor is
    // one of a minute or more (a clock that jumped).
    if (delayNanos < 101'000'000 || delayNanos > 59'999'999'999ULL) return std::nullopt;
    return platform::formatLog("slow key: %{public}llu ms, asked the main thread: %{public}s",
                               {delayNanos / 1'000'000, std::string(waited)});
}

void KeyTap::noteSlowKey(const Event& event, std::string_view waited) {
    if (auto line = slowKeyLine(platform::clock::uptimeNanos() - event.timestamp(), waited)) {
        const platform::Logger logger(tileLog.subsystem(), tileLog.category());
        logger.write(*line);
    }
}

Event* KeyTap::callback(events::TapProxy*, Type type, Event* event, void* user) {
    if (!user || !event) return event;
    if (type == Type::keyDown) {
        auto flags = event->flags();
        if (!needsMain(event->keyCode(), flags & events::commandFlag, flags & events::controlFlag)) {
            noteSlowKey(*event, "no");
            return event;
        }
    }
    // Every other event waits for the main thread's answer.
    auto* tap = static_cast<KeyTap*>(user);
    const Event& seen = *event;
    // `seen` can be captured by reference because this thread waits until the main thread has
    // finished with it.
    bool consumed =
        platform::RunLoop::main().postAndWait([tap, type, &seen] { return tap->handOver(type, seen); });
    // Measured after the answer, so the logged delay includes the time spent waiting for the main
    // thread.
    noteSlowKey(*event, "yes");
    // Returning null makes the system drop the event.
    return consumed ? nullptr : event;
}

bool KeyTap::handOver(Type type, const Event& event) {
    if (isNotice(type)) enable();
    // Without a handler nothing is consumed and the key goes on to its application.
    return handler_ ? handler_(type, event) : false;
}
