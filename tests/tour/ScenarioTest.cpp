// Reading a scenario: every kind of step and target, chords, and the one-line faults that
// name the line of a syntax error or the step that is wrong.

#include "demo/Scenario.h"

#include <gtest/gtest.h>

#include "support/TestFolder.h"

using Scenario::Step;
using Scenario::Target;

TEST(Scenario, EveryStepKindAndTargetIsRead) {
    const auto parsed = Scenario::parse(R"([
        {"move": [10, 20.5]},
        {"click": "tile 2", "count": 2},
        {"right click": "tile"},
        {"drag": "bubble 2", "to": "tile 3 bubble 1"},
        {"keys": ["cmd+shift+r", "escape", "ctrl+opt+p"]},
        {"type": "héllo"},
        {"paste": "Please add a test"},
        {"double tap": "shift"},
        {"bring forward": "Terminal"},
        {"close": "Release checklist"},
        {"wait": 1.5},
        {"shot": "The status menu"},
        {"click": "status item"},
        {"click": "menu Quit"},
        {"click": "Fix the login flow"}
    ])",
                                        "t.json");
    // An empty fault is how a successful parse is told. This check and the size check stop the
    // test on failure, since the indexing below would otherwise run past the end of the list.
    ASSERT_EQ(parsed.fault, "");
    ASSERT_EQ(parsed.steps.size(), 15u);
    const auto& s = parsed.steps;
    EXPECT_EQ(s[0].kind, Step::Kind::move);
    EXPECT_EQ(s[0].target.point.y, 20.5);
    EXPECT_EQ(s[0].line, 2);
    EXPECT_EQ(s[1].count, 2);
    EXPECT_EQ(s[1].target.kind, Target::Kind::tile);
    EXPECT_EQ(s[1].target.tile, 2);
    EXPECT_EQ(s[2].kind, Step::Kind::rightClick);
    // "tile" without a number means the first tile; numbers in targets count from 1.
    EXPECT_EQ(s[2].target.tile, 1);
    // "bubble 2" names no tile, so it belongs to tile 1, as the description checked at the end
    // spells out. The target after "to" is read by the same rules into its own field.
    EXPECT_EQ(s[3].target.kind, Target::Kind::bubble);
    EXPECT_EQ(s[3].target.bubble, 2);
    EXPECT_EQ(s[3].to.tile, 3);
    EXPECT_EQ(s[3].to.bubble, 1);
    ASSERT_EQ(s[4].chords.size(), 3u);
    EXPECT_EQ(s[4].chords[0].keyCode, 15); // r
    // The modifiers of a chord are joined into one set of flags, whatever their number, while the
    // key that ends the chord gives the key code.
    EXPECT_EQ(s[4].chords[0].flags, platform::events::commandFlag | platform::events::shiftFlag);
    EXPECT_EQ(s[4].chords[1].keyCode, platform::events::key::escape);
    EXPECT_EQ(s[4].chords[2].flags, platform::events::controlFlag | platform::events::alternateFlag);
    EXPECT_EQ(s[5].text, "héllo");
    // A double tap is of a modifier alone, so the step carries a flag here and not a chord.
    EXPECT_EQ(s[7].modifier, platform::events::shiftFlag);
    EXPECT_EQ(s[10].seconds, 1.5);
    EXPECT_EQ(s[11].text, "The status menu");
    EXPECT_EQ(s[12].target.kind, Target::Kind::statusItem);
    EXPECT_EQ(s[13].target.kind, Target::Kind::menuItem);
    EXPECT_EQ(s[13].target.title, "Quit");
    // A click text that fits none of the fixed forms (tile, bubble, status item, menu) is taken as
    // the title of something on the screen.
    EXPECT_EQ(s[14].target.kind, Target::Kind::titled);
    EXPECT_EQ(s[14].line, 16);
    EXPECT_EQ(s[3].describe(), "drag tile 1 bubble 2 to tile 3 bubble 1");
}

// Whole messages are compared, so wording, line and column are all fixed here. In the first case
// the column is that of the brace after the stray comma: two spaces, then {"wait": 1, fill columns
// 1 to 13, and the brace is at 14. The two huge counts are 2^32 + 1 and 1 - 2^32, which would both
// become a valid 1 if cut to 32 bits first.
TEST(Scenario, FaultsNameTheLineOrTheStep) {
    struct Case {
        const char* text;
        const char* fault;
    } cases[] = {
        {"[\n  {\"click\": \"tile\"},\n  {\"wait\": 1,}\n]",
         "scenario s.json: line 3, column 14: not valid JSON"},
        // A number too large to hold is named by its place like a syntax error.
        {"[{\"wait\": 1},\n {\"wait\": 1e400}]", "scenario s.json: line 2, column 15: not valid JSON"},
        {"", "scenario s.json: is empty"},
        {" \n ", "scenario s.json: is empty"},
        {"{\"click\": \"tile\"}",
         "scenario s.json: a scenario is a list of steps, such as [{\"click\": \"tile\"}]"},
        {"[]", "scenario s.json: is empty (a list without steps)"},
        {"[{\"click\": \"tile\"},\n {\"jump\": \"tile\"}]",
         "scenario s.json: step 2 (line 2): unknown step \"jump\""},
        {"[{\"click\": \"tile\", \"wait\": 2}]",
         "scenario s.json: step 1 (line 1): a step does one thing (\"click\" and \"wait\")"},
        {"[{\"click\": \"tile\", \"button\": 2}]",
         "scenario s.json: step 1 (line 1): \"click\" does not take \"button\""},
        {"[{\"click\": [1]}]", "scenario s.json: step 1 (line 1): a point is [x, y] with two numbers"},
        {"[{\"click\": \"bubble\"}]",
         "scenario s.json: step 1 (line 1): \"bubble\" names no bubble (\"bubble 1\", \"tile 2 bubble 1\")"},
        {"[{\"keys\": \"cmd+hyper+v\"}]",
         "scenario s.json: step 1 (line 1): \"cmd+hyper+v\" is not a key or chord"},
        {"[{\"keys\": \"cmd+shift\"}]",
         "scenario s.json: step 1 (line 1): \"cmd+shift\" is not a key or chord"},
        {"[{\"keys\": \"v+b\"}]", "scenario s.json: step 1 (line 1): \"v+b\" is not a key or chord"},
        {"[{\"double tap\": \"space\"}]",
         "scenario s.json: step 1 (line 1): \"double tap\" takes shift, command, control or option"},
        {"[{\"wait\": -1}]", "scenario s.json: step 1 (line 1): \"wait\" takes seconds from 0 to 3600"},
        {"[{\"drag\": \"tile\"}]", "scenario s.json: step 1 (line 1): \"drag\" needs \"to\""},
        {"[{\"paste\": \"\"}]", "scenario s.json: step 1 (line 1): \"paste\" takes a text"},
        {"[\"click\"]",
         "scenario s.json: step 1 (line 1): a step is an object such as {\"click\": \"tile\"}"},
        // A number is checked whole, before it is narrowed.
        {"[{\"click\": \"tile\", \"count\": 4294967297}]",
         "scenario s.json: step 1 (line 1): \"count\" is 1, 2 or 3"},
        {"[{\"click\": \"tile\", \"count\": -4294967295}]",
         "scenario s.json: step 1 (line 1): \"count\" is 1, 2 or 3"},
        {"[{\"shot\": \"two\\nlines\"}]",
         "scenario s.json: step 1 (line 1): a caption is one line of at most 200 characters"},
        // Texts of the file are shown with their control characters escaped: the fault stays one line.
        {"[{\"cl\\rick\": \"tile\"}]", "scenario s.json: step 1 (line 1): unknown step \"cl\\rick\""},
        {"[{\"click\": \"tile\\n\", \"x\\u001b[2J\": 1}]",
         "scenario s.json: step 1 (line 1): \"click\" does not take \"x\\u{1B}[2J\""},
        {"[{\"keys\": \"cmd+\\u009b\"}]",
         "scenario s.json: step 1 (line 1): \"cmd+\\u{9B}\" is not a key or chord"},
    };
    for (const auto& c : cases) {
        const auto parsed = Scenario::parse(c.text, "s.json");
        EXPECT_EQ(parsed.fault, c.fault) << c.text;
        // A fault leaves no steps at all, even when earlier ones were good, as with the unknown
        // second step above; a caller can't play half a scenario.
        EXPECT_TRUE(parsed.steps.empty());
    }
    // A file that can't be opened gives a fault in the same form, with the path as the scenario's
    // name.
    EXPECT_EQ(Scenario::load("/nonexistent/steps.json").fault,
              "scenario /nonexistent/steps.json: cannot be read");
}

// A scenario is short by nature: a runaway one is refused with one line before anything plays.
TEST(Scenario, RunawayScenariosAreRefusedWhole) {
    auto steps = [](std::size_t n, const std::string& step) {
        std::string text = "[";
        for (std::size_t i = 0; i < n; ++i)
            text += (i ? "," : "") + step;
        return text + "]";
    };
    // Builds a single step with n keys, to reach the limit on keys without nearing the one on
    // steps.
    auto keys = [](std::size_t n) {
        std::string list = "[";
        for (std::size_t i = 0; i < n; ++i)
            list += i ? ", \"a\"" : "\"a\"";
        return "[{\"keys\": " + list + "]}]";
    };
    // Each text breaks one limit and keeps within the others. The 501 waits last 0 s, so only
    // their number is too high; three waits of 1200.5 s are each allowed alone, but add up to
    // 3601.5 s.
    struct Case {
        std::string text;
        const char* fault;
    } cases[] = {
        {steps(501, "{\"wait\": 0}"), "scenario s.json: has 501 steps, more than 500"},
        {steps(101, "{\"shot\": \"x\"}"), "scenario s.json: has 101 shots, more than 100"},
        {steps(3, "{\"wait\": 1200.5}"), "scenario s.json: its waits add up to 3601.5 s, more than 3600 s"},
        {keys(101), "scenario s.json: step 1 (line 1): \"keys\" takes at most 100 keys"},
        {"[{\"type\": \"" + std::string(1001, 'a') + "\"}]",
         "scenario s.json: step 1 (line 1): \"type\" takes at most 1000 characters"},
        {"[{\"shot\": \"" + std::string(201, 'a') + "\"}]",
         "scenario s.json: step 1 (line 1): a caption is one line of at most 200 characters"},
    };
    for (const auto& c : cases) {
        const auto parsed = Scenario::parse(c.text, "s.json");
        // The text is cut to 60 characters because these inputs run to thousands, which would bury
        // the failure message.
        EXPECT_EQ(parsed.fault, c.fault) << c.text.substr(0, 60);
        EXPECT_TRUE(parsed.steps.empty());
    }
    // At the limits, all is well.
    EXPECT_EQ(Scenario::parse(steps(500, "{\"wait\": 0}"), "s.json").fault, "");
    // The limits are inclusive: 100 keys pass where 101 failed above, and likewise 200 characters
    // of caption where 201 failed.
    EXPECT_EQ(Scenario::parse(keys(100), "s.json").fault, "");
    EXPECT_EQ(Scenario::parse("[{\"shot\": \"" + std::string(200, 'a') + "\"}]", "s.json").fault, "");

    // A file too large is refused by its size, without being read.
    const auto big = freshTestFolder("scenario") / "big.json";
    // 1 << 20 is 1048576 spaces, and the two brackets make 1048578 bytes, just over 1 MiB. The
    // content is a valid empty list, so had it been parsed the fault would be about missing steps
    // instead.
    writeFile(big, "[" + std::string(1 << 20, ' ') + "]");
    EXPECT_EQ(Scenario::load(big.string()).fault,
              "scenario " + big.string() + ": is 1048578 bytes, more than a scenario may be (1 MiB)");
}

// A key repeated in a row is named once with its count, so three deletes and a return become two
// entries; a key pressed once gets no count.
TEST(Scenario, KeysStepsNameTheirKeys) {
    const auto parsed = Scenario::parse(
        R"([{"keys": "ctrl+opt+p"}, {"keys": ["delete", "delete", "delete", "return"]}, {"keys": ["cmd+r", "escape", "escape"]}])",
        "k.json");
    ASSERT_EQ(parsed.fault, "");
    EXPECT_EQ(parsed.steps[0].describe(), "keys ctrl+opt+p");
    EXPECT_EQ(parsed.steps[1].describe(), "keys delete \u00d73, return");
    EXPECT_EQ(parsed.steps[2].describe(), "keys cmd+r, escape \u00d72");
}

TEST(Scenario, DescriptionsStayOneLine) {
    const auto parsed = Scenario::parse(
        R"([{"type": "two\nlines\ttab"}, {"click": "Inbox\r\n"}, {"bring forward": "Term\u0007inal"}])",
        "d.json");
    ASSERT_EQ(parsed.fault, "");
    // Only the description is escaped. The step's own text keeps its real line break and tab,
    // because that is what gets typed.
    EXPECT_EQ(parsed.steps[0].describe(), "type \"two\\nlines\\ttab\"");
    EXPECT_EQ(parsed.steps[0].text, "two\nlines\ttab"); // typed as written
    EXPECT_EQ(parsed.steps[1].describe(), "click \"Inbox\\r\\n\"");
    // A control character without a short escape such as \n is written as its code in hexadecimal,
    // at least two digits long: the bell, 7, becomes 07.
    EXPECT_EQ(parsed.steps[2].describe(), "bring Term\\u{07}inal forward");
}
