#pragma once
// Opening applications and addresses for the store's waiting tasks, and the forms in which an
// address may be opened and logged.
//
// An address read from another application or from the saved tiles reaches the workspace only
// when its scheme is http, https or file; it is handed over as one address, never through a
// shell. Logs show an address as scheme, host and path only: no user name, password, port,
// query or fragment.

#include "platform/ax/Element.h"
#include "platform/loop/Task.h"
#include "platform/text/Url.h"
#include "platform/workspace.h"

#include <coroutine>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// Awaits one workspace open: the application at a bundle address, with `urls` when given. The
// awaiting task resumes when the workspace reports completion; the outcome is not looked at.
class Opening {
  public:
    Opening(std::vector<std::string> urls, std::string appURL);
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
    std::shared_ptr<Progress> progress_ = std::make_shared<Progress>();
};

// Launches or activates the application at `appURL`.
Opening openApplication(std::string appURL);
// Opens one address with the application at `appURL`.
Opening openAddress(const platform::Url& address, std::string appURL);

// Whether an address may be handed to the workspace: http, https or file.
bool openable(const platform::Url& address);
// The address as logs show it: scheme, host and path.
std::string logged(const platform::Url& address);
// The host of an optional address; none without an address or a host.
std::optional<std::string> hostOf(const std::optional<platform::Url>& address);
// The windows ("AXWindows") of the first running application with the bundle identifier;
// empty when none runs or the list cannot be read.
std::vector<platform::ax::Element> windowsOf(std::string_view bundleID);

} // namespace store
