#pragma once
// Lifetime: a weak liveness token for an object whose coroutines and posted
// work may outlive it.
//
// The owner keeps one `Lifetime` as a member. Work that comes back to the
// owner later (a coroutine after a suspension, a callback posted to the main
// loop) takes a `Lifetime::Weak` while the owner surely lives, and asks it
// before it touches the owner again; once the owner is destroyed every handle
// answers false, and the work ends quietly:
//
//   platform::Task<> Owner::look() {
//       const auto life = life_.weak();
//       co_await platform::sleep(0.2);
//       if (!life) co_return;          // the owner is gone
//       ...                            // `this` is safe until the next suspension
//   }
//
// Main thread: handles may be copied anywhere, but they are asked on the main
// thread, where the owner is destroyed, so an answer holds until the task
// suspends again. A token belongs to one object: it is neither copied nor
// moved with it.

#include <memory>

namespace platform {

class Lifetime {
  public:
    // What the work keeps: whether the owner still lives. A default handle never does.
    class Weak {
      public:
        Weak() = default;
        bool alive() const { return !token_.expired(); }
        explicit operator bool() const { return alive(); }

      private:
        friend class Lifetime;
        explicit Weak(std::weak_ptr<const int> token) : token_(std::move(token)) {}
        std::weak_ptr<const int> token_;
    };

    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    Weak weak() const { return Weak(token_); }

  private:
    std::shared_ptr<const int> token_ = std::make_shared<const int>(0);
};

} // namespace platform
