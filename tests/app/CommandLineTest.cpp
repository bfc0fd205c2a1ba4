/*
 * Feeds argument lists to CommandLine::parse and compares the action, offending argument, option
 * values and problem text that come back. The first test is a table of lists and their single
 * resulting action, followed by exit statuses and the usage text; the second follows how run
 * options pick up their values.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

using CommandLine::Action;

// The rows fix a precedence, not a first match: "--help", "--bogus", "--version" gives version
// with nothing offending, while "--help", "extra" gives unknown, naming "extra".
TEST(CommandLine, ArgumentsGiveOneAction) {
    struct Case {
        std::vector<std::string_view> arguments;
        Action action;
        // The argument blamed, spelled as it was given: "--tour=yes" keeps its "=yes". It is empty
        // in the rows whose action is not unknown.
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
        {{"--tour", "--out", "x"}, Action::run, ""},
        {{"--tour=yes"}, Action::unknown, "--tour=yes"},
        {{"--out"}, Action::unknown, "--out"},
        {{"--home="}, Action::unknown, "--home="},
        {{"--scenario", "a.json", "--bogus"}, Action::unknown, "--bogus"},
    };
    for (const Case& c : cases) {
        const CommandLine::Parsed parsed = CommandLine::parse(c.arguments);
        EXPECT_EQ(parsed.action, c.action) << testing::PrintToString(c.arguments);
        EXPECT_EQ(parsed.offending, c.offending);
    }
    EXPECT_EQ(CommandLine::status(Action::unknown), 2);
    EXPECT_EQ(CommandLine::status(Action::help), 0);
    // rfind with start 0 can match only at the very beginning, so this is a prefix test.
    EXPECT_EQ(CommandLine::usage().rfind("usage: ToviraTile", 0), 0u);
}

TEST(CommandLine, RunOptionsTakeTheNextArgumentOrTheirOwnValue) {
    const auto parsed = CommandLine::parse({"--tour", "--out", "pictures", "--home=/tmp/h", "--scenario",
                                            "steps.json", "--desktop=desk.json", "-psn_0_1"});
    ASSERT_EQ(parsed.action, Action::run);
    EXPECT_TRUE(parsed.options.tour);
    EXPECT_EQ(parsed.options.out, "pictures");
    EXPECT_EQ(parsed.options.home, "/tmp/h");
    EXPECT_EQ(parsed.options.scenario, "steps.json");
    EXPECT_EQ(parsed.options.desktop, "desk.json");
    EXPECT_FALSE(parsed.options.verbose);
    EXPECT_TRUE(CommandLine::parse({"--verbose"}).options.verbose);

    // A value that looks like an option is still the value; a later repeat wins.
    const auto again = CommandLine::parse({"--out", "--tour", "--out", "b"});
    EXPECT_FALSE(again.options.tour);
    EXPECT_EQ(again.options.out, "b");

    // "--desktop" comes last and has nothing to take, which turns the whole parse into unknown
    // although "--tour" before it was valid.
    const auto missing = CommandLine::parse({"--tour", "--desktop"});
    EXPECT_EQ(missing.action, Action::unknown);
    EXPECT_EQ(missing.problem, "option \"--desktop\" needs a value");
    EXPECT_EQ(CommandLine::parse({"--bogus"}).problem, "unknown option \"--bogus\"");
}
