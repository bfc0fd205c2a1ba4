#pragma once
// TilePanel: the floating panel one tile is shown in. Borderless and
// non-activating, it never takes the keyboard except while the tile's title
// is edited in place (`allowsKey`), and it never becomes the main window.

#include "platform/ui/Panel.h"

class TilePanel : public platform::ui::Panel {
  public:
    // True only while the tile's title is being edited in place.
    bool allowsKey = false;

    bool canBecomeKey() const override { return allowsKey; }
    bool canBecomeMain() const override { return false; }

  protected:
    template <class P, class... Args> friend std::shared_ptr<P> platform::ui::makePanel(Args&&... args);
    TilePanel(platform::gfx::Rect contentRect, platform::ui::StyleMask styleMask)
        : Panel(contentRect, styleMask) {}
};
