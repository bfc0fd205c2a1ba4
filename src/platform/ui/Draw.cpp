// Drawing a laid-out view tree into the display list of platform/gfx.

#include "platform/ui/Layout.h"

#include "platform/gfx/Renderer.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

// The fraction t is not clamped, so a value past 1 runs beyond b: lerp(0, 10, 1.2) gives 12.
double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}
Rect lerp(Rect a, Rect b, double t) {
    return {lerp(a.origin.x, b.origin.x, t), lerp(a.origin.y, b.origin.y, t),
            lerp(a.size.width, b.size.width, t), lerp(a.size.height, b.size.height, t)};
}

// Reduces a style to one colour, for text, strokes and symbols, which take no gradient here. A
// gradient counts as the colour of its first stop, or as clear when it has no stops.
Color resolve(const Style& style, Appearance appearance) {
    if (auto* c = std::get_if<Color>(&style)) return *c;
    if (auto* l = std::get_if<Label>(&style)) return labelColor(*l, appearance);
    const auto& g = std::get<LinearGradient>(style);
    return g.stops.empty() ? Color::clear() : g.stops.front().color;
}

// Keeps a gradient whole and resolves the other styles to a flat colour, so exactly one of the
// paint's two fill fields is set.
void setFill(gfx::Paint& paint, const Style& style, Appearance appearance) {
    if (auto* g = std::get_if<LinearGradient>(&style))
        paint.gradient = *g;
    else
        paint.fill = resolve(style, appearance);
}

} // namespace

// Walks the flat element array recursively and turns it into display nodes. It only borrows the
// layout, the tweens and the editing state, so it must not outlive the draw call that made it. A
// null tweens pointer means nothing is animating; a null editing pointer means no field has the
// focus.
struct Painter {
    const Layout& layout;
    double time;
    const std::vector<Tween>* tweens;
    const FieldEditing* editing;

    const Layout::Element& el(int e) const { return layout.elements_[e]; }

    // Appends the nodes of element e and its subtree to out. Frames are in layout coordinates,
    // while nodes are placed relative to the group that holds them; base is the layout origin of
    // that group. The tween is inherited from the nearest caller that found one.
    void emit(int e, std::vector<gfx::Node>& out, Point base, const Tween* tween) {
        const auto& element = el(e);
        // Leaving here drops the whole subtree, since children are reached only through their
        // parent.
        if (!element.placed) return;
        // The search runs only while no tween is inherited, so an animation further out governs
        // everything below it and one nested inside it is not looked up.
        if (tweens && !tween)
            for (const auto& t : *tweens)
                if (t.root == element.identity) tween = &t;
        Rect frame = element.frame;
        const Animatable* before = nullptr;
        if (tween) {
            // An element missing from the snapshot was not there before the change; before stays
            // null and it is drawn at its final values.
            if (auto it = tween->from.find(element.identity); it != tween->from.end()) {
                before = &it->second;
                frame = lerp(before->frame, frame, tween->progress);
            }
        }
        // With a frame at (30, 40) and a base of (10, 10) the node goes to (20, 30) in its group.
        Rect local = frame.offsetBy(-base.x, -base.y);
        const Environment& env = layout.envs_[element.env];
        if (element.level > 0) {
            emitModifier(e, *element.modifier(), out, base, frame, local, before, tween);
            return;
        }
        const View& v = *element.view;
        // A subtree occupies the indices from its element up to end, so jumping from one child's
        // end to the next visits direct children and skips their descendants.
        auto children = [&](std::vector<gfx::Node>& into, Point at) {
            for (int c = e + 1; c < element.end; c = el(c).end)
                emit(c, into, at, tween);
        };
        // The case numbers are positions of the alternatives in the node variant; reordering that
        // variant means renumbering here and in HitTester::hit.
        switch (v.node.index()) {
        case 1:  // stack
        case 8:  // grid
        case 10: // first that fits
            // Containers draw nothing themselves, so their children join the same list with the
            // same base.
            children(out, base);
            return;
        case 9: { // scroll
            gfx::Node n = gfx::Node::group(local);
            n.clipsToFrame = true;
            // The scroll offset is not applied here: the children's frames already carry it, and
            // only the group's clip is needed to hide what lies outside.
            children(n.children, frame.origin);
            out.push_back(std::move(n));
            return;
        }
        case 2: { // text
            const auto& t = std::get<TextNode>(v.node);
            if (t.text.empty()) return;
            gfx::TextRun run{t.text,
                             t.font ? *t.font : env.font,
                             resolve(env.foreground, env.appearance),
                             t.lineHeight,
                             t.alignment,
                             t.wraps};
            out.push_back(gfx::Node::text(local, std::move(run)));
            return;
        }
        case 3: { // shape
            const auto& s = std::get<ShapeNode>(v.node);
            gfx::Paint paint;
            paint.fillRule = s.fillRule;
            if (s.fill) setFill(paint, *s.fill, env.appearance);
            // A shape given neither fill nor stroke is painted in the foreground style; one with a
            // stroke alone stays unfilled.
            if (!s.fill && !s.stroke) setFill(paint, env.foreground, env.appearance);
            // The path node is placed at local, so the outline itself starts at 0, 0.
            Rect own{0, 0, local.width(), local.height()};
            if (!s.stroke) {
                out.push_back(gfx::Node::path(local, s.shape.outline(own), std::move(paint)));
                return;
            }
            gfx::Stroke stroke{resolve(*s.stroke, env.appearance), s.lineWidth, false};
            if (!s.strokeInside || s.shape.kind == Shape::Kind::path) {
                stroke.inside = s.strokeInside;
                paint.stroke = stroke;
                out.push_back(gfx::Node::path(local, s.shape.outline(own), std::move(paint)));
                return;
            }
            // An inside stroke of a fitted shape: the band between the shape and the same shape inset by
            // the line width (corner radii shrinking with it, as the platform's inset shapes do), filled.
            gfx::Node n = gfx::Node::path(local, s.shape.outline(own), std::move(paint));
            Shape inset = s.shape;
            // The band can't be wider than half the shorter side, or the inset outline would turn
            // inside out. A shape 10 high with a line width of 8 uses 5, and the band then covers
            // the shape entirely.
            double width = std::min(s.lineWidth, std::min(own.width(), own.height()) / 2);
            inset.radius = std::max(0.0, inset.radius - width);
            Path band = s.shape.outline(own);
            band.append(inset.outline(own.insetBy(width, width)));
            gfx::Paint line;
            line.fill = stroke.color;
            // Points inside the inset outline lie within both outlines and count twice, so
            // even-odd leaves them empty. For a 100 by 40 shape and a width of 2, the hole is 96
            // by 36.
            line.fillRule = gfx::FillRule::evenOdd;
            // The band is a child of the fill's node and is therefore placed at that node's
            // origin, not at local.
            n.add(gfx::Node::path({0, 0, own.width(), own.height()}, std::move(band), line));
            out.push_back(std::move(n));
            return;
        }
        case 4: // image
            out.push_back(gfx::Node::image(local, std::get<ImageNode>(v.node).image));
            return;
        case 5: { // symbol
            const auto& s = std::get<SymbolNode>(v.node);
            std::vector<Color> palette = s.palette;
            if (palette.empty()) palette.push_back(resolve(env.foreground, env.appearance));
            out.push_back(gfx::Node::symbol(local, {s.name, s.pointSize, s.weight, std::move(palette)}));
            return;
        }
        case 7: { // field
            const auto& f = std::get<FieldNode>(v.node);
            gfx::Node n = gfx::Node::group(local);
            n.clipsToFrame = true;
            bool showsPlaceholder = f.text.empty();
            Color color = resolve(env.foreground, env.appearance);
            if (showsPlaceholder) color = labelColor(Label::tertiary, env.appearance);
            Font font = f.font ? *f.font : env.font;
            gfx::TextRun run{showsPlaceholder ? f.placeholder : f.text, font, color, 0, f.alignment, false};
            // Identity 0 stands for no field, so it must not match an element.
            const bool focused = editing && editing->field != 0 && editing->field == element.identity;
            if (!focused) {
                if (!run.text.empty()) n.add(gfx::Node::text({0, 0, local.width(), local.height()}, run));
                out.push_back(std::move(n));
                return;
            }
            // The focused field: its text where the scroll puts it, the selection behind it, or the caret.
            const auto& measurer = *layout.measurer_;
            const std::string_view text = f.text;
            const double textWidth = measurer.naturalWidth(text, font);
            // Host::offsetAt calls the same function for its start, so a click lands on the
            // character drawn under it.
            const double x0 = fieldTextX(f.alignment, local.width(), textWidth, editing->scroll);
            // Turns a byte offset into an x position by measuring the text before it; offsets past
            // the end count as the end.
            auto at = [&](std::size_t offset) {
                return x0 + measurer.naturalWidth(text.substr(0, std::min(offset, text.size())), font);
            };
            const std::size_t from = std::min(editing->anchor, editing->caret);
            const std::size_t to = std::max(editing->anchor, editing->caret);
            // The selection is added ahead of the text so that it lies behind the glyphs.
            if (from < to && to <= text.size()) {
                const double left = at(from), right = at(to);
                n.add(gfx::Node::rect({left, 0, right - left, local.height()},
                                      gfx::Paint{selectedTextBackground(env.appearance), {}, {}},
                                      "selection"));
            }
            if (!run.text.empty()) {
                if (!showsPlaceholder) {
                    // x0 already includes the alignment. Leaving the run centred or trailing would
                    // leave its position to two places at once.
                    run.align = TextAlign::leading;
                    n.add(gfx::Node::text({x0, 0, textWidth, local.height()}, run));
                } else {
                    n.add(gfx::Node::text({0, 0, local.width(), local.height()}, run));
                }
            }
            if (from == to) {
                // The caret is 1 wide, so in a field 100 wide its x stops at 99. The inner max
                // keeps the upper bound from falling below 0, which std::clamp does not allow.
                const double x = std::clamp(at(editing->caret), 0.0, std::max(0.0, local.width() - 1));
                n.add(gfx::Node::rect({x, 0, 1, local.height()}, gfx::Paint{f.caretColor, {}, {}}, "caret"));
            }
            out.push_back(std::move(n));
            return;
        }
        case 11: { // layer
            const auto& l = std::get<LayerNode>(v.node);
            gfx::Node n = gfx::Node::group(local);
            if (l.root) n.add(l.root->node(time));
            out.push_back(std::move(n));
            return;
        }
        case 12: { // custom
            const auto& c = std::get<CustomNode>(v.node);
            gfx::Node n = gfx::Node::group(local);
            // The callback gets only its size and the time; the nodes it returns are relative to
            // the group's corner.
            if (c.draw) n.children = c.draw({local.width(), local.height()}, time);
            out.push_back(std::move(n));
            return;
        }
        default:
            return;
        }
    }

    // Draws a modifier around its content, which is the element at e + 1. Cases that open a group
    // pass frame.origin as the new base, so the content keeps its laid-out place and the group
    // alone carries the effect.
    void emitModifier(int e, const Modifier& mod, std::vector<gfx::Node>& out, Point base, Rect frame,
                      Rect local, const Animatable* before, const Tween* tween) {
        const auto& element = el(e);
        auto group = [&](Rect at) {
            gfx::Node n = gfx::Node::group(at);
            return n;
        };
        auto content = [&](std::vector<gfx::Node>& into, Point at) { emit(e + 1, into, at, tween); };
        switch (mod.index()) {
        case 4: { // offset
            const auto& o = std::get<OffsetMod>(mod);
            double dx = o.dx, dy = o.dy;
            // The comma joins both assignments into one statement, so both depend on the
            // condition.
            if (before && tween)
                dx = lerp(before->offset.x, dx, tween->progress),
                dy = lerp(before->offset.y, dy, tween->progress);
            // The group stands moved by (dx, dy); what it holds is placed in it as laid out.
            gfx::Node n = group(local.offsetBy(dx, dy));
            content(n.children, frame.origin);
            out.push_back(std::move(n));
            return;
        }
        case 5: { // overlay, background
            const auto& o = std::get<OverlayMod>(mod);
            // Later nodes lie in front: a background is emitted ahead of the content, an overlay
            // after it.
            if (o.behind) emit(element.extra, out, base, tween);
            content(out, base);
            if (!o.behind) emit(element.extra, out, base, tween);
            return;
        }
        case 6: { // mask
            gfx::Node n = group(local);
            content(n.children, frame.origin);
            // The mask uses the same base as the content, which keeps the two aligned.
            emit(element.extra, n.mask, frame.origin, tween);
            if (n.mask.empty()) n.mask.push_back(gfx::Node::group({0, 0, 0, 0})); // an empty mask hides all
            out.push_back(std::move(n));
            return;
        }
        case 7: { // opacity
            double value = std::get<OpacityMod>(mod).value;
            if (before && tween) value = lerp(before->opacity, value, tween->progress);
            gfx::Node n = group(local);
            // A progress beyond 1 can push the value out of range, for example to 1.1 when fading
            // in from 0 with progress 1.1.
            n.opacity = std::clamp(value, 0.0, 1.0);
            content(n.children, frame.origin);
            out.push_back(std::move(n));
            return;
        }
        case 8: { // shadow
            const auto& s = std::get<ShadowMod>(mod);
            gfx::Node n = group(local);
            n.shadows.push_back(gfx::Shadow{s.color, s.radius, s.offset, std::nullopt});
            content(n.children, frame.origin);
            out.push_back(std::move(n));
            return;
        }
        case 9: { // clip
            gfx::Node n = group(local);
            n.clip = std::get<ClipMod>(mod).shape.outline({0, 0, local.width(), local.height()});
            content(n.children, frame.origin);
            out.push_back(std::move(n));
            return;
        }
        case 10:   // scale
        case 11: { // rotation
            gfx::Node n = group(local);
            double cx = local.width() / 2, cy = local.height() / 2;
            gfx::Affine t;
            if (mod.index() == 10) {
                double sx = std::get<ScaleMod>(mod).x, sy = std::get<ScaleMod>(mod).y;
                if (before && tween) {
                    sx = lerp(before->scale.x, sx, tween->progress);
                    sy = lerp(before->scale.y, sy, tween->progress);
                }
                t = gfx::Affine::scaling(sx, sy);
            } else {
                double degrees = std::get<RotationMod>(mod).degrees;
                if (before && tween) degrees = lerp(before->rotation, degrees, tween->progress);
                t = gfx::Affine::rotation(degrees * M_PI / 180);
            }
            // The right-most step applies first: the centre moves to the origin, the scale or
            // rotation acts, and the centre moves back. Scaling a 100 wide view by 2 takes x = 0
            // to -50, then -100, then -50. HitTester::hit and Layout::drawnFrame build the same
            // transform and must change with it.
            n.transform = gfx::Affine::translation(cx, cy).after(t).after(gfx::Affine::translation(-cx, -cy));
            content(n.children, frame.origin);
            out.push_back(std::move(n));
            return;
        }
        case 14: { // id: a named group, so tests find the view in the display list
            gfx::Node n = group(local);
            n.name = std::get<IdMod>(mod).id;
            content(n.children, frame.origin);
            out.push_back(std::move(n));
            return;
        }
        default:
            // Modifiers without a drawing effect add no group. An animation modifier ends here
            // too: emit has already picked its tween, and content passes it on.
            content(out, base);
            return;
        }
    }
};

// Gives the text's left edge relative to the field's. In a field 100 wide, text 40 wide starts at
// 30 when centred and at 59 when trailing, where 1 is kept for the caret.
double fieldTextX(TextAlign alignment, double width, double textWidth, double scroll) {
    // Text that does not fit together with the caret ignores its alignment and follows the scroll:
    // 120 wide in 100 with a scroll of 21 starts at -21.
    if (textWidth + 1 > width) return -scroll;
    switch (alignment) {
    case TextAlign::center:
        return (width - textWidth) / 2;
    case TextAlign::trailing:
        return width - textWidth - 1;
    default:
        return 0;
    }
}

// Emits from the root, element 0, with base (0, 0). Without tweens the result is the final state
// of the layout.
gfx::DisplayList Layout::draw(double time, const std::vector<Tween>* tweens,
                              const FieldEditing* editing) const {
    gfx::DisplayList list;
    list.size = size();
    if (elements_.empty()) return list;
    Painter painter{*this, time, tweens, editing};
    painter.emit(0, list.nodes, {0, 0}, nullptr);
    return list;
}

std::optional<gfx::Image> renderView(const View& view, Size size, const TextMeasurer& measurer, double scale,
                                     double time) {
    gfx::DisplayList list = Layout::make(view, Proposal::of(size), measurer).draw(time);
    // The image gets the size asked for, even where the laid-out tree takes up a different one.
    list.size = size;
    return gfx::render(list, scale);
}

bool renderViewPNG(const View& view, Size size, const TextMeasurer& measurer, const std::string& path,
                   double scale, double time) {
    auto image = renderView(view, size, measurer, scale, time);
    // A failed render ends the expression before the image is used, so false covers both a failed
    // render and a failed write.
    return image && image->writePNG(path);
}

} // namespace platform::ui
