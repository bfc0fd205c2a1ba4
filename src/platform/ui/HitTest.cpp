// Hit testing a laid-out view tree: front to back, through offsets, scales, rotations and clips.

#include "platform/ui/Layout.h"

#include <cmath>

namespace platform::ui {

namespace {

// Winding number of the outline, flattened into straight segments, around the point.
bool pathHolds(const Path& path, Point p) {
    int winding = 0;
    Point current, start;
    // Counts an edge only if it crosses the height of p, upward as +1 and downward as -1, and only
    // on one side of p. One end of the height test is exclusive, so a corner shared by two edges
    // counts once. For p (5, 5), the edge (10, 0) to (10, 10) gives 50 and counts; (0, 10) to (0,
    // 0) also gives 50, which is not negative, and does not.
    auto edge = [&](Point a, Point b) {
        if (a.y <= p.y) {
            if (b.y > p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) > 0) ++winding;
        } else if (b.y <= p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) < 0) {
            --winding;
        }
    };
    for (const auto& e : path.elements()) {
        switch (e.op) {
        case Path::Op::move:
            // A new subpath implicitly closes the one before it; an open outline would give wrong
            // counts.
            if (current != start) edge(current, start);
            current = start = e.points[0];
            break;
        case Path::Op::line:
            edge(current, e.points[0]);
            current = e.points[0];
            break;
        case Path::Op::cubic: {
            Point a = current;
            // The curve is cut into 12 chords. Its start is kept in a, because current moves
            // along; at i = 12 the weights leave exactly the end point, so no gap opens to the
            // next segment.
            for (int i = 1; i <= 12; ++i) {
                double t = i / 12.0, u = 1 - t;
                Point q{u * u * u * a.x + 3 * u * u * t * e.points[0].x + 3 * u * t * t * e.points[1].x +
                            t * t * t * e.points[2].x,
                        u * u * u * a.y + 3 * u * u * t * e.points[0].y + 3 * u * t * t * e.points[1].y +
                            t * t * t * e.points[2].y};
                edge(current, q);
                current = q;
            }
            break;
        }
        case Path::Op::close:
            edge(current, start);
            current = start;
            break;
        }
    }
    if (current != start) edge(current, start);
    return winding != 0;
}

} // namespace

// The point and the frame must share a coordinate space. Boundaries count as inside: a rectangle
// from 0 to 10 holds x = 10.
bool contains(const Shape& shape, Rect frame, Point p) {
    Rect r = frame.standardized();
    switch (shape.kind) {
    case Shape::Kind::rectangle:
        return p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY();
    case Shape::Kind::circle: {
        // The circle fits the shorter side: in a 100 by 40 frame the radius is 20, and a point 30
        // from the centre misses.
        double radius = std::min(r.width(), r.height()) / 2;
        return std::hypot(p.x - r.midX(), p.y - r.midY()) <= radius;
    }
    case Shape::Kind::ellipse: {
        // An empty ellipse holds nothing, and the division below needs sides above zero.
        if (r.width() <= 0 || r.height() <= 0) return false;
        double dx = (p.x - r.midX()) / (r.width() / 2), dy = (p.y - r.midY()) / (r.height() / 2);
        return dx * dx + dy * dy <= 1;
    }
    default:
        return pathHolds(shape.outline(r), p);
    }
}

// Follows the same tree as Painter but in reverse: instead of moving the content, it moves the
// point back into the content's laid-out coordinates. It takes no tweens, so during an animation
// hits go by the final layout.
struct HitTester {
    const Layout& layout;
    const Layout::Element& el(int e) const { return layout.elements_[e]; }

    // Returns the index of the front-most element that takes the point, or -1.
    int hit(int e, Point p) const {
        const auto& element = el(e);
        if (!element.placed) return -1;
        const Rect& f = element.frame;
        if (element.level > 0) {
            const Modifier& mod = *element.modifier();
            switch (mod.index()) {
            case 4: { // offset
                const auto& o = std::get<OffsetMod>(mod);
                // Content shifted right by 10 and touched at x = 15 is tested at x = 5.
                return hit(e + 1, {p.x - o.dx, p.y - o.dy});
            }
            case 5: { // overlay, background
                bool behind = std::get<OverlayMod>(mod).behind;
                // Whatever is drawn in front is asked first: the overlay before the content, but
                // the content before a background.
                int first = behind ? e + 1 : element.extra, second = behind ? element.extra : e + 1;
                int r = hit(first, p);
                return r >= 0 ? r : hit(second, p);
            }
            case 7: // a fully transparent view takes no hits
                // Written as a negation so that a NaN opacity is refused too.
                if (!(std::get<OpacityMod>(mod).value > 0)) return -1;
                return hit(e + 1, p);
            case 9: // clip
                if (!contains(std::get<ClipMod>(mod).shape, f, p)) return -1;
                return hit(e + 1, p);
            case 10:
            case 11: {
                gfx::Affine t =
                    mod.index() == 10
                        ? gfx::Affine::scaling(std::get<ScaleMod>(mod).x, std::get<ScaleMod>(mod).y)
                        : gfx::Affine::rotation(std::get<RotationMod>(mod).degrees * M_PI / 180);
                gfx::Affine about = gfx::Affine::translation(f.midX(), f.midY())
                                        .after(t)
                                        .after(gfx::Affine::translation(-f.midX(), -f.midY()));
                // The inverse undoes what was drawn. With a scale of 2 about x = 50, a touch at
                // -50 tests the content at 0.
                return hit(e + 1, about.inverted().apply(p));
            }
            case 12: { // content shape
                // The shape limits the content's hits as well as adding to them: outside it
                // nothing is hit, and inside it a gap in the content counts as this element.
                if (!contains(std::get<ContentShapeMod>(mod).shape, f, p)) return -1;
                int r = hit(e + 1, p);
                return r >= 0 ? r : e;
            }
            case 13: // hits switched off
                if (!std::get<HitsMod>(mod).enabled) return -1;
                return hit(e + 1, p);
            case 19: { // hover: the whole frame is a hover region
                int r = hit(e + 1, p);
                return r >= 0 ? r : (f.contains(p) ? e : -1);
            }
            default:
                return hit(e + 1, p);
            }
        }
        const View& v = *element.view;
        switch (v.node.index()) {
        case 1:
        case 8:
        case 10:
        case 9: {
            // Scrolled content outside the visible frame is clipped when drawn, so it must not
            // take hits either.
            if (v.node.index() == 9 && !f.contains(p)) return -1;
            // Siblings can only be walked forward, but later ones are drawn in front, so they are
            // collected and then tried from the back.
            std::vector<int> children;
            for (int c = e + 1; c < element.end; c = el(c).end)
                children.push_back(c);
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                if (int r = hit(*it, p); r >= 0) return r;
            // A gap between children belongs to nobody, which lets a view behind the container
            // take the hit.
            return -1;
        }
        case 3:
            return contains(std::get<ShapeNode>(v.node).shape, f, p) ? e : -1;
        case 2:
        case 4:
        case 5:
        case 7:
        case 11:
        case 12:
            return f.contains(p) ? e : -1;
        default:
            return -1;
        }
    }
};

// Gives the bounding box of the view after the offsets, scales and rotations around it. Clips and
// running animations are not considered; an unknown id or an unplaced view gives none.
std::optional<Rect> Layout::drawnFrame(std::string_view id) const {
    int e = element(id);
    if (e < 0 || !elements_[e].placed) return std::nullopt;
    Rect r = elements_[e].frame;
    Point corners[4] = {
        {r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.minX(), r.maxY()}, {r.maxX(), r.maxY()}};
    // Walks outward from the parent, so inner transforms apply before outer ones, as with nested
    // groups in drawing.
    for (int a = elements_[e].parent; a >= 0; a = elements_[a].parent) {
        const auto& el = elements_[a];
        if (el.level == 0) continue;
        const Modifier& mod = *el.modifier();
        gfx::Affine t;
        if (auto* o = std::get_if<OffsetMod>(&mod))
            t = gfx::Affine::translation(o->dx, o->dy);
        else if (auto* sc = std::get_if<ScaleMod>(&mod))
            t = gfx::Affine::scaling(sc->x, sc->y);
        else if (auto* ro = std::get_if<RotationMod>(&mod))
            t = gfx::Affine::rotation(ro->degrees * M_PI / 180);
        else
            continue;
        // Scales and rotations turn about the centre of their modifier's frame; an offset needs no
        // centre.
        if (!std::holds_alternative<OffsetMod>(mod))
            t = gfx::Affine::translation(el.frame.midX(), el.frame.midY())
                    .after(t)
                    .after(gfx::Affine::translation(-el.frame.midX(), -el.frame.midY()));
        for (auto& c : corners)
            c = t.apply(c);
    }
    // A rotated rectangle is no longer upright, so all four corners are needed: 100 by 20 turned
    // by 90 degrees gives a box 20 by 100.
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const auto& c : corners)
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

std::optional<Layout::Hit> Layout::hit(Point point) const {
    if (elements_.empty()) return std::nullopt;
    int e = HitTester{*this}.hit(0, point);
    if (e < 0) return std::nullopt;
    // The element index is good only for this layout; the identity is what Host carries from one
    // layout to the next.
    return Hit{e, elements_[e].identity, idOf(e)};
}

} // namespace platform::ui
