#include "platform/JsonScan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Where the first value of `text` ends (one past its last byte, the way the readers cut values
// out of a text they do not parse whole), or none.
std::optional<std::size_t> firstValueEnd(std::string_view text) {
    using Byte = platform::JsonStructure::Byte;
    platform::JsonStructure scan;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Byte byte = scan.feed(text[i]);
        if ((byte == Byte::close || byte == Byte::closeQuote) && scan.depth() == 0) return i + 1;
    }
    return std::nullopt;
}

} // namespace

TEST(JsonStructure, ValuesEndWhereTheirOwnBracketOrQuoteCloses) {
    struct Case {
        std::string_view text;
        std::optional<std::size_t> end;
    };
    const std::vector<Case> cases{
        {R"({"a":1} {"b":2})", 7},           {R"("plain" 1)", 7},
        {R"("a \" quote" x)", 12},    // an escaped quote does not end the string
        {R"("ends in \\" x)", 12},    // an escaped backslash does not escape the quote
        {R"({"x":"]}[{"} tail)", 12}, // brackets inside strings do not count
        {R"([[1,[2]],{"k":[3]}] more)", 19}, {R"({"u":"\u005D"})", 14}, // a \u escape is passed over as text
        {R"({"open": [1, 2)", std::nullopt},                            // the text ends first
        {R"("unclosed \")", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstValueEnd(c.text), c.end) << c.text;
}

TEST(JsonStructure, TellsWhatEachByteIs) {
    using Byte = platform::JsonStructure::Byte;
    platform::JsonStructure scan;
    std::vector<Byte> seen;
    std::vector<std::int64_t> depths;
    for (char c : std::string_view(R"( {"k\"":[1]})")) {
        seen.push_back(scan.feed(c));
        depths.push_back(scan.depth());
    }
    EXPECT_EQ(seen, (std::vector<Byte>{Byte::space, Byte::open, Byte::openQuote, Byte::inString,
                                       Byte::inString, Byte::inString, Byte::closeQuote, Byte::other,
                                       Byte::open, Byte::other, Byte::close, Byte::close}));
    EXPECT_EQ(depths, (std::vector<std::int64_t>{0, 1, 1, 1, 1, 1, 1, 1, 2, 2, 1, 0}));
    EXPECT_FALSE(scan.inString());
    for (char c : std::string_view(" \t\r\n"))
        EXPECT_TRUE(platform::isJsonSpace(c));
    for (char c : std::string_view("\f\v,x\xC2\xA0"))
        EXPECT_FALSE(platform::isJsonSpace(static_cast<unsigned char>(c)));
}
