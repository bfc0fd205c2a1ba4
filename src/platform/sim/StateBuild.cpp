// The simulated desktop's state: building nodes and applications from their descriptions.

#include "platform/sim/Desktop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <thread>

#include "platform/log.h"
#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "platform/sim/DesktopInternal.h"
#include "platform/sim/State.h"

namespace platform::sim {

using namespace internal;

// --- State: building --------------------------------------------------------------

NodeId Desktop::State::buildLocked(const NodeDescription& description, App& app, NodeId parent, int depth) {
    // Depth counts from 0 at a window or detached root, so levels 0 to maxDepth - 1 are built.
    // Returning 0 stands for "no node": the parent is kept and leaves the cut child out of its
    // list.
    if (depth >= maxDepth) {
        tileLog.log("desktop: a tree deeper than %{public}d levels was cut", maxDepth);
        return 0;
    }
    Node n;
    n.id = nextNode++;
    n.launch = app.launch;
    n.key = description.key;
    n.parent = parent;
    n.attributes.insert(description.attributes.begin(), description.attributes.end());
    n.settable.insert(description.settable.begin(), description.settable.end());
    n.actions.insert(description.actions.begin(), description.actions.end());
    n.onSubmit = description.onSubmit;
    n.gated = description.gated;
    n.tabs = description.tabs;
    n.space = description.space;
    n.pageSize = std::max(0, description.pageSize);
    // A window is recognised by its parent, so app.node must be set before windows are built. A
    // detached root comes in with parent 0.
    n.isWindow = parent == app.node;
    if (n.isWindow) {
        // try_emplace keeps what the description gave: a window described with its own AXSubrole
        // retains it, and the standard one fills a gap.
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
    // The id is copied because n is moved into the map below and must not be read after that.
    NodeId id = n.id;
    // One key may name several nodes. All are kept in build order, and findKey chooses among them.
    if (!n.key.empty()) keys[n.key].push_back(id);
    nodes.emplace(id, std::move(n));
    std::vector<NodeId> kids;
    for (const auto& c : description.children)
        if (NodeId child = buildLocked(c, app, id, depth + 1)) kids.push_back(child);
    // The children are attached through the map, since the local node has been moved from.
    nodes[id].children = std::move(kids);
    return id;
}

void Desktop::State::resolveRefsLocked(NodeId root) {
    // Runs after the tree is built, so a reference may name a node that comes later in it. The
    // walk uses its own stack instead of recursion.
    std::vector<NodeId> stack{root};
    while (!stack.empty()) {
        Node* n = node(stack.back());
        stack.pop_back();
        if (!n) continue;
        for (auto& [name, value] : n->attributes) {
            if (auto* r = std::get_if<Ref>(&value)) {
                // An id that is already set wins over the key. An unknown key leaves the id at 0.
                if (!r->id && !r->key.empty()) r->id = findKey(r->key);
            } else if (auto* rs = std::get_if<Refs>(&value)) {
                for (auto& item : rs->items)
                    if (!item.id && !item.key.empty()) item.id = findKey(item.key);
            }
        }
        stack.insert(stack.end(), n->children.begin(), n->children.end());
    }
}

App& Desktop::State::launchLocked(AppDescription description, bool running) {
    Pid pid = description.pid;
    // A missing or taken pid is replaced by the first free one from 1000 up: with 1000 and 1001
    // live, the application gets 1002.
    if (pid <= 0 || live.count(pid)) {
        pid = 1000;
        while (live.count(pid) || pid == own)
            ++pid;
    }
    // A pid can be used again after a quit, a launch number is not. Applications are stored by
    // launch, and live maps each running pid to its launch.
    std::uint64_t launch = nextLaunch++;
    App& app = apps[launch];
    app.launch = launch;
    app.pid = pid;
    app.hidden = description.hidden;
    app.startedAt = clock::continuous();
    app.gateOpen = !description.manualAccessibilityGate && !description.enhancedInterfaceGate;

    Node appNode;
    appNode.id = nextNode++;
    appNode.launch = launch;
    appNode.isApp = true;
    appNode.attributes["AXRole"] = std::string("AXApplication");
    if (description.name) appNode.attributes["AXTitle"] = *description.name;
    appNode.settable = {"AXFrontmost", "AXHidden", "AXManualAccessibility", "AXEnhancedUserInterface"};
    if (description.enhancedInterfaceGate) appNode.settable.erase("AXManualAccessibility");
    // Must come before the windows are built, because buildLocked compares each parent with it.
    app.node = appNode.id;
    nodes.emplace(appNode.id, std::move(appNode));

    // The trees are taken out of the description, which is kept with the application further down
    // and needs no second copy of them.
    auto windows = std::move(description.windows);
    description.windows.clear();
    for (const auto& w : windows)
        if (NodeId id = buildLocked(w, app, app.node, 0)) app.windows.push_back(id);
    // A launched application that takes a while to show its windows: they are
    // built now and shown when the time has passed.
    std::vector<NodeId> shownLater;
    // The swap leaves app.windows empty, so the nodes exist but hang under no parent's children
    // and shown() is false for them. An application already running ignores the delay.
    if (!running && description.windowDelay > 0) shownLater.swap(app.windows);
    nodes[app.node].children = app.windows;
    std::vector<NodeId> detachedRoots;
    for (const auto& d : description.detached)
        if (NodeId id = buildLocked(d, app, 0, 0)) detachedRoots.push_back(id);
    description.detached.clear();
    // References wait until the windows and the detached trees both exist, so one can name a key
    // in the other.
    resolveRefsLocked(app.node);
    for (NodeId id : detachedRoots)
        resolveRefsLocked(id);
    if (!app.windows.empty()) app.focusedWindow = app.mainWindow = app.windows.front();
    if (!description.focused.empty()) app.focused = findKey(description.focused);
    app.description = std::move(description);
    app.description.pid = pid;
    live[pid] = launch;

    // At most one application comes forward this way: once front is set, later ones go to the back
    // of the window order.
    bool comesForward = running && front == 0 && !app.hidden && !app.windows.empty() && pid != own;
    if (comesForward) {
        zOrder.insert(zOrder.begin(), app.windows.begin(), app.windows.end());
        front = pid;
    } else {
        zOrder.insert(zOrder.end(), app.windows.begin(), app.windows.end());
    }
    if (!shownLater.empty()) {
        // The task holds the launch number and the window ids, not a reference to the application,
        // which may have quit by the time it runs.
        later.push_back({app.description.windowDelay, [launch, shownLater](Desktop& d) {
                             {
                                 std::lock_guard lock(d.state_->mutex);
                                 auto& st = *d.state_;
                                 auto it = st.apps.find(launch);
                                 if (it == st.apps.end() || it->second.terminated) return;
                                 App& a = it->second;
                                 // The front application's new windows come in front of all others.
                                 const bool inFront = st.front == a.pid;
                                 // Each insert continues after the last one, which keeps the
                                 // windows in order: 7 and 8 put before 3 give 7, 8, 3. The
                                 // returned iterator is used because inserting can invalidate the
                                 // old one.
                                 auto at = inFront ? st.zOrder.begin() : st.zOrder.end();
                                 for (NodeId w : shownLater) {
                                     a.windows.push_back(w);
                                     at = std::next(st.zOrder.insert(at, w));
                                     st.notify(w, "AXCreated");
                                 }
                                 st.nodes[a.node].children = a.windows;
                                 // A window opened during the delay may already have the focus,
                                 // and it keeps it.
                                 if (!a.focusedWindow) a.focusedWindow = a.mainWindow = a.windows.front();
                             }
                             // Called after the inner block has released the lock.
                             d.flush();
                         }});
    }
    workspaceOutbox.push_back({WorkspaceEvent::didLaunch, launch});
    if (comesForward) workspaceOutbox.push_back({WorkspaceEvent::didActivate, launch});
    return app;
}

NodeId Desktop::State::openWindowLocked(App& app, const NodeDescription& description) {
    NodeId id = buildLocked(description, app, app.node, 0);
    if (!id) return 0;
    resolveRefsLocked(id);
    app.windows.insert(app.windows.begin(), id);
    nodes[app.node].children = app.windows;
    // The size is read after the insert, so 1 means this is the first window. It goes on top even
    // when its application is in the background; further windows of a background application go to
    // the bottom.
    if (front == app.pid || app.windows.size() == 1)
        zOrder.insert(zOrder.begin(), id);
    else
        zOrder.push_back(id);
    notify(id, "AXCreated");
    notify(id, "AXWindowCreated");
    setFocusedWindowLocked(app, id, true);
    return id;
}

} // namespace platform::sim
