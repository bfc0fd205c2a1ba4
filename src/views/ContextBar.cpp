#include "views/ContextBar.h"

#include <cmath>

using platform::gfx::Appearance;
using platform::gfx::Color;
using platform::gfx::Node;
using platform::gfx::Paint;
using platform::gfx::Rect;

ContextBar ContextBar::of(const ChatContext& context, Appearance appearance) {
    ContextBar bar;
    bar.fraction = context.fraction();
    bar.color = context.isBig() ? yellow : Color::system(Color::System::green, appearance);
    bar.width = 30;
    bar.mark = context.mark();
    return bar;
}

// The label colours of the menus: near-opaque text colour and its dimmer
// companion, white on a dark menu and black on a light one.
Color ContextBar::primary(Appearance appearance) {
    return appearance == Appearance::dark ? Color::white(1, 0.85) : Color::white(0, 0.85);
}

Color ContextBar::secondary(Appearance appearance) {
    return appearance == Appearance::dark ? Color::white(1, 0.55) : Color::white(0, 0.5);
}

Node ContextBar::node(Appearance appearance) const {
    const double barWidth = std::isfinite(width) && width > 0 ? width : 0;

    Node bar = Node::group(Rect(0, 0, barWidth, height), {}, "contextBar");
    // The frame clips everything to the rounded rectangle; the shape itself
    // paints nothing.
    bar.content = platform::gfx::RectShape{cornerRadius};
    bar.clipsToFrame = true;

    Node track = Node::rect(Rect(0, 0, barWidth, height), Paint{secondary(appearance), {}}, "track");
    track.opacity = trackOpacity;
    bar.add(std::move(track));

    // A share beyond the bar is clipped; one below nothing (or not a number)
    // fills nothing.
    const double filled = barWidth * fraction;
    bar.add(Node::rect(Rect(0, 0, filled > 0 ? filled : 0, height), Paint{color, {}}, "fill"));

    if (mark && std::isfinite(*mark)) {
        Node tick = Node::rect(Rect(barWidth * *mark - tickWidth / 2, 0, tickWidth, height),
                               Paint{primary(appearance), {}}, "tick");
        tick.opacity = tickOpacity;
        bar.add(std::move(tick));
    }
    return bar;
}

platform::ui::View ContextBar::view(Appearance appearance) const {
    namespace ui = platform::ui;
    const double barWidth = std::isfinite(width) && width > 0 ? width : 0;
    const double filled = barWidth * fraction > 0 ? barWidth * fraction : 0;
    std::vector<ui::View> layers = {
        ui::fill(secondary(appearance)).opacity(trackOpacity).id("track"),
        ui::fill(color).frame(filled, height).id("fill"),
    };
    if (mark && std::isfinite(*mark))
        layers.push_back(ui::fill(primary(appearance))
                             .frame(tickWidth, height)
                             .opacity(tickOpacity)
                             .offset(barWidth * *mark - tickWidth / 2, 0)
                             .id("tick"));
    return ui::zstack(std::move(layers), ui::Alignment::leading)
        .frame(barWidth, height, ui::Alignment::leading)
        .clipShape(ui::Shape::roundedRect(cornerRadius));
}
