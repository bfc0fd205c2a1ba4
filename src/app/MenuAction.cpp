/*
 * Wraps closures in menu items and renders the small pictures shown beside menu rows. A place's
 * mark is looked up first, brand before application icon, then given its optical scale and redrawn
 * in a fixed frame. The check mark ends in the same drawing helper, so both kinds of picture share
 * one size and line up in a column.
 */
#include "app/MenuAction.h"

#include <span>
#include <utility>

#include "brands/BrandIcons.h"
#include "brands/OpticalMass.h"
#include "platform/gfx/DisplayList.h"
#include "platform/gfx/Renderer.h"
#include "platform/workspace.h"

using platform::gfx::Image;
using platform::gfx::Rect;
using platform::gfx::Size;

// The item receives its own copy of the closure here, so assigning the public `run` later changes
// what `fire` does but not what choosing the item does. The body reads `this->run` because the
// parameter has already been moved from.
MenuAction::MenuAction(std::string title, std::string key, Run run)
    : run(std::move(run)), item_(platform::ui::MenuItem::make(std::move(title), {}, std::move(key))) {
    // The item keeps the closure; the action object itself is not needed by the item.
    item_->setAction([run = this->run] {
        // Calling an empty std::function throws, so an item without a closure does nothing when
        // chosen.
        if (run) run();
    });
}

void MenuAction::fire() const {
    if (run) run();
}

namespace {

constexpr Size markSize{18, 16};
constexpr double markSide = 16;

// `image` drawn into an 18 × 16 pt picture at twice its points, in `frame`.
std::optional<Image> drawnMark(const Image& image, Rect frame) {
    platform::gfx::DisplayList list;
    list.size = markSize;
    list.add(platform::gfx::Node::image(frame, image));
    auto out = platform::gfx::render(list, 2);
    if (!out) return std::nullopt;
    // The picture holds twice as many pixels as points; its size is stated in points so that it is
    // shown at 18 × 16.
    out->setSize(markSize);
    return out;
}

std::optional<Image> applicationIcon(const std::optional<std::string>& bundleID) {
    if (!bundleID) return std::nullopt;
    const auto url = platform::Workspace::urlForApplication(*bundleID);
    if (!url) return std::nullopt;
    const auto png = platform::Workspace::iconPNGForFile(*url);
    if (!png) return std::nullopt;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(png->data());
    return Image::decode(std::span<const std::uint8_t>(bytes, png->size()));
}

} // namespace

std::optional<Image> menuIcon(std::string_view appName, const std::optional<std::string>& bundleID,
                              std::string_view title) {
    const auto brand = BrandIcons::key(appName, bundleID, title);
    std::optional<Image> picture;
    if (brand) picture = BrandIcons::image(*brand);
    if (!picture) picture = applicationIcon(bundleID);
    if (!picture) return std::nullopt;

    const std::string key = brand ? *brand : "app:" + (bundleID ? *bundleID : std::string(appName));
    const double s = OpticalMass::scale(*picture, key);
    const double side = markSide * s;
    // Centres the scaled mark: a scale of 0.75 gives side 12 and offset 2, while 1.25 gives side
    // 20 and offset -2, overhanging the square evenly.
    const double o = (markSide - side) / 2;
    return drawnMark(*picture, Rect(o, o, side, side));
}

const Image& checkmark() {
    static const Image mark = [] {
        const Image system = platform::ui::MenuItem::onStateTemplateImage();
        const Size size = system.isEmpty() ? Size{14, 13} : system.size();
        // With the fallback size the mark lies at x 1, y 1.5.
        return drawnMark(system, Rect(1, (markSize.height - size.height) / 2, size.width, size.height))
            .value_or(Image());
    }();
    return mark;
}
