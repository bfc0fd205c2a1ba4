// Reading a scenario: every kind of step and target, chords, and the one-line faults that
// name the line of a syntax error or the step that is wrong.

#include "app/Scenario.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(s[2].target.tile, 1);
    EXPECT_EQ(s[3].target.kind, Target::Kind::bubble);
    EXPECT_EQ(s[3].target.bubble, 2);
    EXPECT_EQ(s[3].to.tile, 3);
    EXPECT_EQ(s[3].to.bubble, 1);
    ASSERT_EQ(s[4].chords.size(), 3u);
    EXPECT_EQ(s[4].chords[0].keyCode, 15); // r
    EXPECT_EQ(s[4].chords[0].flags, platform::events::commandFlag | platform::events::shiftFlag);
    EXPECT_EQ(s[4].chords[1].keyCode, platform::events::key::escape);
    EXPECT_EQ(s[4].chords[2].flags, platform::events::controlFlag | platform::events::alternateFlag);
    EXPECT_EQ(s[5].text, "héllo");
    EXPECT_EQ(s[7].modifier, platform::events::shiftFlag);
    EXPECT_EQ(s[10].seconds, 1.5);
    EXPECT_EQ(s[11].text, "The status menu");
    EXPECT_EQ(s[12].target.kind, Target::Kind::statusItem);
    EXPECT_EQ(s[13].target.kind, Target::Kind::menuItem);
    EXPECT_EQ(s[13].target.title, "Quit");
    EXPECT_EQ(s[14].target.kind, Target::Kind::titled);
    EXPECT_EQ(s[14].line, 16);
    EXPECT_EQ(s[3].describe(), "drag tile 1 bubble 2 to tile 3 bubble 1");
}

TEST(Scenario, FaultsNameTheLineOrTheStep) {
    struct Case {
        const char* text;
        const char* fault;
    } cases[] = {
        {"[\n  {\"click\": \"tile\"},\n  {\"wait\": 1,}\n]",
         "scenario s.json: line 3, column 14: not valid JSON"},
        {"", "scenario s.json: line 1, column 1: not valid JSON"},
        {"{\"click\": \"tile\"}",
         "scenario s.json: a scenario is a list of steps, such as [{\"click\": \"tile\"}]"},
        {"[]", "scenario s.json: a scenario is a list of steps, such as [{\"click\": \"tile\"}]"},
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
    };
    for (const auto& c : cases) {
        const auto parsed = Scenario::parse(c.text, "s.json");
        EXPECT_EQ(parsed.fault, c.fault) << c.text;
        EXPECT_TRUE(parsed.steps.empty());
    }
    EXPECT_EQ(Scenario::load("/nonexistent/steps.json").fault,
              "scenario /nonexistent/steps.json: cannot be read");
}
