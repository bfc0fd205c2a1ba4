#pragma once
// DeliveryQueue: the deliveries into other applications, run one at a time
// in the order they were asked.
//
// A delivery waits at many points (the application coming forward, the
// pasteboard, the pause before Return), and key events go to whatever input
// the application has focused at that moment. Two deliveries into one
// application running side by side would focus each other's inputs between
// those waits: a Command-V taken by the other, words typed into the wrong chat
// or sent cut in two. So each one waits for its turn holding all it needs (its
// own copy of the chat's place, its words and pictures), and the next starts
// on the main loop once the one before has ended. Main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/loop/Task.h"

// What one delivery did.
struct Delivered {
    // Something went into the input: a picture pasted, or the words typed or
    // inserted.
    bool reached = false;
    // The pictures handed to it that did not go in.
    std::vector<platform::gfx::Image> unpasted;
};

class DeliveryQueue {
  public:
    // One delivery, started when its turn comes.
    using Work = std::function<platform::Task<Delivered>()>;
    // What the asker does with its outcome once it has ended.
    using Done = std::function<void(Delivered outcome)>;

    DeliveryQueue();
    // Deliveries still waiting are dropped unstarted; the one running goes on
    // to its end, but its `done` is not called and nothing starts after it.
    ~DeliveryQueue();
    DeliveryQueue(const DeliveryQueue&) = delete;
    DeliveryQueue& operator=(const DeliveryQueue&) = delete;

    // Starts `work` at once when no delivery runs or waits, else after every
    // one asked before it has ended; then `done` (when given) gets its answer.
    void add(Work work, Done done = {});
    // The deliveries asked and not ended yet, the running one included.
    std::size_t pending() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};
