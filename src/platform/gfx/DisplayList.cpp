/*
 * Builds the nodes of a display list and finds them again by name. Each factory starts from a
 * default Node and sets the name, the frame and whatever its kind needs, leaving opacity, clip,
 * mask, shadows and transform for the caller to change afterwards. Both find functions return
 * pointers into the tree itself, so these last only while the nodes stay where they are.
 */
#include "platform/gfx/DisplayList.h"

namespace platform::gfx {

// Content stays empty, so a group draws nothing besides its children.
Node Node::group(Rect frame, std::vector<Node> children, std::string name) {
    Node n;
    n.name = std::move(name);
    n.frame = frame;
    n.children = std::move(children);
    return n;
}

Node Node::rect(Rect frame, Paint paint, std::string name) {
    return roundedRect(frame, 0, paint, std::move(name));
}

Node Node::roundedRect(Rect frame, double cornerRadius, Paint paint, std::string name) {
    Node n;
    n.name = std::move(name);
    n.frame = frame;
    n.content = RectShape{cornerRadius};
    n.paint = std::move(paint);
    return n;
}

Node Node::ellipse(Rect frame, Paint paint, std::string name) {
    // The path starts at (0, 0) because the frame's origin already places the node; for a frame at
    // (40, 10), using that origin here would shift the ellipse twice.
    return path(frame, Path::ellipse({0, 0, frame.width(), frame.height()}), std::move(paint),
                std::move(name));
}

Node Node::path(Rect frame, Path p, Paint paint, std::string name) {
    Node n;
    n.name = std::move(name);
    n.frame = frame;
    n.content = PathShape{std::move(p)};
    n.paint = std::move(paint);
    return n;
}

Node Node::image(Rect frame, Image picture, std::string name) {
    Node n;
    n.name = std::move(name);
    n.frame = frame;
    n.content = ImageContent{std::move(picture)};
    return n;
}

Node Node::text(Rect frame, TextRun run, std::string name) {
    Node n;
    n.name = std::move(name);
    n.frame = frame;
    n.content = TextContent{std::move(run)};
    return n;
}

Node Node::symbol(Rect frame, SymbolContent symbol, std::string name) {
    Node n;
    n.name = std::move(name);
    n.frame = frame;
    n.content = std::move(symbol);
    return n;
}

// A node wins over its descendants, and an earlier child's whole subtree over later siblings. Mask
// nodes are not searched, and an empty name matches the first unnamed node.
const Node* Node::find(std::string_view wanted) const {
    if (name == wanted) return this;
    for (const auto& c : children)
        if (const Node* hit = c.find(wanted)) return hit;
    return nullptr;
}

const Node* DisplayList::find(std::string_view wanted) const {
    for (const auto& n : nodes)
        if (const Node* hit = n.find(wanted)) return hit;
    return nullptr;
}

} // namespace platform::gfx
