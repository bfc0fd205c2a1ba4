#include "places/Place.h"
#include "platform/log.h"

std::optional<SavedPlace> Place::saved() const {
    if (!bundleID) return std::nullopt;
    std::optional<std::string> address;
    if (url) {
        address = SavedPlace::address(*url);
        if (!address)
            tileLog.log(
                "saved place: the address of %{public}s could not be kept without its user name, left out",
                appName);
        else if (*address != url->absoluteString())
            tileLog.log("saved place: left the user name and password out of %{public}s", *address);
    }
    return SavedPlace(*bundleID, appName, title, host, tab, std::move(address), sessionID, page);
}
