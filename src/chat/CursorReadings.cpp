/*
 * Gives a conversation's reading from memory while the database's stamps stand, and asks
 * AgentContext::cursor otherwise. Both public routes take the same steps in the same order:
 * stampsOf, recall, the query, then keep. readNow does them on the caller's thread, while read
 * passes them to query, which sends just the cursor call to the background and holds the memory
 * map itself, not the object.
 */
#include "chat/CursorReadings.h"

#include "chat/AgentContext.h"

CursorReadings::CursorReadings() : memory_(std::make_shared<Memory>()) {}

std::optional<CursorReadings::Stamps> CursorReadings::stampsOf(const std::string& database) {
    auto main = platform::files::stamp(database);
    if (!main) return std::nullopt;
    // A missing log is an empty value that takes part in the comparison, so a log that appears or
    // goes away also changes the stamps.
    return Stamps{*main, platform::files::stamp(database + "-wal")};
}

// A null result means nothing usable is stored; a pointer to an empty optional means the query ran
// and found nothing, which is an answer too.
const std::optional<ChatContext>* CursorReadings::recall(const Memory& memory, const std::string& database,
                                                         const std::string& name, const Stamps& stamps) {
    auto kept = memory.find(database);
    if (kept == memory.end() || kept->second.stamps != stamps) return nullptr;
    auto reading = kept->second.readings.find(name);
    return reading == kept->second.readings.end() ? nullptr : &reading->second;
}

void CursorReadings::keep(Memory& memory, const std::string& database, const std::string& name,
                          const Stamps& stamps, const std::optional<ChatContext>& reading) {
    Kept& kept = memory[database];
    if (kept.stamps != stamps) {
        // Readings of other stamps, older or (for a slow query that finishes
        // late) newer, are dropped: the next call for them queries again.
        kept.stamps = stamps;
        kept.readings.clear();
    }
    kept.readings[name] = reading;
}

std::optional<ChatContext> CursorReadings::readNow(const std::string& database, const std::string& name) {
    const auto stamps = stampsOf(database);
    if (!stamps) return AgentContext::cursor(database, name);
    if (const auto* known = recall(*memory_, database, name, *stamps)) return *known;
    auto found = AgentContext::cursor(database, name);
    // The stamps are those from before the query, so a write made during it leaves them outdated
    // and the next call queries again.
    keep(*memory_, database, name, *stamps, found);
    return found;
}

platform::Task<std::optional<ChatContext>> CursorReadings::read(std::string database, std::string name) {
    return query(memory_, std::move(database), std::move(name));
}

platform::Task<std::optional<ChatContext>> CursorReadings::query(std::shared_ptr<Memory> memory,
                                                                 std::string database, std::string name) {
    // The task starts at once: the stamps are taken and compared on the
    // calling thread, and an answer from memory finishes it there.
    const auto stamps = stampsOf(database);
    if (stamps) {
        if (const auto* known = recall(*memory, database, name, *stamps)) co_return *known;
    }
    // The strings are copied, not moved, because keep needs them after the await.
    auto work = [database, name] { return AgentContext::cursor(database, name); };
    std::optional<ChatContext> found = co_await platform::background(std::move(work));
    if (stamps) keep(*memory, database, name, *stamps, found);
    co_return found;
}
