// Analytics start-up: identity, super properties, the launch, update, crash,
// heartbeat and quit events, and the rules behind them.

#include "support/AnalyticsTest.h"

#include "platform/UUID.h"

#include <gtest/gtest.h>

#include <chrono>

using nlohmann::json;

namespace {

using StartTest = AnalyticsTest;

TEST_F(StartTest, FirstLaunchMakesAnIdentityAndSendsNoUpdateOrCrash) {
    start(launch());
    EXPECT_TRUE(recorder->started());
    auto id = defaults.getString(Analytics::idKey);
    ASSERT_TRUE(id);
    EXPECT_TRUE(platform::UUID::parse(*id));
    EXPECT_EQ(recorder->distinctID(), *id);
    // The whole list is compared, so an app_updated or app_crashed queued on a first run would
    // fail here. With no stored version or scan date there is nothing to compare against.
    EXPECT_EQ(eventNames(), std::vector<std::string>{"app_launched"});
    json props = lastEvent("app_launched")["properties"];
    EXPECT_EQ(props["first_launch"], true);
    EXPECT_EQ(props["login_item_status"], "enabled");
    EXPECT_EQ(props["install_location"], "user_applications");
    EXPECT_EQ(defaults.getString(Analytics::lastVersionKey), "1.3");
    // The scan date is written even though no scan was reported. The next launch counts only
    // reports newer than this.
    EXPECT_EQ(defaults.getDate(Analytics::crashesSeenKey), platform::clock::now());
}

TEST_F(StartTest, SuperPropertiesAreTheNineKeys) {
    start(launch());
    json expected = {{"app", "tiles"},          {"app_version", "1.3"},
                     {"$app_version", "1.3"},   {"arch", "arm64"},
                     {"$lib", "tovira-mac"},    {"$os", "Mac OS X"},
                     {"$os_version", "15.1.0"}, {"os_version", "Version 15.1 (Build 24B83)"},
                     {"memory_gb", 16}};
    // Equality on the whole object: an extra key fails as surely as a missing one. Note that
    // $os_version holds the three numbers while os_version holds the system's text.
    EXPECT_EQ(recorder->supers(), expected);
}

TEST_F(StartTest, LaterLaunchesKeepTheIdentityAndReportUpdates) {
    start(launch("1.2"));
    std::string id = recorder->distinctID();

    start(launch("1.2")); // the same version again
    EXPECT_EQ(recorder->distinctID(), id);
    EXPECT_EQ(lastEvent("app_launched")["properties"]["first_launch"], false);
    EXPECT_TRUE(lastEvent("app_updated").is_null());

    start(launch("1.3")); // updated
    auto names = eventNames();
    auto launched = std::find(names.rbegin(), names.rend(), "app_launched");
    // The search runs backwards, so std::prev steps towards the end of the queue and yields the
    // event queued right after the launch. If the launch were the last event, launched would equal
    // rbegin and std::prev would step out of range.
    ASSERT_NE(launched, names.rbegin());
    EXPECT_EQ(*std::prev(launched), "app_updated");
    EXPECT_EQ(lastEvent("app_updated")["properties"]["from_version"], "1.2");
    EXPECT_EQ(lastEvent("app_updated")["properties"]["app_version"], "1.3");
    // The stored version moves on with the update, so the next launch of 1.3 compares equal and
    // reports none.
    EXPECT_EQ(defaults.getString(Analytics::lastVersionKey), "1.3");
}

TEST_F(StartTest, SecondStartDoesNothing) {
    start(launch());
    auto before = recorder->queue();
    // Called on the recorder itself, because the fixture's start() stands for a new launch. The
    // differing version 2.0 would add an app_updated if this second call were acted on.
    recorder->start(launch("2.0"));
    EXPECT_EQ(recorder->queue(), before);
    EXPECT_EQ(recorder->hangWatch().queuesMade(), 1);
}

TEST_F(StartTest, OwnersMachineSendsAsOwnerButKeepsTheStoredIdentity) {
    Analytics::Settings settings;
    auto l = launch();
    // The settings list digests of machine identifiers, not the identifiers themselves, so the
    // match depends on the exact output form of sha256Hex.
    settings.ownerMachines = {Analytics::sha256Hex(*l.machineIdentifier)};
    start(l, settings);
    EXPECT_EQ(recorder->distinctID(), "owner");
    EXPECT_EQ(recorder->supers()["is_owner"], true);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(recorder->supers()["$set"], (json{{"is_owner", true}}));
    // The random identity is made and stored on an owner's machine too. The loop below relies on
    // it: once the machine no longer matches, the same identity is used again.
    auto stored = defaults.getString(Analytics::idKey);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(platform::UUID::parse(*stored));
    EXPECT_EQ(lastEvent("app_launched")["distinct_id"], "owner");

    // Another machine, or none readable: the random identity, no owner keys.
    for (std::optional<std::string> other :
         {std::optional<std::string>("another"), std::optional<std::string>()}) {
        l.machineIdentifier = other;
        start(l, settings);
        EXPECT_EQ(recorder->distinctID(), *stored);
        EXPECT_FALSE(recorder->supers().contains("is_owner"));
        EXPECT_FALSE(recorder->supers().contains("$set"));
    }
}

// Writes a report and then sets its modification time; the other order would leave the time of the
// write. The date is in seconds since the Unix epoch, and from_sys converts it because the file
// clock may count from another epoch.
void touch(const std::filesystem::path& path, platform::Date modified) {
    writeFile(path, "report");
    auto since = std::chrono::duration<double>(modified);
    std::filesystem::last_write_time(
        path,
        std::filesystem::file_time_type::clock::from_sys(std::chrono::sys_time<std::chrono::nanoseconds>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(since))));
}

// Six files, two counted. A report needs the ToviraTile name in this exact case, followed here by
// a hyphen or an underscore, and a modification time strictly after the stored scan date.
TEST_F(StartTest, CrashReportsSinceTheLastScanAreCountedOnce) {
    auto l = launch();
    start(l); // first run: remembers the scan time, reports nothing
    platform::Date seen = *defaults.getDate(Analytics::crashesSeenKey);
    touch(l.crashReports / "ToviraTile-2027-01-15-080001.ips", seen + 1);
    touch(l.crashReports / "ToviraTile_2027-01-15-080002.crash", seen + 2);
    touch(l.crashReports / "OtherApp-2027-01-15-080003.ips", seen + 3);
    touch(l.crashReports / "toviratile-lowercase.ips", seen + 3);
    touch(l.crashReports / "ToviraTile-at-the-scan-time.ips", seen);
    touch(l.crashReports / "ToviraTile-before.ips", seen - 60);
    // Moves the clock past the newest report, at seen + 3. This start stores seen + 60 as the scan
    // date, which puts all the files behind it for the third start.
    loop().advance(60);
    start(l);
    EXPECT_EQ(lastEvent("app_crashed")["properties"]["count"], 2);
    EXPECT_EQ(defaults.getDate(Analytics::crashesSeenKey), platform::clock::now());
    auto names = eventNames();
    EXPECT_EQ(names.back(), "app_crashed");

    start(l); // the same reports are not counted again
    names = eventNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "app_crashed"), 1);
}

TEST_F(StartTest, MissingCrashFolderGivesNoEventButMovesTheScanDate) {
    auto l = launch();
    l.crashReports = folder / "absent";
    start(l);
    // Without this step the final check would hold even if the second start left the scan date
    // alone.
    loop().advance(10);
    start(l);
    EXPECT_TRUE(lastEvent("app_crashed").is_null());
    EXPECT_EQ(defaults.getDate(Analytics::crashesSeenKey), platform::clock::now());
}

TEST_F(StartTest, HeartbeatEveryHalfHourAndQuitCountSinceStart) {
    start(launch());
    loop().advance(1799);
    EXPECT_TRUE(lastEvent("heartbeat").is_null());
    loop().advance(1);
    EXPECT_EQ(lastEvent("heartbeat")["properties"]["uptime_minutes"], 30);
    loop().advance(1800);
    EXPECT_EQ(lastEvent("heartbeat")["properties"]["uptime_minutes"], 60);
    // The total is 1799 + 1 + 1800 + 12.7 = 3612.7 s since the start; the fraction is dropped,
    // giving 3612.
    loop().advance(12.7);
    recorder->appQuit();
    EXPECT_EQ(lastEvent("app_quit")["properties"]["session_seconds"], 3612);

    // The quit event is stored, and the next launch has it in its queue.
    start(launch());
    EXPECT_FALSE(lastEvent("app_quit").is_null());
}

TEST(AnalyticsRules, InstallLocation) {
    // AppTranslocation anywhere in the path wins over /Applications and /Volumes. The annie path
    // gives "other": it shares the leading characters of the home folder without lying inside it,
    // and an Applications folder in the middle of a path does not count as the top-level one.
    struct Case {
        const char* path;
        const char* word;
    } cases[] = {
        {"/Users/ann/Applications/Tovira.app", "user_applications"},
        {"/Applications/Tovira.app", "applications"},
        {"/Volumes/Tovira/Tovira.app", "volume"},
        {"/private/var/folders/x/AppTranslocation/1234/d/Tovira.app", "translocated"},
        {"/Applications/AppTranslocation/Tovira.app", "translocated"},
        {"/Volumes/x/AppTranslocation/Tovira.app", "translocated"},
        {"/Users/ann/Downloads/Tovira.app", "downloads"},
        {"/Users/annie/Applications/Tovira.app", "other"},
        {"/opt/tovira/bin/ToviraTile", "other"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Analytics::installLocation(c.path, "/Users/ann"), c.word) << c.path;
    // A home folder with a trailing slash must give the same answer as one without.
    EXPECT_EQ(Analytics::installLocation("/Users/ann/Applications/T.app", "/Users/ann/"),
              "user_applications");
}

TEST(AnalyticsRules, MemoryVersionTimeAndDigest) {
    EXPECT_EQ(Analytics::memoryGB(16ull << 30), 16);
    EXPECT_EQ(Analytics::memoryGB((8ull << 30) + (1ull << 29)), 9); // 8.5 rounds away from zero
    // One byte short of the half rounds down.
    EXPECT_EQ(Analytics::memoryGB((8ull << 30) + (1ull << 29) - 1), 8);
    EXPECT_EQ(Analytics::memoryGB(0), 0);
    EXPECT_EQ(Analytics::osVersionString({15, 1, 0}), "15.1.0");
    // Parsing stops after the three numbers, so the -18-amd64 suffix is ignored. Below, a missing
    // third number becomes 0, and text without numbers gives all zeros.
    auto parsed = platform::machine::parseVersion("6.1.0-18-amd64");
    EXPECT_EQ(Analytics::osVersionString(parsed), "6.1.0");
    EXPECT_EQ(Analytics::osVersionString(platform::machine::parseVersion("15.1")), "15.1.0");
    EXPECT_EQ(Analytics::osVersionString(platform::machine::parseVersion("junk")), "0.0.0");
    // The fraction .999 is cut off, not rounded up to second 03.
    EXPECT_EQ(Analytics::timestamp(1'772'356'502.999), "2026-03-01T09:15:02Z");
    EXPECT_EQ(Analytics::sha256Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

} // namespace
