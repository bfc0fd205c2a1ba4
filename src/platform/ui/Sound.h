#pragma once
// Named system sounds ("Pop", ...). Main thread only.

#include <string_view>

namespace platform::ui {

// Plays the named sound; false when there is no such sound.
bool playSound(std::string_view name);

} // namespace platform::ui
