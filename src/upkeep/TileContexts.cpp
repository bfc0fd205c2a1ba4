// Context usage: for every tile, the conversation behind its places and how full its context
// window is. A Claude Code conversation is found through its transcript file and read again
// only when the file's modification date changes; otherwise the first Codex, Cursor or Kimi
// chat among the places is read (Codex and Cursor at most once in 10 s, Kimi from its page at
// every call). All bookkeeping happens here on the main thread before a reading starts; the
// readings themselves run in the background and store their answer only while the tile's
// `contextRead` still names what they read.

#include "chat/ChatHistory.h"
#include "chat/Kimi.h"
#include "chat/SessionCache.h"
#include "platform/files.h"
#include "platform/log.h"
#include "store/TileStore.h"

#include <string>
#include <utility>

namespace {

// The transcript of a label and an optional session identifier: the identifier's path (cached,
// else looked up in the projects folder), else the path of the session the cache answers.
// An identifier reaches a path only in the shape of a session identifier.
std::optional<std::string> transcriptPath(const std::string& label, const std::optional<std::string>& id) {
    if (id && ChatHistory::isSessionID(*id))
        if (auto path = SessionCache::path(*id)) return path;
    if (auto session = SessionCache::session(label, id)) return session->path;
    return std::nullopt;
}

// The waiting places in the order they are tried: the chat, the result, the further ones.
std::vector<SavedPlace> waitingInOrder(const Tile& tile) {
    std::vector<SavedPlace> out;
    if (tile.pendingChat) out.push_back(*tile.pendingChat);
    if (tile.pendingResult) out.push_back(*tile.pendingResult);
    out.insert(out.end(), tile.pendingMore.begin(), tile.pendingMore.end());
    return out;
}

// A chat of another assistant whose usage a tile may show.
struct Candidate {
    std::optional<Tile::Position> position; // none for a waiting saved place
    AgentContext::Source source = AgentContext::Source::codex;
    std::string name;
    std::optional<Place> live;
};

std::optional<Candidate> firstCandidate(const Tile& tile) {
    const std::vector<Place> places = tile.places();
    for (std::size_t at = 0; at < places.size(); ++at) {
        const Place& place = places[at];
        const auto source = AgentContext::source(place.bundleID, place.brandKey());
        if (!source) continue;
        auto name = place.kimiName();
        if (!name) continue;
        return Candidate{static_cast<Tile::Position>(at), *source, std::move(*name), place};
    }
    for (const SavedPlace& saved : waitingInOrder(tile)) {
        const auto source = AgentContext::source(saved.bundleID, saved.brandKey());
        if (!source || !saved.tab) continue;
        return Candidate{std::nullopt, *source, *saved.tab, std::nullopt};
    }
    return std::nullopt;
}

} // namespace

void TileStore::refreshContexts() {
    contextTally = {};
    const std::vector<Tile> all = tiles.get();
    for (const Tile& tile : all) {
        const TileID id = tile.id;

        // A Claude Code transcript among the live places, then among the waiting ones that
        // carry a session identifier.
        std::optional<Position> position;
        std::optional<std::string> path;
        const std::vector<Place> places = tile.places();
        for (std::size_t at = 0; at < places.size() && !path; ++at) {
            const Place& place = places[at];
            if (!SessionCache::mayBeClaude(place)) continue;
            path = transcriptPath(place.tab ? *place.tab : Place::normalized(place.title), place.sessionID);
            if (path) position = static_cast<Position>(at);
        }
        if (!path)
            for (const SavedPlace& saved : waitingInOrder(tile)) {
                if (!saved.session) continue;
                path = transcriptPath(saved.tab ? *saved.tab : saved.title, saved.session);
                if (path) break;
            }

        std::optional<Date> modified;
        if (path) {
            ++contextTally.stats;
            modified = platform::files::modified(*path);
        }

        std::optional<Position> shownAt = position;
        if (path && modified) {
            const ContextSource asked{*path, *modified};
            const auto read = contextRead->find(id);
            if (read == contextRead->end() || read->second != asked) {
                contextRead.modify([&](auto& reads) { reads[id] = asked; });
                ++contextTally.readings;
                ContextReading reading = readTranscript ? readTranscript(*path) : ChatContext::now(*path);
                contextTask(id, asked, true, std::move(reading));
            }
        } else if (!refreshAgentContext(tile, shownAt)) {
            contexts.modify([&](auto& bars) { bars.erase(id); });
            if (contextRead->count(id)) contextRead.modify([&](auto& reads) { reads.erase(id); });
        }

        contextPlaces.modify([&](auto& positions) {
            if (shownAt)
                positions[id] = *shownAt;
            else
                positions.erase(id);
        });
    }
}

bool TileStore::refreshAgentContext(const Tile& tile, std::optional<Position>& position) {
    const auto candidate = firstCandidate(tile);
    if (!candidate) return false;
    const TileID id = tile.id;
    position = candidate->position;

    const std::string key = std::string(AgentContext::name(candidate->source)) + "|" + candidate->name;
    std::optional<ContextSource> before;
    if (const auto read = contextRead->find(id); read != contextRead->end()) before = read->second;
    // Another chat or another source: the bar of the old one goes at once.
    if (!before || before->path != key) contexts.modify([&](auto& bars) { bars.erase(id); });

    if (candidate->source == AgentContext::Source::kimi) {
        const ContextSource asked{key, distantPast};
        if (before != asked) contextRead.modify([&](auto& reads) { reads[id] = asked; });
        if (const auto& live = candidate->live) {
            const auto shown =
                Kimi::current(live->page, live->kimiName(), live->tabElement, live->window, live->pid, false);
            if (!shown) return true;
            const auto label = Kimi::contextLabel(*shown);
            if (!label) return true;
            if (const auto reading = AgentContext::kimi(*label)) takeContext(id, reading);
        }
        return true;
    }

    const Date now = platform::clock::now();
    if (before && before->path == key && now - before->modified < agentReadInterval) return true;
    const ContextSource asked{key, now};
    contextRead.modify([&](auto& reads) { reads[id] = asked; });
    ++contextTally.readings;
    ContextReading reading = startAgentReading(candidate->source, candidate->name);
    contextTask(id, asked, false, std::move(reading));
    return true;
}

TileStore::ContextReading TileStore::startAgentReading(AgentContext::Source source, std::string name) {
    std::string home = AgentContext::defaultHome();
    if (readAgent) return readAgent(source, std::move(name), std::move(home));
    if (source == AgentContext::Source::cursor)
        return cursorReadings.read(AgentContext::cursorDatabase(home), std::move(name));
    return AgentContext::read(source, std::move(name), std::move(home));
}

platform::Task<> TileStore::contextTask(TileID id, ContextSource asked, bool byDate, ContextReading reading) {
    const auto life = life_.weak();
    std::optional<ChatContext> result = co_await reading;
    if (!life) co_return;
    // A removed tile gets no entry, and only the reading of what the tile asked for last is
    // kept: a transcript by its path and date, an agent chat by its key whatever the time.
    if (!indexOf(id)) co_return;
    const auto read = contextRead->find(id);
    if (read == contextRead->end() || read->second.path != asked.path) co_return;
    if (byDate && read->second.modified != asked.modified) co_return;
    takeContext(id, result);
}

void TileStore::takeContext(const TileID& id, const std::optional<ChatContext>& reading) {
    const bool had = contexts->count(id) > 0;
    if (!had && reading) tileLog.log("context bar ready");
    contexts.modify([&](auto& bars) {
        if (reading)
            bars[id] = *reading;
        else
            bars.erase(id);
    });
}
