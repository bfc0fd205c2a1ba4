/*
 * Checks how log lines are made from a format with privacy annotations and a list of typed values.
 * The tables call formatLog directly; the tests of tileLog go through the logger itself and read
 * the finished lines back from a CapturedLog created before anything is logged. Together they fix
 * the rendering of each kind of value, the placeholder for a value that is not given, and the
 * escaping that keeps one log call on one line.
 */
#include "platform/log.h"

#include <gtest/gtest.h>

using platform::formatLog;

TEST(Log, RendersTheUnifiedLogFormats) {
    struct Case {
        std::string format;
        std::vector<platform::LogValue> values;
        std::string expected;
    };
    // The kind of the value counts for more than the conversion letter: a boolean prints as true
    // even under a plain d. 0.25 with one decimal gives 0.2, because the tie goes to the even
    // digit, and a conversion with no value left prints <missing>.
    const std::vector<Case> cases = {
        {"tab renamed: %{public}s → %{public}s",
         {std::string("Inbox"), std::string("Inbox (2)")},
         "tab renamed: Inbox → Inbox (2)"},
        {"trusted=%{bool,public}d tap=%{bool,public}d", {true, false}, "trusted=true tap=false"},
        {"pid %{public}d count %{public}ld big %{public}lld",
         {std::int64_t{-4}, std::int64_t{7}, std::int64_t{1} << 40},
         "pid -4 count 7 big 1099511627776"},
        {"slow key: %{public}llu ms",
         {std::uint64_t{18446744073709551615ull}},
         "slow key: 18446744073709551615 ms"},
        {"took %{public}.1f s, exactly %{public}f", {0.25, 1.5}, "took 0.2 s, exactly 1.500000"},
        {"100%% sure %{public}s", {std::string("yes")}, "100% sure yes"},
        {"a bool as integer %{public}d", {true}, "a bool as integer true"},
        {"nothing given %{public}s", {}, "nothing given <missing>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatLog(c.format, c.values), c.expected) << c.format;
}

TEST(Log, TileLogWritesVerbatimLinesToTheCapture) {
    platform::CapturedLog captured;
    // A string object and a literal are both taken as text, and the untouched 3L below goes in as
    // an integer.
    tileLog.log("tab renamed: %{public}s → %{public}s", std::string("Ä"), "B");
    tileLog.log("shown=%{bool,public}d after %{public}ld tries", false, 3L);
    ASSERT_EQ(captured.lines().size(), 2u);
    EXPECT_EQ(captured.lines()[0], "tab renamed: Ä → B");
    EXPECT_TRUE(captured.contains("shown=false after 3 tries"));
    EXPECT_STREQ(tileLog.category(), "redirect");
}

// Values come from outside (window and tab titles that web pages set): none of
// them may start a line of its own or reach a terminal as a control sequence.
TEST(Log, ControlCharactersInValuesAreEscaped) {
    struct Case {
        std::string value;
        std::string expected;
    };
    // Some literals are split because a hex escape takes in every hex digit that follows: "\x9b31"
    // would be read as one escape. The row with a NUL gives its length, 8, since the text would
    // otherwise end after "nul". U+0085 and U+009B are control characters of two bytes in UTF-8,
    // so looking only for single bytes below 0x20 would miss them.
    const std::vector<Case> cases = {
        {"Inbox\nfocus: forged line", "Inbox\\nfocus: forged line"},
        {"a\r\nb\tc", "a\\r\\nb\\tc"},
        {"\x1b[2J\x1b]0;title\x07", "\\u{1B}[2J\\u{1B}]0;title\\u{07}"},
        {std::string("nul\0here", 8), "nul\\u{00}here"},
        {"del\x7f", "del\\u{7F}"},
        {"next\xc2\x85line csi\xc2\x9b"
         "31m",
         "next\\u{85}line csi\\u{9B}31m"},
        // A lone byte that a terminal in an 8-bit mode would take for CSI is no UTF-8.
        {"raw\x9b"
         "31m",
         "raw\xef\xbf\xbd"
         "31m"},
        {"Über → 日本 👋 \\n é", "Über → 日本 👋 \\n é"},
    };
    for (const auto& c : cases) {
        // The fixed text around the value shows that the escaping touches the value and leaves the
        // rest of the line alone.
        EXPECT_EQ(formatLog("tab renamed: %{public}s!", {c.value}), "tab renamed: " + c.expected + "!")
            << c.expected;
        // Every conversion that renders the value as it is.
        EXPECT_EQ(
            formatLog("%{public}@ %{public}d %{public}x %{public}f", {c.value, c.value, c.value, c.value}),
            c.expected + " " + c.expected + " " + c.expected + " " + c.expected);
    }

    platform::CapturedLog captured;
    tileLog.log("tab renamed: %{public}s → %{public}s", std::string("a\nb"), "c\x1b[0m");
    // The line break inside the first value must not split the entry, so exactly one line is
    // expected before it is read.
    ASSERT_EQ(captured.lines().size(), 1u);
    EXPECT_EQ(captured.lines()[0], "tab renamed: a\\nb → c\\u{1B}[0m");
}
