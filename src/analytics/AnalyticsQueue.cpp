// The event queue: capture, persistence and the batch upload.

#include "analytics/AnalyticsState.h"

#include "platform/log.h"
#include "platform/net/Http.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <utility>

namespace Analytics {

using nlohmann::json;

namespace {

std::string encode(const json& value) {
    // Bad UTF-8 in a text becomes U+FFFD instead of failing the whole encoding.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace

std::string timestamp(platform::Date date) {
    double whole = std::floor(date);
    // Keep the conversion inside what a 64-bit time_t and the calendar can hold.
    if (!std::isfinite(whole) || whole < -62'135'596'800.0 || whole > 253'402'300'799.0) whole = 0;
    std::time_t seconds = static_cast<std::time_t>(whole);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return std::string(text, length);
}

std::optional<std::string> batchBody(const std::string& projectKey, const json& queue, std::size_t count) {
    try {
        // Written piece by piece so the records are not copied: {"api_key":…,"batch":[…]}.
        std::string body = "{\"api_key\":" + encode(json(projectKey)) + ",\"batch\":[";
        std::size_t n = std::min(count, queue.is_array() ? queue.size() : 0);
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) body += ',';
            body += encode(queue[i]);
        }
        body += "]}";
        return body;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

Recorder::State::State(Settings settings, platform::Defaults* store, HangWatch::Ticks hangTicks)
    : settings(std::move(settings)), store(store), startedAt(platform::clock::continuous()),
      hangWatch(
          [this](std::int64_t seconds) {
              record("app_hang", json{{"hang_seconds", seconds}}, platform::clock::now());
          },
          hangTicks) {}

void Recorder::State::record(const std::string& name, const Properties& properties, platform::Date time) {
    if (!started) {
        if (early.size() < earlyLimit)
            early.push_back({name, properties.is_object() ? properties : json::object(), time});
        return;
    }
    json merged = supers;
    if (properties.is_object())
        for (const auto& [key, value] : properties.items())
            merged[key] = value;
    json event = json::object();
    event["event"] = name;
    event["distinct_id"] = distinctID;
    event["timestamp"] = timestamp(time);
    event["properties"] = std::move(merged);
    queue.push_back(std::move(event));
    if (queue.size() > queueLimit) {
        std::size_t drop = queue.size() - queueLimit;
        queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(drop));
        // Dropped records of the batch in flight are no longer there to remove on its 200.
        inFlight -= std::min(drop, inFlight);
    }
    persist();
}

void Recorder::State::persist() {
    try {
        defaults().setData(queueKey, encode(queue));
    } catch (const json::exception&) {
        // The in-memory queue stays; the next change writes it again.
        defaults().remove(queueKey);
    }
}

Recorder::Recorder(Settings settings, platform::Defaults* defaults, HangWatch::Ticks hangTicks)
    : state_(std::make_shared<State>(std::move(settings), defaults, hangTicks)) {}

Recorder::~Recorder() {
    auto& loop = platform::RunLoop::main();
    for (auto timer : state_->timers)
        loop.cancel(timer);
}

void Recorder::capture(const std::string& name, const Properties& properties) {
    state_->record(name, properties, platform::clock::now());
}

void Recorder::ui(const std::string& element, const Properties& properties) {
    json withElement = properties.is_object() ? properties : json::object();
    withElement["element"] = element;
    capture("ui_action", withElement);
}

void Recorder::flush() {
    State& s = *state_;
    if (!s.started || s.sending || s.queue.empty() || !s.settings.canSend()) return;
    std::size_t n = std::min(s.queue.size(), batchLimit);
    auto body = batchBody(s.settings.projectKey, s.queue, n);
    if (!body) {
        tileLog.log("analytics: a batch of %{public}llu events could not be encoded, not sent",
                    static_cast<unsigned long long>(n));
        return;
    }
    s.sending = true;
    s.inFlight = n;
    auto request = platform::net::Request::postJSON(s.settings.endpoint, std::move(*body));
    request.timeout = uploadTimeout;
    // The answer is small ({"status":1}); a huge one is a broken server, not an acceptance.
    request.maxBodyBytes = 64 * 1024;
    // The batch and the project key go to the endpoint and nowhere else: a redirect
    // (to any host, with any status) is an answer that keeps the batch.
    request.followRedirects = false;
    std::weak_ptr<State> weak = state_;
    platform::net::HttpClient::shared().start(std::move(request), [weak](platform::net::Result result) {
        auto state = weak.lock();
        if (!state) return;
        state->sending = false;
        std::size_t sent = std::exchange(state->inFlight, 0);
        if (result.response && result.response->status >= 300 && result.response->status < 400)
            tileLog.log("analytics: the service answered %{public}d (a redirect, not followed), %{public}llu "
                        "events stay queued",
                        result.response->status, static_cast<unsigned long long>(state->queue.size()));
        if (!result.response || result.response->status != 200) return;
        std::size_t remove = std::min(sent, state->queue.size());
        if (remove == 0) return;
        state->queue.erase(state->queue.begin(), state->queue.begin() + static_cast<std::ptrdiff_t>(remove));
        state->persist();
    });
}

const json& Recorder::queue() const {
    return state_->queue;
}
std::size_t Recorder::earlyCount() const {
    return state_->early.size();
}
bool Recorder::started() const {
    return state_->started;
}
bool Recorder::sending() const {
    return state_->sending;
}
const std::string& Recorder::distinctID() const {
    return state_->distinctID;
}
const json& Recorder::supers() const {
    return state_->supers;
}
HangWatch& Recorder::hangWatch() {
    return state_->hangWatch;
}

Recorder& shared() {
    // Never destroyed: the timers and the hang watch run until the process ends.
    static Recorder* recorder = new Recorder(Settings::fromBuild(), nullptr);
    return *recorder;
}

void capture(const std::string& name, const Properties& properties) {
    shared().capture(name, properties);
}

void ui(const std::string& element, const Properties& properties) {
    shared().ui(element, properties);
}

void start(std::string loginItemStatus) {
    shared().start(Launch::current(std::move(loginItemStatus)));
}

void appQuit() {
    shared().appQuit();
}

} // namespace Analytics
