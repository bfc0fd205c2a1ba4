#pragma once
// Reading open menus in app tests: each visible row as one line of text, the texts a custom
// view draws, and clicks at a view's part.

#include "app/MenuHostingView.h"
#include "platform/gfx/DisplayList.h"
#include "platform/sim/Shell.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace menurows {

// Every text a display-list node and its children draw, in drawing order.
inline void texts(const platform::gfx::Node& node, std::vector<std::string>& out) {
    if (const auto* t = std::get_if<platform::gfx::TextContent>(&node.content)) out.push_back(t->run.text);
    for (const auto& child : node.children)
        texts(child, out);
}

inline std::vector<std::string> texts(MenuHostingView& view) {
    std::vector<std::string> out;
    for (const auto& node : view.host().displayList().nodes)
        texts(node, out);
    return out;
}

// A visible row as a line: "-" for a separator, "[view]" for a custom view, else the title,
// then " ⌘K" for a key equivalent and " (on)" for the on state.
inline std::string line(const platform::ui::MenuItem& item) {
    if (item.isSeparator()) return "-";
    if (item.view()) return "[view]";
    std::string out = item.title();
    if (!item.keyEquivalent().empty()) out += " \u2318" + item.keyEquivalent();
    if (item.state() == platform::ui::MenuItem::State::on) out += " (on)";
    return out;
}

inline std::vector<std::string> lines(const platform::ui::Menu& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu.items())
        if (!item->isHidden()) out.push_back(line(*item));
    return out;
}

// The global point (origin top-left, y down) of a point of an open menu item's view given in
// the view's own coordinates (origin top-left, y down).
inline platform::Point viewPoint(const platform::ui::MenuItem& item, platform::gfx::Point inView) {
    const auto frame = item.viewFrameOnScreen();
    if (!frame) return {};
    return platform::ui::Screens::toGlobal({frame->minX() + inView.x, frame->maxY() - inView.y});
}

// The centre of the part marked `.id(id)` of an open item's hosted view, as a global point.
inline platform::Point partPoint(const platform::ui::MenuItem& item, std::string_view id) {
    auto view = std::dynamic_pointer_cast<MenuHostingView>(item.view());
    if (!view) return {};
    const auto part = view->host().layout().drawnFrame(id);
    if (!part) return {};
    return viewPoint(item, part->center());
}

} // namespace menurows
