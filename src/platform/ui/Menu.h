#pragma once
// Menus: items with titles, key equivalents, states and actions, custom views
// and separators. Showing a menu runs a nested loop in the event-tracking mode
// until the menu closes (timers of the default mode wait; timers of the common
// modes, posted work and animations go on). The chosen item's action runs after
// the menu has closed, before the call that showed it returns. An open menu
// takes the keys as the platform's menus do: Up and Down move the selection
// over the enabled items (custom views included), Return chooses the selected
// item, Escape closes, a key equivalent chooses its item, and other keys go to
// the custom views (a search field in one types). Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Event.h"
#include "platform/ui/Panel.h"

namespace platform::ui {

class Menu;

class MenuItem : public std::enable_shared_from_this<MenuItem> {
  public:
    enum class State { off, on, mixed };

    // An item; an empty key equivalent means none. Key equivalents are
    // matched with Command unless the modifiers are changed.
    static std::shared_ptr<MenuItem> make(std::string title, std::function<void()> action = {},
                                          std::string keyEquivalent = {});
    static std::shared_ptr<MenuItem> separator();

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& keyEquivalent() const { return key_; }
    void setKeyEquivalent(std::string key) { key_ = std::move(key); }
    events::Flags keyEquivalentModifiers() const { return keyModifiers_; }
    void setKeyEquivalentModifiers(events::Flags flags) { keyModifiers_ = flags; }
    State state() const { return state_; }
    void setState(State state) { state_ = state; }
    // The image shown in the state column while the state is on.
    const std::optional<gfx::Image>& onStateImage() const { return onImage_; }
    void setOnStateImage(std::optional<gfx::Image> image) { onImage_ = std::move(image); }
    // A template on-state picture is drawn through its alpha in the row's text colour.
    bool onStateImageIsTemplate() const { return onTemplate_; }
    void setOnStateImageIsTemplate(bool isTemplate) { onTemplate_ = isTemplate; }
    const std::optional<gfx::Image>& image() const { return image_; }
    void setImage(std::optional<gfx::Image> image) { image_ = std::move(image); }
    // A custom view drawn in place of the title; the item takes its fitting size.
    const std::shared_ptr<PanelContent>& view() const { return view_; }
    void setView(std::shared_ptr<PanelContent> view) { view_ = std::move(view); }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    bool allowsKeyEquivalentWhenHidden() const { return keyWhenHidden_; }
    void setAllowsKeyEquivalentWhenHidden(bool allows) { keyWhenHidden_ = allows; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isSeparator() const { return separator_; }
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    const std::function<void()>& action() const { return action_; }
    // The menu holding the item; none outside a menu.
    std::shared_ptr<Menu> menu() const { return menu_.lock(); }

    // Whether the open menu's selection is on the item (the pointer over it, or the arrow keys moved
    // there); a custom view reads it to draw its highlight.
    bool isHighlighted() const;

    // The frame of the item's view on screen while its menu is open; none otherwise.
    std::optional<gfx::Rect> viewFrameOnScreen() const;

    // The system's on-state picture of a menu row (a check mark, drawn as a template).
    static gfx::Image onStateTemplateImage();

  private:
    friend class Menu;
    MenuItem() = default;
    std::string title_;
    std::string key_;
    events::Flags keyModifiers_ = events::commandFlag;
    State state_ = State::off;
    std::optional<gfx::Image> onImage_;
    bool onTemplate_ = false;
    std::optional<gfx::Image> image_;
    std::shared_ptr<PanelContent> view_;
    bool hidden_ = false;
    bool keyWhenHidden_ = false;
    bool enabled_ = true;
    bool separator_ = false;
    std::function<void()> action_;
    std::weak_ptr<Menu> menu_;
};

class Menu : public std::enable_shared_from_this<Menu> {
  public:
    static std::shared_ptr<Menu> make(std::string title = {});

    const std::vector<std::shared_ptr<MenuItem>>& items() const { return items_; }
    void addItem(std::shared_ptr<MenuItem> item);
    void insertItem(std::shared_ptr<MenuItem> item, std::size_t index);
    // Removing items works while the menu is open (the open menu shrinks).
    void removeItem(const std::shared_ptr<MenuItem>& item);
    void removeAllItems();
    bool contains(const std::shared_ptr<MenuItem>& item) const;

    // Called before the menu shows (the place to rebuild its items).
    void setNeedsUpdate(std::function<void(Menu&)> fn) { needsUpdate_ = std::move(fn); }

    // Shows the menu with its top-left corner at a screen point (the
    // positioning item, when given, is put at the point instead) and returns
    // when it closes: true when an item was chosen (its action has run).
    bool popUp(const std::shared_ptr<MenuItem>& positioning, gfx::Point at);
    // Shows the menu as a context menu for a mouse event in a panel's view,
    // at the event's location.
    static bool popUpContextMenu(const std::shared_ptr<Menu>& menu, const Event& event, Panel& panel);
    // Closes the open menu without choosing anything.
    void cancelTracking();
    bool isOpen() const;
    // The menu's frame on screen while open.
    std::optional<gfx::Rect> frameOnScreen() const;

  private:
    friend class MenuItem;
    Menu() = default;
    std::string title_;
    std::vector<std::shared_ptr<MenuItem>> items_;
    std::function<void(Menu&)> needsUpdate_;
};

} // namespace platform::ui
