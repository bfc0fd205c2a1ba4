#pragma once
// Where a byte of a text lies, for messages about files people write: "line 3, column 14".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

// "line L, column C" (both from 1; columns count bytes) of the byte at `offset`; an offset past
// the end names the place just after the last byte.
std::string linePlace(std::string_view text, std::size_t offset);

// The place a JSON parser names by the count of bytes it read when it stopped (nlohmann's
// `parse_error::byte`): the byte it stopped at.
inline std::string jsonErrorPlace(std::string_view text, std::size_t bytesRead) {
    return linePlace(text, bytesRead > 0 ? bytesRead - 1 : 0);
}

// Where reading a JSON text stops, as `jsonErrorPlace` names it: at a syntax error, or at a
// number too large to hold (1e400); none when the text reads whole.
std::optional<std::string> jsonFaultPlace(std::string_view text);

} // namespace platform::text
