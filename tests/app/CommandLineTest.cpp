#include "app/CommandLine.h"

#include <gtest/gtest.h>

using CommandLine::Action;

TEST(CommandLine, ArgumentsGiveOneAction) {
    struct Case {
        std::vector<std::string_view> arguments;
        Action action;
        std::string offending;
    } cases[] = {
        {{}, Action::run, ""},
        {{"-psn_0_12345"}, Action::run, ""},
        {{"--help"}, Action::help, ""},
        {{"--help", "-psn_0_1"}, Action::help, ""},
        {{"-h"}, Action::unknown, "-h"},
        {{"--bogus"}, Action::unknown, "--bogus"},
        {{"--help", "extra"}, Action::unknown, "extra"},
        {{"-version"}, Action::unknown, "-version"},
        {{"--help", "--bogus", "--version"}, Action::version, ""},
        {{"--version", "--help"}, Action::version, ""},
    };
    for (const Case& c : cases) {
        const CommandLine::Parsed parsed = CommandLine::parse(c.arguments);
        EXPECT_EQ(parsed.action, c.action) << testing::PrintToString(c.arguments);
        EXPECT_EQ(parsed.offending, c.offending);
    }
    EXPECT_EQ(CommandLine::status(Action::unknown), 2);
    EXPECT_EQ(CommandLine::status(Action::help), 0);
    EXPECT_EQ(CommandLine::usage().rfind("usage: ToviraTile", 0), 0u);
}
