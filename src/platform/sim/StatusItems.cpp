// The simulated menu bar's status items (the platform/ui StatusItem).

#include <algorithm>

#include "platform/sim/ShellState.h"

namespace platform::sim {

namespace {

// The width the menu bar's own items take at its right end (clock, controls).
constexpr double systemItemsWidth = 236;

double itemWidth(const ui::StatusItem& item) {
    if (item.length() >= 0) return item.length();
    return Shell::menuBarHeight; // square (and variable items without content)
}

} // namespace

std::optional<gfx::Rect> shell::statusButtonFrame(const Shell::Data& d, const ui::StatusItem* item) {
    if (d.screens.empty() || !item || !item->isVisible()) return std::nullopt;
    const ui::Screen& s = d.screens.front();
    // Items are laid out leftwards from the system's own, the newest leftmost.
    double right = s.frame.maxX() - systemItemsWidth;
    for (auto it = d.statusItems.begin(); it != d.statusItems.end(); ++it) {
        if (!(*it)->isVisible()) continue;
        double w = itemWidth(**it);
        if (*it == item)
            return gfx::Rect(right - w, s.frame.maxY() - Shell::menuBarHeight, w, Shell::menuBarHeight);
        right -= w;
    }
    return std::nullopt;
}

} // namespace platform::sim

namespace platform::ui {

using sim::Shell;

std::optional<SymbolImage> SymbolImage::named(std::string name, std::string description, double pointSize,
                                              gfx::SymbolWeight weight) {
    auto image = gfx::symbolImage(name, pointSize, weight, gfx::Color{0, 0, 0, 1}, 2);
    if (!image) return std::nullopt;
    SymbolImage out;
    out.name = std::move(name);
    out.accessibilityDescription = std::move(description);
    out.pointSize = pointSize;
    out.weight = weight;
    out.image = std::move(*image);
    return out;
}

std::shared_ptr<StatusItem> StatusItem::make(double length) {
    std::shared_ptr<StatusItem> item(new StatusItem());
    item->length_ = length;
    item->button_.item_ = item.get();
    auto& d = Shell::current().data();
    d.statusItems.push_back(item.get());
    return item;
}

StatusItem::~StatusItem() {
    std::erase(Shell::current().data().statusItems, this);
}

gfx::Rect StatusButton::bounds() const {
    double w = item_ && item_->length() >= 0 ? item_->length() : Shell::menuBarHeight;
    return gfx::Rect(0, 0, w, Shell::menuBarHeight);
}

std::optional<gfx::Rect> StatusButton::windowFrame() const {
    return sim::shell::statusButtonFrame(Shell::current().data(), item_);
}

std::optional<gfx::Rect> StatusButton::boundsOnScreen() const {
    return windowFrame();
}

} // namespace platform::ui
