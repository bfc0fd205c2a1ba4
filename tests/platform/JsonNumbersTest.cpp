/*
 * Checks how numbers from JSON become integers of a fixed width without wrapping or rounding. One
 * test parses a table of JSON texts, passes each value through the strict integer reader at three
 * widths and through the whole-number reader, and compares the widened answers with the row. The
 * other test hands doubles straight to the conversion, at the limits of 64 bits and at values that
 * are no number in range.
 */
#include "platform/JsonNumbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

using nlohmann::json;

namespace {

// What jsonInteger<int32_t>, jsonInteger<int64_t>, jsonInteger<uint32_t> and
// jsonWholeNumber<int32_t> give, widened.
struct Expect {
    // An empty optional stands for a refused value. Signed 64 bits hold every accepted result,
    // since the only unsigned reader in the table is 32 bits wide.
    std::optional<std::int64_t> int32, int64, uint32, whole32;
};

} // namespace

TEST(JsonNumbers, IntegersAreCheckedBeforeTheyAreNarrowed) {
    using N = std::optional<std::int64_t>;
    const N none;
    struct Case {
        const char* text;
        Expect expect;
    };
    // Rows lie on both sides of each limit. 4294967297 is 2^32 + 1 and would come out as 1 if it
    // were cut to 32 bits unchecked. 18446744073709551617 is past the unsigned 64-bit range, so
    // the parser keeps it as a double and no integer reader takes it.
    const Case cases[] = {
        {"3", {3, 3, 3, 3}},
        {"-3", {-3, -3, none, -3}},
        {"0", {0, 0, 0, 0}},
        {"2147483647", {2147483647, 2147483647, 2147483647, 2147483647}},
        {"2147483648", {none, 2147483648, 2147483648, none}},
        {"-2147483648", {-2147483648LL, -2147483648LL, none, -2147483648LL}},
        {"-2147483649", {none, -2147483649LL, none, none}},
        {"4294967295", {none, 4294967295LL, 4294967295LL, none}},
        {"4294967297", {none, 4294967297LL, none, none}},
        {"9223372036854775807", {none, std::numeric_limits<std::int64_t>::max(), none, none}},
        {"9223372036854775808", {none, none, none, none}},
        {"18446744073709551617", {none, none, none, none}},
        {"-9223372036854775809", {none, none, none, none}},
        {"3.0", {none, none, none, 3}},
        {"3e0", {none, none, none, 3}},
        {"3.5", {none, none, none, none}},
        {"4294967297.0", {none, none, none, none}},
        {"2147483648.0", {none, none, none, none}},
        {"-2147483648.0", {none, none, none, -2147483648LL}},
        {"1e300", {none, none, none, none}},
        {"\"3\"", {none, none, none, none}},
        {"true", {none, none, none, none}},
        {"null", {none, none, none, none}},
        {"[3]", {none, none, none, none}},
    };
    // Brings the differently typed optionals to one type so that they compare with the row; an
    // empty one stays empty.
    auto widen = [](auto v) { return v ? N(static_cast<std::int64_t>(*v)) : N(); };
    for (const auto& c : cases) {
        const json value = json::parse(c.text);
        EXPECT_EQ(widen(platform::jsonInteger<std::int32_t>(value)), c.expect.int32) << c.text;
        EXPECT_EQ(widen(platform::jsonInteger<std::int64_t>(value)), c.expect.int64) << c.text;
        EXPECT_EQ(widen(platform::jsonInteger<std::uint32_t>(value)), c.expect.uint32) << c.text;
        // Here 3.0 and 3e0 count as 3, though the parser stores both as doubles and jsonInteger
        // refuses them. 3.5 is refused by both.
        EXPECT_EQ(widen(platform::jsonWholeNumber<std::int32_t>(value)), c.expect.whole32) << c.text;
    }
}

TEST(JsonNumbers, WholeDoublesAtTheEdgesOf64Bits) {
    EXPECT_EQ(platform::wholeNumber<std::int64_t>(-9223372036854775808.0),
              std::numeric_limits<std::int64_t>::min());
    // The largest int64 has no exact double and rounds up to 2^63, so a plain "not above max"
    // comparison made in doubles would let this value through.
    EXPECT_EQ(platform::wholeNumber<std::int64_t>(9223372036854775808.0), std::nullopt);
    // This is 2^63 - 1024, the largest double below 2^63.
    EXPECT_EQ(platform::wholeNumber<std::int64_t>(9223372036854774784.0), 9223372036854774784LL);
    EXPECT_EQ(platform::wholeNumber<std::uint64_t>(18446744073709551616.0), std::nullopt);
    EXPECT_EQ(platform::wholeNumber<std::uint64_t>(-1.0), std::nullopt);
    // Negative zero compares equal to zero, so the sign bit alone is no reason to refuse it.
    EXPECT_EQ(platform::wholeNumber<std::uint64_t>(-0.0), 0u);
    // Comparisons of NaN with a limit are false, so a check that only asks "below min or above
    // max" would miss it.
    EXPECT_EQ(platform::wholeNumber<std::int64_t>(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(platform::wholeNumber<std::int64_t>(-std::numeric_limits<double>::infinity()), std::nullopt);
}
