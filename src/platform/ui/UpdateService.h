#pragma once
// The application-update service: checks a feed on a schedule, downloads and
// installs updates, and tells its delegate each step. Main thread only.
//
// Nothing is installed unless it is signed: every downloaded archive must
// carry an Ed25519 signature that verifies against the public key the
// application pins in its build (`setPublicKey`). Without a usable key, or
// with a missing or wrong signature, the update ends in `didAbortWithError`
// (`noSigningKeyError` or `signatureError`) before anything is installed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform::ui {

struct UpdateItem {
    std::string displayVersion;
};

struct UpdateError {
    std::int64_t code = 0;
    std::string description;
};

// The error codes of an update refused by the signature check.
inline constexpr std::int64_t noSigningKeyError = 1; // no usable public key was set
inline constexpr std::int64_t signatureError = 3001; // the archive's signature is missing or wrong

// Whether `signature` (base64 of the 64-byte Ed25519 signature) signs `archive`
// under `publicKey` (base64 of the 32-byte Ed25519 public key). False for any
// text that is not of that form.
bool updateSignatureValid(std::string_view archive, std::string_view signature, std::string_view publicKey);
// Whether `publicKey` is the base64 of a 32-byte Ed25519 public key.
bool updateKeyUsable(std::string_view publicKey);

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
    // The public key (base64, Ed25519) every update must be signed with; none is set at first,
    // and then every update is refused.
    virtual void setPublicKey(std::string publicKey) = 0;
    // Starts the schedule (a first check at once when checks are automatic);
    // false when the updater cannot start.
    virtual bool startUpdater() = 0;
};

} // namespace platform::ui
