// The simulated desktop's state: looking nodes and applications up.

#include "platform/sim/Desktop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/log.h"
#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "platform/sim/DesktopInternal.h"
#include "platform/sim/State.h"

namespace platform::sim {

using namespace internal;

// --- State: lookups ---------------------------------------------------------------

Node* Desktop::State::node(NodeId id) {
    // find does not create an entry, as indexing would. A removed node is still returned, so
    // callers check its mark.
    auto it = nodes.find(id);
    return it == nodes.end() ? nullptr : &it->second;
}

const Node* Desktop::State::node(NodeId id) const {
    auto it = nodes.find(id);
    return it == nodes.end() ? nullptr : &it->second;
}

App* Desktop::State::liveApp(Pid pid) {
    // Goes from pid to launch to application. quitLocked takes the pid out of live, so an
    // application that has quit is not found here, while appOf still finds it for its nodes.
    auto it = live.find(pid);
    if (it == live.end()) return nullptr;
    auto a = apps.find(it->second);
    return a == apps.end() ? nullptr : &a->second;
}

const App* Desktop::State::liveApp(Pid pid) const {
    return const_cast<State*>(this)->liveApp(pid);
}

App* Desktop::State::appOf(const Node& n) {
    auto a = apps.find(n.launch);
    return a == apps.end() ? nullptr : &a->second;
}

const App* Desktop::State::appOf(const Node& n) const {
    return const_cast<State*>(this)->appOf(n);
}

NodeId Desktop::State::windowOf(NodeId id) const {
    // A window gives its own id. An application node, or a detached tree that ends at parent 0,
    // gives 0; the bound stops the walk even if the parents form a ring.
    for (int depth = 0; depth < maxDepth && id; ++depth) {
        const Node* n = node(id);
        if (!n || n->isApp) return 0;
        if (n->isWindow) return id;
        id = n->parent;
    }
    return 0;
}

std::optional<std::string> Desktop::State::role(const Node& n) const {
    auto it = n.attributes.find("AXRole");
    if (it == n.attributes.end()) return std::nullopt;
    // A role that is not a string counts as no role.
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::nullopt;
}

bool Desktop::State::isTextInput(const Node& n) const {
    auto r = role(n);
    return r && isTextRole(*r);
}

namespace internal {
bool isScrollBar(const Desktop::State& st, const Node& n) {
    return st.role(n) == "AXScrollBar";
}
} // namespace internal

std::vector<NodeId> Desktop::State::visibleChildren(const Node& n) const {
    std::vector<NodeId> out;
    const App* app = appOf(n);
    bool gateOpen = !app || gateShows(*app);
    int row = 0;
    for (NodeId c : n.children) {
        const Node* child = node(c);
        if (!child || child->removed) continue;
        if (child->gated && !gateOpen) continue;
        // Spaces apply to windows, the children of the application node, and not to elements
        // further down.
        if (n.isApp && !onCurrentSpace(*child)) continue;
        if (n.pageSize > 0 && !isScrollBar(*this, *child)) {
            // Rows are numbered without the scroll bars, which stay visible on every page. With
            // offset 3 and a page of 4, rows 3 to 6 are kept.
            int index = row++;
            if (index < n.offset || index >= n.offset + n.pageSize) continue;
        }
        out.push_back(c);
    }
    return out;
}

bool Desktop::State::shown(const Node& start) const {
    const Node* n = &start;
    for (int depth = 0; depth < maxDepth; ++depth) {
        if (n->removed) return false;
        if (n->isApp) return true;
        const Node* parent = node(n->parent);
        if (!parent) return false;
        auto kids = visibleChildren(*parent);
        // Each ancestor must list the node among its visible children, so one closed gate or a row
        // off the page hides everything below it. Hidden applications and minimised windows are
        // not considered here.
        if (std::find(kids.begin(), kids.end(), n->id) == kids.end()) return false;
        n = parent;
    }
    return false;
}

std::optional<Point> Desktop::State::position(const Node& n) const {
    auto it = n.attributes.find("AXPosition");
    if (it == n.attributes.end()) return std::nullopt;
    auto* p = std::get_if<Point>(&it->second);
    if (!p) return std::nullopt;
    // A row of a paged list stands where its place in the page puts it.
    const Node* parent = node(n.parent);
    if (parent && parent->pageSize > 0 && !isScrollBar(*this, n)) {
        auto top = position(*parent);
        auto sizeIt = n.attributes.find("AXSize");
        auto* size = sizeIt == n.attributes.end() ? nullptr : std::get_if<Size>(&sizeIt->second);
        // Without the list's position or the row's size, the row's own stored position is used.
        if (top && size) {
            int index = 0;
            for (NodeId c : parent->children) {
                if (c == n.id) break;
                const Node* sibling = node(c);
                if (sibling && !sibling->removed && !isScrollBar(*this, *sibling)) ++index;
            }
            // With the list at y 100, offset 3 and a height of 20, row 5 stands at 140 and row 2
            // at 80, above the list. This takes all rows to be as high as this one.
            return Point{p->x, top->y + (index - parent->offset) * size->height};
        }
    }
    return *p;
}

std::optional<Rect> Desktop::State::frame(const Node& n) const {
    auto p = position(n);
    auto it = n.attributes.find("AXSize");
    if (!p || it == n.attributes.end()) return std::nullopt;
    auto* s = std::get_if<Size>(&it->second);
    if (!s) return std::nullopt;
    return Rect{*p, *s};
}

bool Desktop::State::onScreen(const Node& window) const {
    if (window.removed || !onCurrentSpace(window)) return false;
    const App* app = appOf(window);
    if (!app || app->terminated || app->hidden) return false;
    auto it = window.attributes.find("AXMinimized");
    bool minimized = false;
    if (it != window.attributes.end()) holdsBool(it->second, minimized);
    return !minimized;
}

NodeId Desktop::State::hitTest(NodeId root, Point p, int depth) const {
    const Node* n = node(root);
    if (!n || n->removed) return 0;
    auto f = frame(*n);
    // A point outside the frame rules out the children too, even one that sticks out. A node
    // without a frame lets the search go on into its children.
    if (f && !f->contains(p)) return 0;
    if (depth < maxDepth) {
        auto kids = visibleChildren(*n);
        // Later children lie above earlier ones, so the search runs backwards and returns the
        // deepest hit.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (NodeId hit = hitTest(*it, p, depth + 1)) return hit;
    }
    // A node without a frame can pass on a child's hit but is never the hit itself.
    return f ? root : 0;
}

NodeId Desktop::State::hitTestApp(const App& app, Point p) const {
    // Uses the application's own window order, so windows of other applications do not block the
    // point, unlike in hitTestGlobal.
    for (NodeId w : app.windows) {
        const Node* window = node(w);
        if (!window || !onScreen(*window)) continue;
        if (NodeId hit = hitTest(w, p, 0)) return hit;
    }
    return 0;
}

NodeId Desktop::State::hitTestGlobal(Point p) const {
    for (NodeId w : zOrder) {
        const Node* window = node(w);
        if (!window || !onScreen(*window)) continue;
        if (NodeId hit = hitTest(w, p, 0)) return hit;
    }
    return 0;
}

NodeId Desktop::State::findKey(std::string_view key) const {
    auto it = keys.find(std::string(key));
    if (it == keys.end()) return 0;
    // The latest node that is still there, else the latest one.
    for (auto n = it->second.rbegin(); n != it->second.rend(); ++n) {
        const Node* found = node(*n);
        if (found && !found->removed) return *n;
    }
    // The result may be a removed node; 0 means that the key was never used.
    return it->second.empty() ? 0 : it->second.back();
}

bool Desktop::State::quietLocked(const App& app, const Node& n, const std::string& name) const {
    if (app.description.quiet.empty()) return false;
    if (app.description.quiet.count(name)) return true;
    auto r = role(n);
    // An entry is a name alone or a name with a role: "AXTitle:AXButton" is quiet for buttons and
    // not for other roles.
    return r && app.description.quiet.count(name + ":" + *r);
}

bool Desktop::State::coveredLocked(const Node& window) const {
    const App* app = appOf(window);
    // Hidden, minimised or on another Space: nothing of it shows.
    if (!app || app->hidden || !onScreen(window)) return true;
    auto mine = frame(window);
    // Without a frame there is nothing to compare, and the window counts as uncovered.
    if (!mine) return false;
    for (NodeId w : zOrder) {
        // The order runs from the top, so reaching the window itself means that nothing above
        // covers it.
        if (w == window.id) return false;
        const Node* other = node(w);
        if (!other || !onScreen(*other)) continue;
        auto theirs = frame(*other);
        if (!theirs) continue;
        // One window must hold the whole frame; two that cover half each do not count. A frame at
        // 100, 100 of 200 by 100 is held by one at 50, 50 of 300 by 200, as 350 >= 300 and 250 >=
        // 200. Equal frames count as covered.
        const bool holds = theirs->origin.x <= mine->origin.x && theirs->origin.y <= mine->origin.y &&
                           theirs->origin.x + theirs->size.width >= mine->origin.x + mine->size.width &&
                           theirs->origin.y + theirs->size.height >= mine->origin.y + mine->size.height;
        if (holds) return true;
    }
    return false;
}

} // namespace platform::sim
