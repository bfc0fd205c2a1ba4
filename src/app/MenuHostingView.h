#pragma once
// MenuHostingView: a view-layer host shown as the custom view of a menu item
// (the glyph picker, the colour row, a tile's status-menu row). An open menu
// hands it the pointer relative to the item's bottom-left corner (y up); the
// view turns that into the host's own coordinates (origin top-left, y down):
// moves become hover changes, a left mouse-up inside the view becomes a tap,
// and the keys an open menu hands on go to the focused field (`Host::keyDown`).
// Main thread only.

#include <memory>
#include <optional>

#include "platform/ui/Host.h"
#include "platform/ui/Panel.h"

class MenuHostingView : public platform::ui::PanelContent {
  public:
    // `size` is the item's; the measurer must outlive the view.
    MenuHostingView(platform::ui::Host::Builder build, platform::gfx::Size size,
                    const platform::ui::TextMeasurer& measurer);

    platform::ui::Host& host() { return host_; }

    platform::gfx::Size fittingSize() override { return host_.size(); }
    platform::gfx::Node draw(platform::gfx::Size size) override;
    void mouseUp(const platform::ui::Event& event) override;
    void mouseMoved(const platform::ui::Event& event) override;
    void mouseEntered(const platform::ui::Event& event) override;
    void mouseExited(const platform::ui::Event& event) override;
    void keyDown(const platform::ui::Event& event) override;

    // A point of the item (bottom-left origin, y up) in the host's coordinates.
    platform::gfx::Point hostPoint(platform::gfx::Point inItem) const;

  private:
    platform::ui::Host host_;
};
