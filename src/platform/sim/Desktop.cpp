// The simulated desktop: making, building, scripting and reading it.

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

// --- Desktop: making and installing ---------------------------------------------------

Desktop::Desktop() : state_(std::make_unique<State>()) {}

// Defined here because the header only declares State, and destroying the unique_ptr needs the
// complete type.
Desktop::~Desktop() = default;

std::shared_ptr<Desktop> Desktop::make() {
    std::shared_ptr<Desktop> d(new Desktop());
    // make_shared cannot reach the private constructor, hence the plain new above. Delayed work
    // takes its weak pointers from `self`, so it has to be set before anything is scheduled.
    d->state_->self = d;
    // This application: an accessory without windows.
    AppDescription self;
    self.pid = 900;
    self.bundleID = "app.tovira.tile";
    self.name = "Tovira";
    {
        std::lock_guard lock(d->state_->mutex);
        d->state_->own = 900;
        d->state_->launchLocked(std::move(self), true);
        // Launching this application may have queued workspace events; they are dropped so that
        // the first flush does not announce it.
        d->state_->workspaceOutbox.clear();
    }
    return d;
}

void Desktop::install(const std::shared_ptr<Desktop>& desktop) {
    ax::setBackend(desktop);
    setWorkspaceBackend(desktop);
    events::setBackend(desktop);
    // The pasteboard belongs to the desktop, so it is installed along with it. A null desktop is
    // passed on as null to all four setters.
    pasteboard::setBackend(desktop ? desktop->pasteboard() : nullptr);
    ax::restoreDefaults();
}

// --- Desktop: building -------------------------------------------------------------------

Pid Desktop::addApp(AppDescription description) {
    Pid pid;
    {
        std::lock_guard lock(state_->mutex);
        pid = state_->launchLocked(std::move(description), true).pid;
    }
    // The members that change the desktop share this pattern: change the state under the lock, let
    // it go, then flush. flush() takes the lock itself and calls receivers, so it must stay
    // outside the block.
    flush();
    return pid;
}

void Desktop::addInstalledApp(AppDescription description) {
    std::lock_guard lock(state_->mutex);
    state_->installed.push_back(std::move(description));
}

NodeId Desktop::addWindow(Pid pid, const NodeDescription& description) {
    NodeId id = 0;
    {
        std::lock_guard lock(state_->mutex);
        auto& st = *state_;
        App* app = st.liveApp(pid);
        // Without a running application of that pid nothing is opened or flushed, and the caller
        // gets 0.
        if (!app) return 0;
        id = st.openWindowLocked(*app, description);
    }
    flush();
    return id;
}

NodeId Desktop::addChild(NodeId parent, const NodeDescription& description) {
    NodeId id = 0;
    {
        std::lock_guard lock(state_->mutex);
        auto& st = *state_;
        Node* p = st.node(parent);
        // The application element is refused as a parent; windows go in through addWindow, which
        // does the opening work.
        if (!p || p->removed || p->isApp) return 0;
        App* app = st.appOf(*p);
        if (!app) return 0;
        id = st.buildLocked(description, *app, parent, 0);
        if (!id) return 0;
        // The parent is looked up again rather than reached through `p`, so this does not depend
        // on the pointer surviving the nodes that buildLocked added.
        st.nodes[parent].children.push_back(id);
        // References are resolved after the whole subtree is built, so a new node can refer to
        // another one that was built after it.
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
    // Only an unknown id gives an empty element. A removed node still gets one, which lets a
    // caller hold an element whose node is gone.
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
        // Keys become node ids before the value is stored, for a single reference and for each
        // item of a list; ids already present are kept.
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

void Desktop::close(NodeId id) {
    // Everything is decided under one lock and carried out after it, because press() and remove()
    // take the lock themselves. These variables carry the decision across.
    NodeId window = 0, button = 0, next = 0;
    bool tab = false, last = false;
    {
        std::lock_guard lock(state_->mutex);
        auto& st = *state_;
        const Node* n = st.node(id);
        if (!n || n->removed) return;
        const auto role = st.role(*n);
        // Anything that is not a tab, a window included, skips the search below and ends in a
        // plain remove().
        tab = !n->isWindow && (role == std::optional<std::string>("AXRadioButton") ||
                               role == std::optional<std::string>("AXTab"));
        if (tab) {
            window = st.windowOf(id);
            // The strip is the tab's selection group without removed members, in group order, so
            // closed tabs neither count towards the last one nor get picked as neighbour.
            std::vector<NodeId> strip;
            for (NodeId m : st.selectionGroup(*n).members)
                if (const Node* member = st.node(m); member && !member->removed) strip.push_back(m);
            last = strip.size() == 1;
            // Either attribute can mark the tab as selected; "AXSelected" is asked only when
            // "AXValue" did not already say so.
            bool selected = false;
            if (auto v = n->attributes.find("AXValue"); v != n->attributes.end())
                internal::holdsBool(v->second, selected);
            if (auto v = n->attributes.find("AXSelected"); v != n->attributes.end() && !selected)
                internal::holdsBool(v->second, selected);
            const auto at = std::find(strip.begin(), strip.end(), id);
            // In a strip A, B, C, closing a selected B picks C and closing a selected C picks B.
            // Stepping back is valid because `last` is false, so another tab exists. An unselected
            // tab leaves `next` at 0 and the selection alone.
            if (selected && !last && at != strip.end()) next = at + 1 != strip.end() ? *(at + 1) : *(at - 1);
            for (NodeId c : n->children) {
                const Node* kid = st.node(c);
                if (!kid || kid->removed || st.role(*kid) != std::optional<std::string>("AXButton")) continue;
                bool named = false;
                for (const char* attribute : {"AXTitle", "AXDescription"})
                    if (auto t = kid->attributes.find(attribute); t != kid->attributes.end())
                        if (auto* text = std::get_if<std::string>(&t->second))
                            named = named || *text == "Close" || *text == "Close Tab";
                const auto press = kid->actions.find("AXPress");
                // A close button whose "AXPress" has no effects is passed over, since pressing it
                // would leave the tab open. When several children qualify, the last one is used.
                if (named && press != kid->actions.end() && !press->second.effects.empty()) button = c;
            }
        }
    }
    // The last tab takes its window with it, even when it has a close button of its own.
    if (tab && last && window) {
        remove(window);
        return;
    }
    if (button)
        press(button);
    else
        remove(id);
    // The neighbour was chosen while the tab was still in the strip; afterwards its position could
    // no longer be found.
    if (next) press(next);
}

void Desktop::focus(NodeId id) {
    {
        std::lock_guard lock(state_->mutex);
        Node* n = state_->node(id);
        if (!n || n->removed) return;
        if (App* app = state_->appOf(*n)) {
            // A window is raised, and any other node gets keyboard focus, the same choice the
            // focus effect makes.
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
        // The behaviour is copied out under the lock, because running it takes the lock again and
        // its effects may change or remove this very node. An unknown action does nothing.
        b = it->second;
    }
    runBehaviour(id, b);
}

void Desktop::openGate(std::uint64_t launch, std::uint64_t wait) {
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->apps.find(launch);
        // The launch number identifies one run of an application, so a late timer finds nothing to
        // do if that run has ended. An open gate returns early too, which avoids a second round of
        // layout notices.
        if (it == state_->apps.end() || it->second.terminated || it->second.gateOpen) return;
        if (it->second.gateWait != wait) return; // a later set or a restart took over
        it->second.gateOpen = true;
        for (NodeId w : it->second.windows)
            state_->notify(w, "AXLayoutChanged");
    }
    flush();
}

void Desktop::setAssistiveTechnology(bool on) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->assistiveTechnology == on) return;
        state_->assistiveTechnology = on;
        // Switching in either direction changes what these applications show, so both post a
        // layout change. Those whose gate is already open show their content regardless and are
        // left out.
        for (auto& [launch, app] : state_->apps)
            if (!app.terminated && app.description.enhancedInterfaceGate && !app.gateOpen)
                for (NodeId w : app.windows)
                    state_->notify(w, "AXLayoutChanged");
    }
    flush();
}

void Desktop::openBasic(std::uint64_t launch) {
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->apps.find(launch);
        // An application that quit between the role read and this timer is left alone.
        if (it == state_->apps.end() || it->second.terminated) return;
        state_->openBasicLocked(it->second);
    }
    flush();
}

void Desktop::restartRenderer(Pid pid) {
    {
        std::lock_guard lock(state_->mutex);
        App* app = state_->liveApp(pid);
        if (!app || !app->description.manualAccessibilityGate) return;
        // The new renderer gets the process's mode: what was open is built again.
        if (state_->gateShows(*app))
            for (NodeId w : app->windows)
                state_->notify(w, "AXLayoutChanged");
    }
    flush();
}

void Desktop::windowManagerMove(NodeId window, Point to) {
    {
        std::lock_guard lock(state_->mutex);
        auto& st = *state_;
        Node* w = st.node(window);
        if (!w || w->removed || !w->isWindow) return;
        App* app = st.appOf(*w);
        Node* appNode = app ? st.node(app->node) : nullptr;
        // Without an application element there is no switch to read, and the window is not moved.
        if (!appNode) return;
        bool enhanced = false;
        if (auto it = appNode->attributes.find("AXEnhancedUserInterface"); it != appNode->attributes.end())
            holdsBool(it->second, enhanced);
        // The switch goes off before the move and on again after it, and only if it was on. Each
        // set passes through applySetLocked, so the application reacts as it would to any other
        // set.
        if (enhanced) st.applySetLocked(*appNode, "AXEnhancedUserInterface", Stored(false), false);
        if (const auto from = st.position(*w)) {
            // Positions are absolute, so the contents shift by the same distance as the window.
            // Moving a window from (100, 50) to (300, 80) gives dx 200 and dy 30, and a child at
            // (120, 90) ends at (320, 120).
            const double dx = to.x - from->x, dy = to.y - from->y;
            std::vector<NodeId> stack{window};
            while (!stack.empty()) {
                Node* n = st.node(stack.back());
                stack.pop_back();
                if (!n) continue;
                // Positions are written directly, without applySetLocked, so the move posts a
                // single "AXWindowMoved" for the window instead of one notice per node. Nodes
                // without a stored point are passed over, but their children are still visited.
                if (auto it = n->attributes.find("AXPosition"); it != n->attributes.end())
                    if (auto* p = std::get_if<Point>(&it->second)) *p = Point{p->x + dx, p->y + dy};
                stack.insert(stack.end(), n->children.begin(), n->children.end());
            }
            st.notify(window, "AXWindowMoved");
        }
        if (enhanced) st.applySetLocked(*appNode, "AXEnhancedUserInterface", Stored(true), false);
    }
    flush();
}

void Desktop::setRoleReadOpens(Pid pid, bool opens) {
    std::lock_guard lock(state_->mutex);
    if (App* app = state_->liveApp(pid)) app->description.roleReadOpens = opens;
}

void Desktop::setCurrentSpace(int space) {
    std::lock_guard lock(state_->mutex);
    // This only stores the number; no notification is queued, so observers learn of the change
    // when they next read.
    state_->currentSpace = space;
}

void Desktop::setResponseDelay(Pid pid, double seconds) {
    std::lock_guard lock(state_->mutex);
    if (App* app = state_->liveApp(pid)) app->description.responseDelay = seconds;
}

void Desktop::setStalled(Pid pid, bool stalled) {
    // Infinity is at or above any timeout a call can have, so every call runs into its timeout.
    // Ending the stall sets the delay to 0, not to a delay set earlier.
    setResponseDelay(pid, stalled ? std::numeric_limits<double>::infinity() : 0.0);
}

void Desktop::setCallCost(Pid pid, double seconds) {
    std::lock_guard lock(state_->mutex);
    if (App* app = state_->liveApp(pid)) app->description.callCost = seconds;
}

void Desktop::setLaunching(Pid pid, bool launching) {
    std::lock_guard lock(state_->mutex);
    if (App* app = state_->liveApp(pid)) app->launching = launching;
}

void Desktop::refuseNotifications(Pid pid, std::set<std::string> names, bool all) {
    std::lock_guard lock(state_->mutex);
    if (App* app = state_->liveApp(pid)) {
        // The names replace the earlier set rather than adding to it, so an empty set with `all`
        // false lifts the refusals.
        app->description.refuses = std::move(names);
        app->description.refusesAll = all;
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
    // Zero, negative and unchanged pids are ignored, and so is one that a running application
    // holds, since the live table has one launch per pid.
    if (pid <= 0 || pid == st.own || st.live.count(pid)) return;
    if (auto it = st.live.find(st.own); it != st.live.end()) {
        // The launch number is read before the erase makes the iterator invalid. Going from 900 to
        // 950 removes the entry for 900 and adds 950 with the same launch, so the application
        // keeps its identity.
        std::uint64_t launch = it->second;
        st.live.erase(it);
        st.live[pid] = launch;
        st.apps[launch].pid = pid;
        // The pid is kept in the application and in its description, and both must agree with the
        // live table.
        st.apps[launch].description.pid = pid;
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
    // A read that fails with an error comes back as nullopt, so the caller cannot tell it from an
    // unknown node.
    return r.optional();
}

std::optional<std::string> Desktop::text(NodeId id, const std::string& attribute) const {
    auto v = stored(id, attribute);
    if (!v) return std::nullopt;
    // Only a stored text counts; numbers, booleans and the other kinds give nullopt and are not
    // converted.
    if (auto* s = std::get_if<std::string>(&*v)) return *s;
    return std::nullopt;
}

bool Desktop::isRemoved(NodeId id) const {
    std::lock_guard lock(state_->mutex);
    const Node* n = state_->node(id);
    // An id that was never given out counts as removed as well.
    return !n || n->removed;
}

std::uint64_t Desktop::calls(Pid pid) const {
    std::lock_guard lock(state_->mutex);
    const App* app = state_->liveApp(pid);
    // 0 stands both for no calls and for no running application with that pid.
    return app ? app->calls : 0;
}

std::map<std::pair<NodeId, std::string>, std::uint64_t> Desktop::attributeReads(Pid pid) const {
    std::lock_guard lock(state_->mutex);
    const App* app = state_->liveApp(pid);
    return app ? app->attributeReads : std::map<std::pair<NodeId, std::string>, std::uint64_t>{};
}

void Desktop::resetCalls() {
    std::lock_guard lock(state_->mutex);
    // This goes over every entry of the table, not just one pid, so all counts start again
    // together.
    for (auto& [launch, app] : state_->apps) {
        app.calls = 0;
        app.attributeReads.clear();
    }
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

// Takes no lock, so the caller must hold it. A node without a key, or one that is unknown, is
// written by number: node 12 gives "#12".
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
    // 0 means that no such application runs or that none of its nodes has focus.
    return app ? app->focused : 0;
}

int Desktop::trustPrompts() const {
    std::lock_guard lock(state_->mutex);
    return state_->prompts;
}

} // namespace platform::sim
