#pragma once
// The state behind one Analytics::Recorder, shared between its source files.
// Main thread only; timers and uploads hold it weakly.

#include "analytics/Analytics.h"
#include "platform/loop/RunLoop.h"

#include <optional>
#include <string>
#include <vector>

namespace Analytics {

struct Recorder::State {
    Settings settings;
    // The user-defaults store; none means the standard one, looked up when first needed
    // (nothing is read or written before start).
    platform::Defaults* store;
    platform::Defaults& defaults() { return store ? *store : platform::Defaults::standard(); }

    // Records not yet accepted by the service, oldest first (a JSON array).
    nlohmann::json queue = nlohmann::json::array();
    // Events captured before start, with their capture time.
    struct Early {
        std::string name;
        Properties properties;
        platform::Date time;
    };
    std::vector<Early> early;
    nlohmann::json supers = nlohmann::json::object();
    std::string distinctID;
    bool started = false;
    bool sending = false;
    // Records of the batch in flight that are still at the front of the queue
    // (the cap may drop some of them while the upload waits).
    std::size_t inFlight = 0;
    // Continuous-clock time of first use, then of start.
    double startedAt = 0;

    HangWatch hangWatch;
    std::vector<platform::RunLoop::TimerId> timers;

    State(Settings settings, platform::Defaults* store, HangWatch::Ticks hangTicks);

    // Appends one record made now or at `time`.
    void record(const std::string& name, const Properties& properties, platform::Date time);
    // Writes the whole queue to "analytics.queue".
    void persist();
    // The crash scan at start.
    void reportCrashes(const Launch& launch);
};

} // namespace Analytics
