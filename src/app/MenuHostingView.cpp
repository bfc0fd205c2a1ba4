/*
 * Connects a menu item's drawing, pointer and keys to one view host. Drawing adopts the size it is
 * given, and pointer events are flipped against that same height, so a click meets what was last
 * drawn. Taps and moves share one conversion.
 */
#include "app/MenuHostingView.h"

#include <utility>

using platform::gfx::Point;

MenuHostingView::MenuHostingView(platform::ui::Host::Builder build, platform::gfx::Size size,
                                 const platform::ui::TextMeasurer& measurer)
    : host_(std::move(build), size, measurer) {}

platform::gfx::Node MenuHostingView::draw(platform::gfx::Size size) {
    if (size != host_.size()) host_.setSize(size);
    platform::gfx::DisplayList list = host_.displayList();
    return platform::gfx::Node::group(platform::gfx::Rect({0, 0}, size), std::move(list.nodes));
}

Point MenuHostingView::hostPoint(Point inItem) const {
    // In a host 40 pt high, y 30 from the bottom becomes 10 from the top.
    return {inItem.x, host_.size().height - inItem.y};
}

void MenuHostingView::mouseUp(const platform::ui::Event& event) {
    host_.tap(hostPoint(event.locationInWindow));
}

void MenuHostingView::mouseMoved(const platform::ui::Event& event) {
    const Point p = hostPoint(event.locationInWindow);
    const auto size = host_.size();
    // Points exactly on an edge still count as inside; beyond it the hover is cleared without
    // waiting for an exit event.
    if (p.x < 0 || p.y < 0 || p.x > size.width || p.y > size.height)
        host_.pointerMoved(std::nullopt);
    else
        host_.pointerMoved(p);
}

void MenuHostingView::mouseEntered(const platform::ui::Event& event) {
    mouseMoved(event);
}

void MenuHostingView::mouseExited(const platform::ui::Event&) {
    host_.pointerMoved(std::nullopt);
}

void MenuHostingView::keyDown(const platform::ui::Event& event) {
    // The view's first build is its appearance in the menu: a field that asks for the focus then has it.
    host_.update();
    host_.keyDown(event);
}
