#pragma once
// Awaiting one workspace open inside a task:
//
//   platform::WorkspaceOpen open({address}, appURL, platform::OpenConfiguration{});
//   co_await open;   // resumes when the workspace reports completion
//
// With no addresses the application at `appURL` is launched or activated; with addresses they
// are opened with it. The outcome is not looked at: callers look for what the open made.
// Main thread.

#include "platform/workspace.h"

#include <coroutine>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class WorkspaceOpen {
  public:
    WorkspaceOpen(std::vector<std::string> urls, std::string appURL, OpenConfiguration configuration);
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> waiting);
    void await_resume() const noexcept {}

  private:
    struct Progress {
        bool done = false;
        std::coroutine_handle<> waiting;
    };
    std::vector<std::string> urls_;
    std::string appURL_;
    OpenConfiguration configuration_;
    std::shared_ptr<Progress> progress_ = std::make_shared<Progress>();
};

} // namespace platform
