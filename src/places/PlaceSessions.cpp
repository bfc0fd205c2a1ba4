// The session cache's questions about a pinned place: they read the place
// record, so they are defined beside it and declared with the cache.
#include "chat/SessionCache.h"

#include "ax/TabsNames.h"
#include "brands/BrandIcons.h"
#include "places/Place.h"

bool SessionCache::readsTranscript(const Place& place) {
    if (!place.tab) return false;
    const auto& bundleID = place.bundleID;
    if (BrandIcons::isTerminal(bundleID) || BrandIcons::isMessenger(bundleID) ||
        BrandIcons::isBrowser(bundleID) || BrandIcons::isWarp(bundleID))
        return false;
    if (!place.tabElement) return false;
    return Tabs::isTab(*place.tabElement);
}

bool SessionCache::mayBeClaude(const Place& place) {
    if (place.sessionID && !place.sessionID->empty()) return true;
    if (readsTranscript(place)) return true;
    if (!BrandIcons::isTerminal(place.bundleID)) return false;
    // The mark taken when the terminal tab was pinned, else the key of the
    // window title followed by the tab name. Claude Code's own marks in the
    // title (the idle ✳, the half circles) give "claudecode", the same
    // assistant as "claude".
    const auto isClaude = [](std::string_view key) { return BrandIcons::art(key) == "claude"; };
    if (place.pinnedMark) return isClaude(*place.pinnedMark);
    const std::string title = place.tab ? place.title + " " + *place.tab : place.title;
    const auto key = BrandIcons::key(place.appName, place.bundleID, title);
    return key && isClaude(*key);
}
