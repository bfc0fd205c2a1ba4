// Automatic updates and the usage events of each of their steps.

#include "app/Updater.h"

#include <utility>

#include "platform/log.h"

namespace {

#include "app/UpdateBuild.inc"

} // namespace

// Builds the one event form the callbacks share. A value that was not given leaves its property
// out rather than sending an empty one.
void SilentInstall::report(const std::string& name, const std::optional<std::string>& version,
                           std::optional<std::int64_t> code) {
    Analytics::Properties properties = Analytics::Properties::object();
    if (version) properties["update_version"] = *version;
    if (code) properties["error_code"] = *code;
    if (analytics_)
        analytics_->capture(name, properties);
    else
        Analytics::capture(name, properties);
}

void SilentInstall::didFindValidUpdate(const platform::ui::UpdateItem& item) {
    report("update_found", item.displayVersion);
}

void SilentInstall::didNotFindUpdate(const platform::ui::UpdateError&) {
    report("update_not_found");
}

void SilentInstall::didDownloadUpdate(const platform::ui::UpdateItem& item) {
    report("update_downloaded", item.displayVersion);
}

// No update item comes with an error, so this event carries the code and no version.
void SilentInstall::didAbortWithError(const platform::ui::UpdateError& error) {
    report("update_failed", std::nullopt, error.code);
}

void SilentInstall::willInstallUpdate(const platform::ui::UpdateItem& item) {
    report("update_installing", item.displayVersion);
}

bool SilentInstall::willInstallUpdateOnQuit(const platform::ui::UpdateItem&,
                                            std::function<void()> installNow) {
    // An empty callback is skipped, since calling an empty std::function throws; the answer is
    // true either way.
    if (installNow) installNow();
    return true;
}

std::string Updater::pinnedKey() {
    return buildUpdateKey;
}

// The delegate keeps the recorder as a bare pointer, so a recorder passed here must outlive it.
Updater::Updater(Analytics::Recorder* analytics, std::string publicKey)
    : delegate(std::make_shared<SilentInstall>(analytics)), publicKey_(std::move(publicKey)) {}

void Updater::start() {
    // A repeated start keeps the existing controller, then applies the settings and starts the
    // service again. The key is set before that first start. An unusable key is only logged: the
    // service still starts.
    if (!controller) {
        controller = platform::ui::UpdaterController::make(delegate);
        controller->setPublicKey(publicKey_);
        if (!platform::ui::updateKeyUsable(publicKey_))
            tileLog.log("updates: this build has no key to check updates with; none will be installed");
    }
    controller->setAutomaticallyChecksForUpdates(true);
    controller->setAutomaticallyDownloadsUpdates(true);
    controller->setUpdateCheckInterval(checkInterval);
    if (!controller->startUpdater()) tileLog.log("updates: the update service did not start");
}
