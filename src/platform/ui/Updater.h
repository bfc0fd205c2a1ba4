#pragma once
// The application-update service: checks a feed on a schedule, downloads and
// installs updates, and tells its delegate each step. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform::ui {

struct UpdateItem {
    std::string displayVersion;
};

struct UpdateError {
    std::int64_t code = 0;
    std::string description;
};

class UpdaterDelegate {
  public:
    virtual ~UpdaterDelegate() = default;
    virtual void didFindValidUpdate(const UpdateItem& item) {}
    virtual void didNotFindUpdate(const UpdateError& error) {}
    virtual void didDownloadUpdate(const UpdateItem& item) {}
    virtual void didAbortWithError(const UpdateError& error) {}
    virtual void willInstallUpdate(const UpdateItem& item) {}
    // A downloaded update waits for the application to quit; calling
    // `installNow` installs it at once. Answers whether the delegate handled it.
    virtual bool willInstallUpdateOnQuit(const UpdateItem& item, std::function<void()> installNow) {
        return false;
    }
};

class UpdaterController {
  public:
    // A controller whose updater reports to `delegate` (held weakly); the
    // updater starts only with `startUpdater`.
    static std::unique_ptr<UpdaterController> make(std::weak_ptr<UpdaterDelegate> delegate);
    virtual ~UpdaterController() = default;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
    virtual void setUpdateCheckInterval(double seconds) = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual double updateCheckInterval() const = 0;
    // Starts the schedule (a first check at once when checks are automatic);
    // false when the updater cannot start.
    virtual bool startUpdater() = 0;
};

} // namespace platform::ui
