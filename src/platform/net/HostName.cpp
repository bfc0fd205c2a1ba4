/*
 * Decides whether a text is a DNS host name and gives its ASCII form. Pure ASCII input is only
 * checked, while other input is first converted by ICU and the outcome must then pass the same
 * check, so both paths obey one set of length and character rules.
 */
#include "platform/net/HostName.h"

#include <unicode/uidna.h>

#include <algorithm>

namespace platform::net {
namespace {

constexpr std::size_t longestName = 253;
constexpr std::size_t longestLabel = 63;

bool isLetterDigitHyphen(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool isAsciiHostName(std::string_view name) {
    if (name.empty() || name.size() > longestName) return false;
    std::size_t start = 0;
    for (;;) {
        // Each pass checks one label. "a..b" yields an empty second label and a trailing dot an
        // empty last one, so both are refused.
        std::size_t dot = name.find('.', start);
        std::string_view label = name.substr(start, dot == std::string_view::npos ? name.npos : dot - start);
        if (label.empty() || label.size() > longestLabel || label.front() == '-' || label.back() == '-' ||
            !std::all_of(label.begin(), label.end(), isLetterDigitHyphen))
            return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

std::optional<std::string> idnaAscii(std::string_view host) {
    // Opened once, on first use, and shared afterwards. A failed open is remembered as null, which
    // refuses non-ASCII names from then on.
    static UIDNA* idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* made = uidna_openUTS46(UIDNA_USE_STD3_RULES | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                          UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ,
                                      &status);
        return U_SUCCESS(status) ? made : nullptr;
    }();
    if (!idna || host.size() > 4 * longestName) return std::nullopt;
    char buffer[1024];
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    int32_t length = uidna_nameToASCII_UTF8(idna, host.data(), static_cast<int32_t>(host.size()), buffer,
                                            static_cast<int32_t>(sizeof buffer), &info, &status);
    // ICU reports a bad name in info.errors while status still says success, so both are tested.
    if (U_FAILURE(status) || info.errors != 0 || length <= 0 || length > static_cast<int32_t>(sizeof buffer))
        return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(length));
}

} // namespace

std::optional<std::string> dnsHostName(std::string_view host) {
    // An empty host counts as ASCII here and is refused by the check below.
    bool ascii =
        std::all_of(host.begin(), host.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        if (!isAsciiHostName(host)) return std::nullopt;
        return std::string(host);
    }
    auto converted = idnaAscii(host);
    if (!converted || !isAsciiHostName(*converted)) return std::nullopt;
    return converted;
}

} // namespace platform::net
