// Awaiting one workspace open inside a task.

#include "platform/WorkspaceOpen.h"

#include <utility>

namespace platform {

WorkspaceOpen::WorkspaceOpen(std::vector<std::string> urls, std::string appURL,
                             OpenConfiguration configuration)
    : urls_(std::move(urls)), appURL_(std::move(appURL)), configuration_(configuration) {}

bool WorkspaceOpen::await_suspend(std::coroutine_handle<> waiting) {
    // The callback holds its own reference to the progress, so it stays valid even if this object
    // is destroyed before completion arrives.
    auto progress = progress_;
    auto done = [progress](auto&&, auto&&) {
        progress->done = true;
        // The handle is emptied before resuming, so a repeated callback cannot resume the
        // coroutine twice. During a synchronous completion it is still empty, and only the flag is
        // set.
        if (auto resume = std::exchange(progress->waiting, {})) resume.resume();
    };
    if (urls_.empty())
        Workspace::openApplication(appURL_, configuration_, done);
    else
        Workspace::openURLs(urls_, appURL_, configuration_, done);
    if (progress->done) return false; // completed at once: go on without suspending
    progress->waiting = waiting;
    return true;
}

} // namespace platform
