/*
 * Forwards the workspace's static calls to the backend now in the slot, while a RunningApplication
 * keeps the backend it was made with and asks it for a fresh snapshot at each property read.
 * Replacing the backend therefore changes later lookups, not handles already given out. Events go
 * the other way: postWorkspaceEvent picks the matching observers and posts one main loop task for
 * each, which finds its handler again and runs it. Registration, removal and delivery share one
 * observer table, read and changed only under its mutex.
 */
#include "platform/workspace.h"

#include <map>
#include <mutex>

#include "platform/BackendSlot.h"
#include "platform/loop/RunLoop.h"

namespace platform {

namespace {

using Slot = BackendSlot<WorkspaceBackend, makeDefaultWorkspaceBackend>;

// Ids are handed out from `next`, start at 1 and are not used again, so a task queued for a
// removed observer cannot reach one added later. The map is sorted by id, which makes delivery
// follow the order of registration.
struct Observers {
    std::mutex mutex;
    std::uint64_t next = 1;
    std::map<Workspace::ObserverId, std::pair<WorkspaceEvent, std::function<void(const RunningApplication&)>>>
        handlers;
};

Observers& observers() {
    // Built on the first call, so an observer can be added even while other files' globals are
    // still being initialized.
    static Observers o;
    return o;
}

} // namespace

std::shared_ptr<WorkspaceBackend> workspaceBackend() {
    return Slot::get();
}

void setWorkspaceBackend(std::shared_ptr<WorkspaceBackend> backend) {
    Slot::set(std::move(backend));
}

void postWorkspaceEvent(WorkspaceEvent event, const RunningApplication& app) {
    // Ids are collected instead of handlers, and the lock is released before anything is posted.
    // An observer added after this point does not hear of this event.
    std::vector<Workspace::ObserverId> ids;
    {
        auto& o = observers();
        std::lock_guard lock(o.mutex);
        for (auto& [id, entry] : o.handlers)
            if (entry.first == event) ids.push_back(id);
    }
    // Each task holds its own copy of `app`, since the caller's reference may be gone by the time
    // it runs. The copy names the same launch, so a handler reads the properties as they are then,
    // not as they were at the event.
    for (auto id : ids) {
        // Looked up again when it runs: a handler removed meanwhile is not called.
        RunLoop::main().post([id, app]() {
            std::function<void(const RunningApplication&)> handler;
            {
                auto& o = observers();
                std::lock_guard lock(o.mutex);
                auto it = o.handlers.find(id);
                if (it == o.handlers.end()) return;
                // Copied out so that the call below runs without the lock: a handler may add or
                // remove observers, which takes the same non-recursive mutex, and may even remove
                // itself while it runs.
                handler = it->second.second;
            }
            handler(app);
        });
    }
}

// --- RunningApplication ---------------------------------------------------------

namespace {

// The launch's properties now; none without a backend, as for a launch that is gone.
std::optional<AppSnapshot> snapshotOf(const std::shared_ptr<WorkspaceBackend>& backend,
                                      std::uint64_t launch) {
    if (!backend) return std::nullopt;
    return backend->snapshot(launch);
}

} // namespace

std::optional<std::string> RunningApplication::bundleIdentifier() const {
    auto s = snapshotOf(backend_, launch_);
    return s ? s->bundleID : std::nullopt;
}

std::optional<std::string> RunningApplication::localizedName() const {
    auto s = snapshotOf(backend_, launch_);
    return s ? s->name : std::nullopt;
}

std::optional<std::string> RunningApplication::iconPNG() const {
    auto s = snapshotOf(backend_, launch_);
    return s ? s->iconPNG : std::nullopt;
}

std::optional<std::string> RunningApplication::bundleURL() const {
    auto s = snapshotOf(backend_, launch_);
    return s ? s->bundleURL : std::nullopt;
}

std::optional<BundleInfo> RunningApplication::bundleInfo() const {
    auto s = snapshotOf(backend_, launch_);
    return s ? s->info : std::nullopt;
}

bool RunningApplication::isHidden() const {
    auto s = snapshotOf(backend_, launch_);
    return s && s->hidden;
}

bool RunningApplication::isTerminated() const {
    auto s = snapshotOf(backend_, launch_);
    // A launch without a snapshot counts as terminated, whereas isHidden and isActive answer false
    // for it. A default-constructed handle is thus terminated, not hidden and not active.
    return !s || s->terminated;
}

bool RunningApplication::isActive() const {
    auto s = snapshotOf(backend_, launch_);
    return s && s->active;
}

bool RunningApplication::activate(unsigned options) const {
    return backend_ && backend_->activate(launch_, options);
}

bool RunningApplication::hide() const {
    return backend_ && backend_->setHidden(launch_, true);
}

bool RunningApplication::unhide() const {
    return backend_ && backend_->setHidden(launch_, false);
}

bool RunningApplication::terminate() const {
    return backend_ && backend_->terminate(launch_);
}

std::optional<RunningApplication> RunningApplication::withProcessIdentifier(Pid pid) {
    return workspaceBackend()->runningApplication(pid);
}

std::vector<RunningApplication> RunningApplication::withBundleIdentifier(std::string_view bundleID) {
    std::vector<RunningApplication> found;
    for (auto& app : workspaceBackend()->runningApplications())
        if (app.bundleIdentifier() == bundleID) found.push_back(app);
    return found;
}

RunningApplication RunningApplication::current() {
    // One backend serves all the steps, so the pid and the list belong together even if the slot
    // is set in between.
    auto b = workspaceBackend();
    Pid own = b->currentPid();
    for (auto& app : b->runningApplications())
        if (app.processIdentifier() == own) return app;
    // Our process is not in the backend's list: the handle still carries the right pid, with 0 as
    // its launch.
    return RunningApplication(b, 0, own);
}

// --- Workspace --------------------------------------------------------------------

std::optional<RunningApplication> Workspace::frontmostApplication() {
    return workspaceBackend()->frontmostApplication();
}

std::vector<RunningApplication> Workspace::runningApplications() {
    return workspaceBackend()->runningApplications();
}

Pid Workspace::currentPid() {
    return workspaceBackend()->currentPid();
}

std::optional<std::string> Workspace::urlForApplication(std::string_view bundleID) {
    return workspaceBackend()->urlForApplication(bundleID);
}

std::optional<BundleInfo> Workspace::bundleInfo(std::string_view appURL) {
    return workspaceBackend()->bundleInfo(appURL);
}

std::optional<std::string> Workspace::iconPNGForFile(std::string_view path) {
    return workspaceBackend()->iconPNGForFile(path);
}

void Workspace::openApplication(std::string_view appURL, const OpenConfiguration& configuration,
                                OpenCompletion completion) {
    workspaceBackend()->openApplication(appURL, configuration, std::move(completion));
}

void Workspace::openURLs(const std::vector<std::string>& urls, std::string_view appURL,
                         const OpenConfiguration& configuration, OpenCompletion completion) {
    workspaceBackend()->openURLs(urls, appURL, configuration, std::move(completion));
}

bool Workspace::openURL(std::string_view url) {
    return workspaceBackend()->openURL(url);
}

Workspace::ObserverId Workspace::addObserver(WorkspaceEvent event,
                                             std::function<void(const RunningApplication&)> handler) {
    auto& o = observers();
    std::lock_guard lock(o.mutex);
    // Taking the id and storing the entry happen under one lock. Registering the same handler
    // twice gives two ids and two calls per event.
    auto id = o.next++;
    o.handlers[id] = {event, std::move(handler)};
    return id;
}

// An unknown or already removed id does nothing.
void Workspace::removeObserver(ObserverId id) {
    auto& o = observers();
    std::lock_guard lock(o.mutex);
    o.handlers.erase(id);
}

std::optional<std::vector<WindowInfo>> windowList(bool onScreenOnly) {
    return workspaceBackend()->windowList(onScreenOnly);
}

dock::Sender dock::resolveSender() {
    return workspaceBackend()->dockSender();
}

} // namespace platform
