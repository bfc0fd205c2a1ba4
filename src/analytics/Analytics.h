#pragma once
// Analytics: usage events, kept in a queue that survives restarts and
// uploaded in batches to the analytics service's batch-capture interface.
//
// Every part of the system records usage through two calls, on the main
// thread only:
//
//   Analytics::capture("tile_switched", {{"how", "bubble"}});
//   Analytics::ui("show_names", {{"on", true}});   // event "ui_action", "element": "show_names"
//
// Event and property names are lowercase words joined by underscores; keys
// that begin with "$" belong to the service. A property value is a string, a
// Boolean, an integer or an object of the same kinds.
//
// What the application shell calls (all on the main thread):
//   - `Analytics::start(LoginItem::statusName())` once when launching has
//     finished, after the login item is registered and before the updater
//     starts. It settles the identity, fills the super properties, restores
//     the queue kept by earlier runs, records "app_launched", "app_updated"
//     and "app_crashed", replays the events captured before it, starts the
//     hang watch, the 15 s upload and the 30 min "heartbeat", and uploads the
//     first batch. A second call does nothing.
//   - `Analytics::appQuit()` from the will-terminate handler: records
//     "app_quit"; it is kept in the queue and sent by the next launch.
//
// Before start an event waits in the early list (at most 100; later ones are
// dropped) with its capture time, and start records it in order after the
// launch events. Once started an event becomes a record {"event",
// "distinct_id", "timestamp", "properties"} (the super properties merged with
// the event's own, the event's winning) appended to the queue; the queue keeps
// the newest 500 records and is written whole to the user default
// "analytics.queue" at every change.
//
// Upload: every 15 s, when nothing is in flight, the oldest 100 records at
// most go in one HTTPS POST of {"api_key": key, "batch": [...]} to the
// endpoint (path "/batch/"), with a 15 s time limit. Only a 200 answer removes
// them, and only those of them still queued (the 500 cap may have dropped some
// while they were in flight); anything else leaves them for the next tick.
// There is no retry in between. Text that is not valid UTF-8 is sent with the
// replacement character in place of the bad bytes.
//
// The endpoint, the project key and the owners' machine digests are settings
// of the build (the CMake cache variables TOVIRA_ANALYTICS_ENDPOINT,
// TOVIRA_ANALYTICS_KEY and TOVIRA_ANALYTICS_OWNERS), empty by default. With no
// endpoint or no key nothing is sent (one log line at start); the queue is
// still kept. The key is never logged.

#include "analytics/HangWatch.h"
#include "platform/defaults.h"
#include "platform/loop/Clock.h"
#include "platform/machine.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace Analytics {

// An event's own properties: a JSON object (anything else counts as none).
using Properties = nlohmann::json;

inline constexpr std::size_t queueLimit = 500; // records kept
inline constexpr std::size_t earlyLimit = 100; // events kept before start
inline constexpr std::size_t batchLimit = 100; // records per upload
inline constexpr double flushInterval = 15;    // seconds between uploads
inline constexpr double heartbeatInterval = 1800;
inline constexpr double uploadTimeout = 15;

// The user-defaults keys.
inline constexpr std::string_view idKey = "analytics.id";
inline constexpr std::string_view queueKey = "analytics.queue";
inline constexpr std::string_view launchedBeforeKey = "analytics.launchedBefore";
inline constexpr std::string_view lastVersionKey = "analytics.lastVersion";
inline constexpr std::string_view crashesSeenKey = "analytics.crashesSeen";

// Crash reports of this application are the files whose name begins with this.
inline constexpr std::string_view executableName = "ToviraTile";

// Settings fixed at build time.
struct Settings {
    // The service's HTTPS batch-capture address, path "/batch/".
    std::string endpoint;
    // The service's public project key, sent as "api_key". Never logged.
    std::string projectKey;
    // Lowercase hexadecimal SHA-256 digests of the owners' machine identifiers.
    std::set<std::string> ownerMachines;

    // The settings this program was built with.
    static Settings fromBuild();
    // Whether uploads can be made (an endpoint and a key are set).
    bool canSend() const { return !endpoint.empty() && !projectKey.empty(); }
};

// Facts about this launch that start reads.
struct Launch {
    std::string appVersion;      // the short version; "dev" when the build has none
    std::string loginItemStatus; // the login item's status as a word
    std::filesystem::path programPath;
    std::filesystem::path home;
    std::filesystem::path crashReports; // the folder of this user's crash reports
    std::optional<std::string> machineIdentifier;
    std::uint64_t physicalMemory = 0;
    platform::machine::OSVersion osVersion;
    std::string osVersionText;

    // This machine and program, with the login item's status from the shell.
    static Launch current(std::string loginItemStatus);
};

// The analytics of one run: the queue, the identity, the timers and the hang
// watch. The application has one (`shared()`); tests make their own.
class Recorder {
  public:
    // `defaults` is the user-defaults store to keep the queue and the launch
    // facts in; none means the standard store, looked up at start.
    explicit Recorder(Settings settings, platform::Defaults* defaults,
                      HangWatch::Ticks hangTicks = HangWatch::Ticks::ownQueue);
    // Stops the timers and the hang watch; an upload in flight is then ignored.
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    void capture(const std::string& name, const Properties& properties = Properties::object());
    void ui(const std::string& element, const Properties& properties = Properties::object());
    void start(const Launch& launch);
    void appQuit();
    // Uploads one batch unless one is in flight, the queue is empty, start has
    // not run or the build cannot send. The 15 s timer calls it.
    void flush();

    // --- state, read-only ---
    const nlohmann::json& queue() const; // a JSON array, oldest first
    std::size_t earlyCount() const;
    bool started() const;
    bool sending() const;
    const std::string& distinctID() const;
    const nlohmann::json& supers() const;
    HangWatch& hangWatch();

    struct State;

  private:
    std::shared_ptr<State> state_;
};

// The application's recorder (built from the build settings at first use, over
// the standard user defaults; it lives until the process ends).
Recorder& shared();

// The application's entry points (main thread only), on `shared()`.
void capture(const std::string& name, const Properties& properties = Properties::object());
void ui(const std::string& element, const Properties& properties = Properties::object());
void start(std::string loginItemStatus);
void appQuit();

// --- the rules, exposed for tests ---------------------------------------

// ISO 8601 in UTC with whole seconds (truncated) and "Z": 2026-03-01T09:15:02Z.
std::string timestamp(platform::Date date);
// The install-location word of a program path.
std::string installLocation(const std::filesystem::path& program, const std::filesystem::path& home);
// Bytes in units of 2^30, rounded to the nearest integer (halves away from zero).
std::int64_t memoryGB(std::uint64_t bytes);
// "major.minor.patch".
std::string osVersionString(const platform::machine::OSVersion& version);
// The lowercase hexadecimal SHA-256 digest of `bytes`.
std::string sha256Hex(std::string_view bytes);
// The entries of `folder` whose name begins with the executable's name and
// that were modified strictly after `since`.
std::int64_t countCrashReports(const std::filesystem::path& folder, platform::Date since);
// The body of one upload: {"api_key": key, "batch": the first `count` records},
// invalid UTF-8 replaced; none when it cannot be encoded.
std::optional<std::string> batchBody(const std::string& projectKey, const nlohmann::json& queue,
                                     std::size_t count);

} // namespace Analytics
