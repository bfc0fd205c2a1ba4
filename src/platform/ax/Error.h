#pragma once
// The accessibility error codes, with the platform's numeric values.

#include <cstdint>

namespace platform::ax {

enum class Error : std::int32_t {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidUIElement = -25202,
    invalidUIElementObserver = -25203,
    cannotComplete = -25204,
    attributeUnsupported = -25205,
    actionUnsupported = -25206,
    notificationUnsupported = -25207,
    notImplemented = -25208,
    notificationAlreadyRegistered = -25209,
    notificationNotRegistered = -25210,
    apiDisabled = -25211,
    noValue = -25212,
    parameterizedAttributeUnsupported = -25213,
    notEnoughPrecision = -25214,
};

inline std::int32_t code(Error e) {
    return static_cast<std::int32_t>(e);
}

// The platform's name of a code ("kAXErrorInvalidUIElement"); "unknown" for
// a value outside the table.
const char* name(Error e);

} // namespace platform::ax
