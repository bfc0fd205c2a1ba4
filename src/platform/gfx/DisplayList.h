#pragma once
// The display list: what a view draws, as a tree of plain nodes.
//
// Every node has a frame in points in its parent's coordinates (origin top
// left, y down); its content and its children are laid out in the node's own
// coordinates, whose origin is the frame's top-left corner. A node draws its
// content first, then its children in order, later ones on top. Opacity
// applies to the node and its children as one group. A node can clip its
// content and children to its frame (rounded by a rounded rectangle's corner
// radius) and to a path of its own.
//
// Effects, applied in this order from the inside out: the clip, then the
// mask (the node and its children shown through the alpha of the mask nodes,
// drawn in the node's own coordinates), then the opacity, then the shadows
// (each a blurred copy of what the node drew, or of its own shadow path, in
// the shadow's colour, under the node). A node's transform maps its own
// coordinates (after the move to the frame's origin) and applies to all of
// the above.
//
// Tests read the list; the renderer (Renderer.h) draws it.

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Path.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/TextLayout.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::gfx {

enum class FillRule { nonZero, evenOdd };

struct Stroke {
    Color color;
    double width = 1;    // centred on the outline
    bool inside = false; // drawn inside the outline only (a stroke of `width` within the shape)
    bool operator==(const Stroke&) const = default;
};

// A linear gradient across the node's frame: `start` and `end` are unit points of the frame
// ((0, 0) its top-left corner, (1, 1) its bottom-right one); stops are at locations 0...1.
struct LinearGradient {
    struct Stop {
        Color color;
        double location = 0;
        bool operator==(const Stop&) const = default;
    };
    std::vector<Stop> stops;
    Point start{0, 0.5};
    Point end{1, 0.5};
    bool operator==(const LinearGradient&) const = default;
};

struct Paint {
    std::optional<Color> fill{};
    std::optional<Stroke> stroke{};
    FillRule fillRule = FillRule::nonZero;
    std::optional<LinearGradient> gradient{}; // fills in place of `fill` when present
    bool operator==(const Paint&) const = default;
};

// A rectangle filling the node's frame, its corners rounded by cornerRadius.
struct RectShape {
    double cornerRadius = 0;
    bool operator==(const RectShape&) const = default;
};

// A path in the node's own coordinates.
struct PathShape {
    Path path;
    bool operator==(const PathShape&) const = default;
};

// A picture stretched over the node's frame.
struct ImageContent {
    Image image;
    bool operator==(const ImageContent&) const = default;
};

// Text drawn in the frame (see Text.h).
struct TextContent {
    TextRun run;
    bool operator==(const TextContent&) const = default;
};

// A symbol image (Symbols.h) drawn at the renderer's scale, centred in the frame at its natural size.
struct SymbolContent {
    std::string name;
    double pointSize = 13;
    SymbolWeight weight = SymbolWeight::regular;
    std::vector<Color> palette; // one colour for every layer, or primary and secondary
    bool operator==(const SymbolContent&) const = default;
};

// A shadow: a blur of `radius` points (a Gaussian of deviation radius / 2), moved by `offset`.
struct Shadow {
    Color color = Color::black().withAlpha(0.33);
    double radius = 3;
    Point offset;
    std::optional<Path> path; // the shape that casts it; without one, whatever the node draws
    bool operator==(const Shadow&) const = default;
};

struct Node {
    using Content =
        std::variant<std::monostate, RectShape, PathShape, ImageContent, TextContent, SymbolContent>;

    std::string name; // free text that lets tests find a node
    Rect frame;
    Content content;
    Paint paint; // for rectangles and paths
    double opacity = 1;
    bool clipsToFrame = false;
    std::optional<Path> clip; // in the node's own coordinates
    std::vector<Node> mask;   // when not empty, the node shows through the alpha of these nodes
    std::vector<Shadow> shadows;
    std::optional<Affine> transform;
    std::vector<Node> children;

    static Node group(Rect frame, std::vector<Node> children = {}, std::string name = {});
    static Node rect(Rect frame, Paint paint, std::string name = {});
    static Node roundedRect(Rect frame, double cornerRadius, Paint paint, std::string name = {});
    // An ellipse filling the frame.
    static Node ellipse(Rect frame, Paint paint, std::string name = {});
    static Node path(Rect frame, Path path, Paint paint, std::string name = {});
    static Node image(Rect frame, Image image, std::string name = {});
    static Node text(Rect frame, TextRun run, std::string name = {});
    static Node symbol(Rect frame, SymbolContent symbol, std::string name = {});

    Node& add(Node child) {
        children.push_back(std::move(child));
        return *this;
    }

    // The first node of this subtree (this one included, depth first) with the name.
    const Node* find(std::string_view name) const;

    bool operator==(const Node&) const = default;
};

struct DisplayList {
    std::vector<Node> nodes; // top-level nodes in canvas coordinates, drawn in order
    Size size;               // the canvas, in points

    DisplayList& add(Node node) {
        nodes.push_back(std::move(node));
        return *this;
    }
    const Node* find(std::string_view name) const;

    bool operator==(const DisplayList&) const = default;
};

} // namespace platform::gfx
