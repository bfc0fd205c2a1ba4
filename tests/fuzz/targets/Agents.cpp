// Cursor's state rows and Kimi's labels, titles and page keys.

#include "fuzz/Targets.h"

#include "chat/AgentContext.h"
#include "chat/Kimi.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fuzz {

namespace {

void checkAgentReading(const std::optional<ChatContext>& reading, std::string_view target) {
    if (!reading) return;
    require(reading->tokens >= 1 && reading->window >= 1, target, "tokens and window are at least 1");
    require(!reading->compactWindow && !reading->autoCompact && !reading->compactable, target,
            "an assistant reading has no compaction");
    const double share = reading->fraction();
    require(share >= 0 && share <= 1, target, "the fill share lies in 0...1");
}

// A state database like Cursor's: the table of its key-value rows with the
// given values, each under a "composerData:" key.
bool makeDatabase(const std::string& path, const std::vector<std::string_view>& values) {
    ::unlink(path.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = sqlite3_exec(db,
                           "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                           "CREATE TABLE cursorDiskKV (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB)",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO cursorDiskKV VALUES (?1, ?2)", -1, &insert, nullptr) ==
                   SQLITE_OK;
    for (std::size_t i = 0; ok && i < values.size(); ++i) {
        const std::string key = "composerData:" + std::to_string(i);
        sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        // Odd rows are stored as blobs, even ones as text: Cursor's rows come as either.
        if (i % 2)
            sqlite3_bind_blob(insert, 2, values[i].data(), static_cast<int>(values[i].size()), SQLITE_STATIC);
        else
            sqlite3_bind_text(insert, 2, values[i].data(), static_cast<int>(values[i].size()), SQLITE_STATIC);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return ok;
}

// Damage to the file itself: each group of four bytes flips bits of one byte of the file
// (a 24-bit offset, little-endian, within the file, then the bits); a shorter group at the end
// cuts the file off at its offset.
bool damage(const std::string& path, std::string_view groups) {
    std::string file;
    {
        std::ifstream in(path, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (file.empty()) return false;
    const auto offset = [&](std::string_view group) {
        std::size_t at = 0;
        for (std::size_t i = 0; i < group.size() && i < 3; ++i)
            at |= static_cast<std::size_t>(static_cast<unsigned char>(group[i])) << (8 * i);
        return at % file.size();
    };
    for (; groups.size() >= 4; groups.remove_prefix(4))
        file[offset(groups)] = static_cast<char>(file[offset(groups)] ^ groups[3]);
    if (!groups.empty()) file.resize(offset(groups));
    return writeScratch(path, file);
}

} // namespace

void cursor(Bytes data) {
    // The first line is the chat name; the rest are row values split at NUL bytes, and after
    // a record separator byte (0x1E) the damage done to the database file.
    auto damaged = pieces(asText(data), '\x1e', 2);
    auto head = pieces(damaged[0], '\n', 2);
    const std::string name(head[0]);
    std::vector<std::string_view> values;
    if (head.size() > 1) values = pieces(head[1], '\0', 16);
    const std::string path = scratchFile("cursor");
    if (!makeDatabase(path, values)) return;
    const auto whole = AgentContext::cursor(path, name);
    checkAgentReading(whole, "cursor");
    if (damaged.size() > 1 && damage(path, damaged[1]))
        checkAgentReading(AgentContext::cursor(path, name), "cursor");
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        ::unlink((path + suffix).c_str());
}

void kimi(Bytes data) {
    const std::string label(asText(data));
    checkAgentReading(AgentContext::kimi(label), "kimi");

    Kimi::pageOfTitle(label);
    if (auto chat = Kimi::chatName(label)) {
        require(!chat->empty() && chat->size() < label.size(), "kimi", "a chat name is a part of the title");
    }
    // A page key read back from its parts names the same page and chat.
    const auto page = Kimi::pageOfKey(label);
    const auto chat = Kimi::chatOfKey(label);
    if (page) {
        const std::string key = Kimi::key(*page, chat);
        require(Kimi::pageOfKey(key) == page, "kimi", "a page key keeps its page");
        if (chat && *page == Kimi::Page::chat)
            require(Kimi::chatOfKey(key) == chat, "kimi", "a page key keeps its chat");
    }
}

} // namespace fuzz
