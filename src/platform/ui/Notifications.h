#pragma once
// Tokens of notification observers. Adding an observer gives a token; handing
// the token back removes it. A token is never reused within a process.

#include <cstdint>

namespace platform::ui {

using ObserverToken = std::uint64_t;

} // namespace platform::ui
