/*
 * Finds how many tokens a chat in an agent application uses and how large its context window is.
 * source() names the application and readNow() goes to its store: for Codex, the session index
 * leads to a log whose end is searched for the newest count; for Cursor, a query reads a database.
 * Kimi's figures come from label text instead, through kimi(). The three paths meet in reading(),
 * which refuses figures below 1. Missing or malformed data gives none, and read() does the work of
 * readNow() through platform::background.
 */
#include "chat/AgentContext.h"

#include "chat/ContextFiles.h"
#include "platform/files.h"
#include "platform/JsonNumbers.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include <sqlite3.h>

namespace AgentContext {

namespace {

using ContextFiles::integer;
using ContextFiles::Json;
using ContextFiles::member;
using ContextFiles::object;

// Every record of these readers: no compaction window, no auto-compaction,
// not compactable; both figures at least 1.
std::optional<ChatContext> reading(std::int64_t tokens, std::int64_t window) {
    // This also stops the zeros that kimiValue() gives for unreadable text and figure() gives for
    // NULL.
    if (tokens < 1 || window < 1) return std::nullopt;
    return ChatContext(tokens, window, std::nullopt, false, false);
}

std::optional<ChatContext> codexLines(const std::vector<std::string_view>& lines) {
    // Walks from the last line back, so the first usable line met is the newest.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        // A plain text search spares parsing lines that cannot hold a count. The marker may also
        // occur in other lines, so the structure is still checked below.
        if (!ContextFiles::contains(*it, tokenCountMarker)) continue;
        auto line = ContextFiles::parseObject(*it);
        if (!line) continue;
        const Json* payload = object(*line, "payload");
        const Json* info = payload ? object(*payload, "info") : nullptr;
        const Json* last = info ? object(*info, "last_token_usage") : nullptr;
        if (!last) continue;
        auto tokens = integer(member(*last, "input_tokens"));
        auto window = integer(member(*info, "model_context_window"));
        if (!tokens || !window) continue;
        return reading(*tokens, *window); // the newest count decides, usable or not
    }
    return std::nullopt;
}

// A Kimi figure: the number scaled by its unit, truncated toward zero; text
// that is not a number counts as 0, and a value beyond 64 bits as none.
std::optional<std::int64_t> kimiValue(const std::string& number, const std::string& unit) {
    double value = 0;
    const char* first = number.data();
    const char* last = number.data() + number.size();
    auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    // The whole text must be used up: "1.2.3" stops at the second dot and becomes 0, which
    // reading() then refuses.
    if (error != std::errc() || end != last) value = 0;
    if (unit == "M")
        value *= 1000000;
    else if (unit == "k")
        value *= 1000;
    // Truncation comes after scaling, so "12.5" with "k" keeps its fraction and gives 12500.
    value = std::trunc(value);
    // 2^63 is exactly representable; every double below it fits.
    if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

} // namespace

std::string_view name(Source source) {
    switch (source) {
    case Source::codex:
        return "codex";
    case Source::cursor:
        return "cursor";
    case Source::kimi:
        return "kimi";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

std::optional<Source> source(const std::optional<std::string>& bundleID,
                             const std::optional<std::string>& brand) {
    // The bundle identifier goes first; an unknown one does not end the search but falls through
    // to the brand.
    if (bundleID) {
        if (*bundleID == "com.todesktop.230313mzl4w4u92") return Source::cursor;
        if (*bundleID == "com.moonshot.kimichat") return Source::kimi;
        if (*bundleID == "com.openai.codex" || *bundleID == "com.openai.chat") return Source::codex;
    }
    if (brand && *brand == "codex") return Source::codex;
    return std::nullopt;
}

std::string defaultHome() {
    return platform::files::home().string();
}

// Reads files or a database before it returns, so the calling thread waits; read() is the form for
// callers that must not.
std::optional<ChatContext> readNow(Source source, const std::string& name, const std::string& home) {
    switch (source) {
    case Source::codex: {
        auto log = codexLog(name, home);
        if (!log) return std::nullopt;
        return codexContext(*log);
    }
    case Source::cursor:
        return cursor(cursorDatabase(home), name);
    case Source::kimi:
        // Needs no file access: the figures are in the label that kimi() parses.
        return std::nullopt;
    }
    return std::nullopt;
}

platform::Task<std::optional<ChatContext>> read(Source source, std::string name, std::string home) {
    // The texts are taken by value and moved into the work, so it owns them and does not depend on
    // the caller's strings while the coroutine is suspended.
    auto work = [source, name = std::move(name), home = std::move(home)] {
        return readNow(source, name, home);
    };
    std::optional<ChatContext> found = co_await platform::background(std::move(work));
    co_return found;
}

// --- Codex -------------------------------------------------------------------------

std::optional<std::string> codexSession(const std::vector<std::string>& index, const std::string& name) {
    // Both names are brought to NFC, so an accented letter matches whether it was stored composed
    // or decomposed.
    const std::string wanted = platform::text::nfc(name);
    std::optional<Json> best;
    std::string bestUpdated;
    for (const std::string& text : index) {
        auto line = ContextFiles::parseObject(text);
        if (!line) continue;
        const Json* thread = member(*line, "thread_name");
        if (!thread || !thread->is_string()) continue;
        if (platform::text::nfc(thread->get_ref<const std::string&>()) != wanted) continue;
        const Json* updated = member(*line, "updated_at");
        // Copied out before the line is moved into `best` below, because `updated` points into
        // that line.
        std::string when = updated && updated->is_string() ? updated->get<std::string>() : std::string();
        // The times are compared as text, which follows time order as long as they share one
        // format: "2024-05-01" sorts before "2024-05-02". A missing time is empty and loses to any
        // other; on a tie the earlier line stays.
        if (!best || bestUpdated < when) {
            best = std::move(*line);
            bestUpdated = std::move(when);
        }
    }
    if (!best) return std::nullopt;
    // Only the winning line is asked for its identifier; if it has none, older lines of the same
    // name are not tried.
    const Json* id = member(*best, "id");
    if (!id || !id->is_string()) return std::nullopt;
    return id->get<std::string>();
}

std::optional<std::string> codexLog(const std::string& name, const std::string& home) {
    namespace fs = std::filesystem;
    const fs::path codex = fs::path(home) / ".codex";
    auto index = platform::files::read(codex / "session_index.jsonl");
    // One invalid byte sequence anywhere rejects the whole index, not just its line.
    if (!index || !platform::text::isValidUtf8(*index)) return std::nullopt;
    std::vector<std::string> lines;
    for (std::string_view line : ContextFiles::lines(*index))
        lines.emplace_back(line);
    auto id = codexSession(lines, name);
    // An empty identifier would name every log.
    if (!id || id->empty()) return std::nullopt;

    // Only the end of the path is compared, so identifier "abc" finds "2024/rollout-abc.jsonl" at
    // any depth, whatever precedes it in the file name.
    const std::string ending = *id + ".jsonl";
    const fs::path logs = codex / "sessions";
    std::error_code error;
    // The error_code form turns a missing folder into none instead of an exception, and unreadable
    // subfolders are skipped.
    fs::recursive_directory_iterator walk(logs, fs::directory_options::skip_permission_denied, error);
    if (error) return std::nullopt;
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(error)) {
        if (error) return std::nullopt;
        // Computed from the path text alone, without touching the disk or resolving links.
        const std::string relative = walk->path().lexically_relative(logs).string();
        if (relative.size() >= ending.size() &&
            relative.compare(relative.size() - ending.size(), ending.size(), ending) == 0)
            return home + "/.codex/sessions/" + relative;
    }
    return std::nullopt;
}

std::optional<ChatContext> codexContext(const std::string& log) {
    ContextFiles::Tail file(log);
    if (!file.isOpen()) return std::nullopt;
    // Only the end of the log is asked for, within the limit `codexTail`; a count further back is
    // not found.
    auto block = file.lastLines(file.size(), codexTail);
    if (!block) return std::nullopt;
    // The lines are views into the block, which therefore has to outlive this call.
    return codexLines(ContextFiles::lines(*block));
}

// The same search over lines already in memory, oldest first.
std::optional<ChatContext> codex(const std::vector<std::string>& lines) {
    std::vector<std::string_view> views(lines.begin(), lines.end());
    return codexLines(views);
}

// --- Cursor ------------------------------------------------------------------------

std::string cursorDatabase(const std::string& home) {
    return home + "/Library/Application Support/Cursor/User/globalStorage/state.vscdb";
}

namespace {

// One figure of the query's row. A missing field (NULL) reads as 0; a number is
// read only when it is whole and fits 64 bits (SQLite would clamp 1e300 and cut
// off a fraction), and a text or any other value is no figure.
std::optional<std::int64_t> figure(sqlite3_stmt* statement, int column) {
    // The type is asked before any value is fetched, since SQLite leaves it undefined after a
    // conversion.
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_INTEGER:
        return sqlite3_column_int64(statement, column);
    case SQLITE_FLOAT:
        return platform::wholeNumber<std::int64_t>(sqlite3_column_double(statement, column));
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<ChatContext> cursor(const std::string& database, const std::string& name) {
    sqlite3* db = nullptr;
    // Opened read-only, so a missing database is an error and is not created.
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it must be closed;
        // closing null does nothing.
        sqlite3_close(db);
        return std::nullopt;
    }
    // Lets SQLite wait a limited time for a lock held by another connection instead of failing at
    // once.
    sqlite3_busy_timeout(db, cursorBusyMilliseconds);
    sqlite3_stmt* statement = nullptr;
    const std::string query(cursorQuery);
    // The length -1 makes SQLite read up to the terminating zero, which the std::string copy
    // guarantees.
    if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return std::nullopt;
    }
    std::optional<ChatContext> found;
    if (name.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max()) &&
        sqlite3_bind_text(statement, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        // Only the first row is read; no row and a failed step both leave `found` empty.
        auto tokens = figure(statement, 0);
        auto window = figure(statement, 1);
        if (tokens && window) found = reading(*tokens, *window);
    }
    // The statement has to go before the connection, because sqlite3_close refuses to close while
    // one is still open.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return found;
}

// --- Kimi --------------------------------------------------------------------------

std::optional<ChatContext> kimi(const std::string& label) {
    // Compiled once and searched for anywhere in the label. "Context used: 12% (15.5k of 128k)"
    // gives 15500 and 128000; the percentage is matched but not used, and a figure without a unit
    // is taken as it stands.
    static const platform::text::Regex usage{R"(Context used: \d+% \(([\d.]+)([kM]?) of ([\d.]+)([kM]?)\))"};
    auto match = usage.firstMatch(label);
    if (!match) return std::nullopt;
    auto tokens = kimiValue(match->group(1).value_or(""), match->group(2).value_or(""));
    auto window = kimiValue(match->group(3).value_or(""), match->group(4).value_or(""));
    if (!tokens || !window) return std::nullopt;
    return reading(*tokens, *window);
}

} // namespace AgentContext
