/*
 * Checks how ChatHistory reads line-by-line JSON transcripts, matches them to tab labels, judges
 * whether a turn is still running, and builds an editor link. Each test that needs files makes its
 * own TranscriptHome, writes transcripts under a project folder and an id with a chosen date, and
 * passes the returned path or the root to the reader under test. The low-level readers come first
 * (titles, labels, tail), then the searches that combine them, so a failure high up is best traced
 * from the top of the output. Sizes at window and chunk edges are taken from ChatHistory's own
 * constants, so those tests follow when a constant changes.
 */
#include "chat/ChatHistory.h"

#include "platform/log.h"
#include "support/TranscriptHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Hex digits and dashes, 36 characters long, so both ids keep within the 64-character limit and
// the character rules that transcriptById checks.
const std::string finishedID = "7f9c2b1e-0000-4000-8000-000000000001";
const std::string renamedID = "2b4e6a10-1111-4000-8000-000000000002";

// Exactly 200 characters when the emoji counts as one, which is why the text stops in the middle
// of a word. The emoji is three code points, so a cut by code points would end two letters
// earlier, and a cut by bytes earlier still.
const std::string paymentsPrompt = "Refactor the payment service \U0001F469\u200D\U0001F4BB so that every "
                                   "retry goes through one queue; keep "
                                   "the idempotency keys, log each attempt once, and make sure the webhook "
                                   "handler stays backwards compatible "
                                   "with the old c";

// Supplies the newline that ends a transcript line. Tests that need an unfinished last line leave
// this helper out and append the bare JSON.
std::string line(std::string_view json) {
    return std::string(json) + "\n";
}

// `head`, then assistant lines of filler text, then `tail`: exactly `size` bytes.
std::string sized(std::uint64_t size, const std::string& head, const std::string& tail) {
    // The filler is a finished assistant line without a title or a user prompt, so it takes up
    // bytes without changing what the title readers find.
    static const std::string open =
        R"({"parentUuid":"p","isSidechain":false,"type":"assistant","message":{"role":"assistant","content":[{"type":"text","text":")";
    static const std::string close = R"("}],"stop_reason":"end_turn"},"uuid":"pad"})"
                                     "\n";
    // The smallest filler line possible, with an empty text. The caller must leave either no room
    // between head and tail or at least this much, and head plus tail must not exceed size,
    // because the subtraction below is unsigned.
    const std::size_t minimal = open.size() + close.size();
    const std::size_t lineSize = 1024;
    std::string out = head;
    for (;;) {
        const std::size_t room = size - out.size() - tail.size();
        if (room == 0) break;
        EXPECT_GE(room, minimal);
        // Full lines are 1024 bytes while at least two would fit; otherwise one line takes all
        // that is left. With 2500 bytes of room, the first line takes 1024 and the last one 1476.
        // Splitting only from 2048 up means the rest is never too small to hold a line.
        const std::size_t body = room >= 2 * lineSize ? lineSize - minimal : room - minimal;
        out += open;
        // The pattern is 18 ASCII characters without quotes or backslashes, so one character is
        // one byte and nothing needs escaping in JSON. The exact size depends on both.
        for (std::size_t i = 0; i < body; ++i)
            out.push_back("lorem ipsum dolor "[i % 18]);
        out += close;
    }
    out += tail;
    EXPECT_EQ(out.size(), size);
    return out;
}

// Dates are counted in seconds: tests subtract 30 for half a minute and 86400 for a day.
platform::Date now() {
    return platform::clock::now();
}

} // namespace

// --- titles -----------------------------------------------------------------

TEST(ChatHistoryTitles, readTitlesOfTranscripts) {
    // The order of the result is fixed: custom title, AI title, first prompt, with an absent one
    // left out and no gap in its place. Equal entries stay, as the running fixture shows by giving
    // the same text twice.
    TranscriptHome home;
    struct Case {
        const char* fixture;
        std::vector<std::string> titles;
    } cases[] = {
        // custom title, AI title, first prompt (the meta caveat in "<...>" is not a prompt)
        {"finished.jsonl", {"Login bug", "Fix login redirect loop", "Fix the login redirect loop"}},
        // the last title lines win; the "<command-name>" prompt is passed over; text parts are
        // joined with a blank, trimmed and cut at 200 characters (the emoji counts as one)
        {"renamed.jsonl", {"Payments v2", "Payment retries", paymentsPrompt}},
        // the last custom-title line is torn: no custom title, although an earlier line has one
        {"torn-title.jsonl", {"Tidy README", "Tidy the README"}},
        {"running.jsonl", {"Run the test suite", "Run the test suite"}},
        // the meta caveat reads "Caveat: …" without a "<": it is still no prompt
        {"compacted.jsonl", {"Login bug", "Fix login redirect loop", "Fix the login redirect loop"}},
    };
    for (const Case& c : cases) {
        // Each fixture is written to the same project and id, so a reader that remembered titles
        // by path alone would fail from the second case on.
        const std::string path = home.addFixture("-Users-alice-app", "s", c.fixture, now());
        EXPECT_EQ(ChatHistory::readTitles(path), c.titles) << c.fixture;
    }
    // A path that cannot be read gives an empty list, the same answer as a transcript without
    // titles, so callers cannot tell the two apart.
    EXPECT_THAT(ChatHistory::readTitles(home.root() + "/nowhere/missing.jsonl"), IsEmpty());
    EXPECT_THAT(ChatHistory::readTitles(home.root()), IsEmpty()) << "a folder is no transcript";
}

TEST(ChatHistoryTitles, firstPromptRules) {
    TranscriptHome home;
    // 50 characters over the limit of 200, all ASCII, so this case checks the length alone; the
    // emoji in paymentsPrompt covers how characters are counted.
    const std::string longText(250, 'a');
    struct Case {
        std::string bytes;
        std::vector<std::string> titles;
    } cases[] = {
        {line(
             R"({"type":"user","message":{"role":"user","content":"<ide_opened_file>x</ide_opened_file>"}})") +
             line(R"({"type":"user","message":{"role":"user","content":"  second prompt \n"}})"),
         {"second prompt"}},
        {line(R"({"type":"user","message":{"role":"user","content":")" + longText + R"("}})"),
         {std::string(200, 'a')}},
        // blank text, a message that is no object, content of another kind: all passed over
        {line(R"({"type":"user","message":{"role":"user","content":" \t "}})") +
             line(R"({"type":"user","message":"hello"})") +
             line(R"({"type":"user","message":{"role":"user","content":42}})") +
             line(
                 R"({"type":"user","message":{"role":"user","content":[{"type":"image"},{"type":"text","text":"with a picture"}]}})"),
         {"with a picture"}},
        // without the compact type marker the line is never looked at
        {line(R"({"type": "user","message":{"role":"user","content":"spaced"}})"), {}},
        // lines Claude Code writes itself are no prompt; a non-Bool flag counts as false
        {line(
             R"({"type":"user","isMeta":true,"message":{"role":"user","content":"Caveat: output follows"}})") +
             line(
                 R"({"type":"user","isCompactSummary":true,"message":{"role":"user","content":"This session is being continued"}})") +
             line(R"({"type":"user","isMeta":"no","message":{"role":"user","content":"The real prompt"}})"),
         {"The real prompt"}},
        // decomposed text comes back composed
        {line(R"({"type":"user","message":{"role":"user","content":"Cafe\u0301 menu"}})"),
         {"Caf\u00e9 menu"}},
    };
    for (const Case& c : cases) {
        const std::string path = home.add("p", "s", c.bytes, now());
        EXPECT_EQ(ChatHistory::readTitles(path), c.titles) << c.bytes;
    }

    // Only the first 400 lines are searched for the prompt.
    std::string many;
    for (int i = 0; i < 400; ++i)
        many += line(R"({"type":"system","subtype":"turn_duration"})");
    many += line(R"({"type":"user","message":{"role":"user","content":"too late"}})");
    EXPECT_THAT(ChatHistory::readTitles(home.add("p", "late", many, now())), IsEmpty());
}

TEST(ChatHistoryTitles, titleWindowBoundary) {
    TranscriptHome home;
    // All three sources of a title stand at the very start, where a window taken from the end of a
    // longer file begins to lose them.
    const std::string head = line(R"({"type":"custom-title","customTitle":"Early name","sessionId":"s"})") +
                             line(R"({"type":"ai-title","aiTitle":"Early AI","sessionId":"s"})") +
                             line(R"({"type":"user","message":{"role":"user","content":"Start here"}})");
    // The last custom-title line is torn: in a file read whole it hides the early name.
    const std::string tail = line(R"({"type":"custom-title","customTitle":"Late)");

    // At exactly titleWindow bytes the file still counts as read whole, so the torn last line
    // means there is no custom title and the result starts with the AI title.
    const std::string atWindow = home.add("p", "at", sized(ChatHistory::titleWindow, head, tail), now());
    EXPECT_THAT(ChatHistory::readTitles(atWindow), ElementsAre("Early AI", "Start here"))
        << "read whole, no head fallback";

    // One byte more changes the reading: the start of the file is now consulted as well, and the
    // early custom title comes back although the same torn line still ends the file.
    const std::string pastWindow =
        home.add("p", "past", sized(ChatHistory::titleWindow + 1, head, tail), now());
    EXPECT_THAT(ChatHistory::readTitles(pastWindow), ElementsAre("Early name", "Early AI", "Start here"))
        << "the end window has no title; the head window gives both";

    // A title in the end window wins over the head window's.
    const std::string lateTitle = line(R"({"type":"ai-title","aiTitle":"Late AI","sessionId":"s"})");
    // The two kinds of title are settled separately. The AI title comes from the end here, while
    // the custom title, which the end does not offer, is still taken from the start.
    const std::string both =
        home.add("p", "both", sized(ChatHistory::titleWindow + 1, head, lateTitle), now());
    EXPECT_THAT(ChatHistory::readTitles(both), ElementsAre("Early name", "Late AI", "Start here"));
}

TEST(ChatHistoryTitles, titlesOfBlock) {
    // The second "One" adds nothing, since repeats are dropped here, unlike in readTitles. The
    // user line has a customTitle but no title marker and is ignored, while the summary-title line
    // has the marker and counts, even without a closing newline.
    const std::string block =
        line(R"({"type":"ai-title","aiTitle":"One","sessionId":"s"})") +
        line(R"({"type":"custom-title","customTitle":" Two ","aiTitle":"Three","sessionId":"s"})") +
        line(R"({"type":"custom-title","customTitle":"","sessionId":"s"})") +
        line(R"({"type":"ai-title","aiTitle":"One","sessionId":"s"})") +
        line(R"({"type":"ai-title","aiTitle":)") +
        line(R"({"type":"user","customTitle":"Not a title line","message":{}})") +
        R"({"type":"summary-title","aiTitle":"Four"})";
    // Order of first appearance, untrimmed, custom before AI on one line, the line's type not
    // looked at once it holds the title marker; empty and torn lines passed over.
    EXPECT_THAT(ChatHistory::titles(block), ElementsAre("One", " Two ", "Three", "Four"));
}

TEST(ChatHistoryTitles, pastTitlesOfFixtures) {
    TranscriptHome home;
    // The oldest title comes first and the current custom title last, the reverse of what
    // readTitles prefers. "Payments" and "Refactor payment retry queue" appear in this list alone,
    // and the search tests rely on that to reach the second pass.
    EXPECT_THAT(ChatHistory::pastTitles(home.addFixture("p", "r", "renamed.jsonl", now())),
                ElementsAre("Payment retries", "Refactor payment retry queue", "Payments", "Payments v2"));
    // "Docs" is the earlier custom title that readTitles gives up because of the torn last line.
    // Here a torn line is just passed over and hides nothing.
    EXPECT_THAT(ChatHistory::pastTitles(home.addFixture("p", "t", "torn-title.jsonl", now())),
                ElementsAre("Docs", "Tidy README"));
    EXPECT_THAT(ChatHistory::pastTitles(home.root() + "/missing.jsonl"), IsEmpty());
}

TEST(ChatHistoryTitles, pastTitlesAcrossChunks) {
    TranscriptHome home;
    // The layout below is built around this size, so that title lines fall across the cut, span
    // more than a chunk, and end the file.
    const std::uint64_t chunk = ChatHistory::scanChunk;
    const std::string first = line(R"({"type":"ai-title","aiTitle":"First","sessionId":"s"})");
    const std::string straddling =
        line(R"({"type":"custom-title","customTitle":"Across the cut","sessionId":"s"})");
    // The straddling title line begins 10 bytes before the end of the first chunk.
    std::string bytes = sized(chunk - 10, first, "") + straddling;
    // A line longer than a whole chunk, without a newline inside, is carried over whole.
    std::string huge = R"({"type":"user","message":{"role":"user","content":")";
    // With more than a chunk of text before it, the customTitle key lies in a later chunk than the
    // start of its line. It can be read only if the pieces are joined before parsing.
    huge.append(chunk + 100, 'z');
    // The tag carries the title marker. Without it this user line would be passed over, like the
    // one in titlesOfBlock.
    huge += R"("},"customTitle":"Inside a huge line","tag":"big-title"})";
    bytes += line(huge);
    // Two chunks of plain filler separate the last title from the huge line, so reading must
    // return to normal after the long carry-over.
    bytes += sized(2 * chunk, "", "");
    // The last title has no newline after it: the final carry-over is scanned too.
    bytes += R"({"type":"ai-title","aiTitle":"Last","sessionId":"s"})";
    const std::string path = home.add("p", "big", bytes, now());
    EXPECT_THAT(ChatHistory::pastTitles(path),
                ElementsAre("First", "Across the cut", "Inside a huge line", "Last"));
}

// --- labels -----------------------------------------------------------------

TEST(ChatHistoryLabels, labelMatchesTable) {
    // One character, but three code points and 11 bytes in UTF-8. Eleven of them are 33 code
    // points and 121 bytes, so a stem length measured in either unit would pass the limit of 12
    // and the case expecting false would fail.
    const std::string e11 = "\U0001F469\u200D\U0001F4BB";
    std::string eleven, twelve;
    for (int i = 0; i < 11; ++i)
        eleven += e11;
    twelve = eleven + e11;
    struct Case {
        std::string label, title;
        bool matches;
    } cases[] = {
        {"Login bug", "Login bug", true},
        {"login bug", "Login bug", false},
        {"  Login bug \t", "Login bug", true},
        {"\u00a0Login bug\u2003", "Login bug", true},
        {"Login bug\n", "Login bug", false},
        {"Login bug", "", false},
        {"", "", false},
        {"Claude Code", "Claude Code", false},
        {" Claude Code ", "Claude Code helper", false},
        {"Claude Code\u2026", "Claude Code helper", true},
        {"Claude Code\u2026", "Claude Code", false},
        {"Login bug", "Claude Code", false},
        {"\u2026", "anything", false},
        {"  \u2026 ", "anything", false},
        {"Login\u2026", "Login bug", true},
        {"Login \u2026", "Login bug", true},
        {"Login\u2026", "The Login bug", false},
        // an 11-character stem only begins a title, a 12-character one may sit inside it
        {"Refactor th\u2026", "Refactor the payment", true},
        {"Refactor th\u2026", "Now Refactor the payment", false},
        {"Refactor the\u2026", "Now Refactor the payment", true},
        {eleven + "\u2026", "x" + eleven, false},
        {twelve + "\u2026", "x" + twelve, true},
        // canonically equivalent texts are equal; a stem does not end inside a character
        {"Cafe\u0301 menu", "Caf\u00e9 menu", true},
        {"Cafe\u2026", "Cafe\u0301 menu", false},
        {"Login bug\u2026", "Login bug", true},
    };
    // A label without an ellipsis must equal the title, case included, after blanks but not
    // newlines are trimmed. With an ellipsis, the stem must begin the title, or from 12 characters
    // on occur inside it. The generic name matches nothing, either as a label or as a title, yet
    // "Claude Code…" may begin a longer title.
    for (const Case& c : cases)
        EXPECT_EQ(ChatHistory::labelMatches(c.label, c.title), c.matches)
            << "label '" << c.label << "' title '" << c.title << "'";
}

TEST(ChatHistoryLabels, labelledPrefersTheEarliestTitle) {
    // b names t1, a names only t2: the first title decides.
    EXPECT_EQ(ChatHistory::labelled({"Pay\u2026", "Login bug"}, {"Login bug", "Payments"}), 1u);
    // Two labels naming the same title: the earlier label.
    EXPECT_EQ(ChatHistory::labelled({"Payments", "Pay\u2026"}, {"Payments"}), 0u);
    // The generic name is the first title and also a label, but it does not count as a match. The
    // next title, "Payments", has no label, so nothing is found.
    EXPECT_EQ(ChatHistory::labelled({"Other", "Claude Code"}, {"Claude Code", "Payments"}), std::nullopt);
    EXPECT_EQ(ChatHistory::labelled({}, {"Payments"}), std::nullopt);
}

// --- tail and the working test ----------------------------------------------

TEST(ChatHistoryTail, windowBoundary) {
    TranscriptHome home;
    const std::string first = line(R"({"type":"user","message":{"role":"user","content":"first line"}})");
    const std::string last = line(R"({"type":"assistant","message":{"stop_reason":null}})");

    // The file is dated 30 seconds back because idleFor is derived from the modification date. The
    // check allows 5 seconds for the time the test itself takes.
    const std::string at = home.add("p", "at", sized(ChatHistory::tailWindow, first, last), now() - 30);
    auto whole = ChatHistory::tail(at);
    // ASSERT, not EXPECT, because the next lines dereference the optional; a failure has to end
    // the test here.
    ASSERT_TRUE(whole);
    // Lines come back without their newline, so it is added again before comparing with what
    // line() made.
    EXPECT_EQ(whole->lines.front() + "\n", first);
    EXPECT_EQ(whole->lines.back() + "\n", last);
    EXPECT_NEAR(whole->idleFor, 30, 5);

    // One byte beyond the window, reading starts inside the first line. What remains of that line
    // is not valid JSON, so it must go, and the second line of the whole file becomes the first.
    const std::string past = home.add("p", "past", sized(ChatHistory::tailWindow + 1, first, last), now());
    auto cut = ChatHistory::tail(past);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->lines.size(), whole->lines.size() - 1) << "the cut first line is dropped";
    EXPECT_EQ(cut->lines.front(), whole->lines[1]);
    EXPECT_EQ(cut->lines.back() + "\n", last);
}

TEST(ChatHistoryTail, oddFiles) {
    TranscriptHome home;
    EXPECT_FALSE(ChatHistory::tail(home.root() + "/missing.jsonl"));
    EXPECT_FALSE(ChatHistory::tail(home.add("p", "empty", "", now()))) << "nothing to read";

    // The literal is split before the c because a hex escape takes every hex digit that follows:
    // \xfec would be read as a single value. Each of the two bad bytes gets its own replacement
    // character.
    auto t = ChatHistory::tail(home.add("p", "bad",
                                        "\n\nab\xff\xfe"
                                        "c\n\n{}",
                                        now()));
    ASSERT_TRUE(t);
    EXPECT_THAT(t->lines, ElementsAre("ab\uFFFD\uFFFD"
                                      "c",
                                      "{}"))
        << "empty lines dropped, bad bytes replaced";

    // A small file keeps its first line even when it is cut short.
    auto small = ChatHistory::tail(home.add("p", "small", "partial\nwhole\n", now()));
    ASSERT_TRUE(small);
    EXPECT_THAT(small->lines, ElementsAre("partial", "whole"));
}

TEST(ChatHistoryWorking, isWorkingTable) {
    // A finished and a running turn, used as the line before the one under test. If the last line
    // is passed over, the answer follows this one: false after endTurn, true after streaming.
    // Cases in both forms show that a line really is skipped and does not decide by itself.
    const std::string endTurn =
        R"({"type":"assistant","message":{"role":"assistant","stop_reason":"end_turn"}})";
    const std::string streaming = R"({"type":"assistant","message":{"role":"assistant","stop_reason":null}})";
    // Takes a piece of JSON, not plain text: a string needs its own quotes, and an array or a
    // number can be passed as it is.
    auto user = [](std::string_view content) {
        return R"({"type":"user","message":{"role":"user","content":)" + std::string(content) + "}}";
    };
    // Takes a whole member such as "stop_reason":3, so a case can also leave the stop reason out.
    // Just end_turn, stop_sequence and refusal end a turn in this table; another value, a wrong
    // type or no value means it is still running.
    auto assistant = [](std::string_view stop) {
        return R"({"type":"assistant","message":{"role":"assistant","content":[],)" + std::string(stop) +
               "}}";
    };
    // Comparisons with NaN are false, so the idle test has to be written as "idle is below the
    // limit". Written as "idle has reached the limit, so stop", it would let NaN through and
    // report work.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        double idle;
        bool working;
    } cases[] = {
        {"streaming, fresh", {streaming}, 0, true},
        {"streaming, just under the idle limit", {streaming}, 899.9, true},
        {"streaming, idle 900 s", {streaming}, 900, false},
        {"idle not a number", {streaming}, nan, false},
        {"stop reason missing", {assistant(R"("model":"x")")}, 1, true},
        {"stop reason tool_use", {assistant(R"("stop_reason":"tool_use")")}, 1, true},
        {"stop reason max_tokens", {assistant(R"("stop_reason":"max_tokens")")}, 1, true},
        {"stop reason a number", {assistant(R"("stop_reason":3)")}, 1, true},
        {"end_turn", {assistant(R"("stop_reason":"end_turn")")}, 1, false},
        {"stop_sequence", {assistant(R"("stop_reason":"stop_sequence")")}, 1, false},
        {"refusal", {assistant(R"("stop_reason":"refusal")")}, 1, false},
        {"a prompt sent", {endTurn, user(R"("Run it")")}, 1, true},
        {"a blank prompt", {endTurn, user(R"(" \n ")")}, 1, true},
        {"a tool result", {endTurn, user(R"([{"type":"tool_result","content":"ok"}])")}, 1, true},
        {"interrupted",
         {streaming, user(R"([{"type":"text","text":"[Request interrupted by user]"}])")},
         1,
         false},
        {"a command after a finished turn",
         {endTurn, user(R"("<command-name>/model</command-name>")")},
         1,
         false},
        {"a command after a running turn",
         {streaming, user(R"(" <command-name>/cost</command-name>")")},
         1,
         true},
        {"command output passed over",
         {endTurn, user(R"("<local-command-stdout>ok</local-command-stdout>")")},
         1,
         false},
        {"sidechain passed over",
         {endTurn, R"({"type":"assistant","isSidechain":true,"message":{"stop_reason":null}})"},
         1,
         false},
        {"meta passed over",
         {streaming, R"({"type":"user","isMeta":true,"message":{"content":"Caveat"}})"},
         1,
         true},
        {"compact summary passed over after a finished turn",
         {endTurn, R"({"type":"system","subtype":"compact_boundary","compactMetadata":{"postTokens":6100}})",
          R"({"type":"user","isCompactSummary":true,"message":{"content":"This session is being continued"}})"},
         1,
         false},
        {"compact summary passed over in a running turn",
         {streaming,
          R"({"type":"user","isCompactSummary":true,"message":{"content":"This session is being continued"}})"},
         1,
         true},
        {"isMeta not a Bool counts as false",
         {endTurn, R"({"type":"user","isMeta":"yes","message":{"content":"go"}})"},
         1,
         true},
        {"message not an object", {endTurn, R"({"type":"user","message":"go"})"}, 1, false},
        {"content of another kind", {streaming, user("7")}, 1, true},
        {"torn last line", {endTurn, R"({"type":"user","message":{"content":"go")"}, 1, false},
        {"marker only nested",
         {endTurn, R"({"type":"progress","data":{"type":"user","message":{"content":"x"}}})"},
         1,
         false},
        {"other line types only",
         {R"({"type":"summary","summary":"x"})", R"({"type":"system","subtype":"x"})"},
         1,
         false},
        {"no lines", {}, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChatHistory::isWorking(c.lines, c.idle), c.working) << c.what;
}

TEST(ChatHistoryWorking, fixtures) {
    TranscriptHome home;
    // Joins the two steps as a caller would: a transcript without a tail counts as not working,
    // and the idle time comes from the file's date.
    auto working = [](const std::string& path) {
        auto t = ChatHistory::tail(path);
        return t && ChatHistory::isWorking(t->lines, t->idleFor);
    };
    // The same content twice, with different dates: 5 seconds is under the 900-second limit and
    // 1000 is over it, so age alone turns the answer.
    EXPECT_TRUE(working(home.addFixture("p", "run", "running.jsonl", now() - 5)));
    EXPECT_FALSE(working(home.addFixture("p", "old", "running.jsonl", now() - 1000))) << "idle too long";
    // After the finished turn come title lines, a boundary and the compact summary, which Claude
    // Code wrote itself: the turn that ended before the compaction decides.
    EXPECT_FALSE(working(home.addFixture("p", "fin", "finished.jsonl", now())));
    EXPECT_FALSE(working(home.addFixture("p", "compacted", "compacted.jsonl", now())));
}

// --- finding transcripts ----------------------------------------------------

TEST(ChatHistorySearch, transcriptById) {
    TranscriptHome home;
    // The same id in two project folders. The one in b-project must be returned although the other
    // was written after it.
    home.add("b-project", finishedID, "{}\n", now());
    home.add("c-project", finishedID, "{}\n", now());
    home.add("c-project", "other", "{}\n", now());
    const std::string root = home.root();
    EXPECT_EQ(ChatHistory::transcript(finishedID, root), root + "/b-project/" + finishedID + ".jsonl");
    EXPECT_EQ(ChatHistory::transcript("other", root), root + "/c-project/other.jsonl");
    EXPECT_EQ(ChatHistory::transcript("absent", root), std::nullopt);
    EXPECT_EQ(ChatHistory::transcript("other", root + "/nowhere"), std::nullopt);
    // Works only because TranscriptHome makes its own folder count as the home folder; otherwise
    // this call would look through the real one.
    EXPECT_EQ(ChatHistory::transcript(finishedID), root + "/b-project/" + finishedID + ".jsonl")
        << "the default root is below the home folder";

    // Identifiers that are no session id find nothing, even where the path they would make exists.
    writeFile(root + "/escape.jsonl", "{}\n");
    std::filesystem::create_directories(root + "/b-project/x");
    writeFile(root + "/b-project/x/y.jsonl", "{}\n");
    // The explicit length of 6 keeps the zero byte in the string. Without it the id would be plain
    // "other", which does exist in c-project.
    for (const std::string& id : std::vector<std::string>{"../escape", "x/y", "", std::string("other\0", 6),
                                                          "other.", "a b", std::string(65, 'a'), "caf\u00e9"})
        EXPECT_EQ(ChatHistory::transcript(id, root), std::nullopt) << id;
    // 64 characters is the longest id accepted; the list above has the same letter 65 times and
    // finds nothing.
    const std::string longest(64, 'a');
    home.add("c-project", longest, "{}\n", now());
    EXPECT_TRUE(ChatHistory::transcript(longest, root));
}

TEST(ChatHistorySearch, firstPassTakesTheNewestMatch) {
    TranscriptHome home;
    // Read once and used for all the dates, so the gaps between the files are exact and the tie
    // further down is a true tie.
    const platform::Date t = now();
    const std::string older = home.addFixture("a-project", "older", "finished.jsonl", t - 3600);
    const std::string newer = home.addFixture("b-project", "newer", "finished.jsonl", t - 60);
    home.addFixture("c-project", "unrelated", "renamed.jsonl", t - 1); // newest, does not match

    // Both finished transcripts carry the title. The newer one wins, and the unrelated file, newer
    // still, shows that the label is matched before dates decide.
    auto found = ChatHistory::searchForTab("Login bug", 45, home.root());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, "newer");
    EXPECT_EQ(found->path, newer);
    // The tolerance leaves room for rounding when the date is stored in the file system and read
    // back.
    EXPECT_NEAR(found->modified, t - 60, 0.01);
    EXPECT_THAT(found->titles,
                ElementsAre("Login bug", "Fix login redirect loop", "Fix the login redirect loop"));

    // The start of the first prompt, cut with "…", names it too.
    auto byPrompt = ChatHistory::searchForTab("Fix the login red\u2026", 45, home.root());
    ASSERT_TRUE(byPrompt);
    EXPECT_EQ(byPrompt->id, "newer");

    // Equal dates: the transcript listed first wins.
    TranscriptHome::touch(older, t - 60);
    found = ChatHistory::searchForTab("Login bug", 45, home.root());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, "older");
}

TEST(ChatHistorySearch, lookBacks) {
    TranscriptHome home;
    const platform::Date t = now();
    // 30 days old: a look-back of 29 days leaves it out and one of 31 lets it in.
    home.addFixture("p", "month-old", "finished.jsonl", t - 30 * 86400.0);
    home.addFixture("p", "renamed-yesterday", "renamed.jsonl", t - 86400);
    home.addFixture("p", "renamed-last-week", "renamed.jsonl", t - 7 * 86400.0);

    EXPECT_EQ(ChatHistory::searchForTab("Login bug", 29, home.root()), std::nullopt)
        << "older than the look-back";
    auto found = ChatHistory::searchForTab("Login bug", 31, home.root());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, "month-old");

    // "Payments" is a past title only: the second pass finds it in the recent transcript, whose
    // titles are the current ones followed by every past one.
    found = ChatHistory::searchForTab("Payments", 45, home.root());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, "renamed-yesterday");
    // The three current titles come first, then the four past ones as pastTitles gives them. The
    // lists are joined without removing repeats, so "Payment retries" and "Payments v2" stand
    // twice.
    EXPECT_THAT(found->titles,
                ElementsAre("Payments v2", "Payment retries", paymentsPrompt, "Payment retries",
                            "Refactor payment retry queue", "Payments", "Payments v2"));

    // Emptying the recent file takes away its titles. The week-old copy has the same past titles
    // and lies within 45 days, yet is not found, because the second pass looks back less far than
    // the caller's limit.
    home.add("p", "renamed-yesterday", "", t - 86400);
    EXPECT_EQ(ChatHistory::searchForTab("Payments", 45, home.root()), std::nullopt)
        << "a week-old past title is beyond the second pass";

    // A lone ellipsis has an empty stem, which would begin every title, so it must be refused
    // along with the empty and generic labels.
    for (const char* generic : {"Claude Code", " Claude Code ", "", "\u2026"})
        EXPECT_EQ(ChatHistory::searchForTab(generic, 45, home.root()), std::nullopt) << generic;
}

TEST(ChatHistorySearch, secondPassNewestFirst) {
    TranscriptHome home;
    const platform::Date t = now();
    // The label is a past title of the fixture and not a current one, so the first pass finds
    // nothing in these files and the order seen is that of the second pass.
    home.addFixture("a", "renamed-earlier", "renamed.jsonl", t - 7200);
    home.addFixture("b", "renamed-later", "renamed.jsonl", t - 3600);
    home.addFixture("c", "renamed-tie", "renamed.jsonl", t - 3600);
    auto found = ChatHistory::searchForTab("Refactor payment retry queue", 45, home.root());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, "renamed-later") << "newest first; equal dates keep listing order";
}

TEST(ChatHistorySearch, byId) {
    TranscriptHome home;
    // Ten days old, further back than the second pass of searchForTab reaches. A search by id
    // still finds it and adds the past titles, so age plays no part here.
    const std::string path = home.addFixture("p", renamedID, "renamed.jsonl", now() - 10 * 86400.0);
    auto found = ChatHistory::searchByID(renamedID, home.root());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, renamedID);
    EXPECT_EQ(found->path, path);
    EXPECT_THAT(found->titles,
                ElementsAre("Payments v2", "Payment retries", paymentsPrompt, "Payment retries",
                            "Refactor payment retry queue", "Payments", "Payments v2"));
    EXPECT_EQ(ChatHistory::searchByID("unknown", home.root()), std::nullopt);
    // The path this id would make does exist, but the id rules of transcript hold for this search
    // too.
    EXPECT_EQ(ChatHistory::searchByID("../p/" + renamedID, home.root()), std::nullopt);
}

TEST(ChatHistoryQuiet, readersNeverLog) {
    // Must exist before the first reader runs, or lines logged earlier would escape it. The
    // results below are dropped on purpose, as silence is all that is checked.
    platform::CapturedLog log;
    TranscriptHome home;
    const std::string missing = home.root() + "/missing.jsonl";
    ChatHistory::readTitles(missing);
    ChatHistory::pastTitles(missing);
    ChatHistory::tail(missing);
    ChatHistory::searchForTab("Login bug", 45, home.root() + "/missing");
    ChatHistory::searchByID("x", "/proc/self/nonexistent");
    // Bad bytes and a torn title line together, so the decoding and the parsing failures must both
    // stay quiet.
    ChatHistory::readTitles(
        home.add("p", "junk", "\xff\xfe{\"type\":\"custom-title\",\"customTitle\":\n", now()));
    EXPECT_THAT(log.lines(), IsEmpty());
}

// --- the editor link --------------------------------------------------------

TEST(ChatHistoryLink, openURLForScheme) {
    auto link = ChatHistory::openURL(finishedID, "vscode");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->absoluteString(), "vscode://anthropic.claude-code/open?session=" + finishedID);
    // Checked first because the next line dereferences a fresh result of the same call.
    ASSERT_TRUE(ChatHistory::openURL("abc", "cursor"));
    EXPECT_EQ(ChatHistory::openURL("abc", "cursor")->absoluteString(),
              "cursor://anthropic.claude-code/open?session=abc");

    // Schemes that belong to other programs give no link, and case makes no difference, as the
    // entry in capitals shows.
    for (const char* standard : {"http", "HTTPS", "file", "ftp", "sftp", "ssh", "telnet", "mailto",
                                 "x-man-page", "javascript", "data"})
        EXPECT_EQ(ChatHistory::openURL(finishedID, standard), std::nullopt) << standard;
    // A scheme has to start with a letter and may not contain a blank, colon, slash or newline,
    // since each of these would change where the scheme ends in the link.
    for (const char* malformed : {"", "1code", "vs code", "vscode:", "vscode/x", "vs\ncode"})
        EXPECT_EQ(ChatHistory::openURL(finishedID, malformed), std::nullopt) << malformed;
    // The id goes into the query of the link, where "&" would start another parameter and "#" a
    // fragment. Such ids are refused rather than escaped, and the limit of 64 characters holds
    // here as well.
    for (const std::string& id :
         std::vector<std::string>{"", "a&b=c", "../x", "a b", "x#y", std::string(65, 'a')})
        EXPECT_EQ(ChatHistory::openURL(id, "vscode"), std::nullopt) << id;
}
