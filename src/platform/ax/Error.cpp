/*
 * Turns an error code into its platform name through a switch over the enumerators. The results
 * are string literals, so callers may keep the pointer and must not free it.
 */
#include "platform/ax/Error.h"

namespace platform::ax {

const char* name(Error e) {
    // There is no default case, so compilers that check enum switches can warn when a new
    // enumerator has no name here.
    switch (e) {
    case Error::success:
        return "kAXErrorSuccess";
    case Error::failure:
        return "kAXErrorFailure";
    case Error::illegalArgument:
        return "kAXErrorIllegalArgument";
    case Error::invalidUIElement:
        return "kAXErrorInvalidUIElement";
    case Error::invalidUIElementObserver:
        return "kAXErrorInvalidUIElementObserver";
    case Error::cannotComplete:
        return "kAXErrorCannotComplete";
    case Error::attributeUnsupported:
        return "kAXErrorAttributeUnsupported";
    case Error::actionUnsupported:
        return "kAXErrorActionUnsupported";
    case Error::notificationUnsupported:
        return "kAXErrorNotificationUnsupported";
    case Error::notImplemented:
        return "kAXErrorNotImplemented";
    case Error::notificationAlreadyRegistered:
        return "kAXErrorNotificationAlreadyRegistered";
    case Error::notificationNotRegistered:
        return "kAXErrorNotificationNotRegistered";
    case Error::apiDisabled:
        return "kAXErrorAPIDisabled";
    case Error::noValue:
        return "kAXErrorNoValue";
    case Error::parameterizedAttributeUnsupported:
        return "kAXErrorParameterizedAttributeUnsupported";
    case Error::notEnoughPrecision:
        return "kAXErrorNotEnoughPrecision";
    }
    // Reached by a number cast to Error without a matching enumerator, such as -1, which the fixed
    // underlying type allows.
    return "unknown";
}

} // namespace platform::ax
