#pragma once
// The login-item service for the main application: whether it opens at login,
// and registering it. Main thread only.

#include <string>

namespace platform::ui {

class LoginService {
  public:
    enum class Status : int { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };
    static Status status();
    // False (with the reason in `error`, when given) when the service refuses.
    static bool registerMainApp(std::string* error = nullptr);
    static bool unregisterMainApp(std::string* error = nullptr);
};

} // namespace platform::ui
