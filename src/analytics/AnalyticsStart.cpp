// Analytics start-up: identity, super properties, the launch, update, crash,
// heartbeat and quit events.

#include "analytics/AnalyticsState.h"

#include "platform/files.h"
#include "platform/log.h"
#include "platform/UUID.h"

#include <openssl/evp.h>

#include <cmath>
#include <cstdio>

namespace Analytics {

using nlohmann::json;

namespace {

// A text shorter than the prefix is compared whole and so never matches; substr from 0 cannot
// throw.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The identity of this run: the stored random identifier (made on the first
// run); on an owner's machine the events go out as "owner" for this run only.
std::string settleIdentity(Recorder::State& s, const Launch& launch) {
    auto stored = s.defaults().getString(idKey);
    std::string id = stored && !stored->empty() ? *stored : platform::UUID::make().uuidString();
    // Written back before the owner check, so an owner's machine also keeps a random identifier
    // and goes on with it once its digest leaves the build settings.
    s.defaults().setString(idKey, id);
    // With no machine identifier or no owner digests the hash is not computed. A failed hash is an
    // empty string, which cannot equal a digest that fromBuild accepted, since those have 64
    // characters.
    if (launch.machineIdentifier && !s.settings.ownerMachines.empty() &&
        s.settings.ownerMachines.contains(sha256Hex(*launch.machineIdentifier)))
        return "owner";
    return id;
}

json superProperties(const Launch& launch, bool owner) {
    json supers = json::object();
    supers["app"] = "tiles";
    supers["app_version"] = launch.appVersion;
    supers["$app_version"] = launch.appVersion;
    supers["arch"] = "arm64";
    supers["$lib"] = "tovira-mac";
    supers["$os"] = "Mac OS X";
    supers["$os_version"] = osVersionString(launch.osVersion);
    supers["os_version"] = launch.osVersionText;
    supers["memory_gb"] = memoryGB(launch.physicalMemory);
    if (owner) {
        supers["is_owner"] = true;
        // record merges by top-level key, so an event that brings its own "$set" replaces this
        // whole object rather than adding to it.
        supers["$set"] = json{{"is_owner", true}};
    }
    return supers;
}

// The queue kept by the last run: an array of objects, else empty.
json restoredQueue(const platform::Defaults& defaults) {
    auto data = defaults.getData(queueKey);
    if (!data) return json::array();
    // With exceptions off, malformed text gives a discarded value, which fails the array test
    // below and ends as an empty queue.
    json parsed = json::parse(*data, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_array()) return json::array();
    // One entry that is not an object discards the whole stored queue, not just that entry.
    for (const auto& record : parsed)
        if (!record.is_object()) return json::array();
    return parsed;
}

// Elapsed whole seconds on the continuous clock, rounded down and never negative: 125.9 s gives
// 125, which the heartbeat's integer division by 60 turns into 2 minutes.
std::int64_t wholeSecondsSince(double continuousStart) {
    double elapsed = platform::clock::continuous() - continuousStart;
    return elapsed > 0 ? static_cast<std::int64_t>(std::floor(elapsed)) : 0;
}

} // namespace

Launch Launch::current(std::string loginItemStatus) {
    namespace machine = platform::machine;
    Launch launch;
    std::string_view version = TOVIRA_SHORT_VERSION;
    launch.appVersion = version.empty() ? "dev" : std::string(version);
    launch.loginItemStatus = std::move(loginItemStatus);
    launch.programPath = machine::programPath();
    launch.home = platform::files::home();
    launch.crashReports = launch.home / "Library" / "Logs" / "DiagnosticReports";
    launch.machineIdentifier = machine::identifier();
    launch.physicalMemory = machine::physicalMemory();
    launch.osVersion = machine::osVersion();
    launch.osVersionText = machine::osVersionText();
    return launch;
}

void Recorder::start(const Launch& launch) {
    State& s = *state_;
    if (s.started) return;

    std::string id = settleIdentity(s, launch);
    s.distinctID = id;
    s.supers = superProperties(launch, id == "owner");
    s.queue = restoredQueue(s.defaults());
    // From here record appends to the queue instead of the early list. The identity, super
    // properties and restored queue must already be in place: record copies the first two into
    // each event, and persist overwrites the stored queue with the one in memory, so restoring
    // later would lose the earlier runs' records.
    s.started = true;
    // Replaces the time set when the state was built, so uptime and session length count from
    // start.
    s.startedAt = platform::clock::continuous();
    if (!s.settings.canSend())
        tileLog.log(
            "analytics: this build has no upload endpoint or project key, events are kept but not sent");

    bool first = !s.defaults().getBool(launchedBeforeKey).value_or(false);
    s.defaults().setBool(launchedBeforeKey, true);
    capture("app_launched", json{{"first_launch", first},
                                 {"login_item_status", launch.loginItemStatus},
                                 {"install_location", installLocation(launch.programPath, launch.home)}});

    auto lastVersion = s.defaults().getString(lastVersionKey);
    // Without a stored version, as on a first run, there is no update event. Any difference
    // counts, a downgrade included.
    if (lastVersion && *lastVersion != launch.appVersion)
        capture("app_updated", json{{"from_version", *lastVersion}});
    s.defaults().setString(lastVersionKey, launch.appVersion);

    // Events captured before start keep the time they were captured at.
    auto early = std::move(s.early);
    s.early.clear();
    // These go through record rather than capture, which would stamp them with the present time.
    // They follow the launch events in the queue although their timestamps may be earlier.
    for (const auto& event : early)
        s.record(event.name, event.properties, event.time);

    s.reportCrashes(launch);
    s.hangWatch.start();

    auto& loop = platform::RunLoop::main();
    std::weak_ptr<State> weak = state_;
    // The lock is a test that the state still exists before flush is called through the raw
    // `this`.
    s.timers.push_back(loop.addTimer(flushInterval, true, [this, weak] {
        if (weak.lock()) flush();
    }));
    s.timers.push_back(loop.addTimer(heartbeatInterval, true, [weak] {
        if (auto state = weak.lock())
            state->record("heartbeat", json{{"uptime_minutes", wholeSecondsSince(state->startedAt) / 60}},
                          platform::clock::now());
    }));
    // Sends the launch events and anything restored at once instead of waiting for the first 15 s
    // tick.
    flush();
}

// Makes no upload itself: record writes the queue to the user defaults, from which the next start
// restores it.
void Recorder::appQuit() {
    capture("app_quit", json{{"session_seconds", wholeSecondsSince(state_->startedAt)}});
}

void Recorder::State::reportCrashes(const Launch& launch) {
    auto since = defaults().getDate(crashesSeenKey);
    // The old mark is read first and then moved to now, so the next launch looks only at reports
    // newer than this scan. With no old mark the scan is skipped, and reports that predate the
    // first run are not counted.
    defaults().setDate(crashesSeenKey, platform::clock::now());
    if (!since) return;
    std::int64_t count = countCrashReports(launch.crashReports, *since);
    if (count > 0) record("app_crashed", json{{"count", count}}, platform::clock::now());
}

std::int64_t countCrashReports(const std::filesystem::path& folder, platform::Date since) {
    std::int64_t count = 0;
    // An entry without a modification date is left out, as is one dated exactly `since`.
    for (const auto& entry : platform::files::entries(folder, /*withDates=*/true))
        if (startsWith(entry.name, executableName) && entry.modified && *entry.modified > since) ++count;
    return count;
}

std::string installLocation(const std::filesystem::path& program, const std::filesystem::path& home) {
    std::string path = program.string();
    std::string homeText = home.string();
    // Trailing slashes go so that the joined prefixes hold a single one: "/Users/a/" becomes
    // "/Users/a", then "/Users/a/Downloads/". A home of just "/" is kept.
    while (homeText.size() > 1 && homeText.back() == '/')
        homeText.pop_back();
    // The first match wins, and this one may sit anywhere in the path, so it is tested before the
    // prefixes. The closing slash in each prefix keeps a folder such as "/Applications2" from
    // matching.
    if (path.find("/AppTranslocation/") != std::string::npos) return "translocated";
    if (startsWith(path, "/Volumes/")) return "volume";
    if (startsWith(path, "/Applications/")) return "applications";
    if (!homeText.empty() && startsWith(path, homeText + "/Applications/")) return "user_applications";
    if (!homeText.empty() && startsWith(path, homeText + "/Downloads/")) return "downloads";
    return "other";
}

// For example 8589934592 bytes give 8, and 1610612736 bytes, exactly 1.5 units, give 2.
std::int64_t memoryGB(std::uint64_t bytes) {
    return static_cast<std::int64_t>(
        std::llround(static_cast<double>(bytes) / static_cast<double>(1ull << 30)));
}

std::string osVersionString(const platform::machine::OSVersion& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
           std::to_string(version.patch);
}

std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return "";
    std::string hex;
    hex.reserve(length * 2);
    // Two digits and the terminating null. The zero padding matters: byte 0x0a must become "0a"
    // for the text to have the 64 characters of the owners' digests.
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

} // namespace Analytics
