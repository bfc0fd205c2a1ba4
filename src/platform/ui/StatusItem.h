#pragma once
// The status item: the application's place in the menu bar, a button with an
// image that sends its action on the mouse-downs it is told to. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Symbols.h"
#include "platform/ui/Event.h"

namespace platform::ui {

// A picture of a named system symbol for a button.
struct SymbolImage {
    std::string name;
    std::string accessibilityDescription;
    double pointSize = 13;
    gfx::SymbolWeight weight = gfx::SymbolWeight::regular;
    // Drawn in the menu bar's own colour whatever its colours.
    bool isTemplate = false;
    gfx::Image image;

    // None when the symbol is missing.
    static std::optional<SymbolImage> named(std::string name, std::string accessibilityDescription,
                                            double pointSize, gfx::SymbolWeight weight);
};

class StatusButton {
  public:
    const std::optional<SymbolImage>& image() const { return image_; }
    void setImage(std::optional<SymbolImage> image) { image_ = std::move(image); }
    void setImageTemplate(bool isTemplate) {
        if (image_) image_->isTemplate = isTemplate;
    }
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    // The mouse-downs that send the action (left by default).
    void sendActionOn(EventMask mask) { sendOn_ = mask; }
    EventMask sendsActionOn() const { return sendOn_; }
    void highlight(bool on) { highlighted_ = on; }
    bool isHighlighted() const { return highlighted_; }
    // The button's bounds (origin 0, 0) and its window's frame on screen; the
    // window is none while the item is not in the menu bar.
    gfx::Rect bounds() const;
    std::optional<gfx::Rect> windowFrame() const;
    // Bounds to screen coordinates through the button's window; none without one.
    std::optional<gfx::Rect> boundsOnScreen() const;

  private:
    friend class StatusItem;
    friend class StatusItemAccess;
    std::optional<SymbolImage> image_;
    std::function<void()> action_;
    EventMask sendOn_ = leftMouseDownMask;
    bool highlighted_ = false;
    class StatusItem* item_ = nullptr;
};

class StatusItem : public std::enable_shared_from_this<StatusItem> {
  public:
    static constexpr double squareLength = -2;
    static constexpr double variableLength = -1;

    // A new item at the left end of the system status bar's items.
    static std::shared_ptr<StatusItem> make(double length);
    ~StatusItem();

    double length() const { return length_; }
    // None when the system made the item without a button.
    StatusButton* button() { return hasButton_ ? &button_ : nullptr; }
    const std::string& autosaveName() const { return autosave_; }
    void setAutosaveName(std::string name) { autosave_ = std::move(name); }
    bool isVisible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }

  private:
    friend class StatusButton;
    friend class StatusItemAccess;
    StatusItem() = default;
    double length_ = squareLength;
    bool hasButton_ = true;
    StatusButton button_;
    std::string autosave_;
    bool visible_ = true;
};

} // namespace platform::ui
