// The login item: registered once, its state named for the launch event.

#include "app/LoginItem.h"

#include "platform/log.h"
#include "platform/ui/LoginService.h"

namespace {

using Status = platform::ui::LoginService::Status;

// Enabled, or waiting for the user's approval: either way the item was offered.
bool offered(Status status) {
    return status == Status::enabled || status == Status::requiresApproval;
}

} // namespace

void LoginItem::enableOnce(platform::Defaults& defaults) {
    if (defaults.getBool(offeredKey).value_or(false)) return;
    if (!offered(platform::ui::LoginService::status())) {
        // An error is not acted on: the state read below decides.
        std::string error;
        if (!platform::ui::LoginService::registerMainApp(&error))
            tileLog.log("login item: not registered (%{public}s)", error);
    }
    if (offered(platform::ui::LoginService::status())) defaults.setBool(offeredKey, true);
}

std::string LoginItem::statusName() {
    switch (platform::ui::LoginService::status()) {
    case Status::notRegistered:
        return "not_registered";
    case Status::enabled:
        return "enabled";
    case Status::requiresApproval:
        return "requires_approval";
    case Status::notFound:
        return "not_found";
    }
    return "unknown";
}
