// The login item registered once per installation, and automatic updates reported step by
// step, with only updates signed with the pinned key installed.

#include "app/LoginItem.h"
#include "app/Updater.h"
#include "platform/ui/LoginService.h"
#include "support/AppDelegateTest.h"
#include "support/UpdateSigner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Status = platform::ui::LoginService::Status;

// Tests here set up in one of two ways: launch() brings up the delegate with its own updater,
// while startAnalytics() leaves room for an Updater built by the test with a key of its choosing.
// Either way the results are read back from the recorder's queue.
class LoginAndUpdatesTest : public AppDelegateTest {
  protected:
    // The update events queued so far, each as "name version" or "name #code".
    std::vector<std::string> updateEvents() const {
        std::vector<std::string> out;
        for (const auto& record : recorder->queue()) {
            const std::string name = record.value("event", "");
            // Keeps names that begin with "update_"; other events, such as "app_launched", share
            // the queue and would upset the exact comparisons below.
            if (name.rfind("update_", 0) != 0) continue;
            const auto& props = record["properties"];
            std::string line = name;
            if (props.contains("update_version")) line += " " + props["update_version"].get<std::string>();
            if (props.contains("error_code"))
                line += " #" + std::to_string(props["error_code"].get<std::int64_t>());
            out.push_back(line);
        }
        return out;
    }
    // A recorder taking events, without a launched delegate (and so without its updater).
    void startAnalytics() {
        make();
        recorder->start(Analytics::Launch::current(LoginItem::statusName()));
        loop().drain();
    }
    // The loop runs on after a match, so with several launches queued the last record's status is
    // returned. An empty string means that no launch event was found, or that it carried no
    // status.
    std::string launchedLoginStatus() const {
        std::string status;
        for (const auto& record : recorder->queue())
            if (record.value("event", "") == "app_launched")
                status = record["properties"].value("login_item_status", "");
        return status;
    }
};

TEST_F(LoginAndUpdatesTest, TheLoginItemIsRegisteredOnceAndNotAgainAfterTheUserRemovedIt) {
    launch();
    EXPECT_EQ(shell().loginRegistrations(), 1);
    EXPECT_EQ(platform::ui::LoginService::status(), Status::enabled);
    EXPECT_EQ(defaults.getBool("loginItemOffered"), true);
    // Registered before analytics starts: the launch event names the new state.
    EXPECT_EQ(launchedLoginStatus(), "enabled");

    // The user removes the item in the system settings; later launches leave it removed.
    ASSERT_TRUE(platform::ui::LoginService::unregisterMainApp());
    // The status is notRegistered again, as it could be before a first launch, so only the stored
    // "loginItemOffered" flag can hold back another registration. The count staying at 1 over both
    // launches shows that the flag decides.
    launch();
    launch();
    EXPECT_EQ(shell().loginRegistrations(), 1);
    EXPECT_EQ(platform::ui::LoginService::status(), Status::notRegistered);
    EXPECT_EQ(launchedLoginStatus(), "not_registered");
}

TEST_F(LoginAndUpdatesTest, EnableOnceSetsTheKeyOnlyWhenTheItemIsEnabledOrAwaitsApproval) {
    struct Case {
        const char* what;
        Status before;
        // The status that a registration leads to when it is not refused; the "accepted but not
        // registered" row uses it for a call that succeeds without changing anything.
        Status onRegister;
        bool refused;
        // Counts attempts, not successes: the "refused" row expects 1 even though its status stays
        // notRegistered.
        int registrations;
        bool offered;
        const char* name;
    };
    const Case cases[] = {
        {"registered", Status::notRegistered, Status::enabled, false, 1, true, "enabled"},
        {"awaits approval", Status::notRegistered, Status::requiresApproval, false, 1, true,
         "requires_approval"},
        {"refused", Status::notRegistered, Status::enabled, true, 1, false, "not_registered"},
        {"accepted but not registered", Status::notRegistered, Status::notRegistered, false, 1, false,
         "not_registered"},
        {"not found, then registered", Status::notFound, Status::enabled, false, 1, true, "enabled"},
        {"not found and refused", Status::notFound, Status::enabled, true, 1, false, "not_found"},
        {"already enabled", Status::enabled, Status::enabled, false, 0, true, "enabled"},
        {"already awaiting approval", Status::requiresApproval, Status::enabled, false, 0, true,
         "requires_approval"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets empty defaults; with shared ones, the key set by the "registered" row
        // would keep the later rows from registering.
        platform::Defaults fresh;
        shell().setLoginStatus(c.before);
        shell().setLoginRegistration(c.onRegister, c.refused);
        // The shell's counter runs on through all rows, so each row compares the difference from
        // its own starting value.
        const int before = shell().loginRegistrations();
        LoginItem::enableOnce(fresh);
        EXPECT_EQ(shell().loginRegistrations() - before, c.registrations);
        // After a failed offer the key must be absent, not stored as false, hence the comparison
        // with nullopt.
        EXPECT_EQ(fresh.getBool(LoginItem::offeredKey), c.offered ? std::optional<bool>(true) : std::nullopt);
        EXPECT_EQ(LoginItem::statusName(), c.name);

        // Not offered yet: the next launch tries again; offered: never again.
        shell().setLoginRegistration(Status::enabled);
        // Registration would now succeed. The "refused" row therefore reaches 1 + 1 = 2 attempts,
        // while "already enabled" stays at 0 + 0 because its first call set the key without
        // registering.
        LoginItem::enableOnce(fresh);
        EXPECT_EQ(shell().loginRegistrations() - before, c.registrations + (c.offered ? 0 : 1));
    }
}

TEST_F(LoginAndUpdatesTest, AnUpdateIsFoundDownloadedAndInstalledAtOnceUnderOneVersionText) {
    startAnalytics();
    const UpdateSigner signer;
    // The updater is given the public half of the test's own signer, so an archive signed by that
    // signer passes the check, which the build's pinned key would not allow.
    Updater updater(recorder.get(), signer.publicKey);
    // Offered before start(), so that the first check already finds it. The text with its space
    // and brackets has to come through all three events and the installed list unchanged.
    shell().offerUpdate("1.4.2 (beta)");
    shell().setUpdateArchive("ToviraTile 1.4.2", signer.sign("ToviraTile 1.4.2"));
    updater.start();
    ASSERT_TRUE(updater.controller);
    EXPECT_TRUE(updater.controller->automaticallyChecksForUpdates());
    EXPECT_TRUE(updater.controller->automaticallyDownloadsUpdates());
    EXPECT_EQ(updater.controller->updateCheckInterval(), 86400.0);
    loop().drain();
    EXPECT_EQ(updateEvents(),
              (std::vector<std::string>{"update_found 1.4.2 (beta)", "update_downloaded 1.4.2 (beta)",
                                        "update_installing 1.4.2 (beta)"}));
    EXPECT_EQ(shell().installedUpdates(), std::vector<std::string>{"1.4.2 (beta)"});

    // A day later the same version is no update.
    updater.start(); // a second start changes nothing
    // 86400 seconds is one full check interval, which brings the second check. The offer still
    // stands but is now installed, so the check ends in update_not_found; a count above 2 would
    // mean that the repeated start() had checked too.
    loop().advance(86400);
    EXPECT_EQ(shell().updateChecks(), 2);
    EXPECT_EQ(updateEvents().back(), "update_not_found");
    EXPECT_EQ(shell().installedUpdates().size(), 1u);
}

TEST_F(LoginAndUpdatesTest, AnUpdateWithoutAGoodSignatureEndsInUpdateFailedAndIsNotInstalled) {
    startAnalytics();
    const UpdateSigner signer, stranger;
    Updater updater(recorder.get(), signer.publicKey);
    // Started with nothing on offer, so the first check is spent before the failures begin. Each
    // later advance(86400) then runs one daily check against whatever the shell offers at that
    // moment.
    updater.start();
    loop().drain();

    // A download that fails is reported with its code.
    shell().offerUpdate("1.5", 404);
    loop().advance(86400);
    EXPECT_EQ(updateEvents().back(), "update_failed #404");

    shell().offerUpdate("1.5");
    // The archive downloads but carries no signature at all. It ends in the same code, 3001, as
    // the wrong signature tried next.
    shell().setUpdateArchive("ToviraTile 1.5", std::nullopt);
    loop().advance(86400);
    EXPECT_EQ(updateEvents().back(), "update_failed #3001");
    // A genuine signature over the same archive text, but made with another key than the updater
    // holds. Version 1.5 was never installed, so the standing offer is found and downloaded again
    // the next day.
    shell().setUpdateArchive("ToviraTile 1.5", stranger.sign("ToviraTile 1.5"));
    loop().advance(86400);
    const auto events = updateEvents();
    // Must stop the test when it fails: with fewer than three events, end() - 3 below would point
    // before the start of the vector.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
              (std::vector<std::string>{"update_found 1.5", "update_downloaded 1.5", "update_failed #3001"}));
    // Looks through every update event of the test, so an install begun in any of the earlier
    // rounds is caught as well, not just one in the last three events.
    for (const auto& event : events)
        EXPECT_EQ(event.find("update_installing"), std::string::npos) << event;
    EXPECT_TRUE(shell().installedUpdates().empty());
}

TEST_F(LoginAndUpdatesTest, TheLaunchStartsTheUpdaterWithTheBuildsKeyWhichThisArchiveDoesNotMatch) {
    // The build's pinned key (none by default) did not sign the test's archive: the update
    // found at launch fails its check and nothing is installed.
    const UpdateSigner signer;
    shell().offerUpdate("2.0");
    shell().setUpdateArchive("ToviraTile 2.0", signer.sign("ToviraTile 2.0"));
    // The offer and the archive have to be in place before this call, because the updater makes
    // its first check during the launch.
    auto& app = launch();
    ASSERT_TRUE(app.updater);
    ASSERT_TRUE(app.updater->controller);
    EXPECT_TRUE(app.updater->controller->automaticallyChecksForUpdates());
    EXPECT_EQ(shell().updateChecks(), 1);
    const auto events = updateEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], "update_found 2.0");
    EXPECT_EQ(events[1], "update_downloaded 2.0");
    // Two builds are allowed for. A usable pinned key that does not match this signature gives
    // 3001, and a key that cannot be used gives 1; both come after the update was found and
    // downloaded, so the first two events are the same.
    const std::string expectedFailure =
        platform::ui::updateKeyUsable(Updater::pinnedKey()) ? "update_failed #3001" : "update_failed #1";
    EXPECT_EQ(events[2], expectedFailure);
    EXPECT_TRUE(shell().installedUpdates().empty());
}

} // namespace
