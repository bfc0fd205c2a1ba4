/*
 * Builds place records and supplies their one-line label and their application icon. iconOf looks
 * in the shared map Place::icons first and asks the application only on a miss, then stores what
 * it got. It returns a copy, so a place keeps its icon when the map is emptied.
 */
#include "places/Place.h"

#include "platform/Caches.h"

#include <span>
#include <utility>

Place::Place(platform::Pid pid, std::string appName, std::optional<std::string> bundleID,
             platform::gfx::Image icon, platform::ax::Element window, std::string title)
    : pid(pid), appName(std::move(appName)), bundleID(std::move(bundleID)), icon(std::move(icon)),
      window(std::move(window)), title(std::move(title)) {}

// Several parameters share a type, and sessionID and pinnedMark even stand side by side, so
// swapped arguments would compile without complaint.
Place::Place(bool shownVerified, platform::Pid pid, std::string appName, std::optional<std::string> bundleID,
             platform::gfx::Image icon, std::optional<std::string> host, platform::ax::Element window,
             std::optional<platform::ax::Element> field, std::string title, std::optional<std::string> tab,
             std::optional<platform::ax::Element> tabElement, std::optional<std::string> page,
             std::optional<platform::Url> url, std::optional<std::string> sessionID,
             std::optional<std::string> pinnedMark)
    : shownVerified(shownVerified), pid(pid), appName(std::move(appName)), bundleID(std::move(bundleID)),
      icon(std::move(icon)), host(std::move(host)), window(std::move(window)), field(std::move(field)),
      title(std::move(title)), tab(std::move(tab)), tabElement(std::move(tabElement)), page(std::move(page)),
      url(std::move(url)), sessionID(std::move(sessionID)), pinnedMark(std::move(pinnedMark)) {}

namespace {
// The value is not read; initialising it is what registers the function that empties the icon map.
[[maybe_unused]] const bool iconsEnrolled =
    platform::caches::enrol("place.icons", [] { Place::icons.clear(); });
}

std::string Place::label() const {
    if (title.empty()) return appName;
    return appName + " \u2013 " + title;
}

platform::gfx::Image Place::iconOf(const platform::RunningApplication& app) {
    const platform::Pid pid = app.processIdentifier();
    if (auto cached = icons.find(pid); cached != icons.end()) return cached->second;
    // An icon that is missing or cannot be decoded gives the empty image.
    platform::gfx::Image image;
    if (auto png = app.iconPNG()) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(png->data());
        if (auto decoded = platform::gfx::Image::decode(std::span<const std::uint8_t>(bytes, png->size()))) {
            image = std::move(*decoded);
        }
    }
    // The empty image is stored as well, so an application without a usable icon is not asked and
    // decoded again on each call while its entry lasts.
    icons.emplace(pid, image);
    return image;
}
