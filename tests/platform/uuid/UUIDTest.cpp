// Identifiers: the 8-4-4-4-12 form read in either case and written in upper case; new ones random.

#include "platform/UUID.h"

#include <gtest/gtest.h>

#include <unordered_set>

using platform::UUID;

TEST(UUID, ReadsTheHexadecimalFormInEitherCase) {
    const auto upper = UUID::parse("00FF10AB-C36C-495A-93FC-0C247A3E6E5F");
    const auto lower = UUID::parse("00ff10ab-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(*upper, *lower);
    // Bytes follow the order of the text: the first pair of digits is byte 0, the last pair byte
    // 15.
    EXPECT_EQ(upper->bytes()[0], 0x00);
    EXPECT_EQ(upper->bytes()[1], 0xFF);
    EXPECT_EQ(upper->bytes()[15], 0x5F);
    EXPECT_EQ(lower->uuidString(), "00FF10AB-C36C-495A-93FC-0C247A3E6E5F");
}

// Each text breaks the form in its own way: empty, a digit short, a digit over, a hyphen moved,
// other separators, a letter beyond F, a sign where a digit belongs, no hyphens.
TEST(UUID, RefusesEveryOtherText) {
    for (const char* text : {"", "00FF10AB-C36C-495A-93FC-0C247A3E6E5",
                             "00FF10AB-C36C-495A-93FC-0C247A3E6E5F0", "00FF10ABC-36C-495A-93FC-0C247A3E6E5F",
                             "00FF10AB_C36C_495A_93FC_0C247A3E6E5F", "00FF10AB-C36C-495A-93FC-0C247A3E6E5Z",
                             "+0FF10AB-C36C-495A-93FC-0C247A3E6E5F", "00FF10ABC36C495A93FC0C247A3E6E5F"})
        EXPECT_EQ(UUID::parse(text), std::nullopt) << text;
}

TEST(UUID, NewIdentifiersAreRandomVersionFour) {
    std::unordered_set<UUID> seen;
    for (int i = 0; i < 64; ++i) {
        const UUID id = UUID::make();
        // The version sits in the upper four bits of byte 6, the variant in the top two bits of
        // byte 8, where binary 10 reads as 2.
        EXPECT_EQ(id.bytes()[6] >> 4, 4);
        EXPECT_EQ(id.bytes()[8] >> 6, 2);
        EXPECT_EQ(UUID::parse(id.uuidString()), id);
        seen.insert(id);
    }
    // A repeated identifier would leave the set smaller than the 64 rounds.
    EXPECT_EQ(seen.size(), 64u);
}
