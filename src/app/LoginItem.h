#pragma once
// LoginItem: the application opens at login, registered once per installation.
//
// `enableOnce` registers the main application with the system's login-item
// service unless it did so before: once the item is enabled or waits for the
// user's approval, "loginItemOffered" is set and the application never
// registers it again, so a user who removes the item keeps it removed. A
// registration that fails leaves the key unset, and the next launch tries
// again. Main thread only.

#include <string>
#include <string_view>

#include "platform/defaults.h"

class LoginItem {
  public:
    // The user-defaults key set once the item has been offered.
    static constexpr std::string_view offeredKey = "loginItemOffered";

    // Registers the login item unless it was offered before (see above).
    static void enableOnce(platform::Defaults& defaults = platform::Defaults::standard());

    // The item's state as a word, read afresh: "not_registered", "enabled",
    // "requires_approval", "not_found" or "unknown".
    static std::string statusName();
};
