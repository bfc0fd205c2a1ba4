#pragma once
// Views: plain values that describe what a panel shows, laid out and drawn like the platform's
// declarative views.
//
// A view is a node (a stack, a text, a shape, an image, a symbol, a spacer, a text field, a grid, a
// scroll area, "first that fits", a layer host) plus the modifiers wrapped around it, innermost first.
// Builders are plain functions of the state they show:
//
//   View tileTitle(const std::string& name) {
//       return text(name, Font::system(10, FontWeight::medium))
//           .lineHeight(13).multilineAlignment(TextAlign::center)
//           .foreground(Color::white(1, 0.9))
//           .padding(6, 2)                       // horizontal, vertical
//           .frame(132, 30, Alignment::top)
//           .shadow(Color::black().withAlpha(0.75), 1, {0, 0.5})
//           .shadow(Color::black().withAlpha(0.45), 4)
//           .id("title");
//   }
//
//   View row = hstack({bubble(0), bubble(1), spacer(), text("⌘ click to unpin")}, 4);
//   View tile = zstack({material(Material::hudWindow), fill(tint), glyph})
//                   .frame(88, 88)
//                   .clipShape(Shape::continuousRoundedRect(30))
//                   .overlay(roundedSquare.strokeInside(stroke, 1))
//                   .opacity(lit ? 1 : 0.82)
//                   .shadow(Color::black().withAlpha(0.35), 5, {0, 2})
//                   .overlay(bubbleRow.offset(64, 64), Alignment::topLeading);
//
// Each modifier wraps what came before it, so the order matters as it does on the platform:
// `.padding(4).background(red)` fills the padded area, `.background(red).padding(4)` does not.
//
// Layout (Layout.h) follows the platform's contract: a parent proposes a size, the child chooses
// its own, the parent places it. Drawing produces the display list of platform/gfx; the host
// (Host.h) rebuilds, lays out, draws, hit-tests and keeps view-local state.
//
// Identity: a view is known by its path in the tree (the position among its parent's children,
// all the way up), or by `.id("...")`, which also lets tests and `Layout::frame` find it. Ids are
// unique within one panel (a grid's cells by their item, say); views under an id are known by their
// path from it.
//
// Frosted materials (`Material`) are drawn as flat tint fills, since nothing behind a panel is
// blurred here: hudWindow = sRGB (0.16, 0.16, 0.18) at 0.70, ultraThin = (0.20, 0.20, 0.22) at 0.35,
// dark = (0.11, 0.11, 0.12) at 0.85. The tint layers the views put over a material are drawn as given.
//
// Colours: `.foreground(...)` sets the colour of texts, symbols and of shapes drawn without their own
// fill, for the whole subtree; `Label::primary` ... `Label::quaternary` are the hierarchical label
// colours of the appearance (`.appearance(...)`, dark by default): in the dark appearance white at
// 0.85, 0.55, 0.25 and 0.10; in the light one black at 0.85, 0.50, 0.26 and 0.10. The named system
// colours are gfx::Color::system(...).
//
// Recipes (builders take the host's `Locals& local` for view state; see Host.h):
//
// - Hover highlight (menu rows, glyph cells): read a local, set it from `onHover`.
//     const LocalKey<bool> overKey{"row." + id};
//     bool over = local.get(overKey);
//     return hstack({mark, text(name), spacer()}, 6)
//         .padding(5, 3)
//         .background(roundedRect(4).fill(over ? Style(Color::system(Color::System::blue)) : Color::clear()))
//         .onHover([&local, overKey](bool in) { local.set(overKey, in); })
//         .onTap(open).id(id);
// - Fading text ("first that fits"): the whole text if its ideal height fits, else a cut, masked copy.
//     firstThatFits({whole, whole.fixedSize(false, true).frame(std::nullopt, 26, Alignment::top)
//                                .clipped().mask(linearGradient({{white, 0}, {white, 0.6}, {clear, 1}}))},
//                   Axes::vertical)
// - Bubble row: `hstack(bubbles, -6)` overlaps neighbours by 6; a bubble is
//   `zstack({circle().fill(ground), mark.frame(18, 18), circle().strokeInside(stroke, 1)}).frame(32, 32)`.
//   Rings are shape layers (gfx/Layer.h) kept across builds in a local
//   (`local.get(LocalKey<std::shared_ptr<gfx::ShapeLayer>>{"ring"}, std::make_shared<gfx::ShapeLayer>())`),
//   changed in a `gfx::Transaction` with actions disabled, given key-frame animations, and shown with
//   `layer(ring, size).allowsHitTesting(false)`; the host draws them at media time and reports
//   `animating()` while an animation runs.
// - Glyph picker: a search `field(FieldNode{...})` bound to a local (`onChange` sets it), over
//   `scroll(grid(7, 32, 6, 6, cells).padding(...), current)` where every cell carries `.id(symbolName)`,
//   so the grid opens with the current glyph centred; cells take `.onTap(pick)` and `.onHover(...)`.
// - Scroll view with its own thumb: `scroll(content, startAt, onScroll)` hands offset, content height
//   and viewport to `onScroll` after each layout; keep them in a local and draw the thumb from them
//   (`.overlay(capsule().frame(3, h).offset(0, y).opacity(shown ? 1 : 0)
//              .animation(Curve::easeOut(), 0.15, shown ? "1" : "0"), Alignment::topTrailing)`);
//   content at least as tall as the area: `content.frame(FlexFrameMod{.minHeight = viewport,
//   .alignment = Alignment::top})`. The wheel goes through `Host::scroll`.
// - Tile panel: `vstack({tileView, titleBox.frame(132, 30, Alignment::top)}, 1).padding(24)
//   .padding(EdgeInsets{.trailing = room})` puts the tile's corner at (46, 24); tile layers go in a
//   `zstack(...).frame(88, 88).clipShape(Shape::continuousRoundedRect(30))`, the bubble row as
//   `.overlay(row.offset(64, 64), Alignment::topLeading)` after the tile's opacity and shadow so that
//   neither applies to it.

#include "platform/gfx/Color.h"
#include "platform/gfx/DisplayList.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Path.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/TextLayout.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform::ui {

using gfx::Appearance;
using gfx::Color;
using gfx::Font;
using gfx::FontWeight;
using gfx::Image;
using gfx::LinearGradient;
using gfx::Path;
using gfx::Point;
using gfx::Rect;
using gfx::Size;
using gfx::SymbolWeight;
using gfx::TextAlign;

inline constexpr double infinity = std::numeric_limits<double>::infinity();

enum class HAlign { leading, center, trailing };
enum class VAlign { top, center, bottom };

struct Alignment {
    HAlign horizontal = HAlign::center;
    VAlign vertical = VAlign::center;
    static const Alignment center, top, bottom, leading, trailing, topLeading, topTrailing, bottomLeading,
        bottomTrailing;
    bool operator==(const Alignment&) const = default;
};
inline constexpr Alignment Alignment::center{HAlign::center, VAlign::center};
inline constexpr Alignment Alignment::top{HAlign::center, VAlign::top};
inline constexpr Alignment Alignment::bottom{HAlign::center, VAlign::bottom};
inline constexpr Alignment Alignment::leading{HAlign::leading, VAlign::center};
inline constexpr Alignment Alignment::trailing{HAlign::trailing, VAlign::center};
inline constexpr Alignment Alignment::topLeading{HAlign::leading, VAlign::top};
inline constexpr Alignment Alignment::topTrailing{HAlign::trailing, VAlign::top};
inline constexpr Alignment Alignment::bottomLeading{HAlign::leading, VAlign::bottom};
inline constexpr Alignment Alignment::bottomTrailing{HAlign::trailing, VAlign::bottom};

struct EdgeInsets {
    double top = 0, leading = 0, bottom = 0, trailing = 0;
    bool operator==(const EdgeInsets&) const = default;
};

enum class Axis { horizontal, vertical };
// Which axes "first that fits" and `fixedSize` look at.
enum class Axes { horizontal, vertical, both };

enum class Label { primary, secondary, tertiary, quaternary };
Color labelColor(Label level, Appearance appearance);

// The ground of selected text in a focused field (the platform's selected-text background).
Color selectedTextBackground(Appearance appearance);

enum class Material { hudWindow, ultraThin, dark };
Color materialColor(Material material);

// Where a colour comes from: a colour, a hierarchical label colour, or a gradient across the frame.
using Style = std::variant<Color, Label, LinearGradient>;

// The outline a shape view fills, clips or hits with, fitted to the frame it is given.
struct Shape {
    enum class Kind { rectangle, roundedRect, continuousRoundedRect, circle, ellipse, capsule, path };
    Kind kind = Kind::rectangle;
    double radius = 0; // corner radius of the rounded rectangles
    Path path;         // Kind::path: drawn as given, in the frame's own coordinates

    static Shape rectangle() { return {}; }
    static Shape roundedRect(double radius) { return {Kind::roundedRect, radius, {}}; }
    // Continuous ("squircle") corners, as the platform draws them.
    static Shape continuousRoundedRect(double radius) { return {Kind::continuousRoundedRect, radius, {}}; }
    // The largest circle centred in the frame.
    static Shape circle() { return {Kind::circle, 0, {}}; }
    static Shape ellipse() { return {Kind::ellipse, 0, {}}; }
    // A rounded rectangle whose corner radius is half its shorter side.
    static Shape capsule() { return {Kind::capsule, 0, {}}; }
    static Shape of(Path path) { return {Kind::path, 0, std::move(path)}; }

    // The outline fitted to a frame of `size` whose top-left corner is `origin`.
    Path outline(Rect frame) const;
    bool operator==(const Shape&) const = default;
};

// Timing of an animation: a cubic Bézier from (0, 0) to (1, 1) through two control points.
struct Curve {
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;
    static constexpr Curve linear() { return {0, 0, 1, 1}; }
    static constexpr Curve easeIn() { return {0.42, 0, 1, 1}; }
    static constexpr Curve easeOut() { return {0, 0, 0.58, 1}; }
    static constexpr Curve easeInOut() { return {0.42, 0, 0.58, 1}; }
    static constexpr Curve cubic(double x1, double y1, double x2, double y2) { return {x1, y1, x2, y2}; }
    // Progress (0...1, the curve's y) at the fraction `t` of the duration (0...1, the curve's x).
    double progress(double t) const;
    bool operator==(const Curve&) const = default;
};

// An animation record: when `value` differs from the value of the same view in the previous build,
// the host moves the frames and opacities inside the view from the old build to the new one over
// `duration` seconds of media time along `curve`.
struct Animation {
    Curve curve;
    double duration = 0.25;
    std::string value; // the value the animation follows, as text ("shown=1")
    bool operator==(const Animation&) const = default;
};

struct View;
using ViewPtr = std::shared_ptr<const View>;

// --- nodes ---------------------------------------------------------------------------------------

struct EmptyNode {};

struct StackNode {
    enum class Kind { horizontal, vertical, layered };
    Kind kind = Kind::horizontal;
    double spacing = 0;
    Alignment alignment; // cross-axis part for rows and columns; both parts for layered stacks
    std::vector<View> children;
};

struct TextNode {
    std::string text;
    std::optional<Font> font; // none: the font of the surroundings (`.font`), else 13 pt regular
    double lineHeight = 0;    // 0: the font's own
    TextAlign alignment = TextAlign::leading;
    bool wraps = true;
};

struct ShapeNode {
    Shape shape;
    std::optional<Style> fill; // neither fill nor stroke: filled with the foreground
    std::optional<Style> stroke;
    double lineWidth = 1;
    bool strokeInside = false;
    gfx::FillRule fillRule = gfx::FillRule::nonZero;
};

enum class ContentMode { stretch, fit, fill };

struct ImageNode {
    Image image;
    bool resizable = false;
    ContentMode mode = ContentMode::stretch; // for a resizable image
};

struct SymbolNode {
    std::string name;
    double pointSize = 13;
    SymbolWeight weight = SymbolWeight::regular;
    std::vector<Color> palette; // empty: the foreground colour
};

struct SpacerNode {
    double minLength = 0;
};

// A one-line editable text. The text and what happens to it live outside the view: the host shows
// `text`, and while the field has the keyboard focus (`Host::focus`, or a tap on it) the host keeps its
// selection and caret; typing replaces the selection and calls `onChange` with the edited text, Return
// calls `onSubmit` and Escape calls `onCancel`. A field with `focusOnAppear` takes the focus in the build
// where it first appears. A field that takes the focus selects all of its text (a tap puts the caret at
// the tapped point instead); a text wider than the field scrolls so that the caret stays in view.
struct FieldNode {
    std::string text;
    std::string placeholder;
    std::optional<Font> font;
    TextAlign alignment = TextAlign::leading;
    Color caretColor = Color::white(1);
    std::function<void(const std::string&)> onChange;
    std::function<void()> onSubmit;
    std::function<void()> onCancel;
    bool focusOnAppear = false;
};

// A vertical grid of fixed columns, filled row by row; each item is proposed the column's width and
// centred in its cell; a row is as high as its highest item.
struct GridNode {
    int columns = 1;
    double columnWidth = 0;
    double columnSpacing = 0;
    double rowSpacing = 0;
    std::vector<View> children;
};

// A vertical scroll area: it takes the space offered, its content is laid out at its ideal height and
// moved up by the scroll offset. The offset is the host's view-local state for this view (wheel
// scrolling, `Host::scrollTo`); before any, the content is scrolled so that the descendant with the id
// `startAt` is centred (as far as the content allows), or not at all.
struct ScrollMetrics {
    double offset = 0;        // how far the content's top lies above the area's top
    double contentHeight = 0; // the content's laid-out height
    double viewport = 0;      // the area's height
    bool operator==(const ScrollMetrics&) const = default;
};

struct ScrollNode {
    std::vector<View> content; // one view
    std::string startAt;
    // Called by the host after a layout in which the metrics changed (the first layout included), outside
    // the build: a view that draws its own scroll indicator keeps them in its locals.
    std::function<void(const ScrollMetrics&)> onScroll;
};

// Tries each candidate in order with the proposal and keeps the first whose ideal size (on `axes`)
// fits it; the last when none does.
struct FirstFitNode {
    Axes axes = Axes::both;
    std::vector<View> candidates;
};

// A tree of shape layers (gfx/Layer.h), drawn in the view's frame at the host's media time.
// The view takes the size offered (its `size` when nothing is offered).
struct LayerNode {
    std::shared_ptr<const gfx::ShapeLayer> root;
    Size size;
};

// Drawing of its own: `draw` gives display-list nodes in the view's own coordinates for the size the
// view was given and the media time (a context bar, say). The view takes the size offered (`ideal`
// where nothing is offered) and is hit over its frame.
struct CustomNode {
    Size ideal;
    std::function<std::vector<gfx::Node>(Size size, double time)> draw;
};

// --- modifiers -----------------------------------------------------------------------------------

struct PaddingMod {
    EdgeInsets insets;
};
struct FrameMod { // fixed
    std::optional<double> width, height;
    Alignment alignment;
};
struct FlexFrameMod {
    std::optional<double> minWidth{}, maxWidth{}, minHeight{}, maxHeight{};
    Alignment alignment{};
};
struct FixedSizeMod {
    bool horizontal = true, vertical = true;
};
struct OffsetMod {
    double dx = 0, dy = 0;
};
struct OverlayMod { // also background (drawn behind)
    ViewPtr view;
    Alignment alignment;
    bool behind = false;
};
struct MaskMod {
    ViewPtr view;
    Alignment alignment;
};
struct OpacityMod {
    double value = 1;
};
struct ShadowMod {
    Color color;
    double radius = 0;
    Point offset;
};
struct ClipMod {
    Shape shape;
};
struct ScaleMod {
    double x = 1, y = 1;
};
struct RotationMod {
    double degrees = 0;
};
struct ContentShapeMod {
    Shape shape;
};
struct HitsMod {
    bool enabled = true;
};
struct IdMod {
    std::string id;
};
struct AccessibilityMod {
    std::string label;
    std::string role;
};
struct AnimationMod {
    Animation animation;
};
struct EnvironmentMod {
    std::optional<Font> font;
    std::optional<Style> foreground;
    std::optional<Appearance> appearance;
};
struct TapMod {
    std::function<void()> action;
};
struct HoverMod {
    std::function<void(bool inside)> action;
};

using Modifier =
    std::variant<PaddingMod, FrameMod, FlexFrameMod, FixedSizeMod, OffsetMod, OverlayMod, MaskMod, OpacityMod,
                 ShadowMod, ClipMod, ScaleMod, RotationMod, ContentShapeMod, HitsMod, IdMod, AccessibilityMod,
                 AnimationMod, EnvironmentMod, TapMod, HoverMod>;

using Node = std::variant<EmptyNode, StackNode, TextNode, ShapeNode, ImageNode, SymbolNode, SpacerNode,
                          FieldNode, GridNode, ScrollNode, FirstFitNode, LayerNode, CustomNode>;

struct View {
    Node node;
    std::vector<Modifier> modifiers; // innermost first

    View() = default;
    View(Node n) : node(std::move(n)) {}

    // --- layout modifiers
    View padding(double all) const { return padding(EdgeInsets{all, all, all, all}); }
    View padding(double horizontal, double vertical) const {
        return padding(EdgeInsets{vertical, horizontal, vertical, horizontal});
    }
    View padding(EdgeInsets insets) const { return with(PaddingMod{insets}); }
    // A fixed frame; an absent side takes the child's size on that axis.
    View frame(std::optional<double> width, std::optional<double> height,
               Alignment alignment = Alignment::center) const {
        return with(FrameMod{width, height, alignment});
    }
    View frame(Size size, Alignment alignment = Alignment::center) const {
        return frame(size.width, size.height, alignment);
    }
    // A flexible frame: the proposal clamped into [min, max] goes to the child, whose answer is clamped
    // into [min, max]; an infinite maximum takes the whole proposal.
    View frame(FlexFrameMod flex) const { return with(std::move(flex)); }
    View fixedSize(bool horizontal = true, bool vertical = true) const {
        return with(FixedSizeMod{horizontal, vertical});
    }
    // Moves what is drawn and hit, not the layout around it.
    View offset(double dx, double dy) const { return with(OffsetMod{dx, dy}); }
    // Proposed exactly this view's size and aligned on it; this view alone decides the size.
    View overlay(View v, Alignment alignment = Alignment::center) const;
    View background(View v, Alignment alignment = Alignment::center) const;
    // This view shows through the alpha of `v` (laid out like an overlay).
    View mask(View v, Alignment alignment = Alignment::center) const;
    // Masked by a linear gradient across the view's frame.
    View mask(LinearGradient gradient) const;

    // --- drawing modifiers
    View opacity(double value) const { return with(OpacityMod{value}); }
    View shadow(Color color, double radius, Point offset = {}) const {
        return with(ShadowMod{color, radius, offset});
    }
    View clipShape(Shape shape) const { return with(ClipMod{std::move(shape)}); }
    View clipped() const { return clipShape(Shape::rectangle()); }
    // Scale and rotation about the centre of the frame.
    View scale(double factor) const { return with(ScaleMod{factor, factor}); }
    View scale(double x, double y) const { return with(ScaleMod{x, y}); }
    View rotation(double degrees) const { return with(RotationMod{degrees}); }

    // --- environment (applies to the whole subtree)
    View font(Font f) const { return with(EnvironmentMod{f, {}, {}}); }
    View foreground(Style style) const { return with(EnvironmentMod{{}, std::move(style), {}}); }
    View appearance(Appearance a) const { return with(EnvironmentMod{{}, {}, a}); }

    // --- text and shape settings (on a text or shape node; ignored elsewhere)
    View lineHeight(double points) const;
    View multilineAlignment(TextAlign alignment) const;
    View oneLine() const; // never wraps
    View fill(Style style) const;
    View stroke(Style style, double lineWidth = 1) const;
    View strokeInside(Style style, double lineWidth = 1) const;
    View fillRule(gfx::FillRule rule) const;
    // An image that takes the size offered, stretched or keeping its aspect ratio.
    View resizable(ContentMode mode = ContentMode::stretch) const;

    // --- hits, identity, accessibility, animation
    View contentShape(Shape shape) const { return with(ContentShapeMod{std::move(shape)}); }
    View allowsHitTesting(bool enabled) const { return with(HitsMod{enabled}); }
    View id(std::string identifier) const { return with(IdMod{std::move(identifier)}); }
    View accessibility(std::string label, std::string role = {}) const {
        return with(AccessibilityMod{std::move(label), std::move(role)});
    }
    View animation(Curve curve, double duration, std::string value) const {
        return with(AnimationMod{{curve, duration, std::move(value)}});
    }
    View onTap(std::function<void()> action) const { return with(TapMod{std::move(action)}); }
    // Called with true when the pointer enters the view (its frame, or its content shape) and false when
    // it leaves; the whole frame counts, empty parts included.
    View onHover(std::function<void(bool)> action) const { return with(HoverMod{std::move(action)}); }

    View with(Modifier m) const {
        View v = *this;
        v.modifiers.push_back(std::move(m));
        return v;
    }

    // The first modifier of type M, innermost first; null when there is none.
    template <class M> const M* find() const {
        for (const auto& m : modifiers)
            if (auto* p = std::get_if<M>(&m)) return p;
        return nullptr;
    }
};

// --- leaves and containers -------------------------------------------------------------------------

View empty();
View text(std::string s);
View text(std::string s, Font font);
View symbol(std::string name, double pointSize, SymbolWeight weight = SymbolWeight::regular);
View symbol(std::string name, double pointSize, SymbolWeight weight, std::vector<Color> palette);
View image(Image picture);
View shape(Shape s);
View rectangle();
View circle();
View capsule();
View roundedRect(double radius, bool continuous = true);
// A rectangle filled with the style (the platform's colour views).
View fill(Style style);
View material(Material m);
View spacer(double minLength = 0);
View hstack(std::vector<View> children, double spacing = 0, VAlign alignment = VAlign::center);
View vstack(std::vector<View> children, double spacing = 0, HAlign alignment = HAlign::center);
View zstack(std::vector<View> children, Alignment alignment = Alignment::center);
View grid(int columns, double columnWidth, double columnSpacing, double rowSpacing, std::vector<View> items);
View scroll(View content, std::string startAt = {}, std::function<void(const ScrollMetrics&)> onScroll = {});
View firstThatFits(std::vector<View> candidates, Axes axes = Axes::both);
View field(FieldNode f);
View layer(std::shared_ptr<const gfx::ShapeLayer> root, Size size);
View custom(Size ideal, std::function<std::vector<gfx::Node>(Size size, double time)> draw);

// A gradient from `from` to `to` across the frame, stops at the given locations (0...1).
LinearGradient linearGradient(std::vector<LinearGradient::Stop> stops, Point from = {0, 0.5},
                              Point to = {1, 0.5});

} // namespace platform::ui
