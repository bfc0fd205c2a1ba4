#pragma once
// HostContent: a view-layer host shown as a panel's content. The panel asks
// it to draw at the panel's size (the host lays its views out at that size)
// and hands it the pointer: moves and exits become hover changes, a left
// mouse-up inside the content becomes a tap. While the panel is the key
// window its key-downs go to the focused text field (`Host::keyDown`): typing
// replaces the selection, the arrows move the caret, Return submits, Escape
// cancels, and Command-A, -C and -V select all, copy and paste. Main thread only.

#include <memory>

#include "platform/ui/Host.h"
#include "platform/ui/Panel.h"

namespace platform::ui {

class HostContent : public PanelContent {
  public:
    // The measurer must outlive the content.
    HostContent(Host::Builder build, Size size, const TextMeasurer& measurer);

    Host& host() { return host_; }

    gfx::Size fittingSize() override { return host_.size(); }
    gfx::Node draw(gfx::Size size) override;
    std::optional<std::uint64_t> generation() override { return host_.generation(); }
    void mouseUp(const Event& event) override;
    void mouseMoved(const Event& event) override;
    void mouseEntered(const Event& event) override;
    void mouseExited(const Event& event) override;
    void keyDown(const Event& event) override;
    void movedToPanel(Panel* panel) override { panel_ = panel; }

  private:
    // The event's point in the content's coordinates (origin top-left); none
    // while the content is not on a panel.
    std::optional<Point> contentPoint(const Event& event) const;

    Host host_;
    Panel* panel_ = nullptr;
};

} // namespace platform::ui
