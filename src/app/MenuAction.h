#pragma once
// MenuAction: a menu item that runs a closure when it is chosen, used by the
// tile context menu and the status menu. The item owns its action, so the
// closure lives as long as a menu holds the item. Also the two small pictures
// the context menu's rows show in their state column: the mark of a place
// (`menuIcon`) and the settings' check mark (`checkmark`). Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gfx/Image.h"
#include "platform/ui/Menu.h"

class MenuAction {
  public:
    using Run = std::function<void()>;

    // A new item titled `title` with the key equivalent `key` (empty: none; matched with
    // Command) whose choice runs `run`.
    MenuAction(std::string title, std::string key, Run run);
    MenuAction() = delete;

    // The closure the item runs.
    Run run;
    // The item; it holds this action's closure.
    const std::shared_ptr<platform::ui::MenuItem>& item() const { return item_; }
    // What choosing the item does: runs `run`.
    void fire() const;

  private:
    std::shared_ptr<platform::ui::MenuItem> item_;
};

// The mark of a place for a menu row: its brand picture, else its application's icon, scaled
// by its optical mass and centred in the left 16 × 16 of an 18 × 16 pt picture (36 × 32
// pixels). None when neither picture can be had.
std::optional<platform::gfx::Image>
menuIcon(std::string_view appName, const std::optional<std::string>& bundleID, std::string_view title);

// The on-state picture of the setting rows: the system's check mark in an 18 × 16 pt picture,
// made once.
const platform::gfx::Image& checkmark();
