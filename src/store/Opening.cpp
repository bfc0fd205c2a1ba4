// Opening applications and addresses for the store's waiting tasks.

#include "store/Opening.h"

#include "platform/ax/Element.h"

#include <utility>

namespace store {

// A fresh default configuration each time: the application comes forward, launched when needed.
platform::WorkspaceOpen openApplication(std::string appURL) {
    // The list of addresses is empty: nothing is opened in the application.
    return platform::WorkspaceOpen({}, std::move(appURL), platform::OpenConfiguration{});
}

platform::WorkspaceOpen openAddress(const platform::Url& address, std::string appURL) {
    return platform::WorkspaceOpen({address.absoluteString()}, std::move(appURL),
                                   platform::OpenConfiguration{});
}

// Lists what is allowed, so a scheme not named here, such as `mailto`, is refused.
bool openable(const platform::Url& address) {
    const std::string scheme = address.scheme();
    return scheme == "http" || scheme == "https" || scheme == "file";
}

std::string logged(const platform::Url& address) {
    return address.scheme() + "://" + address.host().value_or("") + std::string(address.encodedPath());
}

std::optional<std::string> hostOf(const std::optional<platform::Url>& address) {
    return address ? address->host() : std::nullopt;
}

std::vector<platform::ax::Element> windowsOf(std::string_view bundleID) {
    const auto running = platform::RunningApplication::withBundleIdentifier(bundleID);
    if (running.empty()) return {};
    auto value =
        platform::ax::Element::application(running.front().processIdentifier()).copyAttribute("AXWindows");
    if (!value) return {};
    // A value that is not a list of elements gives an empty result too, so callers cannot tell it
    // from an application without windows.
    return value->asElements().value_or(std::vector<platform::ax::Element>{});
}

} // namespace store
