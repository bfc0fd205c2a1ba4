#pragma once
// Layout, drawing and hit testing of a view tree (View.h).
//
// Layout is one recursive pass with the same contract at every view: the parent proposes a size
// (each side a number, or unspecified: "your ideal"; 0 and infinity ask for the smallest and largest),
// the child chooses its size, and the parent places the child in its bounds. The rules:
//
// - hstack/vstack: children are asked their smallest and largest length along the axis (proposals
//   0 and infinity); the length left after spacing is offered to the least flexible child first, each
//   getting an even share of what is still left; the cross size is the largest child's; children are
//   aligned on the cross axis. zstack: every child gets the proposal; the stack is as large as the
//   largest child on each axis; children are aligned in it.
// - overlay/background/mask: proposed exactly the size the view chose, aligned on it.
// - frame(w, h): proposes and answers the fixed sides, aligns the child inside.
// - frame(FlexFrameMod): proposal clamped into [min, max] goes to the child, whose answer is clamped
//   into [min, max]; an infinite maximum takes the whole proposal (at least the minimum).
// - padding: proposes the proposal less the insets; answers the child's size plus the insets.
// - spacer: in a stack, at least its minimum length along the stack's axis and as much as offered,
//   0 across; elsewhere it takes what it is offered.
// - fixedSize: proposes "unspecified" on its axes.
// - text: on one line its natural width; wrapped to a proposed width, its widest line and
//   lines × line height; never wider than the proposal unless fixed-size (an unwrappable one-line text
//   is cut there). Measured through the TextMeasurer.
// - shapes, layers, custom drawings and resizable images take the whole proposal (an unspecified side:
//   10 for shapes, the given ideal size for layers and custom drawings, the natural size for images); a
//   resizable image with ContentMode::fit/fill keeps its aspect ratio, fitting inside or covering the
//   proposal. Other images and symbols: their natural size.
// - text fields: the proposed width (their text's width when unspecified), one line high.
// - grid: columns × columnWidth plus spacing wide; rows as high as their highest item.
// - scroll: the whole proposal (its content's ideal size where unspecified); the content is proposed
//   the width and an unspecified height.
// - firstThatFits: the first candidate whose ideal size on its axes fits the proposal, else the last.
// Offsets, scales and rotations move what is drawn and hit, never the layout.
//
// Frames are in the root's coordinates (the panel's), before offsets, scales and rotations.
//
// Drawing produces the display list of platform/gfx; hit testing walks the tree front to back and
// gives the front-most view that takes hits where the point lies (after offsets and scales): shapes by
// their outline, texts, images, symbols, fields and layers by their frame, a view with a content
// shape or a hover action by that shape or its frame; stacks only through their children. A view under
// `.allowsHitTesting(false)` or at opacity 0 is passed through; clip shapes and scroll areas cut hits as
// they cut drawing.

#include "platform/gfx/DisplayList.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::ui {

struct Proposal {
    std::optional<double> width, height; // none: unspecified
    static Proposal unspecified() { return {}; }
    static Proposal of(Size s) { return {s.width, s.height}; }
    bool operator==(const Proposal&) const = default;
};

// The resolved surroundings of a view: what `.font`, `.foreground` and `.appearance` set above it.
struct Environment {
    Font font = Font::system(13);
    Style foreground = Label::primary;
    Appearance appearance = Appearance::dark;
};

// What a view animation moves, per view: its frame, and the value of its opacity, offset, scale or
// rotation modifier (the one the view's element carries, if any).
struct Animatable {
    Rect frame;
    double opacity = 1;
    Point offset;
    Point scale{1, 1};
    double rotation = 0;
};

// Values of a previous layout, sampled by the host while a view animation runs: for the views at and
// under `root` (an identity), frames, opacities, offsets, scales and rotations are drawn `progress` of
// the way from the old values to the new ones.
struct Tween {
    std::uint64_t root = 0;
    double progress = 1;
    std::unordered_map<std::uint64_t, Animatable> from; // by identity
};

// The editing state of the focused text field, as the host keeps it: the selection as byte offsets into
// the field's text (`anchor` where it began, `caret` where it ends; equal: an insertion point) and how far
// the text is scrolled to the left so that the caret stays in view.
struct FieldEditing {
    std::uint64_t field = 0; // the field's identity; 0: no field has the focus
    std::size_t anchor = 0, caret = 0;
    double scroll = 0;
};

// Where a field `width` wide draws a one-line text `textWidth` wide, as x in the field's own coordinates:
// aligned in the field while the text and a caret after it fit, else scrolled left by `scroll` (the text
// then starts at the leading edge, as the platform's fields scroll their text).
double fieldTextX(TextAlign alignment, double width, double textWidth, double scroll);

struct LayoutOptions {
    // View-local scroll offsets by the scroll view's identity (the host's).
    const std::unordered_map<std::uint64_t, double>* scrollOffsets = nullptr;
};

class Layout {
  public:
    using Options = LayoutOptions;

    // One laid-out element: a view with its first `level` modifiers applied (level 0 is the bare node).
    struct Element {
        const View* view = nullptr;
        int level = 0;
        int parent = -1;
        int end = 0;    // the element's subtree is [its index, end)
        int extra = -1; // the overlay, background or mask view of a modifier element
        std::uint64_t identity = 0;
        int env = 0;
        signed char stackAxis = -1; // 0 horizontal, 1 vertical: a child of that stack (for spacers)
        bool placed = false;
        Rect frame;
        double scrollOffset = 0, contentHeight = 0; // scroll views
        int chosen = -1;                            // firstThatFits: the candidate laid out
        struct Cached {
            double w = -2, h = -2;
            Size size;
        };
        Cached cache[8];
        unsigned char nextCache = 0;

        bool isNode() const { return level == 0; }
        const Modifier* modifier() const { return level > 0 ? &view->modifiers[level - 1] : nullptr; }
    };

    struct Hit {
        int element = -1;
        std::uint64_t identity = 0;
        std::string id; // the nearest `.id` at or above the hit view; empty when none
    };

    // Lays out `root` for the proposal. The layout keeps the view alive.
    static Layout make(std::shared_ptr<const View> root, Proposal proposal, const TextMeasurer& measurer,
                       Options options = {});
    static Layout make(const View& root, Proposal proposal, const TextMeasurer& measurer,
                       Options options = {});

    Size size() const;
    // The frame of the view marked `.id(id)` (what the modifiers inside the id cover), when laid out.
    std::optional<Rect> frame(std::string_view id) const;
    // Where the view marked `.id(id)` is drawn and hit: its frame moved by the offsets around it and
    // mapped through the scales and rotations around it (the bounding box of the result).
    std::optional<Rect> drawnFrame(std::string_view id) const;
    // The element of the view marked `.id(id)` (the id modifier's element); -1 when none.
    int element(std::string_view id) const;
    const std::vector<Element>& elements() const { return elements_; }
    const Environment& environment(int element) const { return envs_[elements_[element].env]; }
    // The nearest enclosing elements first: the element itself, its parent, ... up to the root.
    std::vector<int> chain(int element) const;
    // The text of `.id` at or above the element.
    std::string idOf(int element) const;

    // The display list of the laid-out tree, `time` being the media time layers are drawn at; a tween
    // moves the frames and opacities of one subtree part of the way from an older layout.
    // `editing` is the focused text field, which draws its selection or its caret (none: no field).
    gfx::DisplayList draw(double time = 0, const std::vector<Tween>* tweens = nullptr,
                          const FieldEditing* editing = nullptr) const;
    // The animatable values of every view by identity, for a later tween.
    std::unordered_map<std::uint64_t, Animatable> snapshot() const;

    // The front-most view that takes hits at `point` (root coordinates).
    std::optional<Hit> hit(Point point) const;

    // What assistive technologies are told: every laid-out view with an accessibility label or role,
    // in drawing order, with its frame.
    struct AccessibilityItem {
        std::string label;
        std::string role;
        Rect frame;
        bool operator==(const AccessibilityItem&) const = default;
    };
    std::vector<AccessibilityItem> accessibilityItems() const;

  private:
    friend struct LayoutEngine;
    friend struct Painter;
    friend struct HitTester;
    std::shared_ptr<const View> root_;
    std::vector<Element> elements_;
    std::vector<Environment> envs_;
    const TextMeasurer* measurer_ = nullptr;
};

// Lays out `view` for a panel of `size` (the view at its top-left corner) and draws the panel at `scale`
// pixels per point (layers at media time `time`): a view tree straight to a picture, or to a PNG file
// (false when either step fails).
std::optional<gfx::Image> renderView(const View& view, Size size, const TextMeasurer& measurer,
                                     double scale = 2, double time = 0);
bool renderViewPNG(const View& view, Size size, const TextMeasurer& measurer, const std::string& path,
                   double scale = 2, double time = 0);

// Whether the shape fitted to `frame` holds the point (its outline filled by the non-zero rule).
bool contains(const Shape& shape, Rect frame, Point point);

} // namespace platform::ui
