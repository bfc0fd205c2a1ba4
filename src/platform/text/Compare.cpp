/*
 * Orders two names with an ICU collator for the default locale, built once per thread, and falls
 * back to byte order when the collator is missing, fails or finds them equal.
 */
#include "platform/text/Compare.h"

#include <memory>
#include <string_view>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace platform::text {

namespace {

icu::Collator* standardCollator() {
    // Built on a thread's first comparison and kept, so a later change of the default locale is
    // not noticed there. A failed build is kept as null too.
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        // The POSIX locale collates by code point (capitals first); names follow the root order then.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getVariant()) == "POSIX") locale = icu::Locale::getRoot();
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status) || !made) return std::unique_ptr<icu::Collator>();
        made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        made->setAttribute(UCOL_STRENGTH, UCOL_TERTIARY, status);
        return made;
    }();
    return collator.get();
}

} // namespace

int localizedStandardCompare(std::string_view a, std::string_view b) {
    // Only identical bytes give zero.
    if (a == b) return 0;
    if (icu::Collator* collator = standardCollator()) {
        UErrorCode status = U_ZERO_ERROR;
        const auto order =
            collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                  icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        // "file01" and "file1" have equal numbers and collate alike, so they fall through to byte
        // order, where "file01" comes first.
        if (U_SUCCESS(status) && order != UCOL_EQUAL) return order == UCOL_LESS ? -1 : 1;
    }
    // Forced order: texts that collate alike still differ.
    return a < b ? -1 : 1;
}

} // namespace platform::text
