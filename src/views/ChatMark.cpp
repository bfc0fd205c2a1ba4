/*
 * Picks a live place's picture together with the key that sizes it, then scales and shifts the
 * picture by the corrections found under that key; the overloads without icons read the shared
 * favicons first.
 */
#include "views/ChatMark.h"

#include "ax/AppKinds.h"
#include "brands/BrandIcons.h"
#include "brands/OpticalMass.h"

MarkPicture ChatMark::picture(const Favicons::Images& siteIcons) const {
    const std::optional<std::string> brand = place.brandKey();
    if ((!brand || !BrandIcons::agents.contains(*brand)) && place.host)
        if (auto icon = siteIcons.find(*place.host); icon != siteIcons.end())
            return {icon->second, "site:" + *place.host};

    // A brand that has no picture of its own shows the application's icon but is still sized under
    // the brand key.
    std::string key = brand ? *brand : "app:" + place.bundleID.value_or(place.appName);
    if (brand)
        if (auto image = BrandIcons::image(*brand)) return {*image, std::move(key)};
    return {place.icon, std::move(key)};
}

MarkPicture ChatMark::picture() const {
    return picture(*Favicons::shared().images());
}

platform::ui::View ChatMark::body(const Favicons::Images& siteIcons) const {
    return draw(picture(siteIcons));
}

platform::ui::View ChatMark::body() const {
    return draw(picture());
}

platform::ui::View ChatMark::draw(const MarkPicture& mark) {
    const OpticalMass::Fix fix = OpticalMass::fix(mark.key);
    return mark.view(fix.factor * OpticalMass::scale(mark.image, mark.key), fix.dx, fix.dy);
}
