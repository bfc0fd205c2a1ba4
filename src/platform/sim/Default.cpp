// On Linux the platform's accessibility, workspace and events run on the
// simulated desktop.

#include <cstdlib>

#include "platform/sim/Desktop.h"
#include "platform/sim/Pasteboard.h"

namespace platform {

namespace sim {

std::shared_ptr<Desktop> Desktop::embedded() {
    // Built once, on the first call, and then shared by the four backends below, so they act on
    // the same desktop.
    static std::shared_ptr<Desktop> desktop = [] {
        std::shared_ptr<Desktop> d;
        // An unset or empty variable skips loading. When loading gives nothing, the line below
        // falls back to a desktop from make(), so callers never get null.
        if (const char* path = std::getenv("TOVIRA_DESKTOP"); path && *path) d = Desktop::load(path);
        return d ? d : Desktop::make();
    }();
    return desktop;
}

} // namespace sim

std::shared_ptr<ax::Backend> ax::makeDefaultBackend() {
    return sim::Desktop::embedded();
}

std::shared_ptr<WorkspaceBackend> makeDefaultWorkspaceBackend() {
    return sim::Desktop::embedded();
}

std::shared_ptr<events::Backend> events::makeDefaultBackend() {
    return sim::Desktop::embedded();
}

std::shared_ptr<pasteboard::Backend> pasteboard::makeDefaultBackend() {
    return sim::Desktop::embedded()->pasteboard();
}

} // namespace platform
