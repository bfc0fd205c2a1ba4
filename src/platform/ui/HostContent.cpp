/*
 * Resizes the host when the drawn size differs, wraps its display list in one group, and maps
 * window points to content points before passing pointer events on.
 */
#include "platform/ui/HostContent.h"

#include <utility>

namespace platform::ui {

HostContent::HostContent(Host::Builder build, Size size, const TextMeasurer& measurer)
    : host_(std::move(build), size, measurer) {}

gfx::Node HostContent::draw(gfx::Size size) {
    if (size != host_.size()) host_.setSize(size);
    gfx::DisplayList list = host_.displayList();
    return gfx::Node::group(gfx::Rect({0, 0}, size), std::move(list.nodes));
}

std::optional<Point> HostContent::contentPoint(const Event& event) const {
    // Without a panel there is no mapping from the window: a mouse-up is dropped, while moves and
    // entries pass no point on.
    if (!panel_) return std::nullopt;
    return panel_->contentPoint(event.locationInWindow);
}

void HostContent::mouseUp(const Event& event) {
    if (auto point = contentPoint(event)) host_.tap(*point);
}

void HostContent::mouseMoved(const Event& event) {
    host_.pointerMoved(contentPoint(event));
}

void HostContent::mouseEntered(const Event& event) {
    host_.pointerMoved(contentPoint(event));
}

void HostContent::mouseExited(const Event&) {
    host_.pointerMoved(std::nullopt);
}

void HostContent::keyDown(const Event& event) {
    host_.keyDown(event);
}

} // namespace platform::ui
