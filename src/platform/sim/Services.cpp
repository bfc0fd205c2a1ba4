// The simulated system services around the shell: cursors, the login item,
// the update service, named sounds, the private window-server calls and a
// stalled main thread.

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/log.h"
#include "platform/loop/Clock.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/ShellState.h"
#include "platform/ui/PrivateServices.h"
#include "platform/ui/Sound.h"
#include "platform/ui/UpdateService.h"

namespace platform::sim {

// Acts as another application's cursor change: it replaces the shared cursor directly, without the
// activity test that Cursor::set() makes.
void Shell::setForeignCursor(const ui::Cursor& cursor) {
    d_->cursor = cursor;
}

// Affects reading only: Cursor::current() gives no value while this is off, but Cursor::set()
// still changes the cursor.
void Shell::setCursorReadable(bool readable) {
    d_->cursorReadable = readable;
}

// Reports what was last set through windowServer::setConnectionProperty().
bool Shell::setsCursorInBackground() const {
    return d_->backgroundCursor;
}

void Shell::setLoginStatus(ui::LoginService::Status status) {
    d_->loginStatus = status;
}

// Prepares the answer to later registerMainApp() calls. A refusal wins: the call then fails and
// onRegister is not applied.
void Shell::setLoginRegistration(ui::LoginService::Status onRegister, bool refused) {
    d_->loginOnRegister = onRegister;
    d_->loginRefused = refused;
}

// Counts attempts, including refused ones.
int Shell::loginRegistrations() const {
    return d_->loginRegistrations;
}

// No version means that checks find no update. A fail code lets the update be found but makes its
// download abort with that code.
void Shell::offerUpdate(std::optional<std::string> version, std::optional<std::int64_t> failCode) {
    d_->offeredUpdate = std::move(version);
    d_->updateFailCode = failCode;
}

void Shell::setUpdateArchive(std::string archive, std::optional<std::string> signature) {
    d_->updateArchive = std::move(archive);
    d_->updateSignature = std::move(signature);
}

int Shell::updateChecks() const {
    return d_->updateChecks;
}

std::vector<std::string> Shell::installedUpdates() const {
    return d_->installedUpdates;
}

std::vector<std::string> Shell::soundsPlayed() const {
    return d_->sounds;
}

void Shell::setPrivateServicesAvailable(bool available) {
    d_->privateServices = available;
}

int Shell::transactionFlushes() const {
    return d_->transactionFlushes;
}

// Posted to the main loop, so the caller returns at once and the stall happens when the loop
// reaches the task. A virtual clock is moved on without waiting; otherwise the thread really
// sleeps, and an infinite, NaN or non-positive time is ignored because it gives no usable
// duration.
void Shell::stallMainThread(double seconds) {
    RunLoop::main().post([seconds] {
        if (clock::isVirtual())
            clock::pass(seconds);
        else if (std::isfinite(seconds) && seconds > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    });
}

} // namespace platform::sim

namespace platform::ui {

using sim::Shell;

std::optional<Cursor> Cursor::current() {
    auto& d = Shell::current().data();
    if (!d.cursorReadable) return std::nullopt;
    return d.cursor;
}

void Cursor::set() const {
    auto& d = Shell::current().data();
    // A background application's cursor shows only where the window server allows it.
    if (!d.ownAppActive() && !d.backgroundCursor) return;
    d.cursor = *this;
}

LoginService::Status LoginService::status() {
    return Shell::current().data().loginStatus;
}

bool LoginService::registerMainApp(std::string* error) {
    auto& d = Shell::current().data();
    // Counted before the refusal is tested, so failed attempts show in loginRegistrations() too.
    ++d.loginRegistrations;
    if (d.loginRefused) {
        if (error) *error = "The operation could not be completed.";
        return false;
    }
    // Recorded by the simulated service only: nothing is written into the
    // user's own session start-up.
    d.loginStatus = d.loginOnRegister;
    return true;
}

bool LoginService::unregisterMainApp(std::string* error) {
    auto& d = Shell::current().data();
    // Any status other than notRegistered can be withdrawn, whatever registration had led to. The
    // error text is optional for the caller.
    if (d.loginStatus == Status::notRegistered) {
        if (error) *error = "The application is not registered.";
        return false;
    }
    d.loginStatus = Status::notRegistered;
    return true;
}

// Records the name instead of making a sound. Names must match exactly, including case: "Glass" is
// recorded, while "glass" gives false and leaves no record.
bool playSound(std::string_view name) {
    static constexpr std::string_view known[] = {"Basso", "Blow",   "Bottle",    "Frog", "Funk",
                                                 "Glass", "Hero",   "Morse",     "Ping", "Pop",
                                                 "Purr",  "Sosumi", "Submarine", "Tink"};
    for (auto k : known)
        if (k == name) {
            Shell::current().data().sounds.emplace_back(name);
            return true;
        }
    return false;
}

// No value stands for the private calls being absent. When they are present, an unknown key also
// returns 0 but changes nothing.
std::optional<std::int32_t> windowServer::setConnectionProperty(std::string_view key, bool value) {
    auto& d = Shell::current().data();
    if (!d.privateServices) return std::nullopt;
    if (key == "SetsCursorInBackground") d.backgroundCursor = value;
    return 0;
}

// --- the simulated update service ------------------------------------------------------------

namespace {

// Plays the updater's part from the shell's prepared answers. Its work runs in check(), which
// tells the delegate each step; the delegate is held weakly, so the updater does not keep it
// alive.
class SimUpdater final : public UpdaterController {
  public:
    explicit SimUpdater(std::weak_ptr<UpdaterDelegate> delegate) : delegate_(std::move(delegate)) {}
    ~SimUpdater() override {
        // The timer can be cancelled, but the first check, already posted, cannot. That task and
        // the install callback hold their own share of the flag and see here that the object is
        // gone.
        if (timer_) RunLoop::main().cancel(timer_);
        *alive_ = false;
    }

    void setAutomaticallyChecksForUpdates(bool on) override { checks_ = on; }
    void setAutomaticallyDownloadsUpdates(bool on) override { downloads_ = on; }
    void setUpdateCheckInterval(double seconds) override { interval_ = seconds; }
    bool automaticallyChecksForUpdates() const override { return checks_; }
    bool automaticallyDownloadsUpdates() const override { return downloads_; }
    double updateCheckInterval() const override { return interval_; }
    void setPublicKey(std::string publicKey) override { publicKey_ = std::move(publicKey); }

    // Settings count as they are at this call: with checks off nothing is scheduled, and a later
    // call returns early, so turning them on afterwards does not start any. A new interval does
    // not change a running timer either.
    bool startUpdater() override {
        if (started_) return true;
        started_ = true;
        if (!checks_) return true;
        auto alive = alive_;
        // Posted, so the delegate is not called back while startUpdater() is still running.
        RunLoop::main().post([this, alive] {
            if (*alive) check();
        });
        if (interval_ > 0)
            timer_ = RunLoop::main().addTimer(interval_, true, [this, alive] {
                if (*alive) check();
            });
        return true;
    }

  private:
    // One pass through the stages: found, downloaded, key usable, signature valid, ready to
    // install. A failed stage reports to the delegate and ends the pass, so an install callback is
    // handed out only after the signature test has succeeded.
    void check() {
        auto& d = Shell::current().data();
        ++d.updateChecks;
        auto delegate = delegate_.lock();
        if (!delegate) return;
        // Once "2.0" has been installed by this updater, the same offer counts as no update; a
        // different version is found again.
        if (!d.offeredUpdate || installed_ == *d.offeredUpdate) {
            delegate->didNotFindUpdate(UpdateError{1001, "No update is available."});
            return;
        }
        UpdateItem item{*d.offeredUpdate};
        delegate->didFindValidUpdate(item);
        // With downloads off, the delegate learns of the update and the pass ends without an
        // error.
        if (!downloads_) return;
        if (d.updateFailCode) {
            delegate->didAbortWithError(
                UpdateError{*d.updateFailCode, "The update could not be downloaded."});
            return;
        }
        delegate->didDownloadUpdate(item);
        // The archive is checked against the pinned key before anything could install it.
        if (!updateKeyUsable(publicKey_)) {
            delegate->didAbortWithError(
                UpdateError{noSigningKeyError, "The application has no key to check updates with."});
            return;
        }
        if (!updateSignatureValid(d.updateArchive, d.updateSignature.value_or(""), publicKey_)) {
            delegate->didAbortWithError(UpdateError{signatureError, "The update is improperly signed."});
            return;
        }
        auto alive = alive_;
        // The delegate decides when to run this, possibly after the updater is gone or more than
        // once. The flag covers the first case, and the version test makes a repeated call do
        // nothing. The item is captured by value because check() has returned by then.
        auto installNow = [this, alive, item] {
            if (!*alive || installed_ == item.displayVersion) return;
            if (auto dl = delegate_.lock()) dl->willInstallUpdate(item);
            installed_ = item.displayVersion;
            Shell::current().data().installedUpdates.push_back(item.displayVersion);
        };
        delegate->willInstallUpdateOnQuit(item, installNow);
    }

    std::weak_ptr<UpdaterDelegate> delegate_;
    bool checks_ = false;
    bool downloads_ = false;
    double interval_ = 86400;
    bool started_ = false;
    RunLoop::TimerId timer_ = 0;
    // Kept in this object only, so a new updater would find the same version again.
    std::string installed_;
    std::string publicKey_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace

std::unique_ptr<UpdaterController> UpdaterController::make(std::weak_ptr<UpdaterDelegate> delegate) {
    return std::make_unique<SimUpdater>(std::move(delegate));
}

} // namespace platform::ui
