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
// Tests read the list; the renderer (Renderer.h) draws it.

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Path.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::gfx {

enum class FillRule { nonZero, evenOdd };

struct Stroke {
    Color color;
    double width = 1; // centred on the outline
    bool operator==(const Stroke&) const = default;
};

struct Paint {
    std::optional<Color> fill{};
    std::optional<Stroke> stroke{};
    FillRule fillRule = FillRule::nonZero;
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

struct Node {
    using Content = std::variant<std::monostate, RectShape, PathShape, ImageContent>;

    std::string name; // free text that lets tests find a node
    Rect frame;
    Content content;
    Paint paint; // for rectangles and paths
    double opacity = 1;
    bool clipsToFrame = false;
    std::optional<Path> clip; // in the node's own coordinates
    std::vector<Node> children;

    static Node group(Rect frame, std::vector<Node> children = {}, std::string name = {});
    static Node rect(Rect frame, Paint paint, std::string name = {});
    static Node roundedRect(Rect frame, double cornerRadius, Paint paint, std::string name = {});
    // An ellipse filling the frame.
    static Node ellipse(Rect frame, Paint paint, std::string name = {});
    static Node path(Rect frame, Path path, Paint paint, std::string name = {});
    static Node image(Rect frame, Image image, std::string name = {});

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
