/*
 * Turns a live place into the record that can be stored, leaving out its process, window and
 * element handles, and words a note when a user name or password had to be dropped from its
 * address.
 */
#include "places/Place.h"

std::optional<SavedPlace> Place::saved() const {
    // A record cannot be made without a bundle identifier, so such a place is not saved.
    if (!bundleID) return std::nullopt;
    std::optional<std::string> address;
    if (url) address = SavedPlace::address(*url);
    return SavedPlace(*bundleID, appName, title, host, tab, std::move(address), sessionID, page);
}

std::optional<std::string> Place::savedAddressNote() const {
    if (!url || (!url->user() && !url->password())) return std::nullopt;
    if (!SavedPlace::address(*url))
        return "saved place: the address of " + appName +
               " could not be kept without its user name, left out";
    std::string host = url->host().value_or("");
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return "saved place: left the user name and password out of " + url->scheme() + "://" + host +
           std::string(url->encodedPath());
}
