/*
 * Works on UTF-8 text as user-perceived characters: it counts, cuts, searches, compares, trims and
 * case-maps, with byte offsets or views into the given text as results where no new text is
 * needed. For characters, needsBreakRules picks the route: valid text with scalars that may join
 * goes to an ICU break iterator, and everything else, ICU failure included, to a scalar walk that
 * keeps only CR LF together. Searches compare bytes and accept a hit only when both its ends are
 * character boundaries; operands are brought to NFC first unless the result is an offset into the
 * caller's text. Each thread has one break iterator, and each iteratorOver call points it at new
 * text, so one walk must end before another function that may use it is called.
 */
#include "platform/text/Text.h"

#include "platform/log.h"
#include "platform/text/Utf8.h"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace platform::text {

namespace {

// ASCII is valid UTF-8 and already in NFC, so callers use this to skip ICU altogether. The bytes
// are read as unsigned because a signed char would hold 0x80 and above as negative numbers and the
// test would miss them.
bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Logs the first failure of an ICU service once per process, so that missing
// ICU data shows up in the log without flooding it.
void logIcuFailure(const char* what, UErrorCode status) {
    // One flag serves every caller: after the first failure of any operation, later failures of
    // other operations are silent too. The exchange returns the old value, so only one of several
    // racing threads logs.
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true)) tileLog.log("text: %{public}s failed: %{public}s", what, u_errorName(status));
}

// The lambda runs once, under the thread-safe initialisation of a static, and a failure is
// remembered as null, so there is no retry. ICU owns the instance; it must not be deleted. Callers
// handle null by leaving the text unnormalised.
const icu::Normalizer2* nfcNormalizer() {
    static const icu::Normalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
        if (U_FAILURE(status)) {
            logIcuFailure("loading the NFC normaliser", status);
            return static_cast<const icu::Normalizer2*>(nullptr);
        }
        return n;
    }();
    return instance;
}

// A per-thread character break iterator (ICU break iterators are not safe to
// share between threads). Null when ICU cannot make one.
icu::BreakIterator* characterIterator() {
    // Runs once per thread, on first use. A failed creation is stored as null and not tried again
    // on that thread.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) {
            logIcuFailure("creating the character break iterator", status);
            it.reset();
        }
        return it;
    }();
    return iterator.get();
}

// Points the thread's iterator at valid UTF-8 text. The iterator keeps a
// shallow reference to the bytes: use it only while `text` lives.
icu::BreakIterator* iteratorOver(std::string_view text) {
    // A null result is a normal answer here, for a missing iterator, an oversized text or an ICU
    // error; every caller then falls back to scalar boundaries.
    icu::BreakIterator* it = characterIterator();
    if (!it || text.size() > INT32_MAX) return nullptr; // offsets come back as 32-bit
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    // An empty view may carry a null data pointer, so ICU is given a real address instead.
    static const char empty[] = "";
    utext_openUTF8(&ut, text.empty() ? empty : text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_SUCCESS(status)) it->setText(&ut, status);
    // The iterator made its own shallow clone in setText, so the local UText can be closed now;
    // the text bytes themselves were not copied.
    utext_close(&ut);
    if (U_FAILURE(status)) {
        logIcuFailure("setting break iterator text", status);
        return nullptr;
    }
    return it;
}

// Character boundaries of a text, in order, including 0 and the size. Used
// when ICU is not available: every scalar is then one character, except that
// a carriage return followed by a line feed stays one.
std::vector<std::size_t> scalarBoundaries(std::string_view text) {
    // Starting with 0 means the list is never empty and holds one entry more than there are
    // characters. "a\r\nb" gives 0, 1, 3, 4, which is three characters; an empty text gives just
    // 0.
    std::vector<std::size_t> out{0};
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            i += 2;
        else
            i += utf8::decode(text, i).length;
        out.push_back(i);
    }
    return out;
}

// True when a scalar is a character of its own whatever stands beside it,
// apart from the carriage return + line feed pair: its grapheme-cluster break
// class is Other, Control, CR or LF. Below U+0300 (before the combining marks)
// every scalar is.
bool standsAlone(char32_t c) {
    if (c < 0x300) return true;
    // Emoji are of class Other too. They join only by way of a joiner or modifier, which fails
    // this test itself, so looking at the two scalars beside an offset is enough to rule out a
    // join.
    int32_t v = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
    return v == U_GCB_OTHER || v == U_GCB_CONTROL || v == U_GCB_CR || v == U_GCB_LF;
}

// True when the text needs the full break rules: it is valid UTF-8 with a
// scalar that may join its neighbours (combining marks, joiners, emoji
// modifiers, flags, Hangul jamo, ...). Ill-formed text never does: it keeps
// its own offsets, and its scalars (and replaced bytes) count one character each.
bool needsBreakRules(std::string_view text) {
    // The scan goes on after the first joining scalar, because an ill-formed sequence further
    // along still turns the answer to false.
    bool joining = false;
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        utf8::Decoded d = utf8::decode(text, i);
        if (!d.valid) return false;
        if (!joining && !standsAlone(d.scalar)) joining = true;
        i += d.length;
    }
    return joining;
}

// All boundaries of a text (0 and the size included).
std::vector<std::size_t> boundaries(std::string_view text) {
    if (!needsBreakRules(text)) return scalarBoundaries(text);
    icu::BreakIterator* it = iteratorOver(text);
    if (!it) return scalarBoundaries(text);
    std::vector<std::size_t> out;
    for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next())
        out.push_back(static_cast<std::size_t>(b));
    return out;
}

// Kind 0 lowercases, 1 uppercases and any other value case-folds. Ill-formed input is repaired
// first, and if ICU fails or the text is too large, the repaired text comes back unmapped. The
// result can differ in length from the input ("ß" uppercases to "SS"), so offsets must not be
// carried over.
std::string mapCase(std::string_view text, int kind) {
    std::string validStorage;
    std::string_view source = text;
    if (!isValidUtf8(text)) {
        validStorage = validUtf8(text);
        source = validStorage;
    }
    if (isAscii(source)) {
        std::string out(source);
        for (char& c : out) {
            // For ASCII, folding and lowercasing are the same, so kinds 0 and 2 share the second
            // branch: "Ab1" becomes "AB1" for kind 1 and "ab1" otherwise.
            if (kind == 1) {
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            } else if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return out;
    }
    if (source.size() > INT32_MAX) return std::string(source); // more than ICU takes at once
    std::string mapped;
    mapped.reserve(source.size());
    icu::StringByteSink<std::string> sink(&mapped, static_cast<int32_t>(source.size()));
    UErrorCode status = U_ZERO_ERROR;
    icu::StringPiece piece(source.data(), static_cast<int32_t>(source.size()));
    switch (kind) {
    case 0:
        // The empty locale is the root locale, so the result does not depend on the system
        // language: "I" becomes "i" even on a Turkish system.
        icu::CaseMap::utf8ToLower("", 0, piece, sink, nullptr, status);
        break;
    case 1:
        icu::CaseMap::utf8ToUpper("", 0, piece, sink, nullptr, status);
        break;
    default:
        icu::CaseMap::utf8Fold(U_FOLD_CASE_DEFAULT, piece, sink, nullptr, status);
        break;
    }
    if (U_FAILURE(status)) {
        logIcuFailure("case mapping", status);
        return std::string(source);
    }
    // Case mapping can leave text that is not in NFC. Restoring it here lets callers compare
    // mapped texts byte by byte.
    return isNfc(mapped) ? mapped : nfc(mapped);
}

// Brings a text to NFC only when it is not already: `storage` receives the
// normalised copy when one is needed.
std::string_view asNfc(std::string_view text, std::string& storage) {
    // The returned view points into either `text` or `storage`, so both must outlive it.
    // Ill-formed text is never reported as NFC and so comes back as a repaired copy.
    if (isNfc(text)) return text;
    storage = nfc(text);
    return storage;
}

// Finds `part` byte for byte, then rejects hits that cut a character. Searching "e" in "e" +
// U+0301 hits at 0, but offset 1 lies inside the character, so nothing is found. An empty part
// matches at `from` itself if that is a boundary, the end of the text included.
std::optional<std::size_t> findOnBoundaries(std::string_view text, std::string_view part, std::size_t from) {
    if (from > text.size()) return std::nullopt;
    if (part.empty()) return isGraphemeBoundary(text, from) ? std::optional<std::size_t>(from) : std::nullopt;
    for (std::size_t pos = text.find(part, from); pos != std::string_view::npos;
         pos = text.find(part, pos + 1)) {
        if (isGraphemeBoundary(text, pos) && isGraphemeBoundary(text, pos + part.size())) return pos;
    }
    return std::nullopt;
}

} // namespace

// --- UTF-8 and normalisation --------------------------------------------------

bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        utf8::Decoded d = utf8::decode(bytes, i);
        if (!d.valid) return false;
        i += d.length;
    }
    return true;
}

std::string validUtf8(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    // A replacement character takes three bytes, so the output can outgrow the input; the extra
    // room covers a few replacements without reallocating.
    out.reserve(bytes.size() + 8);
    std::size_t i = 0;
    while (i < bytes.size()) {
        utf8::Decoded d = utf8::decode(bytes, i);
        if (d.valid)
            out.append(bytes.substr(i, d.length));
        else
            out.append("\xEF\xBF\xBD");
        i += d.length;
    }
    return out;
}

std::u32string decodeUtf8(std::string_view bytes) {
    std::u32string out;
    // A scalar takes at least one byte, so the byte count is an upper bound. Ill-formed sequences
    // also add one element each, with the scalar that decode reports for them.
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        utf8::Decoded d = utf8::decode(bytes, i);
        out.push_back(d.scalar);
        i += d.length;
    }
    return out;
}

void appendUtf8(std::string& out, char32_t c) {
    // Surrogates and values above U+10FFFF have no UTF-8 form. Replacing them first keeps the
    // output well-formed whatever is passed in.
    if (c >= 0xD800 && (c <= 0xDFFF || c > 0x10FFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // Four bits go in the lead byte and six in each of the two that follow: U+20AC gives
        // 0xE0|0x2, 0x80|0x02, 0x80|0x2C, that is E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string encodeUtf8(std::u32string_view scalars) {
    std::string out;
    out.reserve(scalars.size());
    for (char32_t c : scalars)
        appendUtf8(out, c);
    return out;
}

bool isNfc(std::string_view text) {
    if (isAscii(text)) return true;
    // False here does not promise that nfc will change the text: ill-formed text gets repaired
    // there, while valid text too large for ICU comes back as it is.
    if (!isValidUtf8(text) || text.size() > INT32_MAX) return false;
    const icu::Normalizer2* n = nfcNormalizer();
    if (!n) return true; // nothing to normalise with: take the text as it is
    UErrorCode status = U_ZERO_ERROR;
    UBool normal =
        n->isNormalizedUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), status);
    return U_SUCCESS(status) && normal;
}

std::string nfc(std::string_view text) {
    if (isAscii(text)) return std::string(text);
    // Repair comes before normalising, and each failure below returns this repaired copy, so the
    // result is valid UTF-8 in every case. "e" + U+0301 (65 CC 81) becomes U+00E9 (C3 A9), so
    // offsets into the input do not fit the result.
    std::string valid = validUtf8(text);
    const icu::Normalizer2* n = nfcNormalizer();
    if (!n || valid.size() > INT32_MAX) return valid;
    icu::StringPiece piece(valid.data(), static_cast<int32_t>(valid.size()));
    UErrorCode status = U_ZERO_ERROR;
    if (n->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return valid;
    // ICU functions do nothing when handed a failed status, so an error from the check above must
    // be cleared before normalising.
    status = U_ZERO_ERROR;
    std::string out;
    out.reserve(valid.size());
    icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(valid.size()));
    n->normalizeUTF8(0, piece, sink, nullptr, status);
    if (U_FAILURE(status)) {
        logIcuFailure("NFC normalisation", status);
        return valid;
    }
    return out;
}

std::string sanitize(std::string_view bytes) {
    // One call is enough, since nfc replaces ill-formed sequences before it normalises.
    return nfc(bytes);
}

// --- Characters ----------------------------------------------------------------

std::size_t graphemeCount(std::string_view text) {
    // This route counts without building a list of boundaries; the counter goes up once per step,
    // whether the step is one scalar or a CR LF pair.
    if (!needsBreakRules(text)) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < text.size(); ++count) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                i += 2;
            else
                i += utf8::decode(text, i).length;
        }
        return count;
    }
    icu::BreakIterator* it = iteratorOver(text);
    if (!it) return scalarBoundaries(text).size() - 1;
    std::size_t count = 0;
    // first() goes to offset 0, which is not counted; each next() then reaches the end of one
    // character.
    it->first();
    while (it->next() != icu::BreakIterator::DONE)
        ++count;
    return count;
}

std::vector<std::string_view> graphemes(std::string_view text) {
    // Neighbouring boundaries enclose one character, so the views join up to the whole text
    // without gaps. An empty text has the single boundary 0 and gives no views.
    std::vector<std::size_t> b = boundaries(text);
    std::vector<std::string_view> out;
    out.reserve(b.size());
    for (std::size_t i = 1; i < b.size(); ++i)
        out.push_back(text.substr(b[i - 1], b[i] - b[i - 1]));
    return out;
}

// A count beyond the number of characters gives the whole text.
std::string_view graphemePrefix(std::string_view text, std::size_t count) {
    if (count == 0) return text.substr(0, 0);
    if (!needsBreakRules(text)) {
        std::size_t i = 0;
        for (std::size_t n = 0; n < count && i < text.size(); ++n) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                i += 2;
            else
                i += utf8::decode(text, i).length;
        }
        return text.substr(0, i);
    }
    if (icu::BreakIterator* it = iteratorOver(text)) {
        it->first();
        // Holds the last real boundary, because DONE is negative and must not reach substr. For
        // "e" + U+0301 + "x" and a count of 1, next() gives 3, so the prefix is three bytes.
        int32_t end = 0;
        for (std::size_t n = 0; n < count; ++n) {
            int32_t next = it->next();
            if (next == icu::BreakIterator::DONE) break;
            end = next;
        }
        return text.substr(0, static_cast<std::size_t>(end));
    }
    std::vector<std::size_t> b = scalarBoundaries(text);
    return text.substr(0, b[std::min(count, b.size() - 1)]);
}

std::string_view graphemeSuffix(std::string_view text, std::size_t count) {
    // The empty view sits at the end of the text, not at its start, so its position still makes
    // sense to the caller.
    if (count == 0) return text.substr(text.size());
    if (needsBreakRules(text)) {
        if (icu::BreakIterator* it = iteratorOver(text)) {
            // Walks backwards from the end, so only the characters asked for are visited. DONE
            // means the start was reached and leaves the whole text as the suffix.
            int32_t start = it->last();
            for (std::size_t n = 0; n < count; ++n) {
                int32_t previous = it->previous();
                if (previous == icu::BreakIterator::DONE) break;
                start = previous;
            }
            return text.substr(static_cast<std::size_t>(start));
        }
    }
    std::vector<std::size_t> b = scalarBoundaries(text);
    std::size_t characters = b.size() - 1;
    // With boundaries 0, 1, 3, 4 for "a\r\nb" and a count of 2, this is b[3 - 2] = 1, so the
    // suffix is "\r\nb". The min keeps a large count from wrapping below zero.
    return text.substr(b[characters - std::min(count, characters)]);
}

std::string_view dropGraphemePrefix(std::string_view text, std::size_t count) {
    // Prefix and remainder always add up to the text; a count past the end leaves an empty view.
    return text.substr(graphemePrefix(text, count).size());
}

std::string_view dropGraphemeSuffix(std::string_view text, std::size_t count) {
    return text.substr(0, text.size() - graphemeSuffix(text, count).size());
}

bool isGraphemeBoundary(std::string_view text, std::size_t offset) {
    // The tests run from cheapest to dearest. Both ends are boundaries, even in an empty text, and
    // offsets past the end are not.
    if (offset == 0 || offset == text.size()) return true;
    if (offset > text.size()) return false;
    auto before = static_cast<unsigned char>(text[offset - 1]);
    auto at = static_cast<unsigned char>(text[offset]);
    if (before < 0x80 && at < 0x80) return !(before == '\r' && at == '\n');
    // Validity is settled before the continuation byte test below, because in ill-formed text a
    // stray continuation byte can be a character of its own.
    if (!isValidUtf8(text)) {
        std::vector<std::size_t> b = scalarBoundaries(text);
        return std::binary_search(b.begin(), b.end(), offset);
    }
    if ((at & 0xC0) == 0x80) return false; // inside a scalar
    // Between two scalars that stand alone the answer needs no context.
    char32_t previous = utf8::decode(text, utf8::previousStart(text, offset)).scalar;
    char32_t next = utf8::decode(text, offset).scalar;
    if (standsAlone(previous) && standsAlone(next)) return !(previous == '\r' && next == '\n');
    // This moves the thread's iterator to `text`, so this function must not be called in the
    // middle of another walk with it.
    if (icu::BreakIterator* it = iteratorOver(text)) return it->isBoundary(static_cast<int32_t>(offset));
    // Without ICU every scalar edge counts as a boundary; the CR LF pair was already ruled out by
    // the ASCII test above.
    return true;
}

std::optional<char32_t> firstScalar(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return utf8::decode(text, 0).scalar;
}

bool isLetter(char32_t c) {
    // The Alphabetic property is wider than the letter categories: it also covers letter-like
    // numbers such as the Roman numeral U+2160.
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool isNumber(char32_t c) {
    // Any numeric type counts, not just decimal digits: U+00BD (one half) and the ideograph U+4E09
    // (three) do too. The latter is also a letter, so the two tests do not exclude each other.
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool characterIsLetter(std::string_view character) {
    // The first scalar decides for the whole character, so "e" with a combining accent is a
    // letter. An empty view gives false.
    auto c = firstScalar(character);
    return c && isLetter(*c);
}

bool characterIsNumber(std::string_view character) {
    auto c = firstScalar(character);
    return c && isNumber(*c);
}

// --- Scalar sets -----------------------------------------------------------------

bool isBlank(char32_t c) {
    // U+0009 and General Category Zs (a small set, stable across Unicode versions).
    switch (c) {
    case 0x0009:
    case 0x0020:
    case 0x00A0:
    case 0x1680:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        // The range stops before U+200B, the zero width space, which is a format character and not
        // a space separator.
        return c >= 0x2000 && c <= 0x200A;
    }
}

bool isNewline(char32_t c) {
    return (c >= 0x000A && c <= 0x000D) || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

// The two sets together are exactly Unicode White_Space, the same set that \s matches in Regex.
bool isWhitespaceOrNewline(char32_t c) {
    return isBlank(c) || isNewline(c);
}

std::string_view trimLeading(std::string_view text, ScalarSet set) {
    std::size_t i = 0;
    while (i < text.size()) {
        utf8::Decoded d = utf8::decode(text, i);
        // Ill-formed bytes end the trimming even if the set contains U+FFFD. The test is on
        // scalars, not characters: a space is removed even when a combining mark follows it.
        if (!d.valid || !set.contains(d.scalar)) break;
        i += d.length;
    }
    return text.substr(i);
}

std::string_view trimTrailing(std::string_view text, ScalarSet set) {
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t start = utf8::previousStart(text, end);
        utf8::Decoded d = utf8::decode(text, start);
        // The decoded scalar must end exactly at `end`. With stray bytes behind a complete scalar,
        // the sequence found could stop short of it, and trimming would then drop bytes that were
        // never tested.
        if (!d.valid || start + d.length != end || !set.contains(d.scalar)) break;
        end = start;
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text, ScalarSet set) {
    return trimTrailing(trimLeading(text, set), set);
}

bool consistsOf(std::string_view text, ScalarSet set) {
    // True for an empty text; false as soon as there is an ill-formed sequence.
    return trimLeading(text, set).empty();
}

// With empty pieces kept, n separators give n + 1 pieces: ",a,,b" split at commas gives "", "a",
// "", "b", and with omitEmpty just "a", "b". Ill-formed bytes never separate and stay in their
// piece.
std::vector<std::string_view> split(std::string_view text, ScalarSet set, bool omitEmpty) {
    std::vector<std::string_view> out;
    std::size_t pieceStart = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        utf8::Decoded d = utf8::decode(text, i);
        if (d.valid && set.contains(d.scalar)) {
            if (!omitEmpty || i > pieceStart) out.push_back(text.substr(pieceStart, i - pieceStart));
            pieceStart = i + d.length;
        }
        i += d.length;
    }
    if (!omitEmpty || text.size() > pieceStart) out.push_back(text.substr(pieceStart));
    return out;
}

// Unlike the set overload, this one splits only on character boundaries: "a\r\nb" is not split by
// "\n", since that byte lies inside the CR LF character, while a set holding "\n" gives "a\r" and
// "b". Text and separator are compared as they are, without normalising. An empty separator leaves
// the text in one piece.
std::vector<std::string_view> split(std::string_view text, std::string_view separator, bool omitEmpty) {
    std::vector<std::string_view> out;
    if (separator.empty()) {
        if (!omitEmpty || !text.empty()) out.push_back(text);
        return out;
    }
    std::size_t pieceStart = 0;
    std::size_t from = 0;
    while (auto pos = findOnBoundaries(text, separator, from)) {
        if (!omitEmpty || *pos > pieceStart) out.push_back(text.substr(pieceStart, *pos - pieceStart));
        pieceStart = *pos + separator.size();
        from = pieceStart;
    }
    if (!omitEmpty || text.size() > pieceStart) out.push_back(text.substr(pieceStart));
    return out;
}

// --- Comparison -------------------------------------------------------------------

bool hasPrefix(std::string_view text, std::string_view prefix) {
    std::string textStorage, prefixStorage;
    std::string_view t = asNfc(text, textStorage), p = asNfc(prefix, prefixStorage);
    // A prefix longer than the text makes substr return a shorter piece, so the comparison fails.
    // The boundary test keeps "e" from being a prefix of "e" with a combining mark that has no
    // composed form.
    return t.substr(0, p.size()) == p && isGraphemeBoundary(t, p.size());
}

bool hasSuffix(std::string_view text, std::string_view suffix) {
    std::string textStorage, suffixStorage;
    std::string_view t = asNfc(text, textStorage), s = asNfc(suffix, suffixStorage);
    // The size test must come first: the unsigned subtraction would wrap for a suffix longer than
    // the text.
    return s.size() <= t.size() && t.substr(t.size() - s.size()) == s &&
           isGraphemeBoundary(t, t.size() - s.size());
}

bool contains(std::string_view text, std::string_view part) {
    std::string textStorage, partStorage;
    // Only the yes or no leaves this function, since the offset may refer to the normalised copy.
    // An empty part is contained in every text.
    return findOnBoundaries(asNfc(text, textStorage), asNfc(part, partStorage), 0).has_value();
}

bool equals(std::string_view a, std::string_view b) {
    // Equal bytes settle it without normalising. Otherwise C3 A9 and 65 CC 81 compare equal, as
    // both become U+00E9.
    if (a == b) return true;
    std::string aStorage, bStorage;
    return asNfc(a, aStorage) == asNfc(b, bStorage);
}

// Only `part` is normalised, because the offset must fit the caller's own text. Decomposed text
// therefore does not match a composed part here, though contains would find it; pass NFC text for
// the same answer.
std::optional<std::size_t> find(std::string_view text, std::string_view part, std::size_t from) {
    std::string partStorage;
    return findOnBoundaries(text, asNfc(part, partStorage), from);
}

// --- Case -------------------------------------------------------------------------

std::string lowercased(std::string_view text) {
    return mapCase(text, 0);
}
std::string uppercased(std::string_view text) {
    return mapCase(text, 1);
}
std::string caseFolded(std::string_view text) {
    return mapCase(text, 2);
}

bool caseInsensitiveEquals(std::string_view a, std::string_view b) {
    // Full folding can turn one letter into two, so "Straße" equals "STRASSE": both fold to
    // "strasse".
    return caseFolded(a) == caseFolded(b);
}

bool caseInsensitiveContains(std::string_view text, std::string_view part) {
    // An empty part is never found here, unlike in contains.
    if (part.empty()) return false;
    std::string folded = caseFolded(text);
    // The folded part is a temporary that lives until the end of this expression, long enough for
    // the search. Character boundaries are those of the folded text.
    return findOnBoundaries(folded, caseFolded(part), 0).has_value();
}

} // namespace platform::text
