#pragma once
// Running applications and the workspace: the applications that run, the one
// in front, launching and opening, and the notifications about them. Also the
// window server's list of windows and the Dock's notification function.
//
// Main thread, except the read-only properties of a RunningApplication, which
// may be read from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ax/ScreenGeometry.h"

namespace platform {

class WorkspaceBackend;

// One URL type of an application's Info dictionary ("CFBundleURLTypes").
struct UrlType {
    std::string name;                 // "CFBundleURLName"
    std::vector<std::string> schemes; // "CFBundleURLSchemes", in order
};

// What the workspace reads from an application's Info dictionary.
struct BundleInfo {
    std::vector<UrlType> urlTypes;
};

// Options of RunningApplication::activate.
enum ActivationOption : unsigned {
    activateAllWindows = 1u << 0,
    activateIgnoringOtherApps = 1u << 1,
};

// A running application (a handle; copies name the same launch). A handle of
// an application that quit stays terminated even when its pid is reused.
class RunningApplication {
  public:
    RunningApplication() = default;
    RunningApplication(std::shared_ptr<WorkspaceBackend> backend, std::uint64_t launch, Pid pid)
        : backend_(std::move(backend)), launch_(launch), pid_(pid) {}

    explicit operator bool() const { return backend_ != nullptr; }
    Pid processIdentifier() const { return pid_; }
    // Which launch of the workspace this is (unique for the process's life).
    std::uint64_t launch() const { return launch_; }

    std::optional<std::string> bundleIdentifier() const;
    std::optional<std::string> localizedName() const;
    // The application's icon as PNG bytes; none when it has none.
    std::optional<std::string> iconPNG() const;
    // The bundle's address ("file:///Applications/Name.app/"); none when unknown.
    std::optional<std::string> bundleURL() const;
    std::optional<BundleInfo> bundleInfo() const;

    bool isHidden() const;
    bool isTerminated() const;
    bool isActive() const;
    // Whether the request was made (false for an application that quit). The
    // application may come forward at once, later, or not at all.
    bool activate(unsigned options = 0) const;
    bool hide() const;
    bool unhide() const;
    bool terminate() const;

    friend bool operator==(const RunningApplication& a, const RunningApplication& b) {
        return a.backend_ == b.backend_ && a.launch_ == b.launch_;
    }

    // Lookups.
    static std::optional<RunningApplication> withProcessIdentifier(Pid pid);
    static std::vector<RunningApplication> withBundleIdentifier(std::string_view bundleID);
    // This application.
    static RunningApplication current();

  private:
    std::shared_ptr<WorkspaceBackend> backend_;
    std::uint64_t launch_ = 0;
    Pid pid_ = 0;
};

struct OpenConfiguration {
    bool activates = true;
};

// Notifications of the workspace; handlers receive the application concerned.
enum class WorkspaceEvent { didLaunch, didTerminate, didActivate, didDeactivate, didHide, didUnhide };

class Workspace {
  public:
    // Receives the launched or activated application, or an error text.
    using OpenCompletion =
        std::function<void(std::optional<RunningApplication> app, std::optional<std::string> error)>;
    using ObserverId = std::uint64_t;

    static std::optional<RunningApplication> frontmostApplication();
    static std::vector<RunningApplication> runningApplications();
    // Our own process identifier.
    static Pid currentPid();

    // The bundle address of an installed application.
    static std::optional<std::string> urlForApplication(std::string_view bundleID);
    static std::optional<BundleInfo> bundleInfo(std::string_view appURL);
    // The icon of a file or application bundle, as PNG bytes.
    static std::optional<std::string> iconPNGForFile(std::string_view path);

    // Launches (or activates) the application at a bundle address. The
    // completion runs later on the main loop.
    static void openApplication(std::string_view appURL, const OpenConfiguration& configuration,
                                OpenCompletion completion = {});
    // Opens addresses with the application at a bundle address.
    static void openURLs(const std::vector<std::string>& urls, std::string_view appURL,
                         const OpenConfiguration& configuration, OpenCompletion completion = {});
    // Opens an address with its default application; false when none takes it.
    static bool openURL(std::string_view url);

    // Handlers run on the main loop, after the change.
    static ObserverId addObserver(WorkspaceEvent event,
                                  std::function<void(const RunningApplication&)> handler);
    static void removeObserver(ObserverId id);
};

// One entry of the window server's window list. Any field may be unreadable.
struct WindowInfo {
    std::optional<std::int64_t> number;
    std::optional<std::int64_t> ownerPid;
    std::optional<std::string> ownerName;
    std::optional<std::int64_t> layer;
    std::optional<Rect> bounds;
    std::optional<std::string> name;
    bool onScreen = false;
};

// The window server's list of windows, front to back; none when it cannot be read.
std::optional<std::vector<WindowInfo>> windowList(bool onScreenOnly);

namespace dock {
// The Dock's private notification function, looked up at run time; empty where
// it is missing. It takes a notification name and a 32-bit value.
using Sender = std::function<void(const std::string& name, std::int32_t value)>;
Sender resolveSender();
} // namespace dock

// --- backend seam -------------------------------------------------------------

// A snapshot of one launch's properties.
struct AppSnapshot {
    Pid pid = 0;
    std::optional<std::string> bundleID;
    std::optional<std::string> name;
    std::optional<std::string> iconPNG;
    std::optional<std::string> bundleURL;
    std::optional<BundleInfo> info;
    bool hidden = false;
    bool terminated = true;
    bool active = false;
};

class WorkspaceBackend {
  public:
    virtual ~WorkspaceBackend() = default;
    virtual std::optional<AppSnapshot> snapshot(std::uint64_t launch) = 0;
    virtual bool activate(std::uint64_t launch, unsigned options) = 0;
    virtual bool setHidden(std::uint64_t launch, bool hidden) = 0;
    virtual bool terminate(std::uint64_t launch) = 0;

    virtual std::vector<RunningApplication> runningApplications() = 0;
    // The running application with the process identifier, found without listing the others.
    virtual std::optional<RunningApplication> runningApplication(Pid pid) = 0;
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    virtual Pid currentPid() = 0;
    virtual std::optional<std::string> urlForApplication(std::string_view bundleID) = 0;
    virtual std::optional<BundleInfo> bundleInfo(std::string_view appURL) = 0;
    virtual std::optional<std::string> iconPNGForFile(std::string_view path) = 0;
    virtual void openApplication(std::string_view appURL, const OpenConfiguration& configuration,
                                 Workspace::OpenCompletion completion) = 0;
    virtual void openURLs(const std::vector<std::string>& urls, std::string_view appURL,
                          const OpenConfiguration& configuration, Workspace::OpenCompletion completion) = 0;
    virtual bool openURL(std::string_view url) = 0;

    virtual std::optional<std::vector<WindowInfo>> windowList(bool onScreenOnly) = 0;
    virtual dock::Sender dockSender() = 0;
};

std::shared_ptr<WorkspaceBackend> workspaceBackend();
void setWorkspaceBackend(std::shared_ptr<WorkspaceBackend> backend);
// Provided by the platform's implementation (the simulated desktop here).
std::shared_ptr<WorkspaceBackend> makeDefaultWorkspaceBackend();
// Backends call this when something happened; handlers run later on the main loop.
void postWorkspaceEvent(WorkspaceEvent event, const RunningApplication& app);

} // namespace platform
