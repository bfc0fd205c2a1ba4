/*
 * Checks how a chat's context usage is worked out, from plain arithmetic up to a whole home folder
 * on disk. The first tests hand strings directly to the parsing functions for catalogs, settings,
 * flags and transcript lines, and compare the results with expected records. The later ones share
 * a fixture that builds a temporary home folder and pass just a transcript path, so the settings,
 * configuration and catalogs have to be found on disk. An empty optional stands for "no reading"
 * throughout. Transcript text comes from the small builders at the top or from the "context"
 * fixtures.
 */
#include "chat/ChatContext.h"

#include "support/TempHome.h"
#include "support/VirtualLoopTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

// Carries a date on purpose: catalog windows are looked up by the undated key, while the per-model
// settings are looked up by this full identifier, so one constant exercises both rules.
const std::string opus = "claude-opus-4-5-20251101";

// An assistant line as Claude Code writes it, with the three input counts.
std::string assistant(const std::string& model, std::int64_t input, std::int64_t cacheRead,
                      std::int64_t cacheCreation, bool sidechain = false) {
    // The output count is fixed at 40 and stays out of the expected totals: inputs of 10, 40000
    // and 2000 are expected to read as 42010, not 42050.
    return R"({"parentUuid":"u-1","isSidechain":)" + std::string(sidechain ? "true" : "false") +
           R"(,"message":{"model":")" + model +
           R"(","id":"msg","type":"message","role":"assistant","content":[{"type":"text","text":"ok"}],)"
           R"("stop_reason":"end_turn","usage":{"input_tokens":)" +
           std::to_string(input) + R"(,"cache_creation_input_tokens":)" + std::to_string(cacheCreation) +
           R"(,"cache_read_input_tokens":)" + std::to_string(cacheRead) +
           R"(,"output_tokens":40}},"type":"assistant","uuid":"a-1"})";
}

// Splits the total so that the three input counts add up to `tokens` again: 50000 becomes 3 +
// 49997 + 0. Totals below 3 would give a negative cache count, which the reader rejects.
std::string assistant(std::int64_t tokens) {
    return assistant(opus, 3, tokens - 3, 0);
}

// The padding goes into "content", after the "subtype" marker and before the metadata. A long
// padding thus makes the line longer without moving the marker away from its start, which the test
// of a cut boundary relies on.
std::string boundary(std::int64_t postTokens, std::size_t padding = 0) {
    return R"({"parentUuid":null,"isSidechain":false,"type":"system","subtype":"compact_boundary","content":")" +
           std::string(padding, 'c') +
           R"(","compactMetadata":{"trigger":"auto","preTokens":160000,"postTokens":)" +
           std::to_string(postTokens) + R"(},"uuid":"s-1"})";
}

// Appends user lines without any marker until `out` holds exactly `size` bytes.
void padTo(std::string& out, std::size_t size) {
    static const std::string open = R"({"type":"user","message":{"role":"user","content":")";
    static const std::string close = "\"}}\n";
    // Length of a line with empty content, 55 bytes with its line break. No shorter gap can be
    // filled with a valid line.
    const std::size_t minimal = open.size() + close.size();
    while (out.size() < size) {
        const std::size_t room = size - out.size();
        // Guards the unsigned subtraction below: with less room than an empty line needs, `length
        // - minimal` would wrap to a huge count.
        ASSERT_GE(room, minimal);
        // Lines of 1 KiB, the last two sized so that the last one still fits.
        std::size_t length = room;
        // With 1050 bytes left, a line of 1024 would leave 26, too few for another line. The line
        // gets 1050 - 55 = 995 bytes instead, and the last one fills the remaining 55 with empty
        // content.
        if (room > 1024) length = room - 1024 >= minimal ? 1024 : room - minimal;
        out += open;
        out.append(length - minimal, 'x');
        out += close;
    }
    // Also catches a text that was longer than `size` from the start, for which the loop does not
    // run at all.
    ASSERT_EQ(out.size(), size);
}

// Ends every line with a line break, the last one too, so results can be joined and padded without
// two records running together.
std::string lines(std::initializer_list<std::string> all) {
    std::string out;
    for (const std::string& line : all)
        out += line + "\n";
    return out;
}

// Keys are undated, as ChatContext::modelKey() yields them. A dated key here would not be found by
// the lookup.
const ChatContext::Windows catalog = {{"claude-opus-4-5", 200000}, {"claude-haiku-4-5", 200000}};

} // namespace

// --- derived values ---------------------------------------------------------------

TEST(ChatContextTest, DerivedValues) {
    // `compactAt` is expected even in rows without a mark: turning auto-compaction off hides the
    // mark but leaves the point itself unchanged.
    struct Row {
        const char* name;
        ChatContext context;
        std::int64_t compactAt;
        std::optional<double> mark;
        bool isBig;
        double fraction;
    };
    // The compaction point lies 33000 below the smaller of window and compaction window: 200000
    // gives 167000, and a compaction window of 150000 gives 117000. The mark is that point divided
    // by the full window, so 117000 / 200000 = 0.585. A chat that is not compactable uses the
    // window itself as its point.
    const std::vector<Row> rows = {
        {"below half the compaction point", {80000, 200000}, 167000, 0.835, false, 0.4},
        {"past half the compaction point", {100000, 200000}, 167000, 0.835, true, 0.5},
        {"compaction window below the window", {90000, 200000, 150000}, 117000, 0.585, true, 0.45},
        {"compaction window above the window is ignored",
         {50000, 200000, 300000},
         167000,
         0.835,
         false,
         0.25},
        {"auto-compaction off: no mark",
         {80000, 200000, std::nullopt, false},
         167000,
         std::nullopt,
         false,
         0.4},
        {"not compactable: compacts at the window",
         {10000, 200000, std::nullopt, true, false},
         200000,
         1.0,
         false,
         0.05},
        {"other assistants: exactly half is not big",
         {100000, 200000, std::nullopt, false, false},
         200000,
         std::nullopt,
         false,
         0.5},
        {"other assistants: past half is big",
         {100001, 200000, std::nullopt, false, false},
         200000,
         std::nullopt,
         true,
         0.500005},
        {"window below the margin: negative point and mark", {1000, 20000}, -13000, -0.65, true, 0.05},
        {"tokens above the window fill the bar", {300000, 200000}, 167000, 0.835, true, 1.0},
        // Records no reader makes; the arithmetic must still not overflow or divide by zero.
        {"no window", {5, 0}, -33000, std::nullopt, true, 1.0},
        {"extreme counts", {int64Max, int64Max, int64Min + 5}, int64Min, -1.0, true, 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // In the last row int64Min + 5 less 33000 would wrap around, so the point has to stop at
        // int64Min. Divided by int64Max, that gives the mark of -1.0.
        EXPECT_EQ(row.context.compactAt(), row.compactAt);
        // Has to be fatal: the mark is dereferenced below, which is undefined for an empty
        // optional.
        ASSERT_EQ(row.context.mark().has_value(), row.mark.has_value());
        if (row.mark) {
            EXPECT_NEAR(*row.context.mark(), *row.mark, 1e-12);
        }
        // The comparison with half the compaction point is strict: at a point of 200000, 100000
        // tokens are not big and 100001 are. A negative point, such as 20000 - 33000, puts even
        // 1000 tokens past it.
        EXPECT_EQ(row.context.isBig(), row.isBig);
        // The fraction is capped at 1.0, so 300000 of 200000 tokens give 1.0 and not 1.5. A window
        // of 0 also counts as full instead of dividing by zero.
        EXPECT_NEAR(row.context.fraction(), row.fraction, 1e-12);
    }
}

// The other tests compare whole records, so a field left out of the comparison would make them
// pass on wrong values. Each unequal pair here differs from the base in a single field.
TEST(ChatContextTest, EqualityCoversEveryField) {
    const ChatContext base(1000, 200000, 150000, true, true);
    // Also pins the defaults: with both flags left out, the record equals one that passes true for
    // each.
    EXPECT_EQ(base, ChatContext(1000, 200000, 150000));
    EXPECT_NE(base, ChatContext(1001, 200000, 150000));
    EXPECT_NE(base, ChatContext(1000, 200001, 150000));
    EXPECT_NE(base, ChatContext(1000, 200000));
    EXPECT_NE(base, ChatContext(1000, 200000, 150000, false));
    EXPECT_NE(base, ChatContext(1000, 200000, 150000, true, false));
}

// --- model windows ----------------------------------------------------------------

TEST(ChatContextTest, ModelKeyDropsOnlyAnEightDigitDate) {
    // Just one trailing date goes, and only as a dash followed by exactly eight digits at the end.
    // A second date before it stays, so the function must not be applied repeatedly.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"claude-opus-4-5-20251101", "claude-opus-4-5"},
        {"claude-opus-4-5", "claude-opus-4-5"},
        {"claude-x-2025110", "claude-x-2025110"},     // seven digits
        {"claude-x-202511011", "claude-x-202511011"}, // nine digits
        {"claude-x-20251101-20251102", "claude-x-20251101"},
        {"claude-x20251101", "claude-x20251101"}, // no dash
        {"", ""},
    };
    for (const auto& [model, key] : cases)
        EXPECT_EQ(ChatContext::modelKey(model), key) << model;
}

TEST(ChatContextTest, CatalogsMergeByFetchTime) {
    // Leaves the "fetchedAt" member out for an empty optional, which differs from writing 0
    // although both are expected to rank the same. Several models are passed as one string already
    // joined by commas.
    auto catalogFile = [](std::optional<double> fetchedAt, const std::string& models) {
        std::string out = "{";
        if (fetchedAt) out += "\"fetchedAt\":" + std::to_string(*fetchedAt) + ",";
        return out + R"("catalog":{"config":{"models":[)" + models + "]}}}";
    };
    // The three entries share the key "claude-opus-4-5" but differ in window, so the resulting
    // number tells which entry won.
    const std::string opusSmall = R"({"id":"claude-opus-4-5","runtime":{"max_input_tokens":200000}})";
    const std::string opusLarge =
        R"({"id":"claude-opus-4-5-20251101","runtime":{"max_input_tokens":1000000}})";
    const std::string opusOther =
        R"({"id":"claude-opus-4-5-20260101","runtime":{"max_input_tokens":500000}})";

    struct Case {
        const char* name;
        std::vector<std::string> catalogs;
        std::optional<std::int64_t> window;
    };
    // Between catalogs the later fetch wins regardless of reading order, and a tie keeps the one
    // read first. Within a catalog the first usable model of a key wins. An entry that is skipped
    // does not claim its key: four unusable entries, among them an integer too large for 64 signed
    // bits, still let the fifth set 300000.
    const std::vector<Case> cases = {
        {"later fetch wins, read second",
         {catalogFile(100, opusSmall), catalogFile(200, opusLarge)},
         1000000},
        {"later fetch wins, read first", {catalogFile(200, opusLarge), catalogFile(100, opusSmall)}, 1000000},
        {"equal fetch times keep the first read",
         {catalogFile(100, opusSmall), catalogFile(100, opusLarge)},
         200000},
        {"a missing fetch time counts as 0",
         {catalogFile(std::nullopt, opusLarge), catalogFile(1, opusSmall)},
         200000},
        {"one catalog: the first model of a key wins",
         {catalogFile(100, opusOther + "," + opusLarge)},
         500000},
        {"broken catalogs add nothing",
         {"not json", R"({"catalog":{"config":{"models":{}}}})", R"([1,2])", catalogFile(5, opusSmall)},
         200000},
        {"models without an integer window are skipped",
         {catalogFile(
             100, R"({"id":"claude-opus-4-5"},{"id":"claude-opus-4-5","runtime":{"max_input_tokens":2.5e5}},)"
                  R"({"id":7,"runtime":{"max_input_tokens":1}},)"
                  R"({"id":"claude-opus-4-5","runtime":{"max_input_tokens":18446744073709551615}},)"
                  R"({"id":"claude-opus-4-5","runtime":{"max_input_tokens":300000}})")},
         300000},
        {"no catalog", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChatContext::Windows windows = ChatContext::windows(c.catalogs);
        // Every dated identifier of the model shares the undated key.
        for (const char* model : {"claude-opus-4-5", "claude-opus-4-5-20251101", "claude-opus-4-5-20991231"})
            EXPECT_EQ(ChatContext::windowOf(std::string(model), windows), c.window) << model;
    }
    // Neither a missing model nor an unknown one falls back to some default window. Callers get an
    // empty optional and have to cope with it.
    EXPECT_EQ(ChatContext::windowOf(std::nullopt, catalog), std::nullopt);
    EXPECT_EQ(ChatContext::windowOf(std::string("claude-sonnet-4-5"), catalog), std::nullopt);
}

// --- settings ---------------------------------------------------------------------

TEST(ChatContextTest, CompactWindowFromSettings) {
    const std::string settings = TempHome::fixture("context", "settings.json");
    struct Case {
        const char* name;
        std::optional<std::string> model;
        std::optional<std::string> settings;
        std::optional<std::int64_t> window;
    };
    // The lookup goes from the model's own entry to the top-level value, and each step accepts
    // only a positive integer. A model entry of 0 therefore falls through to 160000, while a
    // top-level -5 leaves nothing to fall back on.
    const std::vector<Case> cases = {
        {"the model's own window, by its full identifier", opus, settings, 150000},
        {"another date of the model: the top-level window", "claude-opus-4-5-20260101", settings, 180000},
        {"a model's \"auto\" falls to the top-level window", "claude-sonnet-4-5", settings, 180000},
        {"no model: the top-level window", std::nullopt, settings, 180000},
        {"no settings file", opus, std::nullopt, std::nullopt},
        {"not JSON", opus, "{\"autoCompactWindow\":", std::nullopt},
        {"not an object", opus, "[180000]", std::nullopt},
        {"top-level \"auto\"", opus, R"({"autoCompactWindow":"auto"})", std::nullopt},
        {"not an integer", opus, R"({"autoCompactWindow":180000.5})", std::nullopt},
        {"a non-positive model window falls to the top level", opus,
         R"({"autoCompactWindow":160000,"modelSettings":{"claude-opus-4-5-20251101":{"autoCompactWindow":0}}})",
         160000},
        {"a non-positive top-level window is ignored", opus, R"({"autoCompactWindow":-5})", std::nullopt},
        {"modelSettings of the wrong kind", opus, R"({"autoCompactWindow":170000,"modelSettings":[1]})",
         170000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChatContext::compactWindowOf(c.model, c.settings), c.window);
    }
}

TEST(ChatContextTest, AutoCompactionIsOffWhenEitherFileSaysSo) {
    using Configs = std::vector<std::optional<std::string>>;
    const std::string off = R"({"autoCompactEnabled":false})";
    const std::string on = R"({"autoCompactEnabled":true})";
    struct Case {
        const char* name;
        Configs configs;
        bool on;
    };
    // On is the default, and only a Boolean false at the top level of at least one file turns it
    // off. The files have no precedence over each other: a true in one does not cancel a false in
    // the other, and an unreadable one does not hide it.
    const std::vector<Case> cases = {
        {"no files", {std::nullopt, std::nullopt}, true},
        {"settings say off", {off, std::nullopt}, false},
        {"configuration says off, settings on", {on, off}, false},
        {"unreadable settings, configuration off", {"{", off}, false},
        {"both on", {on, on}, true},
        {"a text false is not a Boolean", {R"({"autoCompactEnabled":"false"})", "[false]"}, true},
        {"the key nested deeper says nothing", {R"({"x":{"autoCompactEnabled":false}})", std::nullopt}, true},
        {"the top-level key after nested ones",
         {R"({"projects":{"/a":{"autoCompactEnabled":true,"x":[1,{"autoCompactEnabled":true}]}},)"
          R"("autoCompactEnabled":false})"},
         false},
        // The read stops at the member: a file cut short after it still tells.
        {"text after the member is not read", {R"({"autoCompactEnabled":false,"projects":{"/a":)"}, false},
        {"malformed before the member says nothing", {R"({"x":tru,"autoCompactEnabled":false})"}, true},
        {"a root that is no object says nothing", {R"([{"autoCompactEnabled":false}])", "false"}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChatContext::autoCompactOn(c.configs), c.on) << c.name;
}

// --- transcript lines -------------------------------------------------------------

TEST(ChatContextTest, ReadingTranscriptLines) {
    // Names only the opus model and has no top-level window, so expected records for haiku lines
    // carry no compaction window. This shows which line's model was used.
    const std::string settings =
        R"({"modelSettings":{"claude-opus-4-5-20251101":{"autoCompactWindow":150000}}})";
    const std::string haiku = "claude-haiku-4-5-20251001";
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::optional<ChatContext> expected;
    };
    // Lines stand in file order, the newest last. Two outcomes need telling apart: some lines are
    // passed over, so an older line decides, while others void the reading even though a good
    // older line exists. Passed over are sidechains, usage that adds up to 0 and lines that do not
    // parse; an unknown or missing model, a negative count and an overflowing sum void it. In the
    // row of ill-formed text, the first "ok" is the message text, since the one inside
    // "input_tokens" comes later, so the counts stay intact.
    const std::vector<Case> cases = {
        {"the newest assistant line decides, summing its three counts",
         {assistant(opus, 1, 2, 3), assistant(opus, 10, 40000, 2000), R"({"type":"user","message":{}})"},
         ChatContext(42010, 200000, 150000)},
        {"assistant line newer than the boundary",
         {assistant(50000), boundary(6100), assistant(9000)},
         ChatContext(9000, 200000, 150000)},
        {"boundary newer than every assistant line: its count, the older line's model",
         {assistant(haiku, 1, 70000, 0), boundary(6100), R"({"type":"user","message":{"content":"go on"}})"},
         ChatContext(6100, 200000)},
        {"a boundary without postTokens voids the reading",
         {assistant(50000), TempHome::fixture("context", "old-boundary.jsonl")},
         std::nullopt},
        {"a boundary that does not parse voids the reading",
         {assistant(50000),
          R"(ntBoundary","subtype":"compact_boundary","compactMetadata":{"postTokens":5}})"},
         std::nullopt},
        {"only the newest boundary is read",
         {assistant(50000), "garbage \"subtype\":\"compact_boundary\"", boundary(7000)},
         ChatContext(7000, 200000, 150000)},
        {"sidechains, empty usage and broken lines are passed over",
         {assistant(30000), assistant(haiku, 5, 9000, 0, /*sidechain=*/true),
          assistant("<synthetic>", 0, 0, 0),
          R"({"type":"assistant","message":{"model":"claude-opus-4-5","usage":{"input_tokens":)",
          R"({"type":"user","message":{"model":"claude-opus-4-5","usage":{"input_tokens":9}}})",
          R"({"type":"assistant","message":{"model":"claude-opus-4-5","usage":[1]}})",
          R"({"type":"assistant","message":{"model":"claude-opus-4-5","usage":{"input_tokens":"9","cache_read_input_tokens":1.5}}})"},
         ChatContext(30000, 200000, 150000)},
        {"counts of the wrong kind count as 0",
         {R"({"type":"assistant","message":{"model":"claude-opus-4-5","usage":{"input_tokens":"9","cache_read_input_tokens":800}}})"},
         ChatContext(800, 200000)},
        {"a model the catalogs do not know voids the reading",
         {assistant(30000), assistant("claude-next", 5, 5, 5)},
         std::nullopt},
        {"a line without a model voids the reading",
         {assistant(30000), R"({"type":"assistant","message":{"usage":{"input_tokens":9}}})"},
         std::nullopt},
        {"no usage at all", {R"({"type":"user","message":{"content":"hi"}})"}, std::nullopt},
        {"no lines", {}, std::nullopt},
        // Numbers no real transcript holds.
        {"a negative count gives no reading", {assistant(30000), assistant(opus, -5, 9000, 0)}, std::nullopt},
        {"a sum beyond 64 bits gives no reading",
         {assistant(30000), assistant(opus, int64Max, 1, 0)},
         std::nullopt},
        {"a negative postTokens gives no reading", {assistant(30000), boundary(-1)}, std::nullopt},
        {"a count just below the limit is kept",
         {assistant(opus, int64Max - 1, 1, 0)},
         ChatContext(int64Max, 200000, 150000)},
        {"a line of ill-formed UTF-8 still reads",
         {assistant(opus, 3, 1000, 0).replace(assistant(opus, 3, 1000, 0).find("ok"), 2, "\xff\xfe")},
         ChatContext(1003, 200000, 150000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChatContext::read(c.lines, settings, catalog), c.expected);
    }

    // The flag and the settings pass into the record; a window of 0 is no window.
    EXPECT_EQ(ChatContext::read({assistant(5000)}, std::nullopt, catalog, false),
              ChatContext(5000, 200000, std::nullopt, false));
    // Without this rule the record would have a window of 0 and show as completely full.
    EXPECT_EQ(ChatContext::read({assistant(5000)}, settings, {{"claude-opus-4-5", 0}}), std::nullopt);
}

// --- the files of a home folder ---------------------------------------------------

class ChatContextFilesTest : public VirtualLoopTest {
  protected:
    void SetUp() override {
        // The base class sets up first, as the tests of this fixture may use its loop.
        VirtualLoopTest::SetUp();
        home.copyFixture("context", "catalog-older.json", ".claude/cache/model-catalog/a.json");
        home.copyFixture("context", "catalog-newer.json", ".claude/cache/model-catalog/b.json");
    }

    // The path is the same on every call, so a later transcript takes the place of an earlier one
    // within a test. Tests of a missing transcript use another path.
    std::string transcript(const std::string& bytes) {
        return home.write(".claude/projects/-Users-alice-app/7f9c2b1e-0000-4000-8000-000000000001.jsonl",
                          bytes);
    }

    TempHome home;
};

TEST_F(ChatContextFilesTest, SettingsConfigurationAndCatalogsOfTheHomeFolder) {
    const std::string sample = TempHome::fixture("context", "transcript.jsonl");
    struct Case {
        const char* name;
        bool settings;
        bool config;
        std::string transcript;
        std::optional<ChatContext> expected;
    };
    // Texts are appended directly to the sample, which therefore has to end with a line break;
    // otherwise its last line and the added one would merge and not parse. The row for the newer
    // catalog expects 1 + 300000 tokens in a window of 1000000.
    const std::vector<Case> cases = {
        {"no settings files", false, false, sample, ChatContext(49505, 200000)},
        {"the model's compaction window", true, false, sample, ChatContext(49505, 200000, 150000)},
        {"auto-compaction off in the global configuration", true, true, sample,
         ChatContext(49505, 200000, 150000, false)},
        {"after a compaction", true, false, sample + TempHome::fixture("context", "boundary.jsonl"),
         ChatContext(6100, 200000, 150000)},
        {"after a compaction of an older version", true, false,
         sample + TempHome::fixture("context", "old-boundary.jsonl"), std::nullopt},
        {"the newer catalog's window", false, false,
         sample + assistant("claude-sonnet-4-5-20250929", 1, 300000, 0) + "\n", ChatContext(300001, 1000000)},
        {"an empty transcript", true, true, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one home folder, so files left by the previous row have to go first.
        // Removing a file that does not exist is no error, which covers the first row.
        std::filesystem::remove(home.path(".claude/settings.json"));
        std::filesystem::remove(home.path(".claude.json"));
        if (c.settings) home.copyFixture("context", "settings.json", ".claude/settings.json");
        if (c.config) home.copyFixture("context", "claude.json", ".claude.json");
        EXPECT_EQ(ChatContext::measure(transcript(c.transcript)), c.expected);
    }
}

// Real global configurations grow past 64 MiB with the history of every
// project; the flag is still read from them, streamed.
TEST_F(ChatContextFilesTest, GlobalConfigurationOfAnySize) {
    const std::string path = transcript(TempHome::fixture("context", "transcript.jsonl"));
    const std::string config = home.path(".claude.json");
    // One project entry of a little over 1 MiB. Its history is left open while the loop appends
    // elements that each end in a comma, and the final element without one closes the array. The
    // nested flag is true, the opposite of the top-level value, so a reader that ignores depth
    // gives a wrong answer.
    std::string project = R"("/Users/alice/p0":{"allowedTools":[],"history":[)";
    while (project.size() < (1 << 20))
        project += R"({"display":"fix the login redirect loop","pastedContents":{}},)";
    project += R"({"display":"last"}],"autoCompactEnabled":true})";

    // Over 64 MiB, the member near the start: the read stops there.
    {
        // The block closes the stream at its end, which writes out what is still buffered. Without
        // it the size check and the reads below could see a shorter file.
        std::ofstream out(config, std::ios::binary | std::ios::trunc);
        out << R"({"numStartups":12,"autoCompactEnabled":false,"projects":{)" << project;
        // Adds 65 copies to the one already written, 66 in all. At over 1 MiB each, the file is
        // sure to exceed the 65 MiB checked below.
        for (int i = 1; i < 66; ++i)
            out << ',' << project;
        out << "}}";
    }
    ASSERT_GT(std::filesystem::file_size(config), 65u << 20);
    EXPECT_EQ(ChatContext::autoCompactSetting(config), false);
    EXPECT_EQ(ChatContext::measure(path), ChatContext(49505, 200000, std::nullopt, false));

    // The member after 2 MiB of projects, past many chunks of the stream, whose
    // own "autoCompactEnabled" members lie deeper and say nothing.
    {
        std::ofstream out(config, std::ios::binary | std::ios::trunc);
        out << R"({"projects":{)" << project << ',' << project << R"(},"autoCompactEnabled":false})";
    }
    EXPECT_EQ(ChatContext::autoCompactSetting(config), false);
    // Now only the nested flags remain. The setting is reported as absent rather than as true, and
    // the measured record falls back to auto-compaction being on.
    home.write(".claude.json", R"({"projects":{)" + project + "}}");
    EXPECT_EQ(ChatContext::autoCompactSetting(config), std::nullopt);
    EXPECT_EQ(ChatContext::measure(path), ChatContext(49505, 200000));

    std::filesystem::remove(config);
    EXPECT_EQ(ChatContext::autoCompactSetting(config), std::nullopt);
    // Works only because the file was removed just before: a folder cannot be created where a file
    // of that name exists.
    std::filesystem::create_directories(config);
    EXPECT_EQ(ChatContext::autoCompactSetting(config), std::nullopt) << "a folder is no configuration";
}

TEST_F(ChatContextFilesTest, UnreadableCatalogEntriesAreSkipped) {
    // One entry is cut-off JSON and the other a folder whose name ends like a catalog file.
    // Neither may keep the two good catalogs beside them from being used.
    home.write(".claude/cache/model-catalog/0-broken.json", "{\"catalog\":");
    std::filesystem::create_directories(home.path(".claude/cache/model-catalog/folder.json"));
    const std::string path = transcript(TempHome::fixture("context", "transcript.jsonl"));
    EXPECT_EQ(ChatContext::measure(path), ChatContext(49505, 200000));

    // Without the catalog folder no model has a window, so there is no bar.
    std::filesystem::remove_all(home.path(".claude/cache"));
    EXPECT_EQ(ChatContext::measure(path), std::nullopt);
    EXPECT_EQ(ChatContext::measure(home.path("missing.jsonl")), std::nullopt);
}

// The end of the file is read in two steps, first 256 KiB and then, if that settles nothing, 4
// MiB. The rows place usage and boundary lines on either side of these limits. No settings file
// exists, so every expected record has just the tokens and the window.
TEST_F(ChatContextFilesTest, TailsOfLargeTranscripts) {
    constexpr std::size_t KiB = 1024, MiB = 1024 * 1024;
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::int64_t> tokens;
    };
    std::vector<Case> cases;
    // Builds the text in place and moves the row into the list, so transcripts of several MiB are
    // not copied.
    auto add = [&](const char* name, std::optional<std::int64_t> tokens, auto build) {
        Case c{name, {}, tokens};
        build(c.bytes);
        cases.push_back(std::move(c));
    };
    add("usage in the last 256 KiB", 120000, [&](std::string& b) {
        b = lines({assistant(1000)});
        padTo(b, 1 * MiB);
        b += lines({assistant(120000)});
        padTo(b, b.size() + 10 * KiB);
    });
    add("usage only within the last 4 MiB", 50000, [&](std::string& b) {
        b = lines({assistant(50000)});
        padTo(b, 3 * MiB);
    });
    // The usage line is whole and valid but starts 5 MiB before the end. The search is not widened
    // a second time, so there is no reading.
    add("usage only before the last 4 MiB", std::nullopt, [&](std::string& b) {
        b = lines({assistant(50000)});
        padTo(b, 5 * MiB);
    });
    // The boundary supplies a count but no model, and the usage line that has one lies outside the
    // first 256 KiB. The larger read would reach it, yet a whole boundary already ends the search.
    add("a boundary in the last 256 KiB without usage there stops the reading", std::nullopt,
        [&](std::string& b) {
            b = lines({assistant(50000)});
            padTo(b, 1 * MiB);
            b += lines({boundary(6100)});
            padTo(b, b.size() + 10 * KiB);
        });
    add("a boundary in the last 256 KiB after usage there", 6100, [&](std::string& b) {
        padTo(b, 1 * MiB);
        b += lines({assistant(50000), boundary(6100)});
        padTo(b, b.size() + 10 * KiB);
    });
    add("a boundary beyond the last 256 KiB after usage", 6100, [&](std::string& b) {
        b = lines({assistant(50000), boundary(6100)});
        padTo(b, 2 * MiB);
    });
    add("usage after a boundary beyond the last 256 KiB", 70000, [&](std::string& b) {
        b = lines({assistant(50000), boundary(6100), assistant(70000)});
        padTo(b, 2 * MiB);
    });
    // The text is 1000 bytes longer than 4 MiB, so the larger read begins at offset 1000, exactly
    // where the usage line starts. Dropping the first line of every partial read would lose it.
    add("a line starting exactly 4 MiB before the end is whole", 50000, [&](std::string& b) {
        padTo(b, 1000);
        b += lines({assistant(50000)});
        padTo(b, 1000 + 4 * MiB);
    });
    // The same total size with the line starting at offset 999: the read begins at its second
    // byte, and what is left of it must not count as a record.
    add("a line starting 1 byte before the last 4 MiB is cut", std::nullopt, [&](std::string& b) {
        padTo(b, 999);
        b += lines({assistant(50000)});
        padTo(b, 1000 + 4 * MiB);
    });
    // The 256 KiB read starts 5 bytes into a boundary line: the cut piece still
    // carries the marker but no longer parses. It is left out, so the reading
    // goes on to 4 MiB, where the boundary is whole.
    add("a boundary cut by the 256 KiB read", 6100, [&](std::string& b) {
        b = lines({assistant(50000)});
        padTo(b, 1 * MiB);
        const std::size_t start = b.size();
        b += lines({boundary(6100, 2000)});
        // The boundary starts at 1048576 and the text ends at 1310725, so the last 262144 bytes
        // begin at 1048581, which is 5 bytes into the line. The padding of 2000 only lengthens the
        // line and leaves the marker inside the part that is read.
        padTo(b, start + 256 * KiB + 5);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = ChatContext::measure(transcript(c.bytes));
        // Fatal, so a row with a wrong outcome ends the whole test and the later rows do not run.
        ASSERT_EQ(found.has_value(), c.tokens.has_value());
        if (found) {
            EXPECT_EQ(*found, ChatContext(*c.tokens, 200000));
        }
    }
}

TEST_F(ChatContextFilesTest, NowReadsInTheBackground) {
    home.copyFixture("context", "settings.json", ".claude/settings.json");
    auto task = ChatContext::now(transcript(TempHome::fixture("context", "transcript.jsonl")));
    // The loop has to be drained before the task is checked, because nothing else in the test
    // drives the work to its end. Reading the result is only valid once the task is done.
    loop().drain();
    ASSERT_TRUE(task.isDone());
    EXPECT_EQ(task.result(), ChatContext(49505, 200000, 150000));

    // A missing transcript still completes the task, with an empty result instead of an error.
    auto missing = ChatContext::now(home.path("nothing.jsonl"));
    loop().drain();
    ASSERT_TRUE(missing.isDone());
    EXPECT_EQ(missing.result(), std::nullopt);
}
