/*
 * Decides from the layers of the Dock's windows whether the desktop is showing and, if so, sends
 * the Dock's notification that ends it. The function that sends it is looked up once per workspace
 * backend and kept in statics, which the shared cache reset can mark as unresolved.
 */
#include "platform/ShowDesktop.h"

#include <algorithm>

#include "platform/Caches.h"
#include "platform/log.h"

namespace {

constexpr const char* dockBundleID = "com.apple.dock";
constexpr std::int64_t showDesktopLayer = 18;
constexpr std::int64_t dockLayer = 20;

} // namespace

bool Desktop::isShowingDesktop() {
    auto docks = platform::RunningApplication::withBundleIdentifier(dockBundleID);
    if (docks.empty()) return false;
    platform::Pid dock = docks.front().processIdentifier();
    // A window list that cannot be had counts as empty, so the answer is then false.
    auto windows = platform::windowList(true).value_or(std::vector<platform::WindowInfo>{});
    bool showing = false, bar = false;
    for (const auto& w : windows) {
        if (!w.ownerPid || *w.ownerPid != dock || !w.layer) continue;
        if (*w.layer == showDesktopLayer) showing = true;
        if (*w.layer == dockLayer) bar = true;
    }
    return showing && !bar;
}

const platform::dock::Sender& Desktop::send() {
    // One resolution per backend: the running system has one; tests install several.
    static std::weak_ptr<platform::WorkspaceBackend> resolvedFor;
    static bool resolved = false;
    static platform::dock::Sender sender;
    [[maybe_unused]] static const bool enrolled =
        platform::caches::enrol("desktop.dockSender", [] { resolved = false; });
    auto backend = platform::workspaceBackend();
    // A kept backend that has since been destroyed locks to null and so differs from the current
    // one, which leads to a new lookup.
    if (!resolved || resolvedFor.lock() != backend) {
        sender = platform::dock::resolveSender();
        resolvedFor = backend;
        resolved = true;
    }
    return sender;
}

void Desktop::leaveShowDesktop() {
    if (!isShowingDesktop()) return;
    const auto& notify = send();
    // Without the function nothing is sent and nothing is logged.
    if (!notify) return;
    notify("com.apple.showdesktop.awake", 0);
    tileLog.log("show desktop was on: turned off before bringing a window forward");
}
