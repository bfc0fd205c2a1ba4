/*
 * Chooses a picture for a saved place from site icons, brand images and application icons, in an
 * order that depends on the brand, and draws it at a scale worked out from the picture and its
 * key. Application icons go through a process-wide cache.
 */
#include "views/PendingMark.h"

#include "ax/AppKinds.h"
#include "brands/BrandIcons.h"
#include "brands/OpticalMass.h"
#include "platform/Caches.h"
#include "platform/workspace.h"

#include <map>

using platform::gfx::Image;

namespace {

// Decoded application icons by bundle identifier; only icons found are kept, so an application
// installed later shows its icon.
std::map<std::string, Image, std::less<>>& icons() {
    static std::map<std::string, Image, std::less<>> cache;
    // As a static, this enrols the clearing function once, on the first call.
    [[maybe_unused]] static const bool enrolled =
        platform::caches::enrol("pendingMark.icons", [] { cache.clear(); });
    return cache;
}

} // namespace

Image PendingMark::applicationIcon(const std::string& bundleID) {
    auto& cache = icons();
    if (auto hit = cache.find(bundleID); hit != cache.end()) return hit->second;
    if (bundleID.empty()) return {};
    auto location = platform::Workspace::urlForApplication(bundleID);
    if (!location) return {};
    auto png = platform::Workspace::iconPNGForFile(*location);
    if (!png) return {};
    auto image = Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(png->data()), png->size()));
    if (!image || image->isEmpty()) return {};
    cache.emplace(bundleID, *image);
    return *image;
}

MarkPicture PendingMark::picture(const Favicons::Images& siteIcons) const {
    const std::optional<std::string> brand = saved.brandKey();
    // The key is settled before the picture, so a branded place showing its site's icon is still
    // sized under the brand.
    std::string key = brand ? *brand : "app:" + saved.bundleID;
    // A brand among the agents skips the site icon; other brands use their own image only when the
    // host has no icon.
    if ((!brand || !BrandIcons::agents.contains(*brand)) && saved.host)
        if (auto icon = siteIcons.find(*saved.host); icon != siteIcons.end())
            return {icon->second, std::move(key)};
    if (brand)
        if (auto image = BrandIcons::image(*brand)) return {*image, std::move(key)};
    // This last resort may be an empty image.
    return {applicationIcon(saved.bundleID), std::move(key)};
}

MarkPicture PendingMark::picture() const {
    return picture(*Favicons::shared().images());
}

platform::ui::View PendingMark::body(const Favicons::Images& siteIcons) const {
    return draw(picture(siteIcons));
}

platform::ui::View PendingMark::body() const {
    return draw(picture());
}

platform::ui::View PendingMark::draw(const MarkPicture& mark) {
    return mark.view(OpticalMass::scale(mark.image, mark.key));
}

void PendingMark::forgetIconsForTesting() {
    icons().clear();
}
