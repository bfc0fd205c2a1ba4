// The deliveries one at a time, in the order asked.

#include "delivery/DeliveryQueue.h"

#include <deque>
#include <utility>

#include "platform/loop/RunLoop.h"

struct DeliveryQueue::State {
    struct Asked {
        Work work;
        Done done;
    };
    std::deque<Asked> waiting;
    bool running = false;
};

namespace {

using State = DeliveryQueue::State;

void startNext(const std::shared_ptr<State>& state);

platform::Task<> runOne(std::weak_ptr<State> queue, DeliveryQueue::Work work, DeliveryQueue::Done done) {
    // The task runs from the `work` held in this coroutine's own frame, so what the callable
    // captured stays alive until the delivery has ended.
    auto delivery = work();
    Delivered outcome = co_await delivery;
    // The queue is held only weakly during the delivery. Once it is destroyed, the outcome is
    // dropped and the chain stops here.
    if (!queue.lock()) co_return;
    // `running` is still true here, so a delivery added from inside `done` joins the end of the
    // line instead of starting at once.
    if (done) done(std::move(outcome));
    // The next one starts on a later turn of the loop, not inside this task.
    platform::RunLoop::main().post([queue] {
        if (const auto state = queue.lock()) startNext(state);
    });
}

void startNext(const std::shared_ptr<State>& state) {
    if (state->waiting.empty()) {
        state->running = false;
        return;
    }
    State::Asked next = std::move(state->waiting.front());
    state->waiting.pop_front();
    state->running = true;
    runOne(state, std::move(next.work), std::move(next.done));
}

} // namespace

DeliveryQueue::DeliveryQueue() : state_(std::make_shared<State>()) {}

DeliveryQueue::~DeliveryQueue() = default;

void DeliveryQueue::add(Work work, Done done) {
    state_->waiting.push_back({std::move(work), std::move(done)});
    if (!state_->running) startNext(state_);
}

std::size_t DeliveryQueue::pending() const {
    // The running delivery has already left `waiting`, hence the extra one: two waiting behind one
    // running gives 3.
    return state_->waiting.size() + (state_->running ? 1 : 0);
}
