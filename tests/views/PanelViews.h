#pragma once
// Helpers of the tile-panel view tests: finding a view by its id in a built tree, and the places and
// pictures the panels show.

#include "places/Place.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/DisplayList.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Renderer.h"
#include "platform/ui/View.h"

#include <optional>
#include <string>

namespace panelviews {

namespace ui = platform::ui;

// The view marked `.id(id)` anywhere in the tree: stack children, overlays, masks and candidates.
inline const ui::View* findId(const ui::View& v, const std::string& id) {
    for (const auto& m : v.modifiers) {
        if (auto* mark = std::get_if<ui::IdMod>(&m); mark && mark->id == id) return &v;
        if (auto* o = std::get_if<ui::OverlayMod>(&m))
            if (auto* found = findId(*o->view, id)) return found;
        if (auto* mask = std::get_if<ui::MaskMod>(&m))
            if (auto* found = findId(*mask->view, id)) return found;
    }
    auto inList = [&](const std::vector<ui::View>& list) -> const ui::View* {
        for (const auto& child : list)
            if (auto* found = findId(child, id)) return found;
        return nullptr;
    };
    if (auto* stack = std::get_if<ui::StackNode>(&v.node)) return inList(stack->children);
    if (auto* fit = std::get_if<ui::FirstFitNode>(&v.node)) return inList(fit->candidates);
    return nullptr;
}

// The first modifier of type M among those of `v` (innermost first).
template <class M> const M* modifierOf(const ui::View* v) {
    return v ? v->find<M>() : nullptr;
}

// The product of the opacity modifiers of `v` itself.
inline double opacityOf(const ui::View* v) {
    if (!v) return -1;
    double opacity = 1;
    for (const auto& m : v->modifiers)
        if (auto* o = std::get_if<ui::OpacityMod>(&m)) opacity *= o->value;
    return opacity;
}

// The foreground colour set on `v` itself; none when it sets none or sets a non-colour style.
inline std::optional<platform::gfx::Color> foregroundOf(const ui::View* v) {
    if (!v) return std::nullopt;
    for (const auto& m : v->modifiers)
        if (auto* e = std::get_if<ui::EnvironmentMod>(&m); e && e->foreground)
            if (auto* c = std::get_if<platform::gfx::Color>(&*e->foreground)) return *c;
    return std::nullopt;
}

// A picture of `width` × `height` points in one colour with a white disc in its middle.
inline platform::gfx::Image picture(double width, double height, platform::gfx::Color colour) {
    platform::gfx::DisplayList list;
    list.size = {width, height};
    platform::gfx::Paint paint;
    paint.fill = colour;
    list.add(platform::gfx::Node::rect({0, 0, width, height}, paint));
    platform::gfx::Paint white;
    white.fill = platform::gfx::Color::white(1);
    const double side = std::min(width, height) / 2;
    list.add(platform::gfx::Node::ellipse({(width - side) / 2, (height - side) / 2, side, side}, white));
    return *platform::gfx::render(list, 1);
}

// A live place of an application that names no assistant, so the tile shows its own outline.
inline Place chatPlace(std::string title, platform::gfx::Image icon, std::string app = "Notes",
                       std::string bundleID = "com.example.notes") {
    return Place(true, 7, std::move(app), std::move(bundleID), std::move(icon), std::nullopt, {}, {},
                 std::move(title), {}, {}, {}, {}, {}, {});
}

} // namespace panelviews
