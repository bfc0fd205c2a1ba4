/*
 * Checks that the version flag counts only as a whole argument, at any position, and that each
 * empty part of the version line gets its own placeholder.
 */
#include "app/Version.h"

#include <gtest/gtest.h>

TEST(Version, AskedAnywhereAmongTheArguments) {
    EXPECT_TRUE(Version::asked({"--version"}));
    EXPECT_TRUE(Version::asked({"-psn_0_1", "--version", "x"}));
    EXPECT_FALSE(Version::asked({}));
    EXPECT_FALSE(Version::asked({"--versions", "-version", "version"}));
}

TEST(Version, LineFallsBackToDevAndDash) {
    EXPECT_EQ(Version::line("1.4", "212"), "1.4 212\n");
    EXPECT_EQ(Version::line("", ""), "dev -\n");
    EXPECT_EQ(Version::line("1.4", ""), "1.4 -\n");
}
