/*
 * Keeps the readers of each observable and calls them on a change, with one-shot tracking built on
 * top. `track` points a per-thread list at its own vector while `read` runs, `noteRead` fills it,
 * and each hub found there then gets a subscription. The first of these to fire ends the others.
 */
#include "platform/Observable.h"

#include <algorithm>

namespace platform {
namespace detail {

Subscription ObservationHub::add(std::function<void()> onChange) {
    auto entry = std::make_shared<Entry>();
    entry->onChange = std::move(onChange);
    entries_.push_back(entry);
    // Weak, so a token that outlives the observable ends without effect.
    std::weak_ptr<ObservationHub> weakHub = weak_from_this();
    const Entry* key = entry.get();
    return Subscription([weakHub, key] {
        if (auto hub = weakHub.lock()) hub->remove(key);
    });
}

void ObservationHub::remove(const Entry* entry) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.get() == entry; });
    if (it == entries_.end()) return;
    (*it)->alive = false;
    entries_.erase(it);
}

void ObservationHub::notify() {
    if (notifying_) {
        again_ = true;
        return;
    }
    // A reader may drop the observable, or any subscription, while it is told.
    auto self = shared_from_this();
    notifying_ = true;
    do {
        again_ = false;
        // A copy, because readers may add or remove entries while it is walked. One removed during
        // the round is skipped through `alive`; one added waits for a later round.
        auto round = entries_;
        for (const auto& entry : round)
            if (entry->alive && entry->onChange) entry->onChange();
    } while (again_);
    notifying_ = false;
}

namespace {
thread_local std::vector<std::shared_ptr<ObservationHub>>* currentReads = nullptr;
} // namespace

void noteRead(const std::shared_ptr<ObservationHub>& hub) {
    if (!currentReads) return;
    if (std::find(currentReads->begin(), currentReads->end(), hub) == currentReads->end())
        currentReads->push_back(hub);
}

} // namespace detail

namespace {

struct Tracking {
    std::vector<Subscription> subscriptions;
    std::function<void()> onChange;
};

} // namespace

Subscription track(const std::function<void()>& read, std::function<void()> onChange) {
    std::vector<std::shared_ptr<detail::ObservationHub>> reads;
    // Saved and restored so that a `track` inside `read` collects its own reads and the outer one
    // then carries on.
    auto* outer = std::exchange(detail::currentReads, &reads);
    if (read) read();
    detail::currentReads = outer;

    auto tracking = std::make_shared<Tracking>();
    tracking->onChange = std::move(onChange);
    std::weak_ptr<Tracking> weak = tracking;
    for (const auto& hub : reads)
        tracking->subscriptions.push_back(hub->add([weak] {
            auto held = weak.lock();
            if (!held || !held->onChange) return;
            // Taken out before the call, so it runs at most once even when several of the hubs
            // change.
            auto fire = std::exchange(held->onChange, nullptr);
            held->subscriptions.clear(); // once only
            fire();
        }));
    return Subscription([tracking] {
        tracking->subscriptions.clear();
        tracking->onChange = nullptr;
    });
}

} // namespace platform
