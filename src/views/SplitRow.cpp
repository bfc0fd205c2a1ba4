/*
 * Lays out, draws and hit-tests two titles sharing one menu row. All geometry comes from rect(),
 * which works from the current width_ and the title widths measured in the constructor, so drawing
 * and hit-testing agree. Mouse movement updates hovered_ and counts a redraw only when the half
 * changes; draw() then asks lit() which half to highlight. A mouse-up ends menu tracking and posts
 * the action to the main loop.
 */
#include "views/SplitRow.h"

#include "platform/loop/RunLoop.h"
#include "platform/ui/View.h"

#include <cmath>

using platform::gfx::Color;
using platform::gfx::Node;
using platform::gfx::Point;
using platform::gfx::Rect;

SplitRow::SplitRow(std::string left, std::string right, Action onLeft, Action onRight,
                   const platform::ui::TextMeasurer& measurer)
    : leftTitle_(std::move(left)), rightTitle_(std::move(right)), onLeft_(std::move(onLeft)),
      onRight_(std::move(onRight)) {
    // Rounded up to whole points so a title never gets less room than it measured.
    leftWidth_ = std::ceil(measurer.naturalWidth(leftTitle_, font));
    rightWidth_ = std::ceil(measurer.naturalWidth(rightTitle_, font));
    titleHeight_ = measurer.lineHeight(font);
    // Must follow the two title widths, which naturalWidth() adds up.
    width_ = naturalWidth();
}

void SplitRow::setWidth(double width) {
    width_ = width;
    needsDisplay();
}

Rect SplitRow::rect(Half which) const {
    const double rightWidth = rightWidth_ + 2 * quitPadding;
    // Placed so the right title ends inset + trailingPad before the row's edge, with the lit area
    // reaching quitPadding further. With a width of 200 and a right title of 30, the right half
    // runs from 148 to 194 and its title ends at 186; the left half runs from 5 to 146.
    const double rightX = width_ - inset - trailingPad + quitPadding - rightWidth;
    if (which == Half::right) return Rect(rightX, 0, rightWidth, rowHeight);
    return Rect(inset, 0, rightX - gap - inset, rowHeight);
}

std::optional<SplitRow::Half> SplitRow::half(Point p) const {
    const Rect right = rect(Half::right);
    // Left and top edges belong to the half, right and bottom edges don't.
    if (p.x >= right.minX() && p.x < right.maxX() && p.y >= right.minY() && p.y < right.maxY())
        return Half::right;
    if (p.x >= inset && p.x < right.minX()) return Half::left;
    return std::nullopt;
}

std::optional<SplitRow::Half> SplitRow::lit() const {
    if (hovered_) return hovered_;
    if (auto item = item_.lock(); item && item->isHighlighted()) return Half::left;
    return std::nullopt;
}

Node SplitRow::draw(platform::gfx::Size size) {
    // Takes over the width the menu really gives, so later hit tests match what was drawn.
    if (size.width > 0 && size.width != width_) width_ = size.width;
    const auto appearance = platform::gfx::Appearance::dark;
    Node row = Node::group(Rect(0, 0, width_, rowHeight), {}, "splitRow");
    const auto litHalf = lit();
    // Halves away from zero, like the platform's rounding of a point.
    const double y = std::round((rowHeight - titleHeight_) * 0.5);
    for (const Half which : {Half::left, Half::right}) {
        // False for both halves when nothing is lit.
        const bool on = litHalf == which;
        const Rect area = rect(which);
        const Color colour =
            on ? Color::white(1) : platform::ui::labelColor(platform::ui::Label::primary, appearance);
        if (on)
            row.add(Node::roundedRect(area, cornerRadius,
                                      {Color::system(Color::System::blue, appearance), {}},
                                      which == Half::left ? "leftLit" : "rightLit"));
        const double x = which == Half::left ? titleX : area.maxX() - quitPadding - rightWidth_;
        const double w = which == Half::left ? leftWidth_ : rightWidth_;
        platform::gfx::TextRun run{which == Half::left ? leftTitle_ : rightTitle_, font, colour};
        run.wraps = false;
        row.add(Node::text(Rect(x, y, w, titleHeight_), run, which == Half::left ? "left" : "right"));
    }
    return row;
}

void SplitRow::track(const platform::ui::Event& event) {
    const auto under = half(event.locationInWindow);
    if (under == hovered_) return;
    hovered_ = under;
    needsDisplay();
}

void SplitRow::mouseExited(const platform::ui::Event&) {
    hovered_.reset();
    needsDisplay();
}

void SplitRow::mouseUp(const platform::ui::Event& event) {
    // Worked out from the release point, not from hovered_, which may be out of date.
    const auto which = half(event.locationInWindow);
    if (!which) return;
    if (auto item = item_.lock())
        if (auto menu = item->menu()) menu->cancelTracking();
    // A copy is posted, so the action can still run if the row is gone by then.
    Action action = *which == Half::left ? onLeft_ : onRight_;
    if (action) platform::RunLoop::main().post(std::move(action));
}
