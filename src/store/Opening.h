#pragma once
// Opening applications and addresses for the store's waiting tasks, and the forms in which an
// address may be opened and logged.
//
// An address read from another application or from the saved tiles reaches the workspace only
// when its scheme is http, https or file; it is handed over as one address, never through a
// shell. Logs show an address as scheme, host and path only: no user name, password, port,
// query or fragment.

#include "platform/ax/Element.h"
#include "platform/text/Url.h"
#include "platform/WorkspaceOpen.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// Launches or activates the application at `appURL`.
platform::WorkspaceOpen openApplication(std::string appURL);
// Opens one address with the application at `appURL`.
platform::WorkspaceOpen openAddress(const platform::Url& address, std::string appURL);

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
