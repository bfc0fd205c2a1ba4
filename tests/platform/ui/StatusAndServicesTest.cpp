// The status item, cursors and the system services around the shell.

#include "platform/ui/Cursor.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/LoginService.h"
#include "platform/ui/PrivateServices.h"
#include "platform/ui/Sound.h"
#include "platform/ui/StatusItem.h"
#include "platform/ui/UpdateService.h"
#include "ShellTestSupport.h"
#include "support/UpdateSigner.h"

using namespace platform;

namespace {

class StatusAndServicesTest : public ShellTest {};

// The button's frame is in screen coordinates while clicks take global ones, so each click goes
// through global(), which flips y.
TEST_F(StatusAndServicesTest, StatusButtonSendsOnLeftAndRightMouseDown) {
    auto item = ui::StatusItem::make(ui::StatusItem::squareLength);
    auto* button = item->button();
    ASSERT_TRUE(button);
    EXPECT_FALSE(ui::SymbolImage::named("no.such.symbol", "x", 13, gfx::SymbolWeight::regular));
    auto pin = ui::SymbolImage::named("pin.fill", "Tovira", 13, gfx::SymbolWeight::regular);
    ASSERT_TRUE(pin);
    button->setImage(pin);
    button->setImageTemplate(true);
    EXPECT_TRUE(button->image()->isTemplate);
    int sent = 0;
    button->setAction([&] { ++sent; });
    // The action fires on the press of either button. Two clicks therefore send it twice, with
    // nothing added for the releases.
    button->sendActionOn(ui::leftMouseDownMask | ui::rightMouseDownMask);
    item->setAutosaveName("ToviraTileStatus");

    auto frame = button->windowFrame();
    ASSERT_TRUE(frame);
    EXPECT_DOUBLE_EQ(frame->maxY(), 900); // in the menu bar
    EXPECT_DOUBLE_EQ(frame->width(), 24);
    int seenByOthers = 0;
    // A global monitor watches events meant for other applications, so clicks on this process's
    // own status button must not reach it.
    ui::EventMonitor::addGlobal(ui::leftMouseDownMask, [&](const ui::Event&) { ++seenByOthers; });
    shell().click(global(frame->midX(), frame->midY()));
    shell().click(global(frame->midX(), frame->midY()), events::MouseButton::right);
    EXPECT_EQ(sent, 2);
    EXPECT_EQ(seenByOthers, 0);

    // A newer item stands left of it; a hidden item has no window.
    auto second = ui::StatusItem::make(ui::StatusItem::squareLength);
    EXPECT_DOUBLE_EQ(second->button()->windowFrame()->maxX(), frame->minX());
    item->setVisible(false);
    EXPECT_FALSE(button->windowFrame());
    // frame still holds the first item's place from before it was hidden, so this shows the second
    // item moving into the gap.
    EXPECT_DOUBLE_EQ(second->button()->windowFrame()->maxX(), frame->maxX());
}

TEST_F(StatusAndServicesTest, CursorInTheBackgroundNeedsTheConnectionProperty) {
    Pid app = window("Editor", 0, 0, 800, 600);
    // Activating another application puts the test's own process in the background, the state in
    // which setting a cursor is refused.
    desktop->activate(app);
    shell().setForeignCursor(ui::Cursor::iBeam());
    ui::Cursor::pointingHand().set();
    EXPECT_EQ(ui::Cursor::current()->name(), "iBeam"); // refused in the background

    // A result of 0 means success. From here the same set() call that was refused above takes
    // effect.
    EXPECT_EQ(ui::windowServer::setConnectionProperty("SetsCursorInBackground", true), 0);
    ui::Cursor::pointingHand().set();
    EXPECT_EQ(ui::Cursor::current(), ui::Cursor::pointingHand());
    EXPECT_NE(ui::Cursor::current()->hotSpot(), ui::Cursor::closedHand().hotSpot());

    shell().setCursorReadable(false);
    // An unreadable cursor gives a null result even though one has been set.
    EXPECT_FALSE(ui::Cursor::current());
    shell().setPrivateServicesAvailable(false);
    EXPECT_FALSE(ui::windowServer::setConnectionProperty("SetsCursorInBackground", true));
}

TEST_F(StatusAndServicesTest, LoginServiceRecordsRegistrations) {
    using S = ui::LoginService::Status;
    EXPECT_EQ(ui::LoginService::status(), S::notRegistered);
    // The second argument makes the registration fail, so the status stays notRegistered in spite
    // of the status given here.
    shell().setLoginRegistration(S::requiresApproval, true);
    std::string why;
    EXPECT_FALSE(ui::LoginService::registerMainApp(&why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(ui::LoginService::status(), S::notRegistered);
    shell().setLoginRegistration(S::requiresApproval);
    EXPECT_TRUE(ui::LoginService::registerMainApp());
    EXPECT_EQ(ui::LoginService::status(), S::requiresApproval);
    // The refused attempt counts as well as the one that succeeded.
    EXPECT_EQ(shell().loginRegistrations(), 2);
}

// The steps are gathered as strings in the order of the calls, so one comparison checks both which
// callbacks came and their order. The virtual clock lets two daily checks pass without waiting.
TEST_F(StatusAndServicesTest, UpdaterReportsEachStepToItsDelegate) {
    struct Recorder : ui::UpdaterDelegate {
        std::vector<std::string> steps;
        void didFindValidUpdate(const ui::UpdateItem& i) override {
            steps.push_back("found " + i.displayVersion);
        }
        void didNotFindUpdate(const ui::UpdateError&) override { steps.push_back("none"); }
        void didDownloadUpdate(const ui::UpdateItem& i) override {
            steps.push_back("downloaded " + i.displayVersion);
        }
        void didAbortWithError(const ui::UpdateError& e) override {
            steps.push_back("failed " + std::to_string(e.code));
        }
        void willInstallUpdate(const ui::UpdateItem& i) override {
            steps.push_back("installing " + i.displayVersion);
        }
        // Calling now() at once installs the update without waiting for the application to quit.
        // It records no step itself; the "installing" entry comes from willInstallUpdate.
        bool willInstallUpdateOnQuit(const ui::UpdateItem&, std::function<void()> now) override {
            now();
            return true;
        }
    };
    auto delegate = std::make_shared<Recorder>();
    auto updater = ui::UpdaterController::make(delegate);
    updater->setAutomaticallyChecksForUpdates(true);
    updater->setAutomaticallyDownloadsUpdates(true);
    updater->setUpdateCheckInterval(86400);
    const UpdateSigner signer;
    updater->setPublicKey(signer.publicKey);
    // The offer, the archive and the key must be in place before the updater starts, because the
    // drain after it carries out the first check.
    shell().offerUpdate("1.2");
    shell().setUpdateArchive("archive 1.2", signer.sign("archive 1.2"));
    EXPECT_TRUE(updater->startUpdater());
    loop().drain();
    EXPECT_EQ(delegate->steps, (std::vector<std::string>{"found 1.2", "downloaded 1.2", "installing 1.2"}));
    EXPECT_EQ(shell().installedUpdates(), (std::vector<std::string>{"1.2"}));

    // One full interval brings the next check. Version 1.2 has been installed by then, so nothing
    // is found.
    loop().advance(86400);
    EXPECT_EQ(delegate->steps.back(), "none");
    // The second argument is the error code that this offer fails with, and it reaches the
    // delegate unchanged.
    shell().offerUpdate("1.3", 404);
    loop().advance(86400);
    EXPECT_EQ(delegate->steps.back(), "failed 404");
    // One check at the start and one for each of the two intervals.
    EXPECT_EQ(shell().updateChecks(), 3);
}

// Each case runs the whole path from offer to install with one key and one signature. A failure
// must reach the delegate as exactly one error with the expected code, and must leave the list of
// installed updates as it was.
TEST_F(StatusAndServicesTest, OnlyAnArchiveSignedWithThePinnedKeyIsInstalled) {
    struct Recorder : ui::UpdaterDelegate {
        std::vector<std::int64_t> failures;
        int installs = 0;
        void didAbortWithError(const ui::UpdateError& e) override { failures.push_back(e.code); }
        bool willInstallUpdateOnQuit(const ui::UpdateItem&, std::function<void()> now) override {
            ++installs;
            now();
            return true;
        }
    };
    const UpdateSigner signer, stranger;
    const std::string archive = "archive 2.0";
    std::string flipped = signer.sign(archive);
    // The character is swapped for another base64 letter, A for B or anything else for A. The text
    // keeps its length and still decodes, so the case fails on the signature check and not on the
    // decoding.
    flipped[5] = flipped[5] == 'A' ? 'B' : 'A';
    struct Case {
        const char* what;
        std::string key;
        // Kept optional so that a missing signature and an empty one are separate cases; both must
        // end in signatureError.
        std::optional<std::string> signature;
        std::int64_t failure; // 0: installed
    };
    const Case cases[] = {
        {"signed with the pinned key", signer.publicKey, signer.sign(archive), 0},
        {"no key pinned", "", signer.sign(archive), ui::noSigningKeyError},
        {"a key that is not one", "bm90IGEga2V5", signer.sign(archive), ui::noSigningKeyError},
        {"no signature", signer.publicKey, std::nullopt, ui::signatureError},
        {"an empty signature", signer.publicKey, "", ui::signatureError},
        {"signed with another key", signer.publicKey, stranger.sign(archive), ui::signatureError},
        {"signed for other bytes", signer.publicKey, signer.sign("archive 2.1"), ui::signatureError},
        {"a damaged signature", signer.publicKey, flipped, ui::signatureError},
        {"not base64", signer.publicKey, std::string(88, '!'), ui::signatureError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new delegate and updater for each case keep the failures and the pinned key from
        // carrying over.
        auto delegate = std::make_shared<Recorder>();
        auto updater = ui::UpdaterController::make(delegate);
        updater->setAutomaticallyChecksForUpdates(true);
        updater->setAutomaticallyDownloadsUpdates(true);
        updater->setPublicKey(c.key);
        shell().offerUpdate("2.0");
        shell().setUpdateArchive(archive, c.signature);
        // The shell is shared by all the cases and its list of installs grows, so only the
        // difference from this count belongs to the current case.
        const auto installedBefore = shell().installedUpdates().size();
        ASSERT_TRUE(updater->startUpdater());
        loop().drain();
        EXPECT_EQ(delegate->installs, c.failure == 0 ? 1 : 0);
        EXPECT_EQ(shell().installedUpdates().size() - installedBefore, c.failure == 0 ? 1u : 0u);
        EXPECT_EQ(delegate->failures,
                  c.failure == 0 ? std::vector<std::int64_t>{} : std::vector<std::int64_t>{c.failure});
    }
}

TEST_F(StatusAndServicesTest, PopIsRecordedAndUnknownSoundsAreNot) {
    EXPECT_TRUE(ui::playSound("Pop"));
    EXPECT_FALSE(ui::playSound("Kaboom"));
    // The unknown name played just before must leave no entry in this list.
    EXPECT_EQ(shell().soundsPlayed(), (std::vector<std::string>{"Pop"}));
}

// The stall is in virtual time: the drain moves the clock on by the 2.5 seconds, and the small
// tolerance covers floating-point rounding only.
TEST_F(StatusAndServicesTest, StalledMainThreadHoldsTheLoop) {
    shell().stallMainThread(2.5);
    double before = elapsed();
    loop().drain();
    EXPECT_NEAR(elapsed() - before, 2.5, 1e-9);
}

} // namespace
