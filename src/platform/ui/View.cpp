/*
 * Builds and edits the view values a panel is described with, and turns labels, materials, shapes
 * and timing curves into concrete colours, paths and numbers. The free builders wrap one node in a
 * View; member functions then return a changed copy and leave the original as it was. Changes take
 * two routes: wrapping modifiers are appended through `with`, so their order counts, while text,
 * shape and image settings are written into the node itself. Nothing is laid out or drawn here.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

// The enumerator's value indexes both tables, so their entries must stay in the order of Label.
// Tertiary is index 2: white at 0.25 in the dark appearance, black at 0.26 in the light one.
Color labelColor(Label level, Appearance appearance) {
    static constexpr double darkAlpha[] = {0.85, 0.55, 0.25, 0.10};
    static constexpr double lightAlpha[] = {0.85, 0.50, 0.26, 0.10};
    int i = static_cast<int>(level);
    return appearance == Appearance::dark ? Color::white(1, darkAlpha[i]) : Color::white(0, lightAlpha[i]);
}

Color selectedTextBackground(Appearance appearance) {
    return appearance == Appearance::dark ? Color::rgb255(63, 99, 139) : Color::rgb255(179, 215, 255);
}

Color materialColor(Material material) {
    switch (material) {
    case Material::hudWindow:
        return Color::rgb(0.16, 0.16, 0.18, 0.70);
    case Material::ultraThin:
        return Color::rgb(0.20, 0.20, 0.22, 0.35);
    case Material::dark:
        return Color::rgb(0.11, 0.11, 0.12, 0.85);
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return Color::clear();
}

Path Shape::outline(Rect frame) const {
    Rect r = frame.standardized();
    switch (kind) {
    case Kind::rectangle:
        return Path::rect(r);
    case Kind::roundedRect:
        return Path::roundedRect(r, radius);
    case Kind::continuousRoundedRect:
        return Path::continuousRoundedRect(r, radius);
    // The shorter side is the diameter, centred on both axes: a 100 by 40 frame at the origin
    // gives a 40 by 40 circle starting at x = 30, y = 0.
    case Kind::circle: {
        double d = std::min(r.width(), r.height());
        return Path::ellipse({r.midX() - d / 2, r.midY() - d / 2, d, d});
    }
    case Kind::ellipse:
        return Path::ellipse(r);
    case Kind::capsule:
        return Path::roundedRect(r, std::min(r.width(), r.height()) / 2);
    // Only the frame's origin matters here: the path is moved, not scaled, so a frame of another
    // size gives the same outline.
    case Kind::path:
        return path.translated(r.origin.x, r.origin.y);
    }
    return Path::rect(r);
}

double Curve::progress(double t) const {
    // Written as a negated comparison so that NaN also ends here as 0 instead of entering the
    // search.
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    // Solve x(s) = t for the curve parameter s (x is increasing for control x in 0...1), then give y(s).
    auto bez = [](double p1, double p2, double s) {
        double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    // Bisection on s, which relies on x rising with s. For easeIn at t = 0.5 the first midpoint s
    // = 0.5 gives x = 0.6575, too far along, so hi becomes 0.5 and the search goes on in the lower
    // half. It ends once x is within 1e-9 of t, or after 60 halvings.
    double lo = 0, hi = 1, s = t;
    for (int i = 0; i < 60; ++i) {
        s = (lo + hi) / 2;
        double x = bez(x1, x2, s);
        if (std::abs(x - t) < 1e-9) break;
        (x < t ? lo : hi) = s;
    }
    // The result is not clamped: control points with y outside 0...1 can carry it past either end.
    return bez(y1, y2, s);
}

// The overlaid view is held by shared pointer because a View cannot contain itself by value;
// copies of the result share that one constant view. The last field tells an overlay (false) from
// a background (true).
View View::overlay(View v, Alignment alignment) const {
    return with(OverlayMod{std::make_shared<const View>(std::move(v)), alignment, false});
}
View View::background(View v, Alignment alignment) const {
    return with(OverlayMod{std::make_shared<const View>(std::move(v)), alignment, true});
}
View View::mask(View v, Alignment alignment) const {
    return with(MaskMod{std::make_shared<const View>(std::move(v)), alignment});
}
View View::mask(LinearGradient gradient) const {
    // The qualifier is needed: inside a member function plain `fill` would find View::fill, which
    // recolours this view, instead of the builder that makes a filled rectangle.
    return mask(ui::fill(std::move(gradient)));
}

namespace {

// Applies `change` to a copy's node when it holds an N, else returns the copy unchanged. Modifiers
// are neither consulted nor added, so a text's line height can be set before or after its padding
// with the same result. Children are not searched: on a stack of texts nothing changes.
template <class N, class F> View edited(const View& v, F&& change) {
    View out = v;
    if (auto* n = std::get_if<N>(&out.node)) change(*n);
    return out;
}

} // namespace

View View::lineHeight(double points) const {
    return edited<TextNode>(*this, [&](TextNode& t) { t.lineHeight = points; });
}
View View::multilineAlignment(TextAlign alignment) const {
    View v = edited<TextNode>(*this, [&](TextNode& t) { t.alignment = alignment; });
    // A node holds one alternative, so at most one of the two edits takes effect.
    if (auto* f = std::get_if<FieldNode>(&v.node)) f->alignment = alignment;
    return v;
}
View View::oneLine() const {
    return edited<TextNode>(*this, [&](TextNode& t) { t.wraps = false; });
}
View View::fill(Style style) const {
    // Moving out of the captured style is sound because `edited` calls the lambda at most once.
    return edited<ShapeNode>(*this, [&](ShapeNode& s) { s.fill = std::move(style); });
}
// Shares its slot with `strokeInside`, so the later of the two calls decides style, width and
// placement. A fill is kept separately and survives both.
View View::stroke(Style style, double lineWidth) const {
    return edited<ShapeNode>(*this, [&](ShapeNode& s) {
        s.stroke = std::move(style);
        s.lineWidth = lineWidth;
        s.strokeInside = false;
    });
}
View View::strokeInside(Style style, double lineWidth) const {
    return edited<ShapeNode>(*this, [&](ShapeNode& s) {
        s.stroke = std::move(style);
        s.lineWidth = lineWidth;
        s.strokeInside = true;
    });
}
View View::fillRule(gfx::FillRule rule) const {
    return edited<ShapeNode>(*this, [&](ShapeNode& s) { s.fillRule = rule; });
}
View View::resizable(ContentMode mode) const {
    return edited<ImageNode>(*this, [&](ImageNode& i) {
        i.resizable = true;
        i.mode = mode;
    });
}

View empty() {
    return View(EmptyNode{});
}
View text(std::string s) {
    return View(TextNode{std::move(s), std::nullopt});
}
View text(std::string s, Font font) {
    return View(TextNode{std::move(s), font});
}
View symbol(std::string name, double pointSize, SymbolWeight weight) {
    return View(SymbolNode{std::move(name), pointSize, weight, {}});
}
View symbol(std::string name, double pointSize, SymbolWeight weight, std::vector<Color> palette) {
    return View(SymbolNode{std::move(name), pointSize, weight, std::move(palette)});
}
View image(Image picture) {
    return View(ImageNode{std::move(picture)});
}
View shape(Shape s) {
    ShapeNode n;
    n.shape = std::move(s);
    return View(std::move(n));
}
View rectangle() {
    return shape(Shape::rectangle());
}
View circle() {
    return shape(Shape::circle());
}
View capsule() {
    return shape(Shape::capsule());
}
View roundedRect(double radius, bool continuous) {
    return shape(continuous ? Shape::continuousRoundedRect(radius) : Shape::roundedRect(radius));
}
View fill(Style style) {
    return rectangle().fill(std::move(style));
}
View material(Material m) {
    return fill(materialColor(m));
}
View spacer(double minLength) {
    return View(SpacerNode{minLength});
}
View hstack(std::vector<View> children, double spacing, VAlign alignment) {
    return View(
        StackNode{StackNode::Kind::horizontal, spacing, {HAlign::center, alignment}, std::move(children)});
}
View vstack(std::vector<View> children, double spacing, HAlign alignment) {
    return View(
        StackNode{StackNode::Kind::vertical, spacing, {alignment, VAlign::center}, std::move(children)});
}
View zstack(std::vector<View> children, Alignment alignment) {
    return View(StackNode{StackNode::Kind::layered, 0, alignment, std::move(children)});
}
View grid(int columns, double columnWidth, double columnSpacing, double rowSpacing, std::vector<View> items) {
    // Zero or negative column counts become 1, so a grid built here has at least one column.
    return View(GridNode{std::max(columns, 1), columnWidth, columnSpacing, rowSpacing, std::move(items)});
}
View scroll(View content, std::string startAt, std::function<void(const ScrollMetrics&)> onScroll) {
    // The single content view sits in a vector because ScrollNode is defined while View is still
    // incomplete, which a vector element may be and a plain member may not.
    return View(ScrollNode{{std::move(content)}, std::move(startAt), std::move(onScroll)});
}
View firstThatFits(std::vector<View> candidates, Axes axes) {
    return View(FirstFitNode{axes, std::move(candidates)});
}
View field(FieldNode f) {
    return View(std::move(f));
}
// Only the pointer is stored, so views from successive builds can show the same layer tree.
View layer(std::shared_ptr<const gfx::ShapeLayer> root, Size size) {
    return View(LayerNode{std::move(root), size});
}

View custom(Size ideal, std::function<std::vector<gfx::Node>(Size size, double time)> draw) {
    return View(CustomNode{ideal, std::move(draw)});
}

LinearGradient linearGradient(std::vector<LinearGradient::Stop> stops, Point from, Point to) {
    return LinearGradient{std::move(stops), from, to};
}

} // namespace platform::ui
