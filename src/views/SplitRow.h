#pragma once
// SplitRow: the custom view of one menu item that shows two titles side by side,
// each half hovered, lit and clicked on its own. The status menu's footer uses it
// for "Rate Tovira" and "Quit".
//
//   auto row = std::make_shared<SplitRow>("Rate Tovira", "Quit", rate, quit, measurer);
//   auto item = ui::MenuItem::make("");
//   item->setView(row);
//   row->setItem(item);
//
// The right half keeps its width at the right edge; the left half takes the rest
// of the menu's width. A click closes the whole menu (nested menus included) and
// runs the half's action on a later turn of the main loop. Main thread only.

#include "platform/gfx/Color.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Panel.h"
#include "platform/ui/TextMeasure.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class SplitRow : public platform::ui::PanelContent {
  public:
    enum class Half { left, right };
    using Action = std::function<void()>;

    static constexpr double rowHeight = 22;
    static constexpr double inset = 5;
    static constexpr double titleX = 14;
    static constexpr double quitPadding = 8;
    static constexpr double gap = 2;
    static constexpr double trailingPad = 9;
    static constexpr double titleGap = 24;
    static constexpr double cornerRadius = 4;
    // The menu font at its default size.
    static constexpr platform::gfx::Font font = platform::gfx::Font::system(14);

    // The titles are measured once, with `measurer`, which need not outlive the row.
    SplitRow(std::string left, std::string right, Action onLeft, Action onRight,
             const platform::ui::TextMeasurer& measurer);

    // The menu item that holds the row: its menu is closed by a click, and while the
    // menu's selection is on it (the arrow keys moved there) the left half is lit.
    void setItem(const std::shared_ptr<platform::ui::MenuItem>& item) { item_ = item; }

    // The row's current width (the natural one until the menu stretches it).
    double width() const { return width_; }
    void setWidth(double width);
    double naturalWidth() const { return leftWidth_ + rightWidth_ + titleX + titleGap + trailingPad + inset; }

    // The half's rectangle, in the row's own coordinates.
    platform::gfx::Rect rect(Half half) const;
    // The half under a point of the row's own coordinates; none in the first 5 points and right of
    // the right half. The gap between the halves counts as left.
    std::optional<Half> half(platform::gfx::Point point) const;
    std::optional<Half> hovered() const { return hovered_; }
    // The half drawn lit: the hovered one, else the left one while the item is highlighted.
    std::optional<Half> lit() const;
    // How many times the row asked to be drawn again.
    int redraws() const { return redraws_; }
    // What assistive technologies hear: the two titles joined by ", ".
    std::string accessibilityLabel() const { return leftTitle_ + ", " + rightTitle_; }
    static constexpr std::string_view accessibilityRole = "menuItem";

    // --- PanelContent
    platform::gfx::Size fittingSize() override { return {width_, rowHeight}; }
    platform::gfx::Node draw(platform::gfx::Size size) override;
    void mouseEntered(const platform::ui::Event& event) override { track(event); }
    void mouseMoved(const platform::ui::Event& event) override { track(event); }
    void mouseExited(const platform::ui::Event& event) override;
    void mouseUp(const platform::ui::Event& event) override;

  private:
    void track(const platform::ui::Event& event);
    void needsDisplay() { ++redraws_; }

    std::string leftTitle_;
    std::string rightTitle_;
    Action onLeft_;
    Action onRight_;
    std::optional<Half> hovered_;
    double leftWidth_ = 0;
    double rightWidth_ = 0;
    double titleHeight_ = 0;
    double width_ = 0;
    int redraws_ = 0;
    std::weak_ptr<platform::ui::MenuItem> item_;
};
