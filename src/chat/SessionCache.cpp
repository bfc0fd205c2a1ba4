#include "chat/SessionCache.h"

#include "platform/Caches.h"
#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "platform/text/Text.h"

#include <cassert>
#include <map>
#include <set>
#include <utility>

namespace {

using Session = ChatHistory::Session;

struct TitlesReading {
    std::vector<std::string> titles;
    platform::Date at = 0;
};

struct WorkReading {
    bool working = false;
    platform::Date at = 0;
};

// The maps, created empty on first use and owned by the main thread.
struct Maps {
    std::map<std::string, Session> known;            // tab label, exactly as passed
    std::map<std::string, Session> byID;             // session id
    std::map<std::string, platform::Date> asked;     // label, or "id:" + id
    std::map<std::string, std::string> paths;        // session id -> transcript path
    std::map<std::string, TitlesReading> titlesRead; // transcript path
    std::map<std::string, WorkReading> workRead;     // transcript path
    std::set<std::string> reading;                   // "titles:" / "work:" + transcript path
};

Maps& maps() {
    static Maps instance;
    [[maybe_unused]] static const bool enrolled =
        platform::caches::enrol("sessionCache", [] { instance = Maps{}; });
    return instance;
}

void assertMainThread() {
    assert(platform::RunLoop::main().isMainThread());
}

// True (and the ask noted) when the key was never asked or last asked at least
// 300 s ago.
bool mayAsk(const std::string& key) {
    const platform::Date now = platform::clock::now();
    auto& asked = maps().asked;
    auto found = asked.find(key);
    if (found != asked.end() && now - found->second < SessionCache::reaskInterval) return false;
    asked[key] = now;
    return true;
}

// The background tasks: each starts on the main thread, awaits a read on the
// background executor and writes its answer on the main thread. Nobody awaits
// them; callers see the answer on their next call.

platform::Task<void> lookUpID(std::string id, std::string label) {
    std::optional<Session> found = co_await ChatHistory::sessionByID(id);
    if (!found) co_return;
    maps().byID[id] = *found;
    SessionCache::remember(*found, label);
}

platform::Task<void> lookUpLabel(std::string label) {
    co_await SessionCache::find(std::move(label));
}

platform::Task<void> readTitlesInBackground(std::string path) {
    std::vector<std::string> titles = co_await ChatHistory::titlesNow(path);
    maps().titlesRead[path] = TitlesReading{std::move(titles), platform::clock::now()};
    maps().reading.erase("titles:" + path);
}

platform::Task<void> readWorkingInBackground(std::string path) {
    const bool working = co_await ChatHistory::workingNow(path);
    maps().workRead[path] = WorkReading{working, platform::clock::now()};
    maps().reading.erase("work:" + path);
}

} // namespace

bool SessionCache::isGenericLabel(std::string_view label) {
    const std::string_view trimmed = platform::text::trim(label, platform::text::blanks);
    return trimmed.empty() || platform::text::equals(trimmed, ChatHistory::genericTitle);
}

std::optional<Session> SessionCache::session(const std::string& label, const std::optional<std::string>& id) {
    assertMainThread();
    Maps& m = maps();
    if (id) {
        if (auto hit = m.byID.find(*id); hit != m.byID.end()) return hit->second;
        if (mayAsk("id:" + *id)) lookUpID(*id, label);
    }
    if (isGenericLabel(label)) return std::nullopt;
    if (auto hit = m.known.find(label); hit != m.known.end()) return hit->second;
    if (mayAsk(label)) lookUpLabel(label);
    return std::nullopt;
}

platform::Task<std::optional<Session>> SessionCache::find(std::string label) {
    assertMainThread();
    if (isGenericLabel(label)) co_return std::nullopt;
    if (auto hit = maps().known.find(label); hit != maps().known.end()) co_return hit->second;
    std::optional<Session> found = co_await ChatHistory::sessionForTab(label);
    if (found) maps().known[label] = *found;
    co_return found;
}

std::optional<std::string> SessionCache::path(const std::string& id) {
    assertMainThread();
    auto& paths = maps().paths;
    if (auto hit = paths.find(id); hit != paths.end()) return hit->second;
    auto found = ChatHistory::transcript(id);
    if (found) paths[id] = *found;
    return found;
}

std::vector<std::string> SessionCache::titles(const Session& session, bool now) {
    assertMainThread();
    Maps& m = maps();
    const std::string key = "titles:" + session.path;
    auto stored = m.titlesRead.find(session.path);
    const bool fresh =
        !now && stored != m.titlesRead.end() && platform::clock::now() - stored->second.at <= titleFreshness;
    if (!fresh && m.reading.insert(key).second) readTitlesInBackground(session.path);
    // A read that found nothing (the file moved, or was being rewritten) does
    // not hide the session's own titles.
    stored = m.titlesRead.find(session.path);
    if (stored != m.titlesRead.end() && !stored->second.titles.empty()) return stored->second.titles;
    return session.titles;
}

std::optional<bool> SessionCache::working(const Session& session) {
    assertMainThread();
    Maps& m = maps();
    if (m.reading.insert("work:" + session.path).second) readWorkingInBackground(session.path);
    auto stored = m.workRead.find(session.path);
    if (stored == m.workRead.end()) return std::nullopt;
    return stored->second.working;
}

void SessionCache::remember(const Session& session, const std::string& label) {
    assertMainThread();
    if (isGenericLabel(label)) return;
    maps().known[label] = session;
}

void SessionCache::resetForTesting() {
    maps() = Maps{};
}
