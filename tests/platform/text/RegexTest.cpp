#include "platform/text/Regex.h"
#include "platform/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using platform::text::Regex;
using platform::text::RegexOptions;

namespace {

RegexOptions caseless() {
    RegexOptions o;
    o.caseInsensitive = true;
    return o;
}

} // namespace

TEST(Regex, ReplaceAllFollowsTheIcuDialect) {
    struct Case {
        const char* pattern;
        RegexOptions options;
        std::string input;
        const char* replacement;
        std::string expected;
    };
    // clang-format off
    const std::vector<Case> cases = {
        // \s is Unicode white space: no-break space, line separator, ideographic space.
        {R"(\s+)", {}, "a\u00A0b\u2028c\u3000d\te\u0085f\vg\u200Bh", "_", "a_b_c_d_e_f_g\u200Bh"},
        {R"(\s{2,})", {}, "a  b\u00A0\u00A0c d", " ", "a b c d"},
        // \x{...} code points and ranges of them; a leading run of status glyphs and Braille.
        {R"(^[\s◐◓◑◒✶✻✽✢·✳✦◇\x{2800}-\x{28FF}]+)", {}, "⠋⠙ Building", "", "Building"},
        {R"(^[\s◐◓◑◒✶✻✽✢·✳✦◇\x{2800}-\x{28FF}]+)", {}, "✳ Fix ⠋ it", "", "Fix ⠋ it"},
        {R"(\x{2800})", {}, "a\u2800b\u2801", "-", "a-b\u2801"},
        // Case-insensitive option against the default, with non-ASCII letters.
        {R"(^[—–-]\s*(?:running|waiting|idle|done|failed)\s+)", caseless(), "— WAITING refactor tests", "",
         "refactor tests"},
        {R"(^[—–-]\s*(?:running|waiting|idle|done|failed)\s+)", {}, "- Running refactor tests", "",
         "- Running refactor tests"},
        {"straße", caseless(), "STRASSE und Straße", "x", "x und x"}, // full case folding
        {"ÉTÉ", caseless(), "été", "summer", "summer"},
        // "$1" templates, including a lazy group and an alternation of ages.
        {R"(^(Open in (?:this|a new) window.*?)\s+(?:now|\d+\s?(?:s|m|h|d|w|mo|y))$)", {},
         "Open in this window Quarterly plan 5m", "$1", "Open in this window Quarterly plan"},
        {R"((\w+)@(\w+))", {}, "ann@home bob@work", "$2:$1", "home:ann work:bob"},
        {R"((a)(b)?)", {}, "ab a", "[$1$2]", "[ab] [a]"},        // an unmatched group expands to nothing
        {R"((x))", {}, "x", "$12", "x2"},                        // digits stop at the last valid group
        {R"((?<word>\w+))", {}, "hi", "<${word}>", "<hi>"},       // named groups
        {R"(a)", {}, "a", R"(\$1 costs $$)", "$1 costs $$"},     // "\" quotes, a bare "$" is itself
        // Anchors: "$" matches at the end and before a final line break only.
        {R"(-\d{8}$)", {}, "claude-opus-4-20250514", "", "claude-opus-4"},
        {R"(-\d{8}$)", {}, "claude-20250514-x", "", "claude-20250514-x"},
        {R"(x$)", {}, "x\n", "y", "y\n"},
        // Optional groups around an end anchor, as in the memory-usage suffix.
        {R"((?:\s[-–—]\s*Permission requested[^-–—]*)?(?:\s[-–—]\s*(?:High\s+)?[Mm]emory usage\s*[-–—]\s*[\d.,]+\s*[KMG]B)?$)",
         {}, "Agent - Permission requested - High memory usage - 1.2 GB", "", "Agent"},
        // Empty matches are visited once per position.
        {"x*", {}, "abc", "-", "-a-b-c-"},
        // No match leaves the text as it was.
        {"zzz", {}, "Inbox", "y", "Inbox"},
    };
    // clang-format on
    for (const auto& c : cases) {
        auto regex = Regex::compile(c.pattern, c.options);
        ASSERT_TRUE(regex) << c.pattern;
        EXPECT_EQ(regex->replaceAll(c.input, c.replacement), c.expected) << c.pattern << " on " << c.input;
    }
}

TEST(Regex, FirstMatchGivesGroupsAndByteRanges) {
    static const Regex label{R"(Context used: \d+% \(([\d.]+)([kM]?) of ([\d.]+)([kM]?)\))"};
    auto m = label.firstMatch("Model · Context used: 42% (84.5k of 200k) — more");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->group(1), "84.5");
    EXPECT_EQ(m->group(2), "k");
    EXPECT_EQ(m->group(3), "200");
    EXPECT_EQ(m->group(4), "k");
    EXPECT_EQ(m->begin(), std::string("Model · ").size()); // byte offset: "·" is two bytes
    EXPECT_EQ(m->text(), "Context used: 42% (84.5k of 200k)");
    ASSERT_TRUE(m->groups[1]);
    EXPECT_EQ(m->groups[1]->begin, m->begin() + std::string("Context used: 42% (").size());
    EXPECT_EQ(m->groups[1]->end, m->groups[1]->begin + 4);
    EXPECT_EQ(label.groupCount(), 4u);

    // A group that takes no part is absent, while one matching the empty text is present.
    static const Regex stop{R"((^|\s)stop\b)"};
    auto atStart = stop.firstMatch("stop generating");
    ASSERT_TRUE(atStart);
    ASSERT_TRUE(atStart->groups[1]);
    EXPECT_EQ(atStart->groups[1]->text, "");
    EXPECT_EQ(atStart->begin(), 0u);
    EXPECT_FALSE(stop.firstMatch("nonstop"));
    EXPECT_FALSE(stop.firstMatch("stopped"));

    static const Regex optional{R"(a(b)?(c))"};
    auto partial = optional.firstMatch("xac");
    ASSERT_TRUE(partial);
    EXPECT_FALSE(partial->groups[1]);
    EXPECT_EQ(partial->group(1), std::nullopt);
    EXPECT_EQ(partial->group(2), "c");
    EXPECT_EQ(partial->group(9), std::nullopt);

    // The Slack title search: the name is the text before the match.
    static const Regex slack{R"( \((?:DM|Channel|Group DM|Private channel)\) - )"};
    std::string title = "Zoë Ng (DM) - Acme - Slack";
    auto hit = slack.firstMatch(title);
    ASSERT_TRUE(hit);
    EXPECT_EQ(title.substr(0, hit->begin()), "Zoë Ng");

    // Searching from an offset.
    static const Regex digit{R"(\d)"};
    auto second = digit.firstMatch("a1b2", 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->begin(), 3u);
    EXPECT_FALSE(digit.firstMatch("a1b2", 9));
}

TEST(Regex, WholeMatchesAllMatchesReplaceFirstAndSplit) {
    static const Regex hint{R"(\([⌃⌥⇧⌘]+[^)]{1,3}\))"};
    struct Case {
        const char* text;
        bool carries;
    };
    for (auto c :
         std::vector<Case>{{"Inbox (⌘1)", true}, {"Notes (⌃⇧12)", true}, {"(⌘)", false}, {"(⌘ABCD)", false}})
        EXPECT_EQ(hint.matchesAnywhere(c.text), c.carries) << c.text;

    static const Regex word{R"(\w+)"};
    EXPECT_TRUE(word.matchesWhole("Zoë"));
    EXPECT_FALSE(word.matchesWhole("Zoë Ng"));

    auto all = word.allMatches("héllo, wörld 42");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].text(), "wörld");
    EXPECT_EQ(all[1].begin(), std::string("héllo, ").size());
    EXPECT_EQ(all[2].text(), "42");

    EXPECT_EQ(word.replaceFirst("one two", "($0)"), "(one) two");

    static const Regex comma{R"(\s*,\s*)"};
    auto pieces = comma.split("a , b,,c,");
    EXPECT_EQ(pieces, (std::vector<std::string_view>{"a", "b", "", "c", ""}));
    static const Regex nothing{"x*"};
    EXPECT_EQ(nothing.split("ab"), (std::vector<std::string_view>{"ab"}));
}

TEST(Regex, BadPatternsAreReportedAndInputIsNeverTrusted) {
    platform::CapturedLog log;
    EXPECT_FALSE(Regex::compile("(unclosed"));
    EXPECT_FALSE(Regex::compile("[z-a]"));
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_NE(log.lines()[0].find("(unclosed"), std::string::npos);

    // A literal pattern of our own that does not compile is a programming error:
    // debug builds stop; release builds log and get a regex that never matches.
    EXPECT_DEBUG_DEATH(
        {
            Regex literal{"(unclosed"};
            EXPECT_FALSE(literal.isValid());
            EXPECT_FALSE(literal.matchesAnywhere("(unclosed"));
            EXPECT_EQ(literal.replaceAll("(unclosed", "x"), "(unclosed");
            EXPECT_EQ(literal.split("a"), std::vector<std::string_view>{"a"});
        },
        "does not compile");

    // Ill-formed UTF-8 input is matched as U+FFFD and never read past its end.
    static const Regex dot{"b."};
    std::string bad = "a\xC3"
                      "b\xFF";
    auto m = dot.firstMatch(bad);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->begin(), 2u);
    EXPECT_EQ(m->end(), 4u);
    EXPECT_EQ(dot.replaceAll(bad, "!"), "a\xC3!");

    // Empty input and a pattern with no groups.
    EXPECT_EQ(dot.replaceAll("", "x"), "");
    EXPECT_FALSE(dot.firstMatch(""));
    EXPECT_EQ(dot.groupCount(), 0u);
}

TEST(Regex, CatastrophicBacktrackingGivesUpInsteadOfHanging) {
    platform::CapturedLog log;
    static const Regex evil{"(a+)+$"};
    std::string input(64, 'a');
    input += 'b';
    EXPECT_FALSE(evil.matchesAnywhere(input));
    EXPECT_EQ(evil.replaceAll(input, "x"), input); // gave up: text unchanged
    EXPECT_FALSE(log.lines().empty());
}

TEST(Regex, OnePatternServesManyThreadsAtOnce) {
    static const Regex age{R"(^(Open in (?:this|a new) window.*?)\s+(?:now|\d+\s?(?:s|m|h|d|w|mo|y))$)"};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                std::string name = "plan " + std::to_string(t) + "-" + std::to_string(i);
                std::string input = "Open in a new window " + name + " " + std::to_string(i % 60) + "m";
                if (age.replaceAll(input, "$1") != "Open in a new window " + name) ++wrong;
                auto m = age.firstMatch(input);
                if (!m || m->group(1) != "Open in a new window " + name) ++wrong;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}
