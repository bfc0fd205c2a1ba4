// The simulated desktop's event taps: events entering the stream (the user's
// keys, events posted at the HID or session level) pass every enabled tap in
// order, each on its own thread, before the applications receive them on the
// main loop. Events posted to a process pass no tap.

#include <algorithm>

#include "platform/loop/RunLoop.h"
#include "platform/sim/State.h"

namespace platform::sim {

bool Desktop::addTap(const std::shared_ptr<events::TapPort>& tap) {
    std::lock_guard lock(state_->mutex);
    auto& st = *state_;
    // Tapping the keyboard needs the Accessibility permission, for real.
    if (!st.trusted || st.staleTrust) return false;
    std::erase_if(st.taps, [](const std::weak_ptr<events::TapPort>& t) { return t.expired(); });
    if (tap->placement() == events::TapPlacement::headInsert)
        st.taps.insert(st.taps.begin(), tap);
    else
        st.taps.push_back(tap);
    return true;
}

void Desktop::throughTaps(std::size_t from, const events::Event& event) {
    std::vector<std::shared_ptr<events::TapPort>> taps;
    {
        std::lock_guard lock(state_->mutex);
        for (std::size_t i = from; i < state_->taps.size(); ++i)
            if (auto t = state_->taps[i].lock())
                taps.push_back(t);
            else
                taps.push_back(nullptr);
    }
    std::weak_ptr<Desktop> self = state_->self;
    for (std::size_t i = 0; i < taps.size(); ++i) {
        if (!taps[i]) continue;
        std::size_t next = from + i + 1;
        bool taken = taps[i]->offer(event, [self, next](const events::Event& passed) {
            if (auto d = self.lock()) d->throughTaps(next, passed);
        });
        if (taken) return;
    }
    // Past the taps: the applications receive it on the main loop, at once
    // when it was posted there and nothing a tap let through is still on its
    // way (so no event overtakes an earlier one).
    bool direct = false;
    {
        std::lock_guard lock(state_->mutex);
        direct = from == 0 && state_->tapDeliveriesPending == 0 && RunLoop::main().isMainThread();
        if (!direct) ++state_->tapDeliveriesPending;
    }
    if (direct) {
        deliverPosted(event);
        return;
    }
    RunLoop::main().post([self, event] {
        if (auto d = self.lock()) {
            {
                std::lock_guard lock(d->state_->mutex);
                --d->state_->tapDeliveriesPending;
            }
            d->deliverPosted(event);
        }
    });
}

void Desktop::disableTaps(events::Type notice) {
    std::vector<std::shared_ptr<events::TapPort>> taps;
    {
        std::lock_guard lock(state_->mutex);
        for (const auto& t : state_->taps)
            if (auto p = t.lock()) taps.push_back(p);
    }
    for (const auto& t : taps)
        if (t->isEnabled()) t->disable(notice);
}

std::size_t Desktop::tapsInFlight() const {
    std::vector<std::shared_ptr<events::TapPort>> taps;
    {
        std::lock_guard lock(state_->mutex);
        for (const auto& t : state_->taps)
            if (auto p = t.lock()) taps.push_back(p);
    }
    std::size_t n = 0;
    for (const auto& t : taps)
        n += t->inFlight();
    return n;
}

} // namespace platform::sim
