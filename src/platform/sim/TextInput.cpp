// Editing a simulated text input at its caret, as key events and the
// selected-text attribute do. The caret is the input's "AXSelectedTextRange"
// (UTF-16 units, as on the platform); an input that stores none has its caret
// at the end of its value.

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "platform/sim/DesktopInternal.h"

namespace platform::sim::internal {

namespace {

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

} // namespace

// A value of another type reads as empty text, just as a missing one does.
std::string valueOf(const Node& n) {
    auto it = n.attributes.find("AXValue");
    if (it == n.attributes.end()) return {};
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return {};
}

// The stored range is clamped to the value as it stands now, so callers can index the text with
// the result directly. With "hello", a stored {3, 10} becomes {3, 2} and {9, 4} becomes {5, 0}.
Range caretOf(const Node& n) {
    auto length = static_cast<std::int64_t>(icu::UnicodeString::fromUTF8(valueOf(n)).length());
    auto it = n.attributes.find("AXSelectedTextRange");
    const Range* r = it == n.attributes.end() ? nullptr : std::get_if<Range>(&it->second);
    if (!r) return Range{length, 0};
    std::int64_t at = std::clamp<std::int64_t>(r->location, 0, length);
    std::int64_t span = std::clamp<std::int64_t>(r->length, 0, length - at);
    return Range{at, span};
}

// Works in UTF-16 units because the caret counts in them; UTF-8 byte offsets would cut non-ASCII
// text in the wrong place. "hello" with {1, 3} selected and "a" put in becomes "hao", caret at 2.
// A zero-length range makes this a plain insertion, empty text a plain deletion.
void replaceSelectionLocked(Desktop::State& st, Node& field, const std::string& text) {
    icu::UnicodeString value = icu::UnicodeString::fromUTF8(valueOf(field));
    Range caret = caretOf(field);
    bool stored = field.attributes.count("AXSelectedTextRange") > 0;
    icu::UnicodeString inserted = icu::UnicodeString::fromUTF8(text);
    value.replace(static_cast<int32_t>(caret.location), static_cast<int32_t>(caret.length), inserted);
    st.storeLocked(field, "AXValue", utf8(value));
    // The caret follows what was put in; at the end it needs no record.
    std::int64_t after = caret.location + inserted.length();
    if (stored && after < value.length())
        field.attributes["AXSelectedTextRange"] = Range{after, 0};
    else
        field.attributes.erase("AXSelectedTextRange");
}

void deleteBackwardLocked(Desktop::State& st, Node& field) {
    Range caret = caretOf(field);
    if (caret.length > 0) {
        replaceSelectionLocked(st, field, std::string());
        return;
    }
    // Nothing stands before the caret, so the value is not stored again.
    if (caret.location == 0) return;
    icu::UnicodeString value = icu::UnicodeString::fromUTF8(valueOf(field));
    auto at = static_cast<int32_t>(caret.location);
    // One user-perceived character goes.
    UErrorCode status = U_ZERO_ERROR;
    // Character boundaries keep combined characters together: "e" followed by U+0301 is two units,
    // and both go in one step.
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    int32_t cut;
    if (U_FAILURE(status) || !it) {
        // Without an iterator the step is one code point, which still does not split a surrogate
        // pair.
        cut = value.moveIndex32(at, -1);
    } else {
        it->setText(value);
        cut = it->preceding(at);
        if (cut == icu::BreakIterator::DONE) cut = 0;
    }
    bool stored = field.attributes.count("AXSelectedTextRange") > 0;
    value.remove(cut, at - cut);
    st.storeLocked(field, "AXValue", utf8(value));
    // "abc" with the caret at 2 gives cut 1 and "ac", so {1, 0} is stored; from 3 it gives "ab"
    // with the caret at its end, and the record goes.
    if (stored && cut < value.length())
        field.attributes["AXSelectedTextRange"] = Range{cut, 0};
    else
        field.attributes.erase("AXSelectedTextRange");
}

// The length is in UTF-16 units, not in bytes of the string. An empty value gets {0, 0}.
void selectAllLocked(Node& field) {
    field.attributes["AXSelectedTextRange"] =
        Range{0, static_cast<std::int64_t>(icu::UnicodeString::fromUTF8(valueOf(field)).length())};
}

std::string selectedTextOf(const Node& n) {
    Range caret = caretOf(n);
    icu::UnicodeString value = icu::UnicodeString::fromUTF8(valueOf(n));
    return utf8(
        value.tempSubString(static_cast<int32_t>(caret.location), static_cast<int32_t>(caret.length)));
}

} // namespace platform::sim::internal
