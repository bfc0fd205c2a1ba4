#pragma once
// AgentContext: the context usage of assistants other than Claude Code.
//
// The Codex application keeps a conversation index and one JSON-lines log per
// conversation under ~/.codex; the Cursor editor keeps its conversations in an
// SQLite state database; the Kimi desktop application shows a "Context used"
// label on its page. One reader for each turns what it finds into a
// `ChatContext` with no compaction window, no auto-compaction and no fixed
// compaction margin, so its bar fills up to the window and draws no tick.
// Tokens and window are both at least 1; a reading that gives less is no
// reading.
//
// These files belong to the other applications and are only read. The readers
// neither log nor report errors: anything missing, unreadable or malformed
// gives no reading.

#include "chat/ChatContext.h"
#include "platform/loop/Task.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AgentContext {

enum class Source { codex, cursor, kimi };

// "codex", "cursor" or "kimi": the name a source goes by in read keys.
std::string_view name(Source source);

// The reader for a place, from its application's bundle identifier (compared
// exactly) and, failing that, its brand key.
std::optional<Source> source(const std::optional<std::string>& bundleID,
                             const std::optional<std::string>& brand);

// The user's home folder, the default of the readers below.
std::string defaultHome();

// The usage of the chat `name` of a source, read on the shared background
// executor. Kimi's figure comes only from its page (`kimi`), so it gives none.
platform::Task<std::optional<ChatContext>> read(Source source, std::string name,
                                                std::string home = defaultHome());
// The synchronous reading behind `read`, on the caller's thread.
std::optional<ChatContext> readNow(Source source, const std::string& name, const std::string& home);

// --- Codex -----------------------------------------------------------------------

// Codex logs are read only in their last 4 MiB.
inline constexpr std::uint64_t codexTail = 4194304;
inline constexpr std::string_view tokenCountMarker = R"("token_count")";

// The log of the conversation named `name`: its identifier from the index,
// then the first file below the logs folder whose path ends with the
// identifier and ".jsonl".
std::optional<std::string> codexLog(const std::string& name, const std::string& home);
// The identifier of the most recently updated conversation named `name` in
// the index lines (on equal "updated_at" texts the earlier line).
std::optional<std::string> codexSession(const std::vector<std::string>& index, const std::string& name);
// The usage of a log, from its last 4 MiB.
std::optional<ChatContext> codexContext(const std::string& log);
// The usage of log lines (oldest first): the newest token count decides.
std::optional<ChatContext> codex(const std::vector<std::string>& lines);

// --- Cursor ----------------------------------------------------------------------

// The one query run on Cursor's state database; the chat name is parameter 1.
// The conversation rows are those whose key begins "composerData:", written
// as a range of keys (":" is followed by ";") so that the unique index on the
// key finds them, where a LIKE pattern, which ignores case, would scan every
// row. A row whose value is not valid JSON is skipped: json_extract fails the
// whole query on one malformed value, and CASE makes sure the name is
// extracted only from a value that json_valid accepted.
inline constexpr std::string_view cursorQuery =
    "SELECT json_extract(value,'$.contextTokensUsed'), json_extract(value,'$.contextTokenLimit') FROM "
    "cursorDiskKV\n"
    "WHERE key >= 'composerData:' AND key < 'composerData;' AND "
    "CASE WHEN json_valid(value) THEN json_extract(value,'$.name') = ?1 END\n"
    "ORDER BY json_extract(value,'$.lastUpdatedAt') DESC LIMIT 1";
// A read waits this long for Cursor's own writer before giving up.
inline constexpr int cursorBusyMilliseconds = 200;

// The path of Cursor's global state database below `home`.
std::string cursorDatabase(const std::string& home);
// The usage of the most recently updated conversation named `name`. The
// database is opened read-only, on its own connection, and closed again.
// Every call queries; `CursorReadings` keeps readings of an unchanged database.
// A figure that is not a whole number within 64 bits (a fraction, 1e300, a
// text) gives no reading.
std::optional<ChatContext> cursor(const std::string& database, const std::string& name);

// --- Kimi ------------------------------------------------------------------------

// The usage a Kimi "Context used: 5% (12.3k of 256k)" label states.
std::optional<ChatContext> kimi(const std::string& label);

} // namespace AgentContext
