/*
 * Asks the window server for the property and returns nothing, so a missing call or any returned
 * status shows only in the log.
 */
#include "app/BackgroundCursor.h"

#include "platform/log.h"
#include "platform/ui/PrivateServices.h"

namespace BackgroundCursor {

void enable() {
    const auto status = platform::ui::windowServer::setConnectionProperty("SetsCursorInBackground", true);
    if (!status) {
        tileLog.log("background cursor: not available");
        return;
    }
    tileLog.log("background cursor: status=%{public}d", *status);
}

} // namespace BackgroundCursor
