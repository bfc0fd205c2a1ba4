#pragma once
// Text helpers every text rule of the product stands on. Text is UTF-8 in
// std::string / std::string_view; offsets are byte offsets into that UTF-8.
//
// Text from other applications and files is made valid UTF-8 and NFC-normalised
// where it enters (`sanitize`), so that canonically equivalent texts compare
// equal bytewise afterwards. "Characters" are user-perceived characters
// (extended grapheme clusters): a carriage return followed by a line feed is
// one character, so is a flag, an emoji joined with zero-width joiners, or a
// letter with its combining marks.
//
// Everything here is stateless or uses per-thread ICU objects: safe to call
// from several threads at once.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

// --- UTF-8 and normalisation --------------------------------------------------

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates,
// nothing above U+10FFFF, no truncated sequences).
bool isValidUtf8(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD, one U+FFFD per
// maximal subpart (the usual decoder practice). Valid input comes back as is.
std::string validUtf8(std::string_view bytes);

// The Unicode scalars of the bytes, ill-formed sequences decoded as U+FFFD.
std::u32string decodeUtf8(std::string_view bytes);

// Appends the UTF-8 form of one scalar (a surrogate or a value above U+10FFFF
// appends U+FFFD).
void appendUtf8(std::string& out, char32_t scalar);
std::string encodeUtf8(std::u32string_view scalars);

// The text in Normalization Form C. Ill-formed UTF-8 is replaced first, as by
// `validUtf8`, so the result is always valid.
std::string nfc(std::string_view text);
// True when the text is valid UTF-8 already in NFC (fast for ASCII).
bool isNfc(std::string_view text);

// Clean text from outside: ill-formed sequences replaced by U+FFFD, then NFC.
std::string sanitize(std::string_view bytes);

// --- Characters (grapheme clusters) ----------------------------------------

// The number of user-perceived characters.
std::size_t graphemeCount(std::string_view text);

// The characters of the text, in order, as views into it.
std::vector<std::string_view> graphemes(std::string_view text);

// The first `count` characters (the whole text when it has fewer).
std::string_view graphemePrefix(std::string_view text, std::size_t count);
// The last `count` characters (the whole text when it has fewer).
std::string_view graphemeSuffix(std::string_view text, std::size_t count);
// The text without its first / last `count` characters (empty when it has fewer).
std::string_view dropGraphemePrefix(std::string_view text, std::size_t count);
std::string_view dropGraphemeSuffix(std::string_view text, std::size_t count);

// True when a character boundary lies at the byte offset (0 and the size are
// always boundaries; an offset past the end is not).
bool isGraphemeBoundary(std::string_view text, std::size_t offset);

// The first scalar of a text (U+FFFD for ill-formed bytes), or nothing when
// the text is empty.
std::optional<char32_t> firstScalar(std::string_view text);

// Character classes in the sense of the Unicode character properties, judged
// by a character's first scalar (as a character's letter/number test works on
// the platform): a letter has the Alphabetic property, a number has a numeric
// type (decimal digits, other digits, numerics such as "½" or "Ⅻ").
bool isLetter(char32_t scalar);
bool isNumber(char32_t scalar);
bool characterIsLetter(std::string_view character);
bool characterIsNumber(std::string_view character);

// --- Scalar sets -------------------------------------------------------------

// A set of Unicode scalars, tested by a predicate.
struct ScalarSet {
    bool (*test)(char32_t);
    bool contains(char32_t scalar) const { return test(scalar); }
};

// Blanks and tabs: General Category Zs (space separators) plus U+0009.
bool isBlank(char32_t scalar);
// Line breaks: U+000A-U+000D, U+0085, U+2028, U+2029.
bool isNewline(char32_t scalar);
// Both of the above.
bool isWhitespaceOrNewline(char32_t scalar);

inline constexpr ScalarSet blanks{&isBlank};
inline constexpr ScalarSet newlines{&isNewline};
inline constexpr ScalarSet whitespacesAndNewlines{&isWhitespaceOrNewline};

// Removes scalars of the set from both ends / the start / the end. Works on
// scalars, so a blank followed by a combining mark is removed and the mark
// stays. Ill-formed bytes count as U+FFFD (never in a set) and stay.
std::string_view trim(std::string_view text, ScalarSet set);
std::string_view trimLeading(std::string_view text, ScalarSet set);
std::string_view trimTrailing(std::string_view text, ScalarSet set);

// True when every scalar of the text is in the set (also for the empty text).
bool consistsOf(std::string_view text, ScalarSet set);

// Splits at every scalar of the set; each separator scalar ends a piece, so a
// carriage return followed by a line feed split at `newlines` gives an empty
// piece between them (kept unless `omitEmpty`).
std::vector<std::string_view> split(std::string_view text, ScalarSet set, bool omitEmpty = false);

// Splits at every occurrence of `separator` that starts and ends on a
// character boundary: splitting at "\n" leaves a carriage return followed by
// a line feed alone, since that pair is one character. An empty separator
// gives the whole text as the only piece.
std::vector<std::string_view> split(std::string_view text, std::string_view separator,
                                    bool omitEmpty = false);

// --- Comparison (exact, canonical equivalence) -------------------------------
// These compare whole characters: the texts are brought to NFC (skipped when
// they already are, which is the normal case) and a match must begin and end
// on character boundaries of the text searched, so "e" is not a prefix of
// "é" written as "e" + U+0301.

bool hasPrefix(std::string_view text, std::string_view prefix);
bool hasSuffix(std::string_view text, std::string_view suffix);
bool contains(std::string_view text, std::string_view part); // the empty part is contained
bool equals(std::string_view a, std::string_view b);
// The byte offset of the first match in `text`, which must already be in NFC
// (as text is once it entered through `sanitize`); the needle is brought to NFC.
std::optional<std::size_t> find(std::string_view text, std::string_view part, std::size_t from = 0);

// --- Case --------------------------------------------------------------------
// Full Unicode case mapping with the root (locale-independent) rules; results
// are in NFC. "Straße" uppercases to "STRASSE"; "İ" lowercases to "i̇".

std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
// Full case folding (for caseless matching), in NFC.
std::string caseFolded(std::string_view text);

// Caseless equality: equal after full case folding and NFC ("Straße" equals
// "STRASSE").
bool caseInsensitiveEquals(std::string_view a, std::string_view b);
// Caseless containment on character boundaries, the way the platform's
// caseless "contains" search works: the empty part is never contained.
bool caseInsensitiveContains(std::string_view text, std::string_view part);

} // namespace platform::text
