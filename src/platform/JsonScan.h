#pragma once
// Following the structure of a JSON text one byte at a time without reading its
// values: whether a byte lies inside a string (escapes passed over) and how deep
// the arrays and objects around it nest. For readers that find where values
// begin and end in a text they do not parse whole (a settings file read member
// by member, a damaged tile list, the lines of a scenario's steps); the values
// themselves are read with nlohmann::json.
//
//   platform::JsonStructure scan;
//   for (std::size_t i = start; i < text.size(); ++i)
//       if (scan.feed(text[i]) == platform::JsonStructure::Byte::close && scan.depth() == 0) ...

#include <cstdint>

namespace platform {

// The whitespace JSON allows between tokens.
constexpr bool isJsonSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

class JsonStructure {
  public:
    // What a byte is to the structure.
    enum class Byte {
        inString,   // inside a string: its characters and escapes
        closeQuote, // the quote that ends a string
        openQuote,  // the quote that starts a string
        space,      // whitespace between tokens
        open,       // "[" or "{": one level deeper
        close,      // "]" or "}": one level out
        other,      // anything else between tokens ("," ":", numbers, words)
    };

    // Takes the next byte and tells what it was.
    Byte feed(char c) {
        if (inString_) {
            if (escaped_) {
                escaped_ = false;
            } else if (c == '\\') {
                escaped_ = true;
            } else if (c == '"') {
                inString_ = false;
                return Byte::closeQuote;
            }
            return Byte::inString;
        }
        if (isJsonSpace(static_cast<unsigned char>(c))) return Byte::space;
        if (c == '"') {
            inString_ = true;
            return Byte::openQuote;
        }
        if (c == '[' || c == '{') {
            ++depth_;
            return Byte::open;
        }
        if (c == ']' || c == '}') {
            --depth_;
            return Byte::close;
        }
        return Byte::other;
    }

    // Arrays and objects opened and not yet closed by the bytes taken (brackets are
    // counted, not matched: "]" closes a "{" as well).
    std::int64_t depth() const { return depth_; }
    bool inString() const { return inString_; }

  private:
    // 64 bits: no text a reader takes has 2^63 brackets, so the count cannot overflow.
    std::int64_t depth_ = 0;
    bool inString_ = false;
    bool escaped_ = false;
};

} // namespace platform
