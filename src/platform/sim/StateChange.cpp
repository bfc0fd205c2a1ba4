// The simulated desktop's state: changes (focus, selection, removal, activation).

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

// --- State: changes ---------------------------------------------------------------

void Desktop::State::setFocusedWindowLocked(App& app, NodeId window, bool main) {
    // Setting the same window again sends nothing. When no window is left (0), the notice goes out
    // on the application node.
    if (app.focusedWindow != window) {
        app.focusedWindow = window;
        notify(window ? window : app.node, "AXFocusedWindowChanged");
    }
    // With main false the main window stays as it was, so focused and main window can differ.
    if (main && app.mainWindow != window) {
        app.mainWindow = window;
        notify(window ? window : app.node, "AXMainWindowChanged");
    }
}

void Desktop::State::setFocusLocked(App& app, NodeId id) {
    if (app.focused == id) return;
    app.focused = id;
    notify(id ? id : app.node, "AXFocusedUIElementChanged");
    // Focus that lands in another window makes that window focused and main as well, without
    // changing the window order. For id 0 windowOf gives 0, so clearing the focus leaves the
    // window alone.
    if (NodeId window = windowOf(id); window && window != app.focusedWindow)
        setFocusedWindowLocked(app, window, true);
}

void Desktop::State::raiseLocked(App& app, NodeId window) {
    auto it = std::find(app.windows.begin(), app.windows.end(), window);
    // A window that is not in the application's list is refused here, before either order is
    // touched.
    if (it == app.windows.end()) return;
    app.windows.erase(it);
    app.windows.insert(app.windows.begin(), window);
    auto z = std::find(zOrder.begin(), zOrder.end(), window);
    if (z != zOrder.end()) zOrder.erase(z);
    // The window goes above those of every application, but front is unchanged: raising does not
    // activate.
    zOrder.insert(zOrder.begin(), window);
    setFocusedWindowLocked(app, window, true);
}

void Desktop::State::activateNowLocked(Pid pid) {
    App* app = liveApp(pid);
    if (!app) return;
    // This cannot loop: setHiddenLocked calls back into activation only when hiding.
    if (app->hidden) setHiddenLocked(*app, false);
    // Its windows come above every other window, in their own order.
    std::vector<NodeId> rest;
    for (NodeId w : zOrder)
        if (std::find(app->windows.begin(), app->windows.end(), w) == app->windows.end()) rest.push_back(w);
    // With an order of 5, 1, 6, 2 and application windows 2, 1, the result is 2, 1, 5, 6. The
    // others keep their relative order.
    zOrder = app->windows;
    zOrder.insert(zOrder.end(), rest.begin(), rest.end());
    // An application already in front still has its windows lifted, but sends no activation
    // events.
    if (front == pid) return;
    // The old application is told first, then the new one. After a quit or with front at 0 there
    // is no old application, and only the activation is reported.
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
    // Walks from the top down. Windows that are minimised, hidden or on another Space are passed
    // over, so an application with nothing on screen is never chosen.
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
    // Set before the search for a successor, so that this application's windows no longer count as
    // on screen.
    app.hidden = hidden;
    workspaceOutbox.push_back({hidden ? WorkspaceEvent::didHide : WorkspaceEvent::didUnhide, app.launch});
    notify(app.node, hidden ? "AXApplicationHidden" : "AXApplicationShown");
    if (hidden && front == app.pid) {
        Pid next = nextFront(*this, app.pid);
        if (next) {
            // activateNowLocked also reports the deactivation, because front still names this
            // application. Without a successor, the branch below has to report it itself.
            activateNowLocked(next);
        } else {
            workspaceOutbox.push_back({WorkspaceEvent::didDeactivate, app.launch});
            front = 0;
        }
    }
}

void Desktop::State::removeLocked(NodeId id) {
    Node* root = node(id);
    // A second removal does nothing, and an application node is not removed here: that is the work
    // of quitLocked.
    if (!root || root->removed || root->isApp) return;
    App* app = appOf(*root);
    std::vector<NodeId> gone;
    std::vector<NodeId> stack{id};
    while (!stack.empty()) {
        NodeId cur = stack.back();
        stack.pop_back();
        Node* n = node(cur);
        // Parts removed earlier are skipped, so their destruction is not announced twice.
        if (!n || n->removed) continue;
        // Nodes are marked and stay in the map, so an id someone still holds finds a node that
        // says it is removed.
        n->removed = true;
        gone.push_back(cur);
        stack.insert(stack.end(), n->children.begin(), n->children.end());
    }
    if (Node* parent = node(root->parent)) {
        auto& kids = parent->children;
        kids.erase(std::remove(kids.begin(), kids.end(), id), kids.end());
    }
    // Sent after the whole subtree is marked and cut from its parent, so the tree is already in
    // its new shape.
    for (NodeId g : gone)
        notify(g, "AXUIElementDestroyed");
    if (!app) return;
    if (root->isWindow) {
        app->windows.erase(std::remove(app->windows.begin(), app->windows.end(), id), app->windows.end());
        zOrder.erase(std::remove(zOrder.begin(), zOrder.end(), id), zOrder.end());
        NodeId next = app->windows.empty() ? 0 : app->windows.front();
        // The first remaining window takes over, or 0 when none is left. The main window is
        // replaced only if it was the one removed.
        if (app->focusedWindow == id || app->mainWindow == id)
            setFocusedWindowLocked(*app, next, app->mainWindow == id);
    }
    // The focused element may be anywhere inside the removed subtree, not just its root. The focus
    // is cleared and not handed to another element.
    if (app->focused && std::find(gone.begin(), gone.end(), app->focused) != gone.end()) {
        app->focused = 0;
        notify(app->node, "AXFocusedUIElementChanged");
    }
}

void Desktop::State::quitLocked(Pid pid) {
    App* app = liveApp(pid);
    if (!app) return;
    // The application stays in apps, marked as terminated, so work queued under its launch number
    // can see that it is gone. Erasing it from live frees the pid.
    app->terminated = true;
    live.erase(pid);
    // Matching by launch also reaches detached trees and windows not shown yet, which a walk from
    // the application node would miss.
    for (auto& [id, n] : nodes)
        if (n.launch == app->launch) n.removed = true;
    for (NodeId w : app->windows)
        zOrder.erase(std::remove(zOrder.begin(), zOrder.end(), w), zOrder.end());
    workspaceOutbox.push_back({WorkspaceEvent::didTerminate, app->launch});
    if (front == pid) {
        // Cleared first, so front is 0 if no other application has a window on screen.
        front = 0;
        if (Pid next = nextFront(*this, pid)) activateNowLocked(next);
    }
}

void Desktop::State::storeLocked(Node& n, const std::string& name, Stored value) {
    auto it = n.attributes.find(name);
    // An equal value is neither written nor announced. The type counts too: true and 1.0 are
    // different values here.
    if (it != n.attributes.end() && it->second == value) return;
    n.attributes[name] = std::move(value);
    if (name == "AXTitle")
        notify(n.id, "AXTitleChanged");
    else if (name == "AXValue")
        notify(n.id, "AXValueChanged");
    else if (name == "AXSelectedChildren")
        notify(n.id, "AXSelectedChildrenChanged");
}

Desktop::State::SelectionGroup Desktop::State::selectionGroup(const Node& n) const {
    auto myRole = role(n);
    // The elements of the same role in the nearest tab strip around the
    // element (tabs may sit in groups inside it), else its siblings.
    NodeId groupRoot = n.parent;
    // Looks at three ancestors at most and stops at a window. A tab inside two groups finds the
    // strip around them on the third step; with one more group it falls back to its siblings.
    for (NodeId up = n.parent, level = 0; up && level < 3; ++level) {
        const Node* a = node(up);
        if (!a || a->isWindow || a->isApp) break;
        if (a->tabs || role(*a) == "AXTabGroup") {
            groupRoot = up;
            break;
        }
        up = a->parent;
    }
    const Node* parent = node(groupRoot);
    std::vector<NodeId> group;
    if (parent) {
        std::vector<std::pair<NodeId, int>> stack;
        for (NodeId c : visibleChildren(*parent))
            stack.push_back({c, 0});
        // The stack is popped from the back, so reversing it gives the elements in document order.
        std::reverse(stack.begin(), stack.end());
        while (!stack.empty()) {
            auto [id, depth] = stack.back();
            stack.pop_back();
            const Node* m = node(id);
            if (!m) continue;
            if (role(*m) == myRole) {
                // A match is not searched further, so an element of the same role nested in it
                // does not join the group.
                group.push_back(id);
                continue;
            }
            // Plain siblings are compared without going into them. Under a tab strip the search
            // covers four levels, depths 0 to 3.
            if (groupRoot == n.parent || depth >= 3) continue;
            auto kids = visibleChildren(*m);
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                stack.push_back({*it, depth + 1});
        }
    }
    // The element may be missing from the visible children, for example when its row is scrolled
    // away. Adding it ensures that selectLocked has one member to choose.
    if (std::find(group.begin(), group.end(), n.id) == group.end()) group.push_back(n.id);
    return {groupRoot, std::move(group)};
}

void Desktop::State::selectLocked(Node& n) {
    auto myRole = role(n);
    const auto [root, group] = selectionGroup(n);
    const Node* parent = node(root);

    // The group's own selection marks decide which attributes change.
    bool byValue = false, bySelected = false, byCurrent = false;
    for (NodeId m : group) {
        const Node* member = node(m);
        auto v = member->attributes.find("AXValue");
        // Only a number or a flag counts as a mark. A text value is content and must not be
        // overwritten with 1 or 0.
        if (v != member->attributes.end() &&
            (std::holds_alternative<double>(v->second) || std::holds_alternative<bool>(v->second)))
            byValue = true;
        if (member->attributes.count("AXSelected")) bySelected = true;
        if (member->attributes.count("AXARIACurrent")) byCurrent = true;
    }
    // With no marks in the group, the role decides: radio buttons, tabs and check boxes use
    // AXValue, others AXSelected. If several kinds of mark are present, all of them are updated.
    if (!byValue && !bySelected && !byCurrent) {
        if (myRole == "AXRadioButton" || myRole == "AXTab" || myRole == "AXCheckBox")
            byValue = true;
        else
            bySelected = true;
    }
    for (NodeId m : group) {
        Node& member = *node(m);
        bool chosen = m == n.id;
        // With values 1, 0, 0 and the third chosen, the first becomes 0 and the third 1, each with
        // a notice, while the second is unchanged and silent.
        if (byValue) storeLocked(member, "AXValue", chosen ? 1.0 : 0.0);
        if (bySelected) storeLocked(member, "AXSelected", chosen);
        if (byCurrent) {
            if (chosen) {
                storeLocked(member, "AXARIACurrent", std::string("page"));
            } else if (auto it = member.attributes.find("AXARIACurrent"); it != member.attributes.end()) {
                auto* s = std::get_if<std::string>(&it->second);
                // A mark that says "false" is left in place; another value is erased, so that no
                // second element looks current.
                if (!s || *s != "false") member.attributes.erase(it);
            }
        }
    }
    // Sent even if no mark changed, on the group's root or on the element itself when there is
    // none.
    notify(parent ? parent->id : n.id, "AXSelectedChildrenChanged");
}

void Desktop::State::scrollLocked(Node& area, int offset) {
    int rows = 0;
    for (NodeId c : area.children) {
        const Node* child = node(c);
        if (child && !child->removed && !isScrollBar(*this, *child)) ++rows;
    }
    // The last offset still fills a page: 10 rows with a page of 4 give 6, showing rows 6 to 9.
    // Fewer rows than a page give 0.
    int last = std::max(0, rows - area.pageSize);
    offset = std::clamp(offset, 0, last);
    // A scroll past either end is clamped to the present offset and sends nothing.
    if (offset == area.offset) return;
    area.offset = offset;
    for (NodeId c : area.children) {
        const Node* child = node(c);
        if (child && isScrollBar(*this, *child)) notify(c, "AXValueChanged");
    }
}

// The application node is handled first, then windows, then other elements, as one name can mean
// different things on each. fromCall makes values of the wrong type an error; otherwise they are
// ignored or, for most flags, count as false.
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
                // Under a setting that is neither immediate nor delayed, the set still reports
                // success and nothing comes forward.
                if (app->description.activation == Activation::immediate) {
                    activateNowLocked(pid);
                } else if (app->description.activation == Activation::delayed) {
                    later.push_back(
                        {app->description.activationDelay, [pid](Desktop& d) { d.activate(pid); }});
                }
            }
            // The state is held by front, so the request is not kept as an attribute of the node.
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
            // Chrome does not know the Electron switch.
            if (app->description.enhancedInterfaceGate) return ax::Error::attributeUnsupported;
            if (needFlag()) return ax::Error::illegalArgument;
            n.attributes[name] = value;
            // The mode belongs to the process: a set before its first window counts too.
            if (isFlag && flag && app->description.manualAccessibilityGate && !app->gateOpen)
                startGateWaitLocked(*app); // a second set restarts the wait
            // Returned after the value is stored and the wait begun: the caller sees an error
            // although the set took effect.
            if (app->description.gateSetError) return *app->description.gateSetError;
            return ax::Error::success;
        }
        if (name == "AXEnhancedUserInterface" && app->description.enhancedInterfaceGate) {
            if (needFlag()) return ax::Error::illegalArgument;
            n.attributes[name] = value;
            if (isFlag && flag && !app->gateOpen) {
                startGateWaitLocked(*app);
            } else if (!(isFlag && flag)) {
                // A new number makes a wait that is still queued out of date, since it carries the
                // old one.
                ++app->gateWait;
                if (app->gateOpen) {
                    app->gateOpen = false;
                    for (NodeId w : app->windows)
                        notify(w, "AXLayoutChanged");
                }
            }
            return ax::Error::success;
        }
        n.attributes[name] = value;
        return ax::Error::success;
    }

    if (n.isWindow && (name == "AXMain" || (name == "AXFocused"))) {
        if (needFlag()) return ax::Error::illegalArgument;
        // Setting false succeeds without effect: a window loses its place when another one is
        // raised.
        if (isFlag && flag) {
            raiseLocked(*app, n.id);
        }
        n.attributes.erase(name);
        return ax::Error::success;
    }
    if (n.isWindow && name == "AXMinimized") {
        if (needFlag()) return ax::Error::illegalArgument;
        bool was = false;
        // A window without the attribute counts as not minimised.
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
    // Setting true clears the rest of the group. Setting false goes on to the plain store below
    // and touches this element alone.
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
            // The value is a fraction of the possible offsets: 10 rows with a page of 4 give a
            // span of 6, so 0.5 scrolls to row 3 and 2.0 to row 6. A value that is not finite
            // becomes 0 first, because clamp would let NaN through to the rounding.
            double wanted = std::clamp(std::isfinite(*number) ? *number : 0.0, 0.0, 1.0) * span;
            scrollLocked(*area, static_cast<int>(std::lround(wanted)));
            return ax::Error::success;
        }
    }
    if (isTextInput(n) && fromCall && (name == "AXValue" || name == "AXSelectedText")) {
        auto* text = std::get_if<std::string>(&value);
        if (!text) return ax::Error::illegalArgument;
        // Selected text is an edit of the value and ends here. A set of AXValue has had its type
        // checked and goes on to the store.
        if (name == "AXSelectedText") {
            replaceSelectionLocked(*this, n, *text);
            notify(n.id, "AXSelectedTextChanged");
            return ax::Error::success;
        }
    }
    if (isTextInput(n) && name == "AXSelectedTextRange") {
        if (!std::get_if<Range>(&value)) return fromCall ? ax::Error::illegalArgument : ax::Error::success;
        // Stored first because caretOf works from the node; its result then replaces the raw
        // range.
        n.attributes[name] = value;
        n.attributes[name] = caretOf(n);
        notify(n.id, "AXSelectedTextChanged");
        return ax::Error::success;
    }
    // A new value puts the caret at its end.
    if (isTextInput(n) && name == "AXValue") n.attributes.erase("AXSelectedTextRange");
    storeLocked(n, name, value);
    return ax::Error::success;
}

void Desktop::State::roleReadLocked(App& app) {
    const auto& knobs = app.description;
    // Many reads of the role can arrive before the delay has passed; basicPending lets just one
    // opening be queued.
    if (!knobs.roleReadOpens || app.basicOpen || app.basicPending) return;
    if (knobs.manualAccessibilityGate) {
        openBasicLocked(app);
    } else if (knobs.enhancedInterfaceGate) {
        app.basicPending = true;
        const std::uint64_t launch = app.launch;
        later.push_back({knobs.roleReadDelay, [launch](Desktop& d) { d.openBasic(launch); }});
    }
}

void Desktop::State::openBasicLocked(App& app) {
    app.basicPending = false;
    if (app.basicOpen) return;
    // Read before basicOpen changes, so the windows announce a new layout only if the content was
    // not showing already.
    const bool showing = gateShows(app);
    app.basicOpen = true;
    if (!showing)
        for (NodeId w : app.windows)
            notify(w, "AXLayoutChanged");
}

void Desktop::State::startGateWaitLocked(App& app) {
    // Each wait has its own number, which openGate receives along with the launch to tell it from
    // earlier waits.
    const std::uint64_t wait = ++app.gateWait;
    if (app.description.gateDelay > 0) {
        const std::uint64_t launch = app.launch;
        later.push_back(
            {app.description.gateDelay, [launch, wait](Desktop& d) { d.openGate(launch, wait); }});
        return;
    }
    app.gateOpen = true;
    for (NodeId w : app.windows)
        notify(w, "AXLayoutChanged");
}

} // namespace platform::sim
