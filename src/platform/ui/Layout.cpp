/*
 * Turns a view tree into a flat array of elements with frames, in two passes. Building writes the
 * tree in pre-order, with one element for each modifier and one for the node beneath them. Placing
 * walks down from the root: a parent proposes a size, the child answers through the cached sizing
 * methods, and the parent positions that answer. Both must derive the same child proposals, or
 * frames would not match the planned sizes. The queries at the end read the finished array by id,
 * parent link or identity.
 */
#include "platform/ui/Layout.h"

#include "platform/gfx/Symbols.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace platform::ui {

namespace {

// A proposal inside the engine: a side below zero is unspecified.
struct P {
    double w = -1, h = -1;
};
constexpr double unset = -1;

bool given(double v) {
    return v >= 0;
}
double orUnset(const std::optional<double>& v) {
    // A negative side becomes 0, since below zero would read as unspecified inside the engine.
    return v ? std::max(*v, 0.0) : unset;
}
double factor(HAlign a) {
    return a == HAlign::leading ? 0 : a == HAlign::center ? 0.5 : 1;
}
double factor(VAlign a) {
    return a == VAlign::top ? 0 : a == VAlign::center ? 0.5 : 1;
}
// A child larger than its box gets a negative shift: centred, a width of 140 in 100 starts 20 to
// the left.
Point aligned(Point origin, Size outer, Size inner, Alignment a) {
    return {origin.x + (outer.width - inner.width) * factor(a.horizontal),
            origin.y + (outer.height - inner.height) * factor(a.vertical)};
}

// Derives a child's identity from its parent's and its slot, so the same position in an equal tree
// gives the same value. Slot 0 is what a modifier wraps, 1 its overlay or mask, and a node's
// children start at 2.
std::uint64_t mix(std::uint64_t identity, std::uint64_t slot) {
    std::uint64_t h = identity ^ (slot + 0x9e3779b97f4a7c15ULL + (identity << 6) + (identity >> 2));
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
}
// No parent is mixed in, so an id's identity does not depend on where the view sits. Building and
// both searches by id must use this same hash to meet.
std::uint64_t hashText(std::string_view s) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : s)
        h = (h ^ c) * 1099511628211ULL;
    return mix(h, 0x1d);
}

int lineCount(std::string_view s) {
    return 1 + int(std::count(s.begin(), s.end(), '\n'));
}

} // namespace

// The variant indices the engine switches on.
static_assert(std::is_same_v<std::variant_alternative_t<0, Modifier>, PaddingMod>);
static_assert(std::is_same_v<std::variant_alternative_t<3, Modifier>, FixedSizeMod>);
static_assert(std::is_same_v<std::variant_alternative_t<4, Modifier>, OffsetMod>);
static_assert(std::is_same_v<std::variant_alternative_t<12, Modifier>, ContentShapeMod>);
static_assert(std::is_same_v<std::variant_alternative_t<14, Modifier>, IdMod>);
static_assert(std::is_same_v<std::variant_alternative_t<19, Modifier>, HoverMod>);
static_assert(std::is_same_v<std::variant_alternative_t<11, Node>, LayerNode>);
static_assert(std::is_same_v<std::variant_alternative_t<12, Node>, CustomNode>);
static_assert(std::is_same_v<std::variant_alternative_t<7, Node>, FieldNode>);

// The element right after a modifier is what it wraps, and end is one past an element's subtree;
// children are found by that arithmetic. A view with two modifiers has levels 2, 1 and 0 at e, e +
// 1 and e + 2. An overlay or mask comes after the wrapped subtree.
struct LayoutEngine {
    Layout& layout;
    const TextMeasurer& measurer;
    Layout::Options options;
    std::vector<Layout::Element>& els;

    LayoutEngine(Layout& l, const TextMeasurer& m, Layout::Options o)
        : layout(l), measurer(m), options(o), els(l.elements_) {}

    // --- building ----------------------------------------------------------------------------------

    int build(const View* v, int level, int parent, std::uint64_t identity, int env, signed char axis) {
        // An index is kept rather than a reference, because the recursive calls append to the
        // vector and may move its elements.
        int idx = int(els.size());
        els.emplace_back();
        {
            auto& el = els.back();
            el.view = v;
            el.level = level;
            el.parent = parent;
            el.env = env;
            el.stackAxis = axis;
            el.identity = identity;
        }
        if (level > 0) {
            const Modifier& mod = v->modifiers[level - 1];
            int inner = env;
            if (auto* id = std::get_if<IdMod>(&mod)) {
                // Identities below derive from the id, so they survive a move among siblings. Two
                // views with one id get equal identities.
                identity = hashText(id->id);
                els[idx].identity = identity;
            } else if (auto* e = std::get_if<EnvironmentMod>(&mod)) {
                // Fields that are not given are inherited. Elements refer to environments by
                // index, which stays valid as the list grows; the modifier's own element keeps the
                // outer one.
                Environment next = layout.envs_[env];
                if (e->font) next.font = *e->font;
                if (e->foreground) next.foreground = *e->foreground;
                if (e->appearance) next.appearance = *e->appearance;
                layout.envs_.push_back(std::move(next));
                inner = int(layout.envs_.size()) - 1;
            }
            build(v, level - 1, idx, mix(identity, 0), inner, axis);
            const View* extra = nullptr;
            if (auto* o = std::get_if<OverlayMod>(&mod)) extra = o->view.get();
            if (auto* m = std::get_if<MaskMod>(&mod)) extra = m->view.get();
            if (extra) {
                int x = build(extra, int(extra->modifiers.size()), idx, mix(identity, 1), inner, -1);
                els[idx].extra = x;
            }
        } else {
            auto children = [&](const std::vector<View>& list, signed char childAxis) {
                // Without an id a child's identity follows its index, so inserting a view ahead of
                // it changes it.
                for (std::size_t i = 0; i < list.size(); ++i)
                    build(&list[i], int(list[i].modifiers.size()), idx, mix(identity, i + 2), env, childAxis);
            };
            if (auto* s = std::get_if<StackNode>(&v->node)) {
                // The main axis for spacers, -1 for none. Modifiers pass it on, so a padded spacer
                // still stretches along its stack.
                signed char a = s->kind == StackNode::Kind::horizontal ? 0
                                : s->kind == StackNode::Kind::vertical ? 1
                                                                       : -1;
                children(s->children, a);
            } else if (auto* g = std::get_if<GridNode>(&v->node)) {
                children(g->children, -1);
            } else if (auto* sc = std::get_if<ScrollNode>(&v->node)) {
                children(sc->content, -1);
            } else if (auto* f = std::get_if<FirstFitNode>(&v->node)) {
                children(f->candidates, -1);
            }
        }
        els[idx].end = int(els.size());
        return idx;
    }

    // The children of a node element, in order.
    template <class F> void eachChild(int e, F&& f) {
        // If the first child sits at 1 and its subtree ends at 4, the next child is 4.
        for (int c = e + 1; c < els[e].end; c = els[c].end)
            f(c);
    }

    // --- sizing ------------------------------------------------------------------------------------

    Size size(int e, P p) {
        // Eight answers are kept per element and a ninth replaces the oldest. Stacks probe a child
        // several times and placing asks again, so without the cache nested stacks would measure
        // whole subtrees over and over.
        auto& el = els[e];
        for (const auto& c : el.cache)
            if (c.w == p.w && c.h == p.h) return c.size;
        Size s = el.level > 0 ? sizeModifier(e, p) : sizeNode(e, p);
        auto& slot = els[e].cache[els[e].nextCache];
        els[e].nextCache = (els[e].nextCache + 1) % 8;
        slot = {p.w, p.h, s};
        return s;
    }

    const Environment& env(int e) { return layout.envs_[els[e].env]; }

    struct StackPlan {
        std::vector<int> children;
        std::vector<P> proposals;
        std::vector<Size> sizes;
        Size total;
    };

    // Shares the main side among the children, least flexible first, and offers each the full
    // cross side. With 100 wide, spacing 10 and fixed widths 20 and 30 beside a shape, 80 remains
    // after the gaps: the first takes 20 of its 26.7 share, the second its whole share of 30, and
    // the shape the last 30. The total sums the answers, so it can exceed the proposal.
    StackPlan planStack(int e, P p, bool horizontal, double spacing) {
        StackPlan plan;
        eachChild(e, [&](int c) { plan.children.push_back(c); });
        std::size_t n = plan.children.size();
        plan.proposals.resize(n);
        plan.sizes.resize(n);
        // Returning here also keeps the unsigned n - 1 from wrapping around.
        if (n == 0) return plan;
        double gaps = spacing * double(n - 1);
        double mainP = horizontal ? p.w : p.h, crossP = horizontal ? p.h : p.w;
        auto make = [&](double mainLen) { return horizontal ? P{mainLen, crossP} : P{crossP, mainLen}; };
        auto mainOf = [&](Size s) { return horizontal ? s.width : s.height; };
        if (!given(mainP)) {
            for (std::size_t i = 0; i < n; ++i) {
                plan.proposals[i] = make(unset);
                plan.sizes[i] = size(plan.children[i], plan.proposals[i]);
            }
        } else {
            std::vector<double> flex(n);
            std::vector<std::size_t> order(n);
            for (std::size_t i = 0; i < n; ++i) {
                // The answers to 0 and to infinity are taken as the child's shortest and longest
                // lengths. Their difference is 0 for a fixed frame and infinite for a shape.
                double lo = mainOf(size(plan.children[i], make(0)));
                double hi = mainOf(size(plan.children[i], make(infinity)));
                flex[i] = hi - lo;
                order[i] = i;
            }
            // Fixed children go first so that what they leave of their shares passes to the
            // flexible ones; equals keep their written order.
            std::stable_sort(order.begin(), order.end(),
                             [&](std::size_t a, std::size_t b) { return flex[a] < flex[b]; });
            double remaining = std::max(0.0, mainP - gaps);
            std::size_t left = n;
            for (std::size_t i : order) {
                // A child that answers more than its share can make the rest negative; later
                // shares are then 0, because a negative one would read as unspecified.
                double share = std::isinf(remaining) ? remaining : std::max(0.0, remaining / double(left));
                plan.proposals[i] = make(share);
                plan.sizes[i] = size(plan.children[i], plan.proposals[i]);
                // Taking an infinite answer from an infinite rest would give NaN.
                if (!std::isinf(remaining)) remaining -= mainOf(plan.sizes[i]);
                --left;
            }
        }
        double mainSum = gaps, cross = 0;
        for (const auto& s : plan.sizes) {
            mainSum += mainOf(s);
            cross = std::max(cross, horizontal ? s.height : s.width);
        }
        plan.total = horizontal ? Size{mainSum, cross} : Size{cross, mainSum};
        return plan;
    }

    struct GridPlan {
        std::vector<int> children;
        std::vector<double> rowHeights;
        Size total;
    };

    // A row is as tall as its tallest cell, measured at the column width with an open height. The
    // total width counts all columns even when the children do not fill one row.
    GridPlan planGrid(int e, const GridNode& g) {
        GridPlan plan;
        eachChild(e, [&](int c) { plan.children.push_back(c); });
        int cols = std::max(g.columns, 1);
        // Rounds up: 7 children in 3 columns give (7 + 2) / 3 = 3 rows.
        std::size_t rows = (plan.children.size() + cols - 1) / cols;
        plan.rowHeights.assign(rows, 0);
        for (std::size_t i = 0; i < plan.children.size(); ++i)
            plan.rowHeights[i / cols] =
                std::max(plan.rowHeights[i / cols], size(plan.children[i], {g.columnWidth, unset}).height);
        double h = 0;
        for (double r : plan.rowHeights)
            h += r;
        if (rows > 1) h += g.rowSpacing * double(rows - 1);
        plan.total = {cols * g.columnWidth + (cols - 1) * g.columnSpacing, h};
        return plan;
    }

    // Picks the first candidate whose ideal size fits on the checked axes; an unspecified side
    // accepts any length. When none fits the last is taken, and -1 means there are no candidates.
    int chooseFirstFit(int e, const FirstFitNode& f, P p) {
        int last = -1, chosen = -1;
        bool checkW = f.axes != Axes::vertical, checkH = f.axes != Axes::horizontal;
        eachChild(e, [&](int c) {
            last = c;
            if (chosen >= 0) return;
            Size ideal = size(c, {checkW ? unset : p.w, checkH ? unset : p.h});
            // The tolerance keeps rounding from rejecting a candidate that fits exactly.
            bool fitsW = !checkW || !given(p.w) || ideal.width <= p.w + 1e-9;
            bool fitsH = !checkH || !given(p.h) || ideal.height <= p.h + 1e-9;
            if (fitsW && fitsH) chosen = c;
        });
        return chosen >= 0 ? chosen : last;
    }

    Font fontOf(const std::optional<Font>& own, int e) { return own ? *own : env(e).font; }

    Size sizeNode(int e, P p) {
        const View& v = *els[e].view;
        switch (v.node.index()) {
        case 0: // EmptyNode
            return {0, 0};
        case 1: { // StackNode
            const auto& s = std::get<StackNode>(v.node);
            if (s.kind == StackNode::Kind::layered) {
                Size out;
                eachChild(e, [&](int c) {
                    Size cs = size(c, p);
                    out = {std::max(out.width, cs.width), std::max(out.height, cs.height)};
                });
                return out;
            }
            return planStack(e, p, s.kind == StackNode::Kind::horizontal, s.spacing).total;
        }
        case 2: { // TextNode
            const auto& t = std::get<TextNode>(v.node);
            if (t.text.empty()) return {0, 0};
            Font font = fontOf(t.font, e);
            double lh = t.lineHeight > 0 ? t.lineHeight : measurer.lineHeight(font);
            double natural = measurer.naturalWidth(t.text, font);
            if (!t.wraps) {
                // The width is capped at the proposal, while the height still follows the text's
                // own line breaks.
                double w = given(p.w) ? std::min(natural, p.w) : natural;
                return {w, lh * lineCount(t.text)};
            }
            if (!given(p.w) || natural <= p.w) return {natural, lh * lineCount(t.text)};
            auto wrapped = measurer.wrap(t.text, font, p.w);
            return {std::min(wrapped.width, p.w), lh * wrapped.lines};
        }
        case 3: // ShapeNode
            return {given(p.w) ? p.w : 10, given(p.h) ? p.h : 10};
        case 4: { // ImageNode
            const auto& im = std::get<ImageNode>(v.node);
            Size natural = im.image.size();
            if (!im.resizable) return natural;
            if (im.mode == ContentMode::stretch)
                return {given(p.w) ? p.w : natural.width, given(p.h) ? p.h : natural.height};
            if (!(natural.width > 0) || !(natural.height > 0)) return {0, 0};
            // An infinite side gives no usable scale, so the other side or the natural size
            // decides. A 200 by 100 image offered 100 by 100 has scales 0.5 and 1: fit answers 100
            // by 50, the larger scale 200 by 100.
            bool hasW = given(p.w) && std::isfinite(p.w), hasH = given(p.h) && std::isfinite(p.h);
            double sx = hasW ? p.w / natural.width : 0, sy = hasH ? p.h / natural.height : 0;
            double k = 1;
            if (hasW && hasH)
                k = im.mode == ContentMode::fit ? std::min(sx, sy) : std::max(sx, sy);
            else if (hasW)
                k = sx;
            else if (hasH)
                k = sy;
            return {natural.width * k, natural.height * k};
        }
        case 5: { // SymbolNode
            const auto& s = std::get<SymbolNode>(v.node);
            auto img = gfx::Symbols::image(s.name, s.pointSize, s.weight, Color::white(1), 2);
            return img ? img->size() : Size{0, 0};
        }
        case 6: { // SpacerNode
            double minLength = std::get<SpacerNode>(v.node).minLength;
            // Along its stack a spacer takes the offered length, at least minLength, and 0 across
            // so that it does not widen the stack. Elsewhere it fills the given sides and
            // minLength is not used.
            switch (els[e].stackAxis) {
            case 0:
                return {given(p.w) ? std::max(p.w, minLength) : minLength, 0};
            case 1:
                return {0, given(p.h) ? std::max(p.h, minLength) : minLength};
            default:
                return {given(p.w) ? p.w : 0, given(p.h) ? p.h : 0};
            }
        }
        case 7: { // FieldNode
            const auto& f = std::get<FieldNode>(v.node);
            Font font = fontOf(f.font, e);
            double w =
                given(p.w) ? p.w : measurer.naturalWidth(f.text.empty() ? f.placeholder : f.text, font) + 1;
            return {w, measurer.lineHeight(font)};
        }
        case 8: // GridNode
            return planGrid(e, std::get<GridNode>(v.node)).total;
        case 9: { // ScrollNode
            Size content;
            // The content gets an open height while the view answers with the offered one; the
            // surplus is what scrolls.
            eachChild(e, [&](int c) { content = size(c, {p.w, unset}); });
            return {given(p.w) ? p.w : content.width, given(p.h) ? p.h : content.height};
        }
        case 10: { // FirstFitNode
            int c = chooseFirstFit(e, std::get<FirstFitNode>(v.node), p);
            // The choice went by ideal size, but the size comes from the real proposal, so the two
            // can differ.
            return c >= 0 ? size(c, p) : Size{0, 0};
        }
        case 11: { // LayerNode
            const auto& l = std::get<LayerNode>(v.node);
            return {given(p.w) ? p.w : l.size.width, given(p.h) ? p.h : l.size.height};
        }
        case 12: { // CustomNode
            const auto& c = std::get<CustomNode>(v.node);
            return {given(p.w) ? p.w : c.ideal.width, given(p.h) ? p.h : c.ideal.height};
        }
        }
        return {0, 0};
    }

    // The minimum is applied after the maximum and wins if they conflict. An offer of 500 with a
    // maximum of 300 becomes 300; an unspecified side stays unspecified.
    static P flexProposal(const FlexFrameMod& f, P p) {
        auto clampSide = [](double v, const std::optional<double>& lo, const std::optional<double>& hi) {
            if (!given(v)) return v;
            if (hi) v = std::min(v, *hi);
            if (lo) v = std::max(v, *lo);
            return std::max(v, 0.0);
        };
        return {clampSide(p.w, f.minWidth, f.maxWidth), clampSide(p.h, f.minHeight, f.maxHeight)};
    }

    // Holds the child's length within the limits, except that an infinite maximum makes the frame
    // take the offered length. A child of 40 offered 200 then gives 200, or 250 with a minimum of
    // 250.
    static double flexAnswer(double child, double proposed, const std::optional<double>& lo,
                             const std::optional<double>& hi) {
        double v = child;
        if (lo) v = std::max(v, *lo);
        if (hi) v = std::min(v, *hi);
        if (hi && std::isinf(*hi) && given(proposed)) v = std::max(proposed, lo ? *lo : 0.0);
        return v;
    }

    // Sizing and placing both go through here, so a child is asked the same question in both
    // passes.
    static P childProposal(const Modifier& mod, P p) {
        switch (mod.index()) {
        case 0: { // padding
            const auto& in = std::get<PaddingMod>(mod).insets;
            // Insets wider than the side leave 0: 10 less 8 and 8 would be -6, which reads as
            // unspecified.
            return {given(p.w) ? std::max(0.0, p.w - in.leading - in.trailing) : unset,
                    given(p.h) ? std::max(0.0, p.h - in.top - in.bottom) : unset};
        }
        case 1: { // fixed frame
            const auto& f = std::get<FrameMod>(mod);
            return {f.width ? std::max(*f.width, 0.0) : p.w, f.height ? std::max(*f.height, 0.0) : p.h};
        }
        case 2:
            return flexProposal(std::get<FlexFrameMod>(mod), p);
        case 3: {
            const auto& f = std::get<FixedSizeMod>(mod);
            return {f.horizontal ? unset : p.w, f.vertical ? unset : p.h};
        }
        default:
            return p;
        }
    }

    // The wrapped element answers first and the modifier adjusts that answer. An overlay or mask
    // is not asked, so it cannot enlarge the view that carries it.
    Size sizeModifier(int e, P p) {
        const Modifier& mod = *els[e].modifier();
        Size c = size(e + 1, childProposal(mod, p));
        switch (mod.index()) {
        case 0: {
            const auto& in = std::get<PaddingMod>(mod).insets;
            return {c.width + in.leading + in.trailing, c.height + in.top + in.bottom};
        }
        case 1: {
            const auto& f = std::get<FrameMod>(mod);
            return {f.width ? std::max(*f.width, 0.0) : c.width,
                    f.height ? std::max(*f.height, 0.0) : c.height};
        }
        case 2: {
            const auto& f = std::get<FlexFrameMod>(mod);
            return {flexAnswer(c.width, p.w, f.minWidth, f.maxWidth),
                    flexAnswer(c.height, p.h, f.minHeight, f.maxHeight)};
        }
        default:
            return c;
        }
    }

    // --- placing -----------------------------------------------------------------------------------

    void place(int e, Point origin, P p) {
        // The proposal has to be the one the parent planned with, since the size is worked out
        // again from it. Frames are in root coordinates. Candidates that were not chosen are never
        // reached and so not marked placed here.
        Size s = size(e, p);
        els[e].frame = {origin, s};
        els[e].placed = true;
        if (els[e].level > 0)
            placeModifier(e, origin, s, p);
        else
            placeNode(e, origin, s, p);
    }

    void placeModifier(int e, Point origin, Size s, P p) {
        const Modifier& mod = *els[e].modifier();
        P cp = childProposal(mod, p);
        switch (mod.index()) {
        case 0: {
            const auto& in = std::get<PaddingMod>(mod).insets;
            place(e + 1, {origin.x + in.leading, origin.y + in.top}, cp);
            return;
        }
        case 1:
        case 2: {
            Alignment a =
                mod.index() == 1 ? std::get<FrameMod>(mod).alignment : std::get<FlexFrameMod>(mod).alignment;
            place(e + 1, aligned(origin, s, size(e + 1, cp), a), cp);
            return;
        }
        default:
            break;
        }
        // Offset, scale and rotation do not move frames; the snapshot reports their values
        // separately.
        place(e + 1, origin, cp);
        int x = els[e].extra;
        if (x >= 0) {
            Alignment a = std::holds_alternative<OverlayMod>(mod) ? std::get<OverlayMod>(mod).alignment
                                                                  : std::get<MaskMod>(mod).alignment;
            // The overlay or mask is offered the finished size of the view that carries it, and
            // may answer larger or smaller.
            P op{s.width, s.height};
            place(x, aligned(origin, s, size(x, op), a), op);
        }
    }

    void placeNode(int e, Point origin, Size s, P p) {
        const View& v = *els[e].view;
        if (auto* st = std::get_if<StackNode>(&v.node)) {
            if (st->kind == StackNode::Kind::layered) {
                eachChild(e, [&](int c) { place(c, aligned(origin, s, size(c, p), st->alignment), p); });
                return;
            }
            bool horizontal = st->kind == StackNode::Kind::horizontal;
            // Planning again with the same proposal repeats the sizes of the sizing pass, mostly
            // from the cache.
            StackPlan plan = planStack(e, p, horizontal, st->spacing);
            double along = horizontal ? origin.x : origin.y;
            for (std::size_t i = 0; i < plan.children.size(); ++i) {
                Size cs = plan.sizes[i];
                Point at =
                    horizontal
                        ? Point{along, origin.y + (s.height - cs.height) * factor(st->alignment.vertical)}
                        : Point{origin.x + (s.width - cs.width) * factor(st->alignment.horizontal), along};
                place(plan.children[i], at, plan.proposals[i]);
                along += (horizontal ? cs.width : cs.height) + st->spacing;
            }
        } else if (auto* g = std::get_if<GridNode>(&v.node)) {
            GridPlan plan = planGrid(e, *g);
            int cols = std::max(g->columns, 1);
            double y = origin.y;
            for (std::size_t i = 0; i < plan.children.size(); ++i) {
                std::size_t row = i / cols, col = i % cols;
                // The first cell of a row moves y past the row above.
                if (col == 0 && row > 0) y += plan.rowHeights[row - 1] + g->rowSpacing;
                P cp{g->columnWidth, unset};
                Size cs = size(plan.children[i], cp);
                Point cell{origin.x + double(col) * (g->columnWidth + g->columnSpacing), y};
                place(plan.children[i],
                      aligned(cell, {g->columnWidth, plan.rowHeights[row]}, cs, Alignment::center), cp);
            }
        } else if (auto* sc = std::get_if<ScrollNode>(&v.node)) {
            int content = e + 1 < els[e].end ? e + 1 : -1;
            if (content < 0) return;
            P cp{s.width, unset};
            Size cs = size(content, cp);
            double maxOffset = std::max(0.0, cs.height - s.height);
            std::optional<double> offset;
            // A kept offset takes precedence, so startAt acts only while none is stored for this
            // identity.
            if (options.scrollOffsets)
                if (auto it = options.scrollOffsets->find(els[e].identity);
                    it != options.scrollOffsets->end())
                    offset = it->second;
            if (!offset && !sc->startAt.empty()) {
                // The target's position is unknown until the content has frames, so it is placed
                // once unscrolled and again below. The offset brings the target's middle to the
                // view's: a middle at 500 in a view 200 high gives 400, cut to 350 when the
                // content is 550 high.
                place(content, origin, cp);
                std::uint64_t target = hashText(sc->startAt);
                for (int i = content; i < els[content].end; ++i)
                    if (els[i].identity == target && els[i].placed && els[i].level > 0 &&
                        std::holds_alternative<IdMod>(*els[i].modifier())) {
                        offset = els[i].frame.midY() - origin.y - s.height / 2;
                        break;
                    }
            }
            double o = std::clamp(offset.value_or(0), 0.0, maxOffset);
            // The clamped offset is recorded, so it agrees with the frames even when the one asked
            // for was out of range.
            els[e].scrollOffset = o;
            els[e].contentHeight = cs.height;
            place(content, {origin.x, origin.y - o}, cp);
        } else if (auto* f = std::get_if<FirstFitNode>(&v.node)) {
            int c = chooseFirstFit(e, *f, p);
            els[e].chosen = c;
            if (c >= 0) place(c, aligned(origin, s, size(c, p), Alignment::center), p);
        }
    }
};

Layout Layout::make(std::shared_ptr<const View> root, Proposal proposal, const TextMeasurer& measurer,
                    Options options) {
    // Elements point into the view tree, so the layout shares ownership of the root; the measurer
    // is held by address and must outlive its use. Environment 0 holds the defaults the root
    // starts from. A null root gives a layout without elements.
    Layout out;
    out.root_ = std::move(root);
    out.measurer_ = &measurer;
    out.envs_.push_back(Environment{});
    if (!out.root_) return out;
    LayoutEngine engine(out, measurer, options);
    out.elements_.reserve(64);
    // Placing relies on the subtree ends, so building has to finish first. The fixed starting
    // identity lets equal trees get equal identities in separate layouts.
    engine.build(out.root_.get(), int(out.root_->modifiers.size()), -1, 0x5eed, 0, -1);
    engine.place(0, {0, 0}, {orUnset(proposal.width), orUnset(proposal.height)});
    return out;
}

Layout Layout::make(const View& root, Proposal proposal, const TextMeasurer& measurer, Options options) {
    return make(std::make_shared<const View>(root), proposal, measurer, options);
}

Size Layout::size() const {
    return elements_.empty() ? Size{} : elements_[0].frame.size;
}

// The array is in pre-order, so the outermost match is found first. The text is compared after the
// hash, so a collision cannot give a wrong view. The element found may have no frame.
int Layout::element(std::string_view id) const {
    std::uint64_t target = hashText(id);
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        const auto& el = elements_[i];
        if (el.identity != target || el.level == 0) continue;
        if (auto* m = std::get_if<IdMod>(el.modifier()); m && m->id == id) return int(i);
    }
    return -1;
}

std::optional<Rect> Layout::frame(std::string_view id) const {
    int e = element(id);
    if (e < 0 || !elements_[e].placed) return std::nullopt;
    return elements_[e].frame;
}

// Runs from the element itself out to the root; a negative index gives an empty list. An overlay's
// chain goes through the modifier that carries it.
std::vector<int> Layout::chain(int element) const {
    std::vector<int> out;
    for (int e = element; e >= 0; e = elements_[e].parent)
        out.push_back(e);
    return out;
}

std::string Layout::idOf(int element) const {
    for (int e = element; e >= 0; e = elements_[e].parent)
        if (elements_[e].level > 0)
            if (auto* m = std::get_if<IdMod>(elements_[e].modifier())) return m->id;
    return {};
}

// Items come in tree order, a container before what it holds; views that were not placed are left
// out.
std::vector<Layout::AccessibilityItem> Layout::accessibilityItems() const {
    std::vector<AccessibilityItem> out;
    for (const auto& el : elements_)
        if (el.placed && el.level > 0)
            if (auto* a = std::get_if<AccessibilityMod>(el.modifier()))
                out.push_back({a->label, a->role, el.frame});
    return out;
}

// Keyed by identity so that two layouts can be compared. A modifier's value stays on its own
// element and is not combined with its ancestors'. When views share an identity the first in tree
// order is kept, since emplace does not replace.
std::unordered_map<std::uint64_t, Animatable> Layout::snapshot() const {
    std::unordered_map<std::uint64_t, Animatable> out;
    out.reserve(elements_.size());
    for (const auto& el : elements_) {
        if (!el.placed) continue;
        Animatable a;
        a.frame = el.frame;
        if (el.level > 0) {
            const Modifier& m = *el.modifier();
            if (auto* o = std::get_if<OpacityMod>(&m)) a.opacity = o->value;
            if (auto* o = std::get_if<OffsetMod>(&m)) a.offset = {o->dx, o->dy};
            if (auto* sc = std::get_if<ScaleMod>(&m)) a.scale = {sc->x, sc->y};
            if (auto* r = std::get_if<RotationMod>(&m)) a.rotation = r->degrees;
        }
        out.emplace(el.identity, a);
    }
    return out;
}

} // namespace platform::ui
