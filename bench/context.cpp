// Context readers on large inputs:
//   - ChatContext::measure on a 4 MiB Claude Code transcript: the common case
//     (the newest usage line in the last 256 KiB) and the worst case (the only
//     usage line at the very start, so both tail reads run and every line of
//     the 4 MiB is tested for a marker);
//   - the Cursor query on a generated state database of more than 1 GiB with
//     200,000 rows (2,000 conversations of about 50 KB and 198,000 message
//     rows of about 5 KB), for a name that exists and one that does not; for
//     comparison only, the earlier form of the query (the key test as LIKE,
//     which scans every row, and no json_valid guard);
//   - CursorReadings on the same database: a repeated reading while the
//     database is unchanged (answered from memory), and a reading after each
//     change of the file's modification time (the query runs again).
//
// The files are written once to a temporary folder, which is removed when the
// program ends, and are in the page cache while measured: the figures are the
// readers' own cost, not the disk's.

#include "chat/AgentContext.h"
#include "chat/ChatContext.h"
#include "chat/CursorReadings.h"
#include "platform/files.h"

#include "support/BenchScratch.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// --- Claude Code transcript --------------------------------------------------------

std::string assistantLine(int turn, std::int64_t tokens) {
    return R"({"parentUuid":"u-)" + std::to_string(turn) +
           R"(","isSidechain":false,"userType":"external","cwd":"/Users/alice/app","sessionId":"s","version":"2.1.40",)"
           R"("message":{"model":"claude-opus-4-5-20251101","id":"msg","type":"message","role":"assistant",)"
           R"("content":[{"type":"text","text":"Done with step )" +
           std::to_string(turn) +
           R"(."}],"stop_reason":"end_turn","usage":{"input_tokens":3,)"
           R"("cache_creation_input_tokens":500,"cache_read_input_tokens":)" +
           std::to_string(tokens) + R"(,"output_tokens":40}},"type":"assistant","uuid":"a"})" + "\n";
}

std::string userLine(int turn, std::size_t textLength) {
    return R"({"parentUuid":"a","isSidechain":false,"type":"user","message":{"role":"user","content":[{"tool_use_id":"t)" +
           std::to_string(turn) + R"(","type":"tool_result","content":")" + std::string(textLength, 'r') +
           R"(","is_error":false}]},"uuid":"u"})" + "\n";
}

constexpr std::size_t transcriptSize = 4u << 20;

// A 4 MiB conversation: tool results of about 3 KB between assistant lines.
std::string conversation() {
    std::string bytes;
    int turn = 0;
    while (bytes.size() + 8192 < transcriptSize) {
        bytes += userLine(turn, 3000);
        bytes += assistantLine(turn, 40000 + turn);
        ++turn;
    }
    while (bytes.size() < transcriptSize)
        bytes += userLine(turn, std::min<std::size_t>(1000, transcriptSize - bytes.size()));
    return bytes;
}

// Exactly 4 MiB whose only usage line is the first.
std::string usageOnlyAtStart() {
    std::string bytes = assistantLine(0, 40000);
    int turn = 0;
    for (;;) {
        const std::size_t overhead = userLine(++turn, 0).size();
        const std::size_t room = transcriptSize - bytes.size();
        if (room < overhead + 3000 + overhead) {
            bytes += userLine(turn, room - overhead);
            break;
        }
        bytes += userLine(turn, 3000);
    }
    return bytes;
}

struct ClaudeHome {
    fs::path home;
    std::string common, worst;
    ClaudeHome() {
        home = BenchScratch::folder("context") / "home";
        writeFile(
            home / ".claude/settings.json",
            R"({"autoCompactWindow":180000,"modelSettings":{"claude-opus-4-5-20251101":{"autoCompactWindow":150000}}})");
        writeFile(home / ".claude.json", R"({"hasCompletedOnboarding":true})");
        writeFile(home / ".claude/cache/model-catalog/catalog.json",
                  R"({"fetchedAt":1767225600000,"catalog":{"config":{"models":[)"
                  R"({"id":"claude-opus-4-5","runtime":{"max_input_tokens":200000}},)"
                  R"({"id":"claude-sonnet-4-5","runtime":{"max_input_tokens":1000000}}]}}})");
        common = (home / ".claude/projects/p/common.jsonl").string();
        worst = (home / ".claude/projects/p/worst.jsonl").string();
        writeFile(common, conversation());
        writeFile(worst, usageOnlyAtStart());
        platform::files::setHomeForTesting(home);
    }
};

ClaudeHome& claudeHome() {
    static ClaudeHome instance;
    return instance;
}

void BM_ChatContextNow4MiB_NewestUsageNearEnd(benchmark::State& state) {
    const std::string& path = claudeHome().common;
    for (auto _ : state) {
        auto found = ChatContext::measure(path);
        if (!found) state.SkipWithError("no reading");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ChatContextNow4MiB_NewestUsageNearEnd)->Unit(benchmark::kMicrosecond);

void BM_ChatContextNow4MiB_UsageOnlyAtStart(benchmark::State& state) {
    const std::string& path = claudeHome().worst;
    for (auto _ : state) {
        auto found = ChatContext::measure(path);
        if (!found) state.SkipWithError("no reading");
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(ChatContext::shortTail + ChatContext::longTail));
}
BENCHMARK(BM_ChatContextNow4MiB_UsageOnlyAtStart)->Unit(benchmark::kMicrosecond);

// --- Cursor state database -----------------------------------------------------------

constexpr int conversations = 2000;
constexpr int messages = 198000;
constexpr std::size_t conversationPadding = 50000;
constexpr std::size_t messagePadding = 5000;

struct CursorHome {
    std::string database;
    double generatedSeconds = 0;
    std::uintmax_t bytes = 0;

    CursorHome() {
        const auto started = std::chrono::steady_clock::now();
        const fs::path home = BenchScratch::folder("context") / "cursor";
        database = AgentContext::cursorDatabase(home.string());
        fs::create_directories(fs::path(database).parent_path());
        sqlite3* db = nullptr;
        sqlite3_open(database.c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
        sqlite3_exec(db,
                     "CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB);"
                     "CREATE TABLE cursorDiskKV (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB);"
                     "BEGIN;",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO cursorDiskKV VALUES (?1, ?2)", -1, &insert, nullptr);
        const auto put = [&](const std::string& key, const std::string& value) {
            sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(insert, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        };
        const std::string conversationText(conversationPadding, 'h');
        const std::string messageText(messagePadding, 'm');
        const int messagesPerConversation = messages / conversations;
        for (int c = 0; c < conversations; ++c) {
            char id[40];
            std::snprintf(id, sizeof id, "%08x-0000-4000-8000-%012x", c, c);
            // Names repeat every 500 conversations, so "Chat 7" names four of them.
            const std::string json =
                R"({"_v":10,"composerId":")" + std::string(id) + R"(","name":"Chat )" +
                std::to_string(c % 500) + R"(","createdAt":)" + std::to_string(1772355600000 + c) +
                R"(,"lastUpdatedAt":)" + std::to_string(1772359200000 + c) + R"(,"contextTokensUsed":)" +
                std::to_string(1000 + c) + R"(,"contextTokenLimit":200000,"fullConversationHeadersOnly":")" +
                conversationText + R"("})";
            put("composerData:" + std::string(id), json);
            for (int m = 0; m < messagesPerConversation; ++m) {
                const std::string bubble = R"({"_v":3,"type":1,"bubbleId":")" + std::to_string(m) +
                                           R"(","text":")" + messageText + R"("})";
                put("bubbleId:" + std::string(id) + ":" + std::to_string(m), bubble);
            }
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        std::error_code error;
        bytes = fs::file_size(database, error);
        generatedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
};

CursorHome& cursorHome() {
    static CursorHome instance;
    return instance;
}

void reportDatabase(benchmark::State& state) {
    state.counters["db_GiB"] = static_cast<double>(cursorHome().bytes) / (1024.0 * 1024 * 1024);
    state.counters["rows"] = conversations + messages;
    state.counters["generated_s"] = cursorHome().generatedSeconds;
}

void BM_CursorQuery_NameExists(benchmark::State& state) {
    const std::string& database = cursorHome().database;
    for (auto _ : state) {
        auto found = AgentContext::cursor(database, "Chat 7");
        if (!found || found->tokens != 1000 + 1507) state.SkipWithError("wrong reading");
        benchmark::DoNotOptimize(found);
    }
    reportDatabase(state);
}
BENCHMARK(BM_CursorQuery_NameExists)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CursorQuery_NameMissing(benchmark::State& state) {
    const std::string& database = cursorHome().database;
    for (auto _ : state) {
        auto found = AgentContext::cursor(database, "No such chat");
        if (found) state.SkipWithError("unexpected reading");
        benchmark::DoNotOptimize(found);
    }
    reportDatabase(state);
}
BENCHMARK(BM_CursorQuery_NameMissing)->Unit(benchmark::kMillisecond)->UseRealTime();

// For comparison: the earlier query, whose LIKE key test scans every row
// and whose json_extract fails on the first malformed value; otherwise the
// same lookup and connection settings.
void BM_CursorQuery_EarlierLikeForComparison(benchmark::State& state) {
    const std::string& database = cursorHome().database;
    const char* query =
        "SELECT json_extract(value,'$.contextTokensUsed'), json_extract(value,'$.contextTokenLimit') FROM "
        "cursorDiskKV\n"
        "WHERE key LIKE 'composerData:%' AND json_extract(value,'$.name') = ?1\n"
        "ORDER BY json_extract(value,'$.lastUpdatedAt') DESC LIMIT 1";
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_busy_timeout(db, AgentContext::cursorBusyMilliseconds);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, query, -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, "Chat 7", -1, SQLITE_TRANSIENT);
        if (sqlite3_step(statement) != SQLITE_ROW || sqlite3_column_int64(statement, 0) != 1000 + 1507)
            state.SkipWithError("wrong reading");
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    reportDatabase(state);
}
BENCHMARK(BM_CursorQuery_EarlierLikeForComparison)->Unit(benchmark::kMillisecond)->UseRealTime();

// A repeated reading of the unchanged database: the stamps of the file and
// its log are compared, and the kept answer is given.
void BM_CursorReadings_Unchanged(benchmark::State& state) {
    const std::string& database = cursorHome().database;
    CursorReadings readings;
    if (readings.readNow(database, "Chat 7").value_or(ChatContext()).tokens != 1000 + 1507)
        state.SkipWithError("wrong reading");
    for (auto _ : state) {
        auto found = readings.readNow(database, "Chat 7");
        if (!found || found->tokens != 1000 + 1507) state.SkipWithError("wrong reading");
        benchmark::DoNotOptimize(found);
    }
    reportDatabase(state);
}
BENCHMARK(BM_CursorReadings_Unchanged)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A reading after each change: the file's modification time moves (outside
// the timing), so every reading queries the database again.
void BM_CursorReadings_Changed(benchmark::State& state) {
    const std::string& database = cursorHome().database;
    CursorReadings readings;
    readings.readNow(database, "Chat 7");
    long tick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        timespec times[2] = {{1800000000 + ++tick, 0}, {1800000000 + tick, 0}};
        ::utimensat(AT_FDCWD, database.c_str(), times, 0);
        state.ResumeTiming();
        auto found = readings.readNow(database, "Chat 7");
        if (!found || found->tokens != 1000 + 1507) state.SkipWithError("wrong reading");
        benchmark::DoNotOptimize(found);
    }
    reportDatabase(state);
}
BENCHMARK(BM_CursorReadings_Changed)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
