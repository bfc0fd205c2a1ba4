#include "views/ChatMark.h"

#include "ax/BrandIcons.h"
#include "brands/BrandIcons.h"
#include "brands/OpticalMass.h"

MarkPicture ChatMark::picture(const Favicons::Images& siteIcons) const {
    const std::optional<std::string> brand = place.brandKey();
    if ((!brand || !BrandIcons::agents.contains(*brand)) && place.host)
        if (auto icon = siteIcons.find(*place.host); icon != siteIcons.end())
            return {icon->second, "site:" + *place.host};

    std::string key = brand ? *brand : "app:" + place.bundleID.value_or(place.appName);
    if (brand)
        if (auto image = BrandIcons::image(*brand)) return {*image, std::move(key)};
    return {place.icon, std::move(key)};
}

MarkPicture ChatMark::picture() const {
    return picture(*Favicons::shared().images());
}

platform::gfx::Node ChatMark::node(double side, const Favicons::Images& siteIcons) const {
    return draw(picture(siteIcons), side);
}

platform::gfx::Node ChatMark::draw(MarkPicture mark, double side) {
    const OpticalMass::Fix fix = OpticalMass::fix(mark.key);
    const double scale = fix.factor * OpticalMass::scale(mark.image, mark.key);
    auto frame = mark.frame({0, 0, side, side}, scale, fix.dx, fix.dy);
    return platform::gfx::Node::group(
        {0, 0, side, side}, {platform::gfx::Node::image(frame, std::move(mark.image), "mark")}, "ChatMark");
}

platform::gfx::Node ChatMark::node(double side) const {
    return node(side, *Favicons::shared().images());
}
