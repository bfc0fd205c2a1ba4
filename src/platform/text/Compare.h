#pragma once
// The order in which names are listed to a user, as a file browser lists them:
// by the user's language's collation, letters before their case variants only
// as a last resort, and runs of digits by their numeric value ("file9" before
// "file10"). Texts that differ at all never compare equal.
// Safe to call from several threads at once (per-thread ICU objects).

#include <string_view>

namespace platform::text {

// Negative when `a` comes first, positive when `b` does, zero for identical texts.
int localizedStandardCompare(std::string_view a, std::string_view b);

} // namespace platform::text
