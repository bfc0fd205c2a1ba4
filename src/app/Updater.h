#pragma once
// Updater: application updates in a fully automatic mode. The update service
// checks once a day, downloads an update by itself and installs a downloaded
// update at once, without asking; `SilentInstall`, its delegate, reports each
// step as a usage event ("update_found", "update_not_found",
// "update_downloaded", "update_failed", "update_installing").
//
// Every update must be signed with the key pinned in the build (the CMake
// cache variable TOVIRA_UPDATE_KEY, empty by default): the service checks the
// downloaded archive against it before anything is installed, and a missing
// key or a missing or wrong signature ends in "update_failed".
//
// The application delegate owns the one updater and starts it at launch.
// Main thread only: the service calls its delegate on the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "analytics/Analytics.h"
#include "platform/ui/UpdateService.h"

class SilentInstall : public platform::ui::UpdaterDelegate {
  public:
    // Usage events go to `analytics`, the application's recorder when none.
    explicit SilentInstall(Analytics::Recorder* analytics = nullptr) : analytics_(analytics) {}

    // Captures the event `name` with "update_version" when a version is given and
    // "error_code" when a code is given.
    void report(const std::string& name, const std::optional<std::string>& version = std::nullopt,
                std::optional<std::int64_t> code = std::nullopt);

    void didFindValidUpdate(const platform::ui::UpdateItem& item) override;
    void didNotFindUpdate(const platform::ui::UpdateError& error) override;
    void didDownloadUpdate(const platform::ui::UpdateItem& item) override;
    void didAbortWithError(const platform::ui::UpdateError& error) override;
    void willInstallUpdate(const platform::ui::UpdateItem& item) override;
    // Installs the update at once rather than when the application quits.
    bool willInstallUpdateOnQuit(const platform::ui::UpdateItem& item,
                                 std::function<void()> installNow) override;

  private:
    Analytics::Recorder* analytics_;
};

class Updater {
  public:
    static constexpr double checkInterval = 86400; // seconds: once a day

    // The key this program was built with (base64 Ed25519; empty when none).
    static std::string pinnedKey();

    // An updater whose events go to `analytics` (the application's recorder when
    // none) and that accepts only updates signed with `publicKey`.
    explicit Updater(Analytics::Recorder* analytics = nullptr, std::string publicKey = pinnedKey());
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // Creates the service's controller on first use, turns on automatic checks and
    // downloads every `checkInterval` and starts the service.
    void start();

    const std::shared_ptr<SilentInstall> delegate;
    std::unique_ptr<platform::ui::UpdaterController> controller;

  private:
    std::string publicKey_;
};
