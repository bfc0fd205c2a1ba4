#pragma once
// Private window-server services, looked up at run time. Where they are
// missing the answer is none and the feature that needs them is skipped.

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::ui::windowServer {

// Sets a boolean property of this process's window-server connection (such as
// "SetsCursorInBackground"); the call's status, or none when the private
// functions are missing.
std::optional<std::int32_t> setConnectionProperty(std::string_view key, bool value);

} // namespace platform::ui::windowServer
