#include "platform/text/Text.h"

#include <gtest/gtest.h>

#include <unicode/uchar.h>

namespace text = platform::text;

TEST(Text, NfcMakesCanonicallyEquivalentTextsEqualBytewise) {
    const std::string decomposed = "Cafe\u0301";
    const std::string composed = "Café";
    EXPECT_NE(decomposed, composed);
    EXPECT_EQ(text::nfc(decomposed), composed);
    EXPECT_EQ(text::sanitize(decomposed), composed);
    EXPECT_TRUE(text::isNfc(composed));
    EXPECT_FALSE(text::isNfc(decomposed));
    // Reordering of combining marks and Hangul jamo composition.
    EXPECT_EQ(text::nfc("a\u0323\u0302"), text::nfc("a\u0302\u0323"));
    EXPECT_EQ(text::nfc("\u1100\u1161"), "\uAC00");
    EXPECT_TRUE(text::equals(decomposed, composed));
    EXPECT_FALSE(text::equals("Cafe", composed));
}

TEST(Text, IllFormedUtf8IsReplacedOncePerMaximalSubpart) {
    struct Case {
        std::string bytes;
        std::string expected;
    };
    const std::string fffd = "\uFFFD";
    // clang-format off
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"a\xFF" "b", "a" + fffd + "b"},
        {"a\xC3", "a" + fffd},                              // truncated at the end
        {"\xE2\x82" "x", fffd + "x"},                       // truncated three-byte sequence: one replacement
        {"\xC0\xAF", fffd + fffd},                          // overlong "/"
        {"\xED\xA0\x80", fffd + fffd + fffd},               // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},    // above U+10FFFF
        {"\xF0\x9F\x98", fffd},                             // cut emoji
        {"\x80\x80", fffd + fffd},                          // lone continuation bytes
        {"e\xCC\x81\xFF", "é" + fffd},                      // replaced, then normalised
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(text::sanitize(c.bytes), c.expected) << c.bytes;
        EXPECT_TRUE(text::isValidUtf8(text::sanitize(c.bytes)));
    }
    EXPECT_FALSE(text::isValidUtf8("\xC3"));
    EXPECT_TRUE(text::isValidUtf8("\xF0\x9F\x98\x80"));
    EXPECT_EQ(text::validUtf8("a\xFF"), "a" + fffd);
    EXPECT_EQ(text::decodeUtf8("a\xFFé"), (std::u32string{U'a', U'\uFFFD', U'é'}));
    EXPECT_EQ(text::encodeUtf8(U"é\U0001F600"), "é\xF0\x9F\x98\x80");
    std::string out;
    text::appendUtf8(out, 0xD800);
    EXPECT_EQ(out, fffd);
}

TEST(Text, CountsUserPerceivedCharacters) {
    struct Case {
        std::string text;
        std::size_t count;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"", 0},
        {"abc", 3},
        {"abc\r\ndef", 7},                                 // CR LF is one character
        {"\n\r", 2},                                       // LF CR is two
        {"e\u0301", 1},                                    // combining mark
        {"a\u0323\u0302b", 2},                             // two combining marks
        {"👩‍👩‍👧‍👦", 1},                                         // ZWJ family
        {"🇩🇪🇫🇷", 2},                                          // two flags
        {"👍🏽!", 2},                                         // skin tone modifier
        {"가각", 2},                                        // Hangul syllables
        {"\u1100\u1161\u11A8", 1},                         // conjoining jamo
        {"❤\uFE0Fx", 2},                                   // variation selector
        {"\u0E01\u0E33", 1},                               // Thai spacing mark
        {"\u06001", 1},                                    // prepended Arabic number sign
        {"✳ Fix — ▸ (⌘1) Zoë", 18},                        // symbols that stand alone
        {"Ça\u00A0va", 5},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(text::graphemeCount(c.text), c.count) << c.text;
        std::vector<std::string_view> pieces = text::graphemes(c.text);
        ASSERT_EQ(pieces.size(), c.count) << c.text;
        // The boundary test agrees with the pieces at every byte offset.
        std::vector<bool> expected(c.text.size() + 1, false);
        std::size_t offset = 0;
        expected[0] = true;
        for (auto piece : pieces)
            expected[offset += piece.size()] = true;
        ASSERT_EQ(offset, c.text.size());
        for (std::size_t i = 0; i <= c.text.size(); ++i)
            EXPECT_EQ(text::isGraphemeBoundary(c.text, i), expected[i]) << c.text << " at " << i;
    }
    // Below the combining marks every scalar is a character of its own.
    for (char32_t c = 0; c < 0x300; ++c) {
        auto kind = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
        EXPECT_TRUE(kind == U_GCB_OTHER || kind == U_GCB_CONTROL || kind == U_GCB_CR || kind == U_GCB_LF)
            << static_cast<unsigned>(c);
    }
    // Ill-formed bytes count as one character each and are never read past.
    EXPECT_EQ(text::graphemeCount("a\xFF\xFE"), 3u);
}

TEST(Text, CutsByCharacters) {
    const std::string family = "👩‍👩‍👧";
    const std::string s = "ab" + family + "🇩🇪e\u0301";
    EXPECT_EQ(text::graphemePrefix(s, 3), "ab" + family);
    EXPECT_EQ(text::graphemePrefix(s, 0), "");
    EXPECT_EQ(text::graphemePrefix(s, 99), s);
    EXPECT_EQ(text::graphemeSuffix(s, 2), "🇩🇪e\u0301");
    EXPECT_EQ(text::graphemeSuffix(s, 99), s);
    EXPECT_EQ(text::graphemeSuffix(s, 0), "");
    EXPECT_EQ(text::dropGraphemePrefix(s, 2), family + "🇩🇪e\u0301");
    EXPECT_EQ(text::dropGraphemeSuffix(s, 1), "ab" + family + "🇩🇪");
    EXPECT_EQ(text::graphemePrefix("a\r\nb", 2), "a\r\n");
    EXPECT_EQ(text::graphemeSuffix("a\r\nb", 2), "\r\nb");

    EXPECT_TRUE(text::isGraphemeBoundary(s, 2));
    EXPECT_FALSE(text::isGraphemeBoundary(s, 3));     // inside the family's first scalar
    EXPECT_FALSE(text::isGraphemeBoundary(s, 2 + 4)); // before a zero-width joiner
    EXPECT_FALSE(text::isGraphemeBoundary("a\r\nb", 2));
    EXPECT_TRUE(text::isGraphemeBoundary("ab", 2));
    EXPECT_FALSE(text::isGraphemeBoundary("ab", 3));
}

TEST(Text, WhiteSpaceSetsMatchTheirDefinitions) {
    // Blanks are exactly General Category Zs plus the tab; newlines the seven
    // line breaks; checked against ICU's character data for every scalar.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c == 0xD800) c = 0xE000;
        bool zs = u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
        ASSERT_EQ(text::isBlank(c), zs || c == 0x09) << std::hex << static_cast<unsigned>(c);
    }
    for (char32_t c : {0x0A, 0x0B, 0x0C, 0x0D, 0x85, 0x2028, 0x2029}) {
        EXPECT_TRUE(text::isNewline(c));
        EXPECT_FALSE(text::isBlank(c));
        EXPECT_TRUE(text::isWhitespaceOrNewline(c));
    }
    EXPECT_FALSE(text::isWhitespaceOrNewline(0x200B)); // zero-width space is no white space here
    EXPECT_FALSE(text::isWhitespaceOrNewline(U'a'));
}

TEST(Text, TrimsBySet) {
    struct Case {
        std::string text;
        text::ScalarSet set;
        std::string expected;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"  a b \t", text::blanks, "a b"},
        {"\u00A0\u3000a\u2009", text::blanks, "a"},
        {"\na\n", text::blanks, "\na\n"},                  // blanks leave line breaks
        {" \r\n a \u2028", text::whitespacesAndNewlines, "a"},
        {"   ", text::blanks, ""},
        {"", text::whitespacesAndNewlines, ""},
        {" \u0301x ", text::blanks, "\u0301x"},            // works on scalars: the mark stays
        {" \xFF ", text::blanks, "\xFF"},                  // ill-formed bytes are never trimmed
        {"a\xC2", text::blanks, "a\xC2"},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(text::trim(c.text, c.set), c.expected) << c.text;
    EXPECT_EQ(text::trimLeading("  a ", text::blanks), "a ");
    EXPECT_EQ(text::trimTrailing("  a ", text::blanks), "  a");
    EXPECT_TRUE(text::consistsOf(" \t\u00A0", text::blanks));
    EXPECT_FALSE(text::consistsOf(" x", text::blanks));
}

TEST(Text, SplitsAtScalarsOrAtWholeCharacters) {
    using V = std::vector<std::string_view>;
    // At a set of scalars: CR LF is two separators.
    EXPECT_EQ(text::split("a\r\nb\u2028c", text::newlines), (V{"a", "", "b", "c"}));
    EXPECT_EQ(text::split("\n\nStandup\nBudget", text::newlines, true), (V{"Standup", "Budget"}));
    EXPECT_EQ(text::split("", text::newlines), (V{""}));
    EXPECT_EQ(text::split("", text::newlines, true), V{});
    // At a character: a line feed inside CR LF is not one.
    EXPECT_EQ(text::split("abc\r\ndef\nx", "\n"), (V{"abc\r\ndef", "x"}));
    EXPECT_EQ(text::split("\n\nStandup\nBudget", "\n", true), (V{"Standup", "Budget"}));
    EXPECT_EQ(text::split("a--b--", "--"), (V{"a", "b", ""}));
    EXPECT_EQ(text::split("e\u0301e", "e"), (V{"e\u0301", ""})); // the "e" under the accent is no match
}

TEST(Text, ComparesWholeCharacters) {
    const std::string accented = "e\u0301t\u0301"; // "t́" has no composed form: stays decomposed under NFC
    struct Case {
        std::string text, part;
        bool prefix, suffix, contained;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"Budget - Kimi", " - Kimi", false, true, true},
        {"Budget - Kimi", "Budget", true, false, true},
        {"Café", "Cafe\u0301", true, true, true},         // canonical equivalence
        {accented, "\u00E9", true, false, true},
        {accented, "\u00E9t", false, false, false},       // the "t" carries a mark
        {accented, "t", false, false, false},
        {"q\u0301x", "q", false, false, false},
        {"🇩🇪🇫🇷", "🇪🇫", false, false, false},                 // not across flags
        {"👩‍👩‍👧", "👩", false, false, false},
        {"abc", "", true, true, true},
        {"", "a", false, false, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(text::hasPrefix(c.text, c.part), c.prefix) << c.text << " / " << c.part;
        EXPECT_EQ(text::hasSuffix(c.text, c.part), c.suffix) << c.text << " / " << c.part;
        EXPECT_EQ(text::contains(c.text, c.part), c.contained) << c.text << " / " << c.part;
    }
    EXPECT_EQ(text::find("q\u0301q", "q"), std::optional<std::size_t>(3));
    EXPECT_EQ(text::find("abcabc", "bc", 2), std::optional<std::size_t>(4));
    EXPECT_EQ(text::find("abc", "z"), std::nullopt);
}

TEST(Text, MapsCaseWithFullRootRules) {
    struct Case {
        std::string in, lower, upper;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"ABC def", "abc def", "ABC DEF"},
        {"ÀÉÎÕÜ", "àéîõü", "ÀÉÎÕÜ"},
        {"Straße", "straße", "STRASSE"},
        {"ΟΔΥΣΣΕΥΣ", "οδυσσευς", "ΟΔΥΣΣΕΥΣ"},              // final sigma
        {"İstanbul", "i\u0307stanbul", "İSTANBUL"},         // root rules, not Turkish
        {"ǅ", "ǆ", "Ǆ"},
        {"Привет", "привет", "ПРИВЕТ"},
        {"", "", ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(text::lowercased(c.in), c.lower) << c.in;
        EXPECT_EQ(text::uppercased(c.in), c.upper) << c.in;
    }
    EXPECT_EQ(text::lowercased("A\xFF"), "a\uFFFD");
    EXPECT_EQ(text::lowercased("E\u0301"), "é"); // results are in NFC
}

TEST(Text, CaselessComparisons) {
    EXPECT_TRUE(text::caseInsensitiveEquals("Straße", "STRASSE"));
    EXPECT_TRUE(text::caseInsensitiveEquals("ÉTÉ", "e\u0301te\u0301"));
    EXPECT_FALSE(text::caseInsensitiveEquals("a", "b"));
    struct Case {
        std::string text, part;
        bool contained;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"Quarterly Plan — Google Docs", "quarterly plan", true},
        {"DIE STRASSE", "straße", true},
        {"Café", "CAFÉ", true},
        {"Café", "CAFE", false},
        {"abc", "", false}, // an empty part is never contained
        {"", "a", false},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(text::caseInsensitiveContains(c.text, c.part), c.contained) << c.text << " / " << c.part;
}

TEST(Text, LettersAndNumbersByCharacterProperties) {
    struct Case {
        std::string character;
        bool letter, number;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"a", true, false}, {"É", true, false}, {"中", true, false}, {"7", false, true},
        {"٣", false, true}, {"½", false, true}, {"Ⅻ", true, true}, {"✳", false, false},
        {"·", false, false}, {" ", false, false}, {"e\u0301", true, false}, {"", false, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(text::characterIsLetter(c.character), c.letter) << c.character;
        EXPECT_EQ(text::characterIsNumber(c.character), c.number) << c.character;
    }
    EXPECT_EQ(text::firstScalar("é"), U'é');
    EXPECT_EQ(text::firstScalar(""), std::nullopt);
}
