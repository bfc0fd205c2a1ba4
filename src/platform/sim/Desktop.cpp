// The simulated desktop: construction, the element trees and the
// accessibility calls.

#include "platform/sim/Desktop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/log.h"
#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "platform/sim/State.h"

namespace platform::sim {

namespace {

// Time spent inside a call: virtual time moves on, real time is slept.
void spend(double seconds) {
    if (!(seconds > 0)) return;
    if (clock::isVirtual()) {
        clock::pass(seconds);
    } else if (std::isfinite(seconds)) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
}

const SimObject& object(const ax::Element& e) {
    return static_cast<const SimObject&>(*e.object());
}

bool holdsBool(const Stored& v, bool& out) {
    if (auto* b = std::get_if<bool>(&v)) {
        out = *b;
        return true;
    }
    if (auto* n = std::get_if<double>(&v)) {
        if (*n == 0 || *n == 1) {
            out = *n == 1;
            return true;
        }
    }
    return false;
}

constexpr int maxDepth = 256;

} // namespace

bool isTextRole(std::string_view role) {
    return role == "AXTextField" || role == "AXTextArea" || role == "AXComboBox" || role == "AXSearchField";
}

// --- effects and specs ----------------------------------------------------------

Effect Effect::select(std::string target) {
    Effect e;
    e.kind = Kind::select;
    e.target = std::move(target);
    return e;
}

Effect Effect::show(std::string pane, std::string host) {
    Effect e;
    e.kind = Kind::show;
    e.pane = std::move(pane);
    e.target = std::move(host);
    return e;
}

Effect Effect::set(std::string target, std::map<std::string, Stored> attributes) {
    Effect e;
    e.kind = Kind::set;
    e.target = std::move(target);
    e.attributes = std::move(attributes);
    return e;
}

Effect Effect::remove(std::string target) {
    Effect e;
    e.kind = Kind::remove;
    e.target = std::move(target);
    return e;
}

Effect Effect::focus(std::string target) {
    Effect e;
    e.kind = Kind::focus;
    e.target = std::move(target);
    return e;
}

Effect Effect::raise(std::string target) {
    Effect e;
    e.kind = Kind::raise;
    e.target = std::move(target);
    return e;
}

Effect Effect::cycle(std::string target, std::string attribute, std::vector<std::string> values) {
    Effect e;
    e.kind = Kind::cycle;
    e.target = std::move(target);
    e.attribute = std::move(attribute);
    e.values = std::move(values);
    return e;
}

Effect Effect::call(std::function<void(Desktop&, NodeId)> hook) {
    Effect e;
    e.kind = Kind::hook;
    e.hook = std::move(hook);
    return e;
}

NodeSpec& NodeSpec::frame(double x, double y, double w, double h) {
    attributes["AXPosition"] = Point{x, y};
    attributes["AXSize"] = Size{w, h};
    return *this;
}

NodeSpec node(std::string role) {
    NodeSpec s;
    if (isTextRole(role)) {
        s.attributes["AXValue"] = std::string();
        s.settable = {"AXValue", "AXFocused", "AXSelectedText"};
    } else if (role == "AXButton" || role == "AXRadioButton" || role == "AXLink" || role == "AXCheckBox" ||
               role == "AXTab" || role == "AXMenuItem" || role == "AXPopUpButton" || role == "AXRow" ||
               role == "AXCell" || role == "AXMenuButton" || role == "AXDisclosureTriangle") {
        s.actions["AXPress"] = {};
    } else if (role == "AXWebArea") {
        s.settable = {"AXFocused"};
    } else if (role == "AXScrollBar") {
        s.attributes["AXValue"] = 0.0;
        s.settable = {"AXValue"};
    }
    s.attributes["AXRole"] = std::move(role);
    return s;
}

// --- State: lookups ---------------------------------------------------------------

Node* Desktop::State::node(NodeId id) {
    auto it = nodes.find(id);
    return it == nodes.end() ? nullptr : &it->second;
}

const Node* Desktop::State::node(NodeId id) const {
    auto it = nodes.find(id);
    return it == nodes.end() ? nullptr : &it->second;
}

App* Desktop::State::liveApp(Pid pid) {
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
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::nullopt;
}

bool Desktop::State::isTextInput(const Node& n) const {
    auto r = role(n);
    return r && isTextRole(*r);
}

namespace {
bool isScrollBar(const Desktop::State& st, const Node& n) {
    return st.role(n) == "AXScrollBar";
}
} // namespace

std::vector<NodeId> Desktop::State::visibleChildren(const Node& n) const {
    std::vector<NodeId> out;
    const App* app = appOf(n);
    bool gateOpen = !app || app->gateOpen;
    int row = 0;
    for (NodeId c : n.children) {
        const Node* child = node(c);
        if (!child || child->removed) continue;
        if (child->gated && !gateOpen) continue;
        if (n.pageSize > 0 && !isScrollBar(*this, *child)) {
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
        if (top && size) {
            int index = 0;
            for (NodeId c : parent->children) {
                if (c == n.id) break;
                const Node* sibling = node(c);
                if (sibling && !sibling->removed && !isScrollBar(*this, *sibling)) ++index;
            }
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
    if (window.removed) return false;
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
    if (f && !f->contains(p)) return 0;
    if (depth < maxDepth) {
        auto kids = visibleChildren(*n);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (NodeId hit = hitTest(*it, p, depth + 1)) return hit;
    }
    return f ? root : 0;
}

NodeId Desktop::State::hitTestApp(const App& app, Point p) const {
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
    return it->second.empty() ? 0 : it->second.back();
}

// --- State: building --------------------------------------------------------------

NodeId Desktop::State::buildLocked(const NodeSpec& spec, App& app, NodeId parent, int depth) {
    if (depth >= maxDepth) {
        tileLog.log("desktop: a tree deeper than %{public}d levels was cut", maxDepth);
        return 0;
    }
    Node n;
    n.id = nextNode++;
    n.launch = app.launch;
    n.key = spec.key;
    n.parent = parent;
    n.attributes.insert(spec.attributes.begin(), spec.attributes.end());
    n.settable.insert(spec.settable.begin(), spec.settable.end());
    n.actions.insert(spec.actions.begin(), spec.actions.end());
    n.gated = spec.gated;
    n.tabs = spec.tabs;
    n.pageSize = std::max(0, spec.pageSize);
    n.isWindow = parent == app.node;
    if (n.isWindow) {
        n.attributes.try_emplace("AXRole", std::string("AXWindow"));
        n.attributes.try_emplace("AXSubrole", std::string("AXStandardWindow"));
        n.attributes.try_emplace("AXMinimized", false);
        n.settable.insert({"AXMain", "AXMinimized", "AXFocused"});
        n.actions.try_emplace("AXRaise");
    }
    if (n.pageSize > 0) {
        n.actions.try_emplace("AXScrollDownByPage");
        n.actions.try_emplace("AXScrollUpByPage");
    }
    NodeId id = n.id;
    if (!n.key.empty()) keys[n.key].push_back(id);
    nodes.emplace(id, std::move(n));
    std::vector<NodeId> kids;
    for (const auto& c : spec.children)
        if (NodeId child = buildLocked(c, app, id, depth + 1)) kids.push_back(child);
    nodes[id].children = std::move(kids);
    return id;
}

void Desktop::State::resolveRefsLocked(NodeId root) {
    std::vector<NodeId> stack{root};
    while (!stack.empty()) {
        Node* n = node(stack.back());
        stack.pop_back();
        if (!n) continue;
        for (auto& [name, value] : n->attributes) {
            if (auto* r = std::get_if<Ref>(&value)) {
                if (!r->id && !r->key.empty()) r->id = findKey(r->key);
            } else if (auto* rs = std::get_if<Refs>(&value)) {
                for (auto& item : rs->items)
                    if (!item.id && !item.key.empty()) item.id = findKey(item.key);
            }
        }
        stack.insert(stack.end(), n->children.begin(), n->children.end());
    }
}

App& Desktop::State::launchLocked(AppSpec spec, bool running) {
    Pid pid = spec.pid;
    if (pid <= 0 || live.count(pid)) {
        pid = 1000;
        while (live.count(pid) || pid == own)
            ++pid;
    }
    std::uint64_t launch = nextLaunch++;
    App& app = apps[launch];
    app.launch = launch;
    app.pid = pid;
    app.hidden = spec.hidden;
    app.gateOpen = !spec.manualAccessibilityGate;

    Node appNode;
    appNode.id = nextNode++;
    appNode.launch = launch;
    appNode.isApp = true;
    appNode.attributes["AXRole"] = std::string("AXApplication");
    if (spec.name) appNode.attributes["AXTitle"] = *spec.name;
    appNode.settable = {"AXFrontmost", "AXHidden", "AXManualAccessibility", "AXEnhancedUserInterface"};
    app.node = appNode.id;
    nodes.emplace(appNode.id, std::move(appNode));

    auto windows = std::move(spec.windows);
    spec.windows.clear();
    for (const auto& w : windows)
        if (NodeId id = buildLocked(w, app, app.node, 0)) app.windows.push_back(id);
    nodes[app.node].children = app.windows;
    std::vector<NodeId> detachedRoots;
    for (const auto& d : spec.detached)
        if (NodeId id = buildLocked(d, app, 0, 0)) detachedRoots.push_back(id);
    spec.detached.clear();
    resolveRefsLocked(app.node);
    for (NodeId id : detachedRoots)
        resolveRefsLocked(id);
    if (!app.windows.empty()) app.focusedWindow = app.mainWindow = app.windows.front();
    if (!spec.focused.empty()) app.focused = findKey(spec.focused);
    app.spec = std::move(spec);
    app.spec.pid = pid;
    live[pid] = launch;

    bool comesForward = running && front == 0 && !app.hidden && !app.windows.empty() && pid != own;
    if (comesForward) {
        zOrder.insert(zOrder.begin(), app.windows.begin(), app.windows.end());
        front = pid;
    } else {
        zOrder.insert(zOrder.end(), app.windows.begin(), app.windows.end());
    }
    workspaceOutbox.push_back({WorkspaceEvent::didLaunch, launch});
    if (comesForward) workspaceOutbox.push_back({WorkspaceEvent::didActivate, launch});
    return app;
}

// --- State: changes ---------------------------------------------------------------

void Desktop::State::setFocusedWindowLocked(App& app, NodeId window, bool main) {
    if (app.focusedWindow != window) {
        app.focusedWindow = window;
        notify(window ? window : app.node, "AXFocusedWindowChanged");
    }
    if (main && app.mainWindow != window) {
        app.mainWindow = window;
        notify(window ? window : app.node, "AXMainWindowChanged");
    }
}

void Desktop::State::setFocusLocked(App& app, NodeId id) {
    if (app.focused == id) return;
    app.focused = id;
    notify(id ? id : app.node, "AXFocusedUIElementChanged");
    if (NodeId window = windowOf(id); window && window != app.focusedWindow)
        setFocusedWindowLocked(app, window, true);
}

void Desktop::State::raiseLocked(App& app, NodeId window) {
    auto it = std::find(app.windows.begin(), app.windows.end(), window);
    if (it == app.windows.end()) return;
    app.windows.erase(it);
    app.windows.insert(app.windows.begin(), window);
    auto z = std::find(zOrder.begin(), zOrder.end(), window);
    if (z != zOrder.end()) zOrder.erase(z);
    zOrder.insert(zOrder.begin(), window);
    setFocusedWindowLocked(app, window, true);
}

void Desktop::State::activateNowLocked(Pid pid) {
    App* app = liveApp(pid);
    if (!app) return;
    if (app->hidden) setHiddenLocked(*app, false);
    // Its windows come above every other window, in their own order.
    std::vector<NodeId> rest;
    for (NodeId w : zOrder)
        if (std::find(app->windows.begin(), app->windows.end(), w) == app->windows.end()) rest.push_back(w);
    zOrder = app->windows;
    zOrder.insert(zOrder.end(), rest.begin(), rest.end());
    if (front == pid) return;
    if (App* old = liveApp(front)) {
        workspaceOutbox.push_back({WorkspaceEvent::didDeactivate, old->launch});
        notify(old->node, "AXApplicationDeactivated");
    }
    front = pid;
    workspaceOutbox.push_back({WorkspaceEvent::didActivate, app->launch});
    notify(app->node, "AXApplicationActivated");
}

namespace {
// The application that owns the front-most window on screen, other than `except`.
Pid nextFront(const Desktop::State& st, Pid except) {
    for (NodeId w : st.zOrder) {
        const Node* window = st.node(w);
        if (!window || !st.onScreen(*window)) continue;
        const App* app = st.appOf(*window);
        if (app && app->pid != except) return app->pid;
    }
    return 0;
}
} // namespace

void Desktop::State::setHiddenLocked(App& app, bool hidden) {
    if (app.hidden == hidden) return;
    app.hidden = hidden;
    workspaceOutbox.push_back({hidden ? WorkspaceEvent::didHide : WorkspaceEvent::didUnhide, app.launch});
    notify(app.node, hidden ? "AXApplicationHidden" : "AXApplicationShown");
    if (hidden && front == app.pid) {
        Pid next = nextFront(*this, app.pid);
        if (next) {
            activateNowLocked(next);
        } else {
            workspaceOutbox.push_back({WorkspaceEvent::didDeactivate, app.launch});
            front = 0;
        }
    }
}

void Desktop::State::removeLocked(NodeId id) {
    Node* root = node(id);
    if (!root || root->removed || root->isApp) return;
    App* app = appOf(*root);
    std::vector<NodeId> gone;
    std::vector<NodeId> stack{id};
    while (!stack.empty()) {
        NodeId cur = stack.back();
        stack.pop_back();
        Node* n = node(cur);
        if (!n || n->removed) continue;
        n->removed = true;
        gone.push_back(cur);
        stack.insert(stack.end(), n->children.begin(), n->children.end());
    }
    if (Node* parent = node(root->parent)) {
        auto& kids = parent->children;
        kids.erase(std::remove(kids.begin(), kids.end(), id), kids.end());
    }
    for (NodeId g : gone)
        notify(g, "AXUIElementDestroyed");
    if (!app) return;
    if (root->isWindow) {
        app->windows.erase(std::remove(app->windows.begin(), app->windows.end(), id), app->windows.end());
        zOrder.erase(std::remove(zOrder.begin(), zOrder.end(), id), zOrder.end());
        NodeId next = app->windows.empty() ? 0 : app->windows.front();
        if (app->focusedWindow == id || app->mainWindow == id)
            setFocusedWindowLocked(*app, next, app->mainWindow == id);
    }
    if (app->focused && std::find(gone.begin(), gone.end(), app->focused) != gone.end()) {
        app->focused = 0;
        notify(app->node, "AXFocusedUIElementChanged");
    }
}

void Desktop::State::quitLocked(Pid pid) {
    App* app = liveApp(pid);
    if (!app) return;
    app->terminated = true;
    live.erase(pid);
    for (auto& [id, n] : nodes)
        if (n.launch == app->launch) n.removed = true;
    for (NodeId w : app->windows)
        zOrder.erase(std::remove(zOrder.begin(), zOrder.end(), w), zOrder.end());
    workspaceOutbox.push_back({WorkspaceEvent::didTerminate, app->launch});
    if (front == pid) {
        front = 0;
        if (Pid next = nextFront(*this, pid)) activateNowLocked(next);
    }
}

void Desktop::State::storeLocked(Node& n, const std::string& name, Stored value) {
    auto it = n.attributes.find(name);
    if (it != n.attributes.end() && it->second == value) return;
    n.attributes[name] = std::move(value);
    if (name == "AXTitle")
        notify(n.id, "AXTitleChanged");
    else if (name == "AXValue")
        notify(n.id, "AXValueChanged");
    else if (name == "AXSelectedChildren")
        notify(n.id, "AXSelectedChildrenChanged");
}

void Desktop::State::selectLocked(Node& n) {
    auto myRole = role(n);
    // The group: the elements of the same role in the nearest tab strip around
    // the element (tabs may sit in groups inside it), else its siblings.
    NodeId groupRoot = n.parent;
    for (NodeId up = n.parent, level = 0; up && level < 3; ++level) {
        const Node* a = node(up);
        if (!a || a->isWindow || a->isApp) break;
        if (a->tabs || role(*a) == "AXTabGroup") {
            groupRoot = up;
            break;
        }
        up = a->parent;
    }
    Node* parent = node(groupRoot);
    std::vector<NodeId> group;
    if (parent) {
        std::vector<std::pair<NodeId, int>> stack;
        for (NodeId c : visibleChildren(*parent))
            stack.push_back({c, 0});
        std::reverse(stack.begin(), stack.end());
        while (!stack.empty()) {
            auto [id, depth] = stack.back();
            stack.pop_back();
            const Node* m = node(id);
            if (!m) continue;
            if (role(*m) == myRole) {
                group.push_back(id);
                continue;
            }
            if (groupRoot == n.parent || depth >= 3) continue;
            auto kids = visibleChildren(*m);
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                stack.push_back({*it, depth + 1});
        }
    }
    if (std::find(group.begin(), group.end(), n.id) == group.end()) group.push_back(n.id);

    // The group's own selection marks decide which attributes change.
    bool byValue = false, bySelected = false, byCurrent = false;
    for (NodeId m : group) {
        const Node* member = node(m);
        auto v = member->attributes.find("AXValue");
        if (v != member->attributes.end() &&
            (std::holds_alternative<double>(v->second) || std::holds_alternative<bool>(v->second)))
            byValue = true;
        if (member->attributes.count("AXSelected")) bySelected = true;
        if (member->attributes.count("AXARIACurrent")) byCurrent = true;
    }
    if (!byValue && !bySelected && !byCurrent) {
        if (myRole == "AXRadioButton" || myRole == "AXTab" || myRole == "AXCheckBox")
            byValue = true;
        else
            bySelected = true;
    }
    for (NodeId m : group) {
        Node& member = *node(m);
        bool chosen = m == n.id;
        if (byValue) storeLocked(member, "AXValue", chosen ? 1.0 : 0.0);
        if (bySelected) storeLocked(member, "AXSelected", chosen);
        if (byCurrent) {
            if (chosen) {
                storeLocked(member, "AXARIACurrent", std::string("page"));
            } else if (auto it = member.attributes.find("AXARIACurrent"); it != member.attributes.end()) {
                auto* s = std::get_if<std::string>(&it->second);
                if (!s || *s != "false") member.attributes.erase(it);
            }
        }
    }
    notify(parent ? parent->id : n.id, "AXSelectedChildrenChanged");
}

void Desktop::State::scrollLocked(Node& area, int offset) {
    int rows = 0;
    for (NodeId c : area.children) {
        const Node* child = node(c);
        if (child && !child->removed && !isScrollBar(*this, *child)) ++rows;
    }
    int last = std::max(0, rows - area.pageSize);
    offset = std::clamp(offset, 0, last);
    if (offset == area.offset) return;
    area.offset = offset;
    for (NodeId c : area.children) {
        const Node* child = node(c);
        if (child && isScrollBar(*this, *child)) notify(c, "AXValueChanged");
    }
}

ax::Error Desktop::State::applySetLocked(Node& n, const std::string& name, const Stored& value,
                                         bool fromCall) {
    App* app = appOf(n);
    if (!app) return ax::Error::invalidUIElement;
    bool flag = false;
    bool isFlag = holdsBool(value, flag);
    auto needFlag = [&]() { return fromCall && !isFlag; };

    if (n.isApp) {
        if (name == "AXFrontmost") {
            if (needFlag()) return ax::Error::illegalArgument;
            if (isFlag && flag) {
                Pid pid = app->pid;
                if (app->spec.activation == Activation::immediate) {
                    activateNowLocked(pid);
                } else if (app->spec.activation == Activation::delayed) {
                    later.push_back({app->spec.activationDelay, [pid](Desktop& d) { d.activate(pid); }});
                }
            }
            n.attributes.erase("AXFrontmost");
            return ax::Error::success;
        }
        if (name == "AXHidden") {
            if (needFlag()) return ax::Error::illegalArgument;
            setHiddenLocked(*app, isFlag && flag);
            n.attributes.erase("AXHidden");
            return ax::Error::success;
        }
        if (name == "AXManualAccessibility") {
            if (needFlag()) return ax::Error::illegalArgument;
            n.attributes[name] = value;
            if (isFlag && flag && !app->gateOpen) {
                if (app->spec.gateDelay > 0) {
                    std::uint64_t launch = app->launch;
                    later.push_back({app->spec.gateDelay, [launch](Desktop& d) { d.openGate(launch); }});
                } else {
                    app->gateOpen = true;
                    for (NodeId w : app->windows)
                        notify(w, "AXLayoutChanged");
                }
            }
            if (app->spec.gateSetError) return *app->spec.gateSetError;
            return ax::Error::success;
        }
        n.attributes[name] = value;
        return ax::Error::success;
    }

    if (n.isWindow && (name == "AXMain" || (name == "AXFocused"))) {
        if (needFlag()) return ax::Error::illegalArgument;
        if (isFlag && flag) {
            raiseLocked(*app, n.id);
        }
        n.attributes.erase(name);
        return ax::Error::success;
    }
    if (n.isWindow && name == "AXMinimized") {
        if (needFlag()) return ax::Error::illegalArgument;
        bool was = false;
        if (auto it = n.attributes.find(name); it != n.attributes.end()) holdsBool(it->second, was);
        bool now = isFlag && flag;
        n.attributes[name] = now;
        if (was != now) notify(n.id, now ? "AXWindowMiniaturized" : "AXWindowDeminiaturized");
        return ax::Error::success;
    }
    if (name == "AXFocused") {
        if (needFlag()) return ax::Error::illegalArgument;
        if (isFlag && flag)
            setFocusLocked(*app, n.id);
        else if (app->focused == n.id)
            setFocusLocked(*app, 0);
        n.attributes.erase(name);
        return ax::Error::success;
    }
    if (name == "AXSelected" && isFlag && flag) {
        selectLocked(n);
        return ax::Error::success;
    }
    if (name == "AXValue" && isScrollBar(*this, n)) {
        Node* area = node(n.parent);
        if (area && area->pageSize > 0) {
            auto* number = std::get_if<double>(&value);
            if (!number) return fromCall ? ax::Error::illegalArgument : ax::Error::success;
            int rows = 0;
            for (NodeId c : area->children) {
                const Node* child = node(c);
                if (child && !child->removed && !isScrollBar(*this, *child)) ++rows;
            }
            double span = std::max(0, rows - area->pageSize);
            double wanted = std::clamp(std::isfinite(*number) ? *number : 0.0, 0.0, 1.0) * span;
            scrollLocked(*area, static_cast<int>(std::lround(wanted)));
            return ax::Error::success;
        }
    }
    if (isTextInput(n) && fromCall && (name == "AXValue" || name == "AXSelectedText")) {
        auto* text = std::get_if<std::string>(&value);
        if (!text) return ax::Error::illegalArgument;
        if (name == "AXSelectedText") {
            std::string current;
            if (auto it = n.attributes.find("AXValue"); it != n.attributes.end())
                if (auto* s = std::get_if<std::string>(&it->second)) current = *s;
            storeLocked(n, "AXValue", current + *text);
            notify(n.id, "AXSelectedTextChanged");
            return ax::Error::success;
        }
    }
    storeLocked(n, name, value);
    return ax::Error::success;
}

// --- values --------------------------------------------------------------------------

namespace {

std::shared_ptr<SimObject> makeObject(Desktop& d, const Desktop::State& st, NodeId id) {
    const Node* n = st.node(id);
    if (n && n->isApp) {
        const App* app = st.appOf(*n);
        return std::make_shared<SimObject>(d.shared_from_this(), SimObject::Kind::application, 0,
                                           app ? app->pid : 0);
    }
    return std::make_shared<SimObject>(d.shared_from_this(), SimObject::Kind::node, id, 0);
}

bool usable(const Desktop::State& st, NodeId id) {
    const Node* n = st.node(id);
    return n && !n->removed;
}

} // namespace

ax::Value toValue(Desktop& d, Desktop::State& st, const Stored& stored) {
    struct Visitor {
        Desktop& d;
        Desktop::State& st;
        ax::Value operator()(const std::string& s) { return ax::Value::text(s); }
        ax::Value operator()(double n) { return ax::Value::number(n); }
        ax::Value operator()(bool b) { return ax::Value::boolean(b); }
        ax::Value operator()(const Ref& r) {
            return ax::Value::element(ax::Element(makeObject(d, st, r.id)));
        }
        ax::Value operator()(const Refs& rs) {
            std::vector<ax::Element> list;
            for (const auto& r : rs.items)
                if (usable(st, r.id)) list.emplace_back(makeObject(d, st, r.id));
            return ax::Value::elements(std::move(list));
        }
        ax::Value operator()(Point p) { return ax::Value::point(p); }
        ax::Value operator()(Size s) { return ax::Value::size(s); }
        ax::Value operator()(Rect r) { return ax::Value::rect(r); }
        ax::Value operator()(Range r) { return ax::Value::range(r); }
        ax::Value operator()(const ax::Url& u) { return ax::Value::url(u.text); }
        ax::Value operator()(const std::vector<std::string>& l) { return ax::Value::texts(l); }
        ax::Value operator()(NoValue) { return ax::Value::text({}); } // never reached: read as noValue
    };
    return std::visit(Visitor{d, st}, stored);
}

Stored toStored(Desktop::State& st, const ax::Value& value) {
    auto nodeOf = [&](const ax::Element& e) -> NodeId {
        if (!e) return 0;
        const auto& obj = static_cast<const SimObject&>(*e.object());
        if (obj.kind == SimObject::Kind::application) {
            const App* app = st.liveApp(obj.pid);
            return app ? app->node : 0;
        }
        return obj.kind == SimObject::Kind::node ? obj.node : 0;
    };
    switch (value.kind()) {
    case ax::Kind::text:
        return *value.asText();
    case ax::Kind::number:
        return *value.asNumber();
    case ax::Kind::boolean:
        return *value.asBoolean();
    case ax::Kind::element:
        return Ref{{}, nodeOf(*value.asElement())};
    case ax::Kind::elements: {
        Refs rs;
        auto list = value.asElements();
        for (const auto& e : *list)
            rs.items.push_back(Ref{{}, nodeOf(e)});
        return rs;
    }
    case ax::Kind::point:
        return *value.asPoint();
    case ax::Kind::size:
        return *value.asSize();
    case ax::Kind::rect:
        return *value.asRect();
    case ax::Kind::range:
        return *value.asRange();
    case ax::Kind::url:
        return ax::Url{*value.asUrl()};
    case ax::Kind::texts:
        return *value.asTexts();
    }
    return NoValue{};
}

namespace {

// Attributes the desktop works out from its model, for a node that does not
// hold the attribute itself.
ax::Result<Stored> computed(const Desktop::State& st, const App& app, const Node& n, std::string_view name) {
    auto refOrNone = [&](NodeId id) -> ax::Result<Stored> {
        if (!id || !usable(st, id)) return ax::Error::noValue;
        return Stored(Ref{{}, id});
    };
    auto refsOf = [](const std::vector<NodeId>& ids) {
        Refs rs;
        for (NodeId id : ids)
            rs.items.push_back(Ref{{}, id});
        return Stored(rs);
    };
    if (name == "AXChildren") return refsOf(st.visibleChildren(n));
    if (n.isApp) {
        if (name == "AXWindows") return refsOf(st.visibleChildren(n));
        if (name == "AXFocusedWindow") return refOrNone(app.focusedWindow);
        if (name == "AXMainWindow") return refOrNone(app.mainWindow);
        if (name == "AXFocusedUIElement") {
            const Node* f = st.node(app.focused);
            if (!f || !st.shown(*f)) return ax::Error::noValue;
            return refOrNone(app.focused);
        }
        if (name == "AXFrontmost") return Stored(st.front == app.pid);
        if (name == "AXHidden") return Stored(app.hidden);
        return ax::Error::attributeUnsupported;
    }
    if (name == "AXParent") return refOrNone(n.parent);
    if (!n.isWindow && (name == "AXWindow" || name == "AXTopLevelUIElement"))
        return refOrNone(st.windowOf(n.id));
    if (n.isWindow) {
        if (name == "AXMain") return Stored(app.mainWindow == n.id);
        if (name == "AXFocused") return Stored(app.focusedWindow == n.id);
    }
    if (name == "AXFocused" && n.settable.count("AXFocused")) return Stored(app.focused == n.id);
    if (name == "AXTabs" && (n.tabs || st.role(n) == "AXTabGroup")) {
        std::vector<NodeId> tabs;
        for (NodeId c : st.visibleChildren(n)) {
            auto r = st.role(*st.node(c));
            if (r == "AXRadioButton" || r == "AXTab") tabs.push_back(c);
        }
        return refsOf(tabs);
    }
    if (name == "AXSelectedText" && n.settable.count("AXSelectedText")) return Stored(std::string());
    if (name == "AXVerticalScrollBar" && n.pageSize > 0) {
        for (NodeId c : n.children) {
            const Node* child = st.node(c);
            if (child && !child->removed && st.role(*child) == "AXScrollBar") return Stored(Ref{{}, c});
        }
    }
    return ax::Error::attributeUnsupported;
}

// The names `computed` answers for a node.
std::vector<std::string> computedNames(const Desktop::State& st, const Node& n) {
    std::vector<std::string> names{"AXChildren"};
    if (n.isApp) {
        names.insert(names.end(), {"AXWindows", "AXFocusedWindow", "AXMainWindow", "AXFocusedUIElement",
                                   "AXFrontmost", "AXHidden"});
        return names;
    }
    names.push_back("AXParent");
    if (n.isWindow) {
        names.insert(names.end(), {"AXMain", "AXFocused"});
    } else {
        names.insert(names.end(), {"AXWindow", "AXTopLevelUIElement"});
        if (n.settable.count("AXFocused")) names.push_back("AXFocused");
    }
    if (n.tabs || st.role(n) == "AXTabGroup") names.push_back("AXTabs");
    if (n.settable.count("AXSelectedText")) names.push_back("AXSelectedText");
    if (n.pageSize > 0) names.push_back("AXVerticalScrollBar");
    return names;
}

ax::Result<Stored> readLocked(const Desktop::State& st, const App& app, const Node& n,
                              std::string_view name) {
    // A paged list's scroll bar tells where the list stands.
    if (name == "AXValue" && st.role(n) == "AXScrollBar") {
        const Node* area = st.node(n.parent);
        if (area && area->pageSize > 0 && !n.attributes.count("AXValueOverride")) {
            int rows = 0;
            for (NodeId c : area->children) {
                const Node* child = st.node(c);
                if (child && !child->removed && st.role(*child) != "AXScrollBar") ++rows;
            }
            int span = rows - area->pageSize;
            return Stored(span > 0 ? static_cast<double>(area->offset) / span : 0.0);
        }
    }
    if (name == "AXPosition") {
        if (auto p = st.position(n)) return Stored(*p);
    }
    if (auto it = n.attributes.find(name); it != n.attributes.end()) {
        const Stored& v = it->second;
        if (std::holds_alternative<NoValue>(v)) return ax::Error::noValue;
        if (auto* r = std::get_if<Ref>(&v)) {
            if (!usable(st, r->id)) return ax::Error::noValue;
        }
        return v;
    }
    return computed(st, app, n, name);
}

} // namespace

// --- Desktop: making and installing ---------------------------------------------------

Desktop::Desktop() : state_(std::make_unique<State>()) {}

Desktop::~Desktop() = default;

std::shared_ptr<Desktop> Desktop::make() {
    std::shared_ptr<Desktop> d(new Desktop());
    d->state_->self = d;
    // This application: an accessory without windows.
    AppSpec self;
    self.pid = 900;
    self.bundleID = "app.tovira.tile";
    self.name = "Tovira";
    {
        std::lock_guard lock(d->state_->mutex);
        d->state_->own = 900;
        d->state_->launchLocked(std::move(self), true);
        d->state_->workspaceOutbox.clear();
    }
    return d;
}

void Desktop::install(const std::shared_ptr<Desktop>& desktop) {
    ax::setBackend(desktop);
    setWorkspaceBackend(desktop);
    events::setBackend(desktop);
    ax::restoreDefaults();
}

// --- Desktop: building -------------------------------------------------------------------

Pid Desktop::addApp(AppSpec spec) {
    Pid pid;
    {
        std::lock_guard lock(state_->mutex);
        pid = state_->launchLocked(std::move(spec), true).pid;
    }
    flush();
    return pid;
}

void Desktop::addInstalledApp(AppSpec spec) {
    std::lock_guard lock(state_->mutex);
    state_->installed.push_back(std::move(spec));
}

NodeId Desktop::addWindow(Pid pid, const NodeSpec& spec) {
    NodeId id = 0;
    {
        std::lock_guard lock(state_->mutex);
        auto& st = *state_;
        App* app = st.liveApp(pid);
        if (!app) return 0;
        id = st.buildLocked(spec, *app, app->node, 0);
        if (!id) return 0;
        st.resolveRefsLocked(id);
        app->windows.insert(app->windows.begin(), id);
        st.nodes[app->node].children = app->windows;
        if (st.front == pid || app->windows.size() == 1)
            st.zOrder.insert(st.zOrder.begin(), id);
        else
            st.zOrder.push_back(id);
        st.notify(id, "AXCreated");
        st.notify(id, "AXWindowCreated");
        st.setFocusedWindowLocked(*app, id, true);
    }
    flush();
    return id;
}

NodeId Desktop::addChild(NodeId parent, const NodeSpec& spec) {
    NodeId id = 0;
    {
        std::lock_guard lock(state_->mutex);
        auto& st = *state_;
        Node* p = st.node(parent);
        if (!p || p->removed || p->isApp) return 0;
        App* app = st.appOf(*p);
        if (!app) return 0;
        id = st.buildLocked(spec, *app, parent, 0);
        if (!id) return 0;
        st.nodes[parent].children.push_back(id);
        st.resolveRefsLocked(id);
        st.notify(id, "AXCreated");
    }
    flush();
    return id;
}

NodeId Desktop::find(std::string_view key) const {
    std::lock_guard lock(state_->mutex);
    return state_->findKey(key);
}

ax::Element Desktop::element(NodeId id) {
    std::lock_guard lock(state_->mutex);
    if (!state_->node(id)) return {};
    return ax::Element(makeObject(*this, *state_, id));
}

NodeId Desktop::appNode(Pid pid) const {
    std::lock_guard lock(state_->mutex);
    const App* app = state_->liveApp(pid);
    return app ? app->node : 0;
}

Pid Desktop::ownPid() const {
    std::lock_guard lock(state_->mutex);
    return state_->own;
}

// --- Desktop: scripting ------------------------------------------------------------------

void Desktop::set(NodeId id, const std::string& attribute, Stored value) {
    {
        std::lock_guard lock(state_->mutex);
        Node* n = state_->node(id);
        if (!n || n->removed) return;
        if (auto* r = std::get_if<Ref>(&value); r && !r->id) r->id = state_->findKey(r->key);
        if (auto* rs = std::get_if<Refs>(&value))
            for (auto& item : rs->items)
                if (!item.id) item.id = state_->findKey(item.key);
        state_->applySetLocked(*n, attribute, value, false);
    }
    flush();
}

void Desktop::remove(NodeId id) {
    {
        std::lock_guard lock(state_->mutex);
        state_->removeLocked(id);
    }
    flush();
}

void Desktop::focus(NodeId id) {
    {
        std::lock_guard lock(state_->mutex);
        Node* n = state_->node(id);
        if (!n || n->removed) return;
        if (App* app = state_->appOf(*n)) {
            if (n->isWindow)
                state_->raiseLocked(*app, id);
            else
                state_->setFocusLocked(*app, id);
        }
    }
    flush();
}

void Desktop::press(NodeId id, const std::string& action) {
    Behaviour b;
    {
        std::lock_guard lock(state_->mutex);
        Node* n = state_->node(id);
        if (!n || n->removed) return;
        auto it = n->actions.find(action);
        if (it == n->actions.end()) return;
        b = it->second;
    }
    runBehaviour(id, b);
}

void Desktop::openGate(std::uint64_t launch) {
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->apps.find(launch);
        if (it == state_->apps.end() || it->second.terminated || it->second.gateOpen) return;
        it->second.gateOpen = true;
        for (NodeId w : it->second.windows)
            state_->notify(w, "AXLayoutChanged");
    }
    flush();
}

void Desktop::setResponseDelay(Pid pid, double seconds) {
    std::lock_guard lock(state_->mutex);
    if (App* app = state_->liveApp(pid)) app->spec.responseDelay = seconds;
}

void Desktop::setStalled(Pid pid, bool stalled) {
    setResponseDelay(pid, stalled ? std::numeric_limits<double>::infinity() : 0.0);
}

void Desktop::setCallCost(Pid pid, double seconds) {
    std::lock_guard lock(state_->mutex);
    if (App* app = state_->liveApp(pid)) app->spec.callCost = seconds;
}

void Desktop::setLaunching(Pid pid, bool launching) {
    std::lock_guard lock(state_->mutex);
    if (App* app = state_->liveApp(pid)) app->launching = launching;
}

void Desktop::refuseNotifications(Pid pid, std::set<std::string> names, bool all) {
    std::lock_guard lock(state_->mutex);
    if (App* app = state_->liveApp(pid)) {
        app->spec.refuses = std::move(names);
        app->spec.refusesAll = all;
    }
}

void Desktop::setTrusted(bool trusted) {
    std::lock_guard lock(state_->mutex);
    state_->trusted = trusted;
}

void Desktop::setStaleTrust(bool stale) {
    std::lock_guard lock(state_->mutex);
    state_->staleTrust = stale;
}

void Desktop::setOwnPid(Pid pid) {
    std::lock_guard lock(state_->mutex);
    auto& st = *state_;
    if (pid <= 0 || pid == st.own || st.live.count(pid)) return;
    if (auto it = st.live.find(st.own); it != st.live.end()) {
        std::uint64_t launch = it->second;
        st.live.erase(it);
        st.live[pid] = launch;
        st.apps[launch].pid = pid;
        st.apps[launch].spec.pid = pid;
    }
    st.own = pid;
}

// --- Desktop: reading ---------------------------------------------------------------------

std::optional<Stored> Desktop::stored(NodeId id, const std::string& attribute) const {
    std::lock_guard lock(state_->mutex);
    const Node* n = state_->node(id);
    if (!n) return std::nullopt;
    const App* app = state_->appOf(*n);
    if (!app) return std::nullopt;
    auto r = readLocked(*state_, *app, *n, attribute);
    return r.optional();
}

std::optional<std::string> Desktop::text(NodeId id, const std::string& attribute) const {
    auto v = stored(id, attribute);
    if (!v) return std::nullopt;
    if (auto* s = std::get_if<std::string>(&*v)) return *s;
    return std::nullopt;
}

bool Desktop::isRemoved(NodeId id) const {
    std::lock_guard lock(state_->mutex);
    const Node* n = state_->node(id);
    return !n || n->removed;
}

std::uint64_t Desktop::calls(Pid pid) const {
    std::lock_guard lock(state_->mutex);
    const App* app = state_->liveApp(pid);
    return app ? app->calls : 0;
}

void Desktop::resetCalls() {
    std::lock_guard lock(state_->mutex);
    for (auto& [launch, app] : state_->apps)
        app.calls = 0;
}

std::vector<std::string> Desktop::sent(Pid pid) const {
    std::lock_guard lock(state_->mutex);
    const App* app = state_->liveApp(pid);
    return app ? app->sent : std::vector<std::string>{};
}

std::vector<std::string> Desktop::requests() const {
    std::lock_guard lock(state_->mutex);
    return {state_->requests.begin(), state_->requests.end()};
}

void Desktop::clearRequests() {
    std::lock_guard lock(state_->mutex);
    state_->requests.clear();
}

std::string Desktop::State::requestTarget(const SimObject& o) const {
    if (o.kind == SimObject::Kind::application) return "app " + std::to_string(o.pid);
    if (o.kind == SimObject::Kind::systemWide) return "system";
    const Node* n = node(o.node);
    if (n && !n->key.empty()) return n->key;
    return "#" + std::to_string(o.node);
}

std::vector<std::string> Desktop::openedURLs(Pid pid) const {
    std::lock_guard lock(state_->mutex);
    const App* app = state_->liveApp(pid);
    return app ? app->openedURLs : std::vector<std::string>{};
}

Pid Desktop::frontPid() const {
    std::lock_guard lock(state_->mutex);
    return state_->front;
}

NodeId Desktop::focusedNode(Pid pid) const {
    std::lock_guard lock(state_->mutex);
    const App* app = state_->liveApp(pid);
    return app ? app->focused : 0;
}

int Desktop::trustPrompts() const {
    std::lock_guard lock(state_->mutex);
    return state_->prompts;
}

// --- Desktop: notifications, behaviours, timers ---------------------------------------------

void Desktop::flush() {
    for (int round = 0; round < 64; ++round) {
        std::vector<std::pair<std::shared_ptr<ax::ObserverCore>, std::pair<ax::Element, std::string>>>
            deliveries;
        std::vector<std::pair<WorkspaceEvent, std::uint64_t>> workspaceEvents;
        std::vector<std::pair<double, std::function<void(Desktop&)>>> timers;
        {
            std::lock_guard lock(state_->mutex);
            auto& st = *state_;
            if (st.outbox.empty() && st.workspaceOutbox.empty() && st.later.empty()) return;
            for (const auto& out : st.outbox) {
                const Node* n = st.node(out.node);
                if (!n) continue;
                const App* app = st.appOf(*n);
                NodeId appNode = app ? app->node : 0;
                for (const auto& reg : st.registrations) {
                    if (reg.name != out.name || (reg.node != out.node && reg.node != appNode)) continue;
                    if (auto core = reg.observer.lock())
                        deliveries.push_back(
                            {core, {ax::Element(makeObject(*this, st, out.node)), out.name}});
                }
            }
            st.outbox.clear();
            workspaceEvents.swap(st.workspaceOutbox);
            timers.swap(st.later);
        }
        for (auto& [core, what] : deliveries)
            core->deliver(std::move(what.first), std::move(what.second));
        for (auto& [event, launch] : workspaceEvents) {
            Pid pid = 0;
            {
                std::lock_guard lock(state_->mutex);
                auto it = state_->apps.find(launch);
                if (it != state_->apps.end()) pid = it->second.pid;
            }
            postWorkspaceEvent(event, runningHandle(launch, pid));
        }
        for (auto& [delay, fn] : timers) {
            std::weak_ptr<Desktop> weak = state_->self;
            schedule(delay, [weak, fn = std::move(fn)]() {
                if (auto d = weak.lock()) fn(*d);
            });
        }
    }
}

void Desktop::schedule(double delay, std::function<void()> fn) {
    auto& loop = RunLoop::main();
    if (loop.isMainThread()) {
        loop.addTimer(std::max(0.0, delay), false, std::move(fn), Mode::Common);
    } else {
        loop.post([delay, fn = std::move(fn)]() mutable {
            RunLoop::main().addTimer(std::max(0.0, delay), false, std::move(fn), Mode::Common);
        });
    }
}

void Desktop::runBehaviour(NodeId self, const Behaviour& behaviour) {
    if (behaviour.effects.empty()) return;
    if (behaviour.delay > 0) {
        std::weak_ptr<Desktop> weak = state_->self;
        auto effects = behaviour.effects;
        schedule(behaviour.delay, [weak, self, effects]() {
            if (auto d = weak.lock()) d->applyEffects(self, effects);
        });
        return;
    }
    applyEffects(self, behaviour.effects);
}

void Desktop::applyEffects(NodeId self, const std::vector<Effect>& effects) {
    for (const auto& effect : effects) {
        if (effect.kind == Effect::Kind::hook) {
            if (effect.hook) effect.hook(*this, self);
            continue;
        }
        {
            std::lock_guard lock(state_->mutex);
            auto& st = *state_;
            NodeId target =
                (effect.target.empty() || effect.target == "self") ? self : st.findKey(effect.target);
            Node* n = st.node(target);
            if (!n || n->removed) {
                tileLog.log("desktop: an effect names %{public}s, which is not there", effect.target);
                continue;
            }
            App* app = st.appOf(*n);
            switch (effect.kind) {
            case Effect::Kind::select:
                st.selectLocked(*n);
                break;
            case Effect::Kind::show: {
                NodeId pane = st.findKey(effect.pane);
                Node* p = st.node(pane);
                if (!p || p->removed || pane == target) break;
                if (n->children.size() == 1 && n->children.front() == pane) break;
                for (NodeId old : n->children)
                    if (Node* o = st.node(old)) o->parent = 0;
                if (Node* oldParent = st.node(p->parent)) {
                    auto& kids = oldParent->children;
                    kids.erase(std::remove(kids.begin(), kids.end(), pane), kids.end());
                }
                n->children = {pane};
                p->parent = target;
                st.notify(target, "AXLayoutChanged");
                break;
            }
            case Effect::Kind::set:
                for (const auto& [name, value] : effect.attributes) {
                    Stored v = value;
                    if (auto* r = std::get_if<Ref>(&v); r && !r->id) r->id = st.findKey(r->key);
                    if (auto* rs = std::get_if<Refs>(&v))
                        for (auto& item : rs->items)
                            if (!item.id) item.id = st.findKey(item.key);
                    st.applySetLocked(*st.node(target), name, v, false);
                }
                break;
            case Effect::Kind::remove:
                st.removeLocked(target);
                break;
            case Effect::Kind::focus:
                if (app) {
                    if (n->isWindow)
                        st.raiseLocked(*app, target);
                    else
                        st.setFocusLocked(*app, target);
                }
                break;
            case Effect::Kind::raise:
                if (app && n->isWindow) st.raiseLocked(*app, target);
                break;
            case Effect::Kind::cycle: {
                if (effect.values.empty() || effect.attribute.empty()) break;
                std::size_t next = 0;
                if (auto it = n->attributes.find(effect.attribute); it != n->attributes.end())
                    if (auto* present = std::get_if<std::string>(&it->second)) {
                        auto at = std::find(effect.values.begin(), effect.values.end(), *present);
                        if (at != effect.values.end())
                            next = (static_cast<std::size_t>(at - effect.values.begin()) + 1) %
                                   effect.values.size();
                    }
                st.applySetLocked(*n, effect.attribute, Stored(effect.values[next]), false);
                break;
            }
            case Effect::Kind::hook:
                break;
            }
        }
        flush();
    }
}

// --- ax::Backend ------------------------------------------------------------------------------

namespace {

struct Target {
    ax::Error error = ax::Error::success;
    App* app = nullptr;
    Node* node = nullptr;
};

Target resolve(Desktop::State& st, const SimObject& obj) {
    Target t;
    if (obj.kind == SimObject::Kind::application) {
        t.app = st.liveApp(obj.pid);
        if (!t.app)
            t.error = ax::Error::invalidUIElement;
        else
            t.node = st.node(t.app->node);
        return t;
    }
    t.node = st.node(obj.node);
    if (!t.node) {
        t.error = ax::Error::invalidUIElement;
        return t;
    }
    t.app = st.appOf(*t.node);
    if (!t.app || t.app->terminated) t.error = ax::Error::invalidUIElement;
    return t;
}

} // namespace

// Runs one call into an application: trust, liveness, the count, the stall or
// the response time, then `body` under the lock.
template <class R, class Body> static R callInto(Desktop::State& st, const ax::Element& e, Body&& body) {
    double timeout = e.effectiveTimeout();
    double wait = 0;
    bool stalled = false;
    std::optional<R> out;
    {
        std::lock_guard lock(st.mutex);
        if (!st.trusted || st.staleTrust) return R(ax::Error::apiDisabled);
        Target t = resolve(st, object(e));
        if (t.error != ax::Error::success) return R(t.error);
        ++t.app->calls;
        double delay = t.app->spec.responseDelay;
        if (!(delay < timeout)) {
            stalled = true;
        } else {
            wait = delay + t.app->spec.callCost;
            if (t.node->removed)
                out.emplace(R(ax::Error::invalidUIElement));
            else
                out.emplace(body(*t.app, *t.node));
        }
    }
    if (stalled) {
        spend(timeout);
        return R(ax::Error::cannotComplete);
    }
    spend(wait);
    return std::move(*out);
}

ax::Element Desktop::application(Pid pid) {
    return ax::Element(std::make_shared<SimObject>(shared_from_this(), SimObject::Kind::application, 0, pid));
}

ax::Element Desktop::systemWide() {
    return ax::Element(std::make_shared<SimObject>(shared_from_this(), SimObject::Kind::systemWide, 0, 0));
}

bool Desktop::isSystemWide(const ax::ElementObject& o) const {
    return static_cast<const SimObject&>(o).kind == SimObject::Kind::systemWide;
}

bool Desktop::sameNode(const ax::ElementObject& a, const ax::ElementObject& b) const {
    const auto& x = static_cast<const SimObject&>(a);
    const auto& y = static_cast<const SimObject&>(b);
    if (x.kind != y.kind) return false;
    switch (x.kind) {
    case SimObject::Kind::systemWide:
        return true;
    case SimObject::Kind::application:
        return x.pid == y.pid;
    case SimObject::Kind::node:
        return x.node == y.node;
    }
    return false;
}

std::size_t Desktop::hash(const ax::ElementObject& o) const {
    const auto& x = static_cast<const SimObject&>(o);
    switch (x.kind) {
    case SimObject::Kind::systemWide:
        return 0x5157E3;
    case SimObject::Kind::application:
        return std::hash<std::uint64_t>{}((1ull << 40) ^ std::uint32_t(x.pid));
    case SimObject::Kind::node:
        return std::hash<std::uint64_t>{}(x.node);
    }
    return 0;
}

ax::Result<ax::Value> Desktop::copyAttribute(const ax::Element& e, std::string_view attribute) {
    auto& st = *state_;
    if (isSystemWide(*e.object())) {
        Pid front;
        {
            std::lock_guard lock(st.mutex);
            if (!st.trusted || st.staleTrust) return ax::Error::apiDisabled;
            if (attribute == "AXRole") return ax::Value::text("AXSystemWide");
            if (attribute != "AXFocusedApplication" && attribute != "AXFocusedUIElement")
                return ax::Error::attributeUnsupported;
            front = st.front;
            if (!st.liveApp(front)) return ax::Error::noValue;
        }
        if (attribute == "AXFocusedApplication") return ax::Value::element(application(front));
        return application(front).copyAttribute("AXFocusedUIElement");
    }
    return callInto<ax::Result<ax::Value>>(st, e, [&](App& app, Node& n) -> ax::Result<ax::Value> {
        auto r = readLocked(st, app, n, attribute);
        if (!r) return r.error();
        return toValue(*this, st, *r);
    });
}

ax::Error Desktop::setAttribute(const ax::Element& e, std::string_view attribute, const ax::Value& value) {
    auto& st = *state_;
    if (isSystemWide(*e.object())) return ax::Error::attributeUnsupported;
    {
        std::lock_guard lock(st.mutex);
        Stored stored = toStored(st, value);
        std::string shown = "\u2026";
        if (auto* b = std::get_if<bool>(&stored)) shown = *b ? "true" : "false";
        if (auto* t = std::get_if<std::string>(&stored)) shown = *t;
        st.journalLocked("set " + st.requestTarget(object(e)) + " " + std::string(attribute) + " " + shown);
    }
    ax::Error result = callInto<ax::Result<bool>>(st, e, [&](App& app, Node& n) -> ax::Result<bool> {
                           if (!n.settable.count(attribute)) return ax::Error::attributeUnsupported;
                           ax::Error err =
                               st.applySetLocked(n, std::string(attribute), toStored(st, value), true);
                           if (err != ax::Error::success) return err;
                           return true;
                       }).error();
    flush();
    return result;
}

ax::Result<bool> Desktop::isAttributeSettable(const ax::Element& e, std::string_view attribute) {
    auto& st = *state_;
    if (isSystemWide(*e.object())) return false;
    return callInto<ax::Result<bool>>(st, e, [&](App& app, Node& n) -> ax::Result<bool> {
        if (n.settable.count(attribute)) return true;
        auto r = readLocked(st, app, n, attribute);
        if (!r && r.error() == ax::Error::attributeUnsupported) return ax::Error::attributeUnsupported;
        return false;
    });
}

ax::Result<std::vector<std::string>> Desktop::attributeNames(const ax::Element& e) {
    auto& st = *state_;
    if (isSystemWide(*e.object()))
        return std::vector<std::string>{"AXRole", "AXFocusedApplication", "AXFocusedUIElement"};
    return callInto<ax::Result<std::vector<std::string>>>(
        st, e, [&](App& app, Node& n) -> ax::Result<std::vector<std::string>> {
            std::vector<std::string> names;
            for (const auto& [name, value] : n.attributes)
                names.push_back(name);
            for (auto& name : computedNames(st, n))
                if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
            return names;
        });
}

ax::Result<std::vector<std::string>> Desktop::actionNames(const ax::Element& e) {
    auto& st = *state_;
    if (isSystemWide(*e.object())) return std::vector<std::string>{};
    return callInto<ax::Result<std::vector<std::string>>>(
        st, e, [&](App&, Node& n) -> ax::Result<std::vector<std::string>> {
            std::vector<std::string> names;
            for (const auto& [name, behaviour] : n.actions)
                names.push_back(name);
            return names;
        });
}

ax::Error Desktop::performAction(const ax::Element& e, std::string_view action) {
    auto& st = *state_;
    if (isSystemWide(*e.object())) return ax::Error::actionUnsupported;
    {
        std::lock_guard lock(st.mutex);
        st.journalLocked(std::string(action) + " " + st.requestTarget(object(e)));
    }
    Behaviour behaviour;
    NodeId self = 0;
    ax::Error result = callInto<ax::Result<bool>>(st, e, [&](App& app, Node& n) -> ax::Result<bool> {
                           auto it = n.actions.find(action);
                           if (it == n.actions.end()) return ax::Error::actionUnsupported;
                           if (action == "AXRaise" && n.isWindow) st.raiseLocked(app, n.id);
                           if (n.pageSize > 0 && action == "AXScrollDownByPage")
                               st.scrollLocked(n, n.offset + n.pageSize);
                           if (n.pageSize > 0 && action == "AXScrollUpByPage")
                               st.scrollLocked(n, n.offset - n.pageSize);
                           behaviour = it->second;
                           self = n.id;
                           return true;
                       }).error();
    flush();
    if (result == ax::Error::success) runBehaviour(self, behaviour);
    return result;
}

ax::Result<ax::Element> Desktop::elementAtPosition(const ax::Element& e, double x, double y) {
    auto& st = *state_;
    Point p{x, y};
    if (isSystemWide(*e.object())) {
        // Asks the application whose window is on top at the point.
        Pid owner = 0;
        {
            std::lock_guard lock(st.mutex);
            if (!st.trusted || st.staleTrust) return ax::Error::apiDisabled;
            NodeId hit = st.hitTestGlobal(p);
            const Node* n = st.node(hit);
            const App* app = n ? st.appOf(*n) : nullptr;
            if (!app) return ax::Error::noValue;
            owner = app->pid;
        }
        // A fresh application element carries no timeout of its own: the
        // process-wide one applies, as for the system-wide element.
        return callInto<ax::Result<ax::Element>>(st, application(owner),
                                                 [&](App&, Node&) -> ax::Result<ax::Element> {
                                                     NodeId hit = st.hitTestGlobal(p);
                                                     if (!hit) return ax::Error::noValue;
                                                     return ax::Element(makeObject(*this, st, hit));
                                                 });
    }
    return callInto<ax::Result<ax::Element>>(st, e, [&](App& app, Node&) -> ax::Result<ax::Element> {
        NodeId hit = st.hitTestApp(app, p);
        if (!hit) return ax::Error::noValue;
        return ax::Element(makeObject(*this, st, hit));
    });
}

ax::Result<Pid> Desktop::pid(const ax::Element& e) {
    const auto& obj = object(e);
    if (obj.kind == SimObject::Kind::systemWide) return ax::Error::illegalArgument;
    if (obj.kind == SimObject::Kind::application) return obj.pid;
    std::lock_guard lock(state_->mutex);
    const Node* n = state_->node(obj.node);
    const App* app = n ? state_->appOf(*n) : nullptr;
    if (!app) return ax::Error::invalidUIElement;
    return app->pid;
}

ax::Error Desktop::checkValid(const ax::Element& e) {
    std::lock_guard lock(state_->mutex);
    const auto& obj = object(e);
    if (obj.kind == SimObject::Kind::systemWide) return ax::Error::success;
    Target t = resolve(*state_, obj);
    if (t.error != ax::Error::success) return t.error;
    return t.node->removed ? ax::Error::invalidUIElement : ax::Error::success;
}

bool Desktop::isProcessTrusted(bool prompt) {
    std::lock_guard lock(state_->mutex);
    if (prompt) ++state_->prompts;
    return state_->trusted || state_->staleTrust;
}

ax::Error Desktop::addNotification(const std::shared_ptr<ax::ObserverCore>& observer, const ax::Element& e,
                                   std::string_view name) {
    auto& st = *state_;
    if (isSystemWide(*e.object())) return ax::Error::notificationUnsupported;
    double timeout = e.effectiveTimeout();
    bool stalled = false;
    ax::Error result = ax::Error::success;
    {
        std::lock_guard lock(st.mutex);
        if (!st.trusted || st.staleTrust) return ax::Error::apiDisabled;
        Target t = resolve(st, object(e));
        if (t.error != ax::Error::success) return t.error;
        if (!t.app->spec.accessible) return ax::Error::notImplemented;
        ++t.app->calls;
        if (!(t.app->spec.responseDelay < timeout)) {
            stalled = true;
        } else if (t.app->launching) {
            result = ax::Error::cannotComplete;
        } else if (t.node->removed) {
            result = ax::Error::invalidUIElement;
        } else if (t.app->spec.refusesAll || t.app->spec.refuses.count(std::string(name))) {
            result = ax::Error::notificationUnsupported;
        } else {
            for (const auto& reg : st.registrations)
                if (reg.key == observer.get() && reg.node == t.node->id && reg.name == name)
                    result = ax::Error::notificationAlreadyRegistered;
            if (result == ax::Error::success)
                st.registrations.push_back({observer, observer.get(), t.node->id, std::string(name)});
        }
    }
    if (stalled) {
        spend(timeout);
        return ax::Error::cannotComplete;
    }
    return result;
}

ax::Error Desktop::removeNotification(const ax::ObserverCore& observer, const ax::Element& e,
                                      std::string_view name) {
    std::lock_guard lock(state_->mutex);
    auto& st = *state_;
    if (isSystemWide(*e.object())) return ax::Error::notificationNotRegistered;
    Target t = resolve(st, object(e));
    if (t.error != ax::Error::success) return t.error;
    if (t.node->removed) return ax::Error::invalidUIElement;
    auto it = std::find_if(st.registrations.begin(), st.registrations.end(), [&](const Registration& reg) {
        return reg.key == &observer && reg.node == t.node->id && reg.name == name;
    });
    if (it == st.registrations.end()) return ax::Error::notificationNotRegistered;
    st.registrations.erase(it);
    return ax::Error::success;
}

void Desktop::dropObserver(const ax::ObserverCore& observer) {
    std::lock_guard lock(state_->mutex);
    auto& regs = state_->registrations;
    regs.erase(
        std::remove_if(regs.begin(), regs.end(), [&](const Registration& r) { return r.key == &observer; }),
        regs.end());
}

} // namespace platform::sim
