#pragma once
// UTF-8 decoding of one scalar at a time, shared by the text helpers. Ill-formed
// input decodes as U+FFFD over its maximal subpart (a valid lead byte with the
// valid continuation bytes that follow it, or a single invalid byte), the way
// ICU and the platform's decoders replace ill-formed sequences.

#include <cstddef>
#include <string_view>

namespace platform::text::utf8 {

struct Decoded {
    char32_t scalar = 0xFFFD;
    std::size_t length = 1; // bytes consumed, at least 1
    bool valid = false;
};

// Decodes the scalar starting at byte `i` (which must be < text.size()).
inline Decoded decode(std::string_view text, std::size_t i) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const unsigned char b0 = p[i];
    if (b0 < 0x80) return {b0, 1, true};
    std::size_t need;
    char32_t value;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        value = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        value = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        value = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return {};
    }
    std::size_t k = 1;
    for (; k <= need; ++k) {
        if (i + k >= n) return {0xFFFD, k, false};
        const unsigned char b = p[i + k];
        const unsigned char low = k == 1 ? lo : 0x80, high = k == 1 ? hi : 0xBF;
        if (b < low || b > high) return {0xFFFD, k, false};
        value = (value << 6) | (b & 0x3F);
    }
    return {value, need + 1, true};
}

// The start of the scalar that ends at byte `end` (> 0): steps back over at
// most three continuation bytes. For ill-formed input the caller checks that
// decoding from there ends exactly at `end`.
inline std::size_t previousStart(std::string_view text, std::size_t end) {
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    return start;
}

} // namespace platform::text::utf8
