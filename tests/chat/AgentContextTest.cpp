/*
 * Checks how the tokens used and the size of the context window are read for Codex, Cursor and
 * Kimi. A bundle identifier or a brand picks the source. For Codex a chat's name leads through an
 * index to a session identifier and on to a log, whose newest token count gives the figures. For
 * Cursor a database query finds them, and for Kimi a label is parsed. Parsing is tested on plain
 * text; the file tests share a fixture with a home folder and a loop that must be drained before a
 * task's result is taken.
 */
#include "chat/AgentContext.h"

#include "support/CursorDatabase.h"
#include "support/TempHome.h"
#include "support/VirtualLoopTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>

namespace {

using AgentContext::Source;

// What every reader of this kind gives: no compaction, no tick.
ChatContext agent(std::int64_t tokens, std::int64_t window) {
    return ChatContext(tokens, window, std::nullopt, false, false);
}

// Builds one log line of the kind Codex writes. The running total is fixed at 99, so a reader that
// took it instead of the last usage would give 99 and fail the cases.
std::string tokenCount(std::int64_t input, std::int64_t window) {
    return R"({"timestamp":"2026-03-01T09:00:09.000Z","type":"event_msg","payload":{"type":"token_count","info":{)"
           R"("total_token_usage":{"input_tokens":99,"total_tokens":99},"last_token_usage":{"input_tokens":)" +
           std::to_string(input) + R"(,"cached_input_tokens":0,"total_tokens":)" + std::to_string(input) +
           R"(},"model_context_window":)" + std::to_string(window) + R"(},"rate_limits":null}})";
}

// The two identifiers differ only in their last digit, so a log is found only when the whole
// identifier is compared.
const std::string firstID = "0195a1b2-0000-7000-8000-000000000001";
const std::string secondID = "0195a1b2-0000-7000-8000-000000000002";

} // namespace

// --- choosing the reader ---------------------------------------------------------

TEST(AgentContextTest, SourceFromBundleIdentifierThenBrand) {
    using Text = std::optional<std::string>;
    struct Case {
        Text bundleID;
        Text brand;
        std::optional<Source> source;
    };
    // The bundle identifier is compared exactly and wins over the brand: Cursor's identifier with
    // the brand codex is still Cursor. An identifier that is not known, which includes one in
    // another case, leaves the choice to the brand, and the brand is matched exactly too.
    const std::vector<Case> cases = {
        {"com.todesktop.230313mzl4w4u92", std::nullopt, Source::cursor},
        {"com.moonshot.kimichat", std::nullopt, Source::kimi},
        {"com.openai.codex", std::nullopt, Source::codex},
        {"com.openai.chat", std::nullopt, Source::codex},
        {"com.apple.Terminal", "codex", Source::codex},
        {std::nullopt, "codex", Source::codex},
        {"com.todesktop.230313mzl4w4u92", "codex", Source::cursor},
        {"COM.OPENAI.CODEX", std::nullopt, std::nullopt},
        {"com.OpenAI.codex", "codex", Source::codex},
        {std::nullopt, "Codex", std::nullopt},
        {"com.anthropic.claudefordesktop", "claude", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AgentContext::source(c.bundleID, c.brand), c.source)
            << c.bundleID.value_or("-") << " / " << c.brand.value_or("-");

    EXPECT_EQ(AgentContext::name(Source::codex), "codex");
    EXPECT_EQ(AgentContext::name(Source::cursor), "cursor");
    EXPECT_EQ(AgentContext::name(Source::kimi), "kimi");
}

// --- Codex -----------------------------------------------------------------------

TEST(AgentContextTest, CodexSessionPicksTheLatestUpdate) {
    // The update time is inserted as it stands, so a case brings its own quotes for a text or
    // leaves them out to write a number.
    const auto line = [](const std::string& id, const std::string& name, const std::string& updated) {
        return R"({"id":")" + id + R"(","thread_name":")" + name + R"(","updated_at":)" + updated + "}";
    };
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        Lines index;
        std::string chat;
        std::optional<std::string> id;
    };
    // Update times are compared as texts, which works for dates in this format because they sort
    // in time order, and lets short texts such as "1" stand in for them. A number counts as no
    // time at all. The identifier is looked at only after the line is chosen: with times "1" and
    // "2" the second line wins, and its numeric identifier gives nothing instead of falling back
    // to the first.
    const std::vector<Case> cases = {
        {"the later date, written second",
         {line("a", "Fix login", R"("2026-03-01T09:00:02Z")"),
          line("b", "Fix login", R"("2026-03-01T09:05:00Z")")},
         "Fix login",
         "b"},
        {"the later date, written first",
         {line("b", "Fix login", R"("2026-03-02T00:00:00Z")"),
          line("a", "Fix login", R"("2026-03-01T09:05:00Z")")},
         "Fix login",
         "b"},
        {"equal texts: the first line",
         {line("a", "Fix login", R"("2026-03-01T09:00:00Z")"),
          line("b", "Fix login", R"("2026-03-01T09:00:00Z")")},
         "Fix login",
         "a"},
        {"no update time loses to any",
         {R"({"id":"a","thread_name":"Fix login"})", line("b", "Fix login", R"("1")"),
          line("c", "Fix login", "12345")},
         "Fix login",
         "b"},
        {"other names, other cases and broken lines are skipped",
         {"not json", "[1]", line("a", "fix login", R"("2099")"), R"({"id":"x","thread_name":7})",
          line("b", "Fix login", R"("2026")"), line("c", "Other", R"("2099")")},
         "Fix login",
         "b"},
        {"canonically equivalent names are equal", {line("a", "Caf\u00e9", R"("1")")}, "Cafe\u0301", "a"},
        {"the chosen line has no text identifier",
         {line("a", "Fix login", R"("1")"), R"({"id":5,"thread_name":"Fix login","updated_at":"2"})"},
         "Fix login",
         std::nullopt},
        {"no such conversation", {line("a", "Fix login", R"("1")")}, "Fix", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AgentContext::codexSession(c.index, c.chat), c.id) << c.name;
}

TEST(AgentContextTest, CodexTokenCountFromTheNewestLine) {
    const std::string sample = TempHome::fixture("context", "codex/rollout.jsonl");
    std::vector<std::string> sampleLines;
    // Splits the sample at line feeds and drops empty lines. Without a final line feed the end is
    // set to the size, so the next start lies past it and the loop stops.
    for (std::size_t start = 0, end; start < sample.size(); start = end + 1) {
        end = sample.find('\n', start);
        if (end == std::string::npos) end = sample.size();
        if (end > start) sampleLines.push_back(sample.substr(start, end - start));
    }
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        Lines lines;
        std::optional<ChatContext> expected;
    };
    // Lines run from oldest to newest, and the search goes from the back. A line that lacks a
    // usable field is passed over and the search goes on, but the first complete count ends it,
    // even when its values are out of range. So 5000 followed by 0 gives nothing, while 5000
    // followed by a count without a window gives 5000.
    const std::vector<Case> cases = {
        {"a Codex log: counts without info are passed over", sampleLines, agent(21000, 272000)},
        {"the newest count decides",
         {tokenCount(1000, 272000), tokenCount(64000, 272000)},
         agent(64000, 272000)},
        {"a newest count of 0 gives nothing, older ones are not tried",
         {tokenCount(5000, 272000), tokenCount(0, 272000)},
         std::nullopt},
        {"a window below 1 gives nothing", {tokenCount(5000, 272000), tokenCount(5000, 0)}, std::nullopt},
        {"a negative count gives nothing", {tokenCount(5000, 272000), tokenCount(-3, 272000)}, std::nullopt},
        {"counts missing a field are passed over",
         {tokenCount(5000, 272000),
          R"({"payload":{"type":"token_count","info":{"last_token_usage":{"input_tokens":7}}}})",
          R"({"payload":{"type":"token_count","info":{"last_token_usage":{},"model_context_window":9}}})",
          R"({"payload":{"type":"token_count","info":{"last_token_usage":{"input_tokens":7.5},"model_context_window":9}}})",
          R"({"payload":{"type":"token_count","info":{"last_token_usage":{"input_tokens":7},"model_context_win)"},
         agent(5000, 272000)},
        {"the shape without the marker is not a count",
         {R"({"payload":{"type":"tokens","info":{"last_token_usage":{"input_tokens":7},"model_context_window":9}}})"},
         std::nullopt},
        {"no lines", {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AgentContext::codex(c.lines), c.expected) << c.name;
}

// Gives the file tests a home folder of their own and the virtual loop on which the tasks run.
class AgentContextFilesTest : public VirtualLoopTest {
  protected:
    // Writes a log where Codex keeps it, in a folder for the day and under a name that ends in the
    // session identifier, and returns its full path. A second call with the same identifier
    // replaces the file.
    std::string log(const std::string& id, const std::string& bytes) {
        return home.write(".codex/sessions/2026/03/01/rollout-2026-03-01T09-00-00-" + id + ".jsonl", bytes);
    }

    TempHome home;
};

TEST_F(AgentContextFilesTest, CodexLogFromTheIndex) {
    // The index is there before any log, so this first lookup gets past the index and fails at the
    // missing folder.
    home.copyFixture("context", "codex/session_index.jsonl", ".codex/session_index.jsonl");
    EXPECT_EQ(AgentContext::codexLog("Fix login", home.home()), std::nullopt) << "no logs folder";

    log(firstID, tokenCount(1000, 272000) + "\n");
    const std::string second = log(secondID, TempHome::fixture("context", "codex/rollout.jsonl"));
    // A later day that holds no log must not end the search, as the wanted log lies in the day
    // before.
    home.write(".codex/sessions/2026/03/02/notes.txt", "");

    EXPECT_EQ(AgentContext::codexLog("Fix login", home.home()), second);
    EXPECT_EQ(second,
              home.home() + "/.codex/sessions/2026/03/01/rollout-2026-03-01T09-00-00-" + secondID + ".jsonl");
    EXPECT_EQ(AgentContext::codexLog("Login, take 2", home.home()), std::nullopt)
        << "no log of that conversation";
    EXPECT_EQ(AgentContext::codexLog("Unknown", home.home()), std::nullopt);

    // The task finishes only once the loop has been drained. The assertion stops the test if it
    // has not, before the result is read.
    auto task = AgentContext::read(Source::codex, "Fix login", home.home());
    loop().drain();
    ASSERT_TRUE(task.isDone());
    EXPECT_EQ(task.result(), agent(21000, 272000));
    // Kimi's figures come from a label, so there is nothing to read in the home folder, although a
    // Codex chat of that name exists there.
    EXPECT_EQ(AgentContext::readNow(Source::kimi, "Fix login", home.home()), std::nullopt);

    // An empty identifier would name every log.
    home.write(".codex/session_index.jsonl", R"({"id":"","thread_name":"Blank","updated_at":"1"})"
                                             "\n");
    log("", tokenCount(1000, 272000) + "\n");
    EXPECT_EQ(AgentContext::codexLog("Blank", home.home()), std::nullopt);

    // An index that is not UTF-8 text cannot be read.
    home.write(".codex/session_index.jsonl", R"({"id":")" + secondID +
                                                 R"(","thread_name":"Fix login","updated_at":"1"})"
                                                 "\n\xff\n");
    // The first line alone would lead to the second log. The byte 0xFF can occur nowhere in UTF-8,
    // and although it stands on a line of its own it costs the whole index.
    EXPECT_EQ(AgentContext::codexLog("Fix login", home.home()), std::nullopt);
    // The logs are still in place, but without the index no name leads to them.
    std::filesystem::remove(home.path(".codex/session_index.jsonl"));
    EXPECT_EQ(AgentContext::codexLog("Fix login", home.home()), std::nullopt);
}

// Logs can grow large, so only their end is read. The cases put the sole count at the front and
// vary the size by one byte around the limit, to pin down where the read starts and what becomes
// of a line it cuts.
TEST_F(AgentContextFilesTest, CodexLogIsReadInItsLast4MiB) {
    constexpr std::size_t window = AgentContext::codexTail;
    // The count first, then lines without a count up to `size` bytes in all.
    const auto build = [](const std::string& front, std::size_t size) {
        std::string bytes = front + tokenCount(111, 272000) + "\n";
        const std::string filler = R"({"type":"response_item","payload":{"type":"message","text":")";
        // While more than 2048 bytes are missing, lines of 1024 bytes are added; the rest becomes
        // one last line. At least 1025 bytes are then left for it, so it has room for the fixed
        // text, and the total comes out exact.
        while (bytes.size() < size) {
            const std::size_t room = size - bytes.size();
            const std::size_t length = room > 2048 ? 1024 : room;
            // The 4 bytes are the closing quote, two braces and the line feed. If the length were
            // smaller than the fixed text, the unsigned subtraction below would wrap to a huge
            // number.
            EXPECT_GE(length, filler.size() + 4);
            bytes += filler + std::string(length - filler.size() - 4, 'x') + "\"}}\n";
        }
        EXPECT_EQ(bytes.size(), size);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<ChatContext> expected;
    };
    // In both cases of one byte more, the read starts at the second byte, where the count line
    // begins whole. Only the byte before it tells them apart: after a line feed the line is kept,
    // after the x it is the tail of a longer line and is left out, even though what remains would
    // parse.
    const std::vector<Case> cases = {
        {"exactly 4 MiB: read from the start", build("", window), agent(111, 272000)},
        {"one byte longer: the read starts just after a line feed", build("\n", window + 1),
         agent(111, 272000)},
        {"one byte longer: the read starts inside the first line, which is left out", build("x", window + 1),
         std::nullopt},
        {"the count well before the last 4 MiB", build("", 2 * window), std::nullopt},
        {"an empty log", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AgentContext::codexContext(log(firstID, c.bytes)), c.expected);
    }
    // A log that is gone gives no reading, just like an empty one.
    EXPECT_EQ(AgentContext::codexContext(home.path("missing.jsonl")), std::nullopt);
}

// --- Cursor ----------------------------------------------------------------------

TEST_F(AgentContextFilesTest, CursorReadsTheNewestConversationOfTheName) {
    const std::string path = AgentContext::cursorDatabase(home.home());
    EXPECT_EQ(path, home.home() + "/Library/Application Support/Cursor/User/globalStorage/state.vscdb");
    // Nothing has been written yet, so the open itself fails.
    EXPECT_EQ(AgentContext::cursor(path, "Refactor auth"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(path)) << "a read-only open never makes the database";

    CursorDatabase db(path);
    // This row has the later update time but the lower key, and it is written first. Taking the
    // last row by key or by insertion would give 12000 instead of 84000.
    db.put("composerData:01",
           R"({"_v":10,"composerId":"01","name":"Refactor auth","createdAt":1772355600000,)"
           R"("lastUpdatedAt":1772359200000,"contextTokensUsed":84000,"contextTokenLimit":200000})");
    db.put("composerData:02",
           R"({"_v":10,"composerId":"02","name":"Refactor auth","createdAt":1772352000000,)"
           R"("lastUpdatedAt":1772355000000,"contextTokensUsed":12000,"contextTokenLimit":200000})");
    db.put("composerData:03", R"({"name":"No usage yet","lastUpdatedAt":1772360000000})");
    // The newer row of this name has no token figure and the older one has both. Filtering out
    // rows without usage before choosing the newest would wrongly bring back the 5.
    db.put("composerData:04",
           R"({"name":"Usage gone","lastUpdatedAt":1772360000000,"contextTokenLimit":200000})");
    db.put(
        "composerData:05",
        R"({"name":"Usage gone","lastUpdatedAt":1772000000000,"contextTokensUsed":5,"contextTokenLimit":200000})");
    // This row has a name and both figures, so only its key keeps it out.
    db.put("bubbleId:01:b1", R"({"name":"A bubble","contextTokensUsed":5,"contextTokenLimit":9})");
    // The name holds both kinds of quotes: the double ones are escaped in the JSON, and the single
    // one would end an SQL text if the name were pasted into the query.
    db.put("composerData:06", R"({"name":"O'Brien's \"plan\"","lastUpdatedAt":1,"contextTokensUsed":7,)"
                              R"("contextTokenLimit":200000})");
    db.put("composerData:07",
           R"({"name":"Zero window","lastUpdatedAt":1,"contextTokensUsed":7,"contextTokenLimit":0})");
    // Rows that are no JSON, even the newest of a name, are skipped instead of failing every reading.
    db.put("composerData:08", R"({"name":"Broken")");
    db.put("composerData:09", "\x01\x02 not json");
    db.put("composerData:10",
           R"({"name":"Refactor auth","lastUpdatedAt":1772999999999,"contextTokensUsed":)");
    // Keys that only look alike: another case, and the key just past the conversations.
    db.put("COMPOSERDATA:11",
           R"({"name":"Look-alike","lastUpdatedAt":1,"contextTokensUsed":5,"contextTokenLimit":9})");
    // The semicolon follows the colon in ASCII, so this key sorts just after all keys that begin
    // with composerData: and tests the upper end of the range.
    db.put("composerData;12",
           R"({"name":"Look-alike","lastUpdatedAt":1,"contextTokensUsed":5,"contextTokenLimit":9})");

    struct Case {
        const char* name;
        std::optional<ChatContext> expected;
    };
    const std::vector<Case> cases = {
        {"Refactor auth", agent(84000, 200000)},
        {"refactor auth", std::nullopt},
        {"No usage yet", std::nullopt},
        {"Usage gone", std::nullopt}, // the newest row decides, even without usage
        {"A bubble", std::nullopt},   // not a conversation row
        {"O'Brien's \"plan\"", agent(7, 200000)},
        {"x' OR '1'='1", std::nullopt},
        {"Zero window", std::nullopt},
        {"Broken", std::nullopt},
        {"Look-alike", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AgentContext::cursor(path, c.name), c.expected) << c.name;

    auto task = AgentContext::read(Source::cursor, "Refactor auth", home.home());
    loop().drain();
    ASSERT_TRUE(task.isDone());
    EXPECT_EQ(task.result(), agent(84000, 200000));

    // The file exists but has no SQLite header, so reading it fails with an error, which ends as
    // no reading too.
    const std::string notADatabase = home.write("other.vscdb", "not a database at all");
    EXPECT_EQ(AgentContext::cursor(notADatabase, "Refactor auth"), std::nullopt);
}

// A figure is read only when it is a whole number a 64-bit integer holds: a
// number beyond that range or with a fraction, or a text, is no figure.
TEST_F(AgentContextFilesTest, CursorFiguresThatAreNoWholeNumbersGiveNoReading) {
    const std::string path = AgentContext::cursorDatabase(home.home());
    CursorDatabase db(path);
    struct Case {
        const char* tokens;
        std::optional<ChatContext> expected;
    };
    // Whether a figure is whole goes by its value and not by its spelling, so 8.4e4 is accepted.
    // 4294967297 is 2^32 + 1 and would turn into 1 if it were cut to 32 bits. The number of twenty
    // nines is beyond 2^63, about 9.2e18.
    const Case cases[] = {
        {"84000", agent(84000, 200000)},
        {"8.4e4", agent(84000, 200000)},
        {"4294967297", agent(4294967297, 200000)},
        {"99999999999999999999", std::nullopt},
        {"1e300", std::nullopt},
        {"84000.5", std::nullopt},
        {"\"84000\"", std::nullopt},
        {"\"84000 tokens\"", std::nullopt},
    };
    // Each case gets its own key and its own name, so that no row competes with another for being
    // the newest. The figure is inserted as raw JSON, with the quotes where a case has them.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        db.put("composerData:" + std::to_string(i), R"({"name":"Figures )" + std::to_string(i) +
                                                        R"(","lastUpdatedAt":1,"contextTokensUsed":)" +
                                                        cases[i].tokens + R"(,"contextTokenLimit":200000})");
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(AgentContext::cursor(path, "Figures " + std::to_string(i)), cases[i].expected)
            << cases[i].tokens;
}

// Other rows can far outnumber the conversations in this table, so the cost of a reading depends
// on how SQLite finds the keys. The test asks SQLite for its plan for the very query the reader
// uses, and so notices a rewording that loses the index.
TEST_F(AgentContextFilesTest, CursorQuerySeeksTheKeyIndex) {
    CursorDatabase db(AgentContext::cursorDatabase(home.home()));
    sqlite3_stmt* plan = nullptr;
    const std::string explain = "EXPLAIN QUERY PLAN " + std::string(AgentContext::cursorQuery);
    ASSERT_EQ(sqlite3_prepare_v2(db.handle(), explain.c_str(), -1, &plan, nullptr), SQLITE_OK);
    std::string details;
    // Each row of the plan is one step, and column 3 holds its description in words.
    while (sqlite3_step(plan) == SQLITE_ROW)
        details += reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)) + std::string("\n");
    // The statement has to be finalized before the database closes at the end of the test, as an
    // open statement keeps the connection from closing.
    sqlite3_finalize(plan);
    // A search of the key's unique index by a range, never a scan of every row.
    EXPECT_NE(details.find("SEARCH cursorDiskKV USING INDEX"), std::string::npos) << details;
    EXPECT_NE(details.find("key>? AND key<?"), std::string::npos) << details;
    EXPECT_EQ(details.find("SCAN cursorDiskKV"), std::string::npos) << details;
}

TEST_F(AgentContextFilesTest, CursorWhileCursorWrites) {
    const std::string path = AgentContext::cursorDatabase(home.home());
    {
        // In WAL mode an open writer's committed rows are seen before any checkpoint.
        CursorDatabase live(path, /*wal=*/true);
        // With automatic checkpoints off, the row stays in the -wal file and does not reach the
        // main file, so the reader finds it only if it reads the log too.
        live.exec("PRAGMA wal_autocheckpoint=0");
        live.put("composerData:01",
                 R"({"name":"Live","lastUpdatedAt":2,"contextTokensUsed":300,"contextTokenLimit":1000})");
        EXPECT_TRUE(std::filesystem::exists(path + "-wal"));
        EXPECT_EQ(AgentContext::cursor(path, "Live"), agent(300, 1000));
        // Leaving WAL mode moves the row into the main file. It also matters for the lock below:
        // in WAL mode readers are not kept out by a writer, even by an exclusive transaction.
        live.exec("PRAGMA journal_mode=DELETE");
    }
    // A writer holding the database locked outlasts the busy time-out: no reading.
    CursorDatabase locked(path);
    locked.exec("BEGIN EXCLUSIVE");
    EXPECT_EQ(AgentContext::cursor(path, "Live"), std::nullopt);
    locked.exec("ROLLBACK");
    // The same call works once the lock is gone, so the lock alone was the reason for the miss,
    // and the row from the first block is still there.
    EXPECT_EQ(AgentContext::cursor(path, "Live"), agent(300, 1000));
}

// --- Kimi ------------------------------------------------------------------------

TEST(AgentContextTest, KimiLabel) {
    struct Case {
        std::string label;
        std::optional<ChatContext> expected;
    };
    // Only the two amounts in the brackets count; the percentage is not used, as 5% with .5k of
    // 256k still gives 500. A small k means thousand and a capital M million, and no other case is
    // taken: 12.3k becomes 12300 and 1.5M becomes 1500000. Fractions left after that are cut off,
    // so 0.0009k is 0.9 and ends as 0. An amount of 0 on either side gives no reading. Other text
    // may stand before and after the phrase.
    const std::vector<Case> cases = {
        {"Context used: 5% (12.3k of 256k)", agent(12300, 256000)},
        {"Context used: 0% (0.4k of 1.5M)", agent(400, 1500000)},
        {"Context used: 0% (0 of 256k)", std::nullopt},
        {"Context used: 5% (12.3K of 256K)", std::nullopt},
        {"Kimi K2 \u00b7 Context used: 12% (30000 of 256000) \u00b7 Agent", agent(30000, 256000)},
        {"Context used: 117% (300k of 256k)", agent(300000, 256000)},
        {"Context used: 5% (.5k of 256k)", agent(500, 256000)},
        {"Context used: 5% (5.k of 256k)", agent(5000, 256000)},
        {"Context used: 5% (1.2.3k of 256k)", std::nullopt}, // not a number: 0
        {"Context used: 5% (12k of 1.2.3M)", std::nullopt},
        {"Context used: 5% (12k of .)", std::nullopt},
        {"Context used: 5% (0.0009k of 256k)", std::nullopt}, // truncated to 0
        {"Context used: 5% (12k of 256m)", std::nullopt},
        {"context used: 5% (12k of 256k)", std::nullopt},
        {"Context used: 5% (12k/256k)", std::nullopt},
        {"Context used: 5% (99999999999999999999M of 256k)", std::nullopt}, // beyond 64 bits
        {"Context used: 5% (9223372036854775807 of 256k)", std::nullopt},   // rounds up to 2^63
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AgentContext::kimi(c.label), c.expected) << c.label;
}
