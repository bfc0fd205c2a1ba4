#pragma once
// BackendSlot: the one process-wide backend of a platform contract (accessibility, workspace,
// events, pasteboard), the one a test or the simulated desktop installs or else the default.

#include <memory>
#include <mutex>

namespace platform {

// The one process-wide backend of kind B: the one installed with set(), else the one makeDefault gives,
// made on first use and kept. Both calls are safe from any thread.
template <class B, std::shared_ptr<B> (*makeDefault)()> class BackendSlot {
  public:
    static std::shared_ptr<B> get() {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        if (!s.backend) s.backend = makeDefault();
        return s.backend;
    }

    static void set(std::shared_ptr<B> backend) {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        s.backend = std::move(backend);
    }

  private:
    struct State {
        std::mutex mutex;
        std::shared_ptr<B> backend;
    };

    static State& state() {
        static State s;
        return s;
    }
};

} // namespace platform
