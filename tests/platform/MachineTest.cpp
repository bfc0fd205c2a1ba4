/*
 * Checks the parsing of release strings into three numbers, and that the facts read from the
 * running machine are plausible. The second test can assert only loose bounds, as its answers
 * differ from host to host.
 */
#include "platform/machine.h"

#include <gtest/gtest.h>

namespace machine = platform::machine;

namespace {

TEST(MachineTest, VersionNumbersAreTheLeadingNumbersOfARelease) {
    struct Case {
        const char* release;
        int major, minor, patch;
    } cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0},
        {"15.1", 15, 1, 0},
        {"15", 15, 0, 0},
        {"5.10.102.1-microsoft", 5, 10, 102},
        {"", 0, 0, 0},
        {"x1.2", 0, 0, 0},
        {"3..4", 3, 0, 0},
        {"99999999999.1", 1'000'000, 1, 0},
    };
    for (const auto& c : cases) {
        // Parsing stops at the first part that is not a number and leaves the rest 0, so "3..4"
        // gives 3, 0, 0. A part too large for the range is capped at 1000000 and parsing goes on,
        // so the minor 1 after it is still read.
        auto v = machine::parseVersion(c.release);
        EXPECT_EQ(v.major, c.major) << c.release;
        EXPECT_EQ(v.minor, c.minor) << c.release;
        EXPECT_EQ(v.patch, c.patch) << c.release;
    }
}

TEST(MachineTest, ThisMachineHasMemoryAVersionAndAProgramPath) {
    // 64 MiB, a floor low enough for any machine that can run the tests.
    EXPECT_GT(machine::physicalMemory(), 64ull << 20);
    EXPECT_GT(machine::osVersion().major, 0);
    EXPECT_FALSE(machine::osVersionText().empty());
    EXPECT_TRUE(machine::programPath().is_absolute());
    // A machine may have no identifier; if there is one, it must come without a line break.
    if (auto id = machine::identifier()) {
        EXPECT_EQ(id->find('\n'), std::string::npos);
    }
}

} // namespace
