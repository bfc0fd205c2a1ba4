// Opening applications and addresses for the store's waiting tasks.

#include "store/Opening.h"

#include "platform/ax/Element.h"

#include <utility>

namespace store {

Opening::Opening(std::vector<std::string> urls, std::string appURL)
    : urls_(std::move(urls)), appURL_(std::move(appURL)) {}

bool Opening::await_suspend(std::coroutine_handle<> waiting) {
    auto progress = progress_;
    auto done = [progress](auto&&, auto&&) {
        progress->done = true;
        if (auto resume = std::exchange(progress->waiting, {})) resume.resume();
    };
    // A fresh default configuration: the application comes forward, launched when needed.
    const platform::OpenConfiguration configuration;
    if (urls_.empty())
        platform::Workspace::openApplication(appURL_, configuration, done);
    else
        platform::Workspace::openURLs(urls_, appURL_, configuration, done);
    if (progress->done) return false; // completed at once: go on without suspending
    progress->waiting = waiting;
    return true;
}

Opening openApplication(std::string appURL) {
    return Opening({}, std::move(appURL));
}

Opening openAddress(const platform::Url& address, std::string appURL) {
    return Opening({address.absoluteString()}, std::move(appURL));
}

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
    return value->asElements().value_or(std::vector<platform::ax::Element>{});
}

} // namespace store
