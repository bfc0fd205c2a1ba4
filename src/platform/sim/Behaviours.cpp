// The simulated desktop: notifications, behaviours and their timers.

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

// --- Desktop: notifications, behaviours, timers ---------------------------------------------

void Desktop::flush() {
    // Each round takes what is queued under the lock and hands it over with the lock released.
    // Receivers may queue more, which the next round picks up. The loop ends at the first round
    // that finds all three queues empty, or after 64 rounds, so receivers that keep answering each
    // other cannot hold the thread forever; what is left then waits for a later flush.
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
                // Only an unknown node is skipped here. A node marked removed still passes, so a
                // notification about its own end can reach its observers.
                if (!n) continue;
                const App* app = st.appOf(*n);
                if (app && st.quietLocked(*app, *n, out.name)) continue;
                NodeId appNode = app ? app->node : 0;
                for (const auto& reg : st.registrations) {
                    // A registration matches when the names are equal and it sits on the node
                    // itself or on its application's element, which therefore hears about every
                    // node of that application.
                    if (reg.name != out.name || (reg.node != out.node && reg.node != appNode)) continue;
                    // The registration holds its observer weakly. The strong pointer taken here
                    // keeps the observer alive until the delivery below, after the lock is gone.
                    if (auto core = reg.observer.lock())
                        deliveries.push_back(
                            {core, {ax::Element(makeObject(*this, st, out.node)), out.name}});
                }
            }
            st.outbox.clear();
            // Swapping leaves the queues empty before the lock goes, so entries added during
            // delivery belong to the next round and none is handed out twice.
            workspaceEvents.swap(st.workspaceOutbox);
            timers.swap(st.later);
        }
        for (auto& [core, what] : deliveries)
            core->deliver(std::move(what.first), std::move(what.second));
        // Deliveries may have moved or raised windows, so the effects held for covered windows are
        // looked at again now. Those still covered stay in their old order; the rest, including
        // those whose window no longer exists, are released.
        std::vector<std::pair<NodeId, Effect>> released;
        {
            std::lock_guard lock(state_->mutex);
            auto& st = *state_;
            for (auto& [launch, app] : st.apps) {
                if (app.held.empty() || app.terminated) continue;
                std::vector<std::pair<NodeId, Effect>> still;
                for (auto& h : app.held) {
                    const Node* window = st.node(st.windowOf(h.first));
                    if (window && st.coveredLocked(*window))
                        still.push_back(std::move(h));
                    else
                        released.push_back(std::move(h));
                }
                app.held = std::move(still);
            }
        }
        // The held effect names "self" as its target, so passing the recorded node id applies it
        // to the right node. It goes through the covered check again and may be held once more.
        for (auto& [self, effect] : released)
            applyEffects(self, {effect});
        for (auto& [event, launch] : workspaceEvents) {
            // The pid stays 0 when the launch is not in the table; the event is posted all the
            // same.
            Pid pid = 0;
            {
                std::lock_guard lock(state_->mutex);
                auto it = state_->apps.find(launch);
                if (it != state_->apps.end()) pid = it->second.pid;
            }
            postWorkspaceEvent(event, runningHandle(launch, pid));
        }
        for (auto& [delay, fn] : timers) {
            // The weak pointer keeps a pending timer from extending the desktop's life; if the
            // desktop is gone when the timer fires, nothing runs.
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
        // Off the main thread the timer is added by a task on the main loop, so the delay counts
        // from when that task runs. A negative delay becomes 0 on both paths.
        loop.post([delay, fn = std::move(fn)]() mutable {
            RunLoop::main().addTimer(std::max(0.0, delay), false, std::move(fn), Mode::Common);
        });
    }
}

void Desktop::runBehaviour(NodeId self, const Behaviour& behaviour) {
    if (behaviour.effects.empty()) return;
    // Steps that land later than the others run as behaviours of their own.
    bool staggered = false;
    for (const auto& e : behaviour.effects)
        staggered = staggered || e.after > 0;
    if (staggered) {
        // Effects are grouped by landing time, earliest first, and keep their order within a
        // group. With delay 0.5 and `after` values 0, 0.2, 0, the first and third land together at
        // 0.5 and the second at 0.7.
        std::map<double, std::vector<Effect>> byTime;
        for (auto e : behaviour.effects) {
            const double at = behaviour.delay + std::max(0.0, e.after);
            // Clearing `after` on the copy makes the recursive call below see a plain behaviour;
            // otherwise it would split again without end.
            e.after = 0;
            byTime[at].push_back(std::move(e));
        }
        for (auto& [at, effects] : byTime)
            runBehaviour(self, Behaviour{at, std::move(effects)});
        return;
    }
    if (behaviour.delay > 0) {
        std::weak_ptr<Desktop> weak = state_->self;
        // The effects are copied because the caller's behaviour may no longer exist when the timer
        // fires.
        auto effects = behaviour.effects;
        schedule(behaviour.delay, [weak, self, effects]() {
            if (auto d = weak.lock()) d->applyEffects(self, effects);
        });
        return;
    }
    applyEffects(self, behaviour.effects);
}

void Desktop::applyEffects(NodeId self, const std::vector<Effect>& effects) {
    // Each effect takes the lock for itself and is flushed before the next one starts, so
    // observers have seen the first step when the second is applied.
    for (const auto& effect : effects) {
        if (effect.kind == Effect::Kind::hook) {
            // A hook runs without the lock, so it can call the desktop's own members, which take
            // it.
            if (effect.hook) effect.hook(*this, self);
            continue;
        }
        {
            std::lock_guard lock(state_->mutex);
            auto& st = *state_;
            // The key is looked up when the effect lands, not when it was scheduled, so a delayed
            // effect can name a node created in the meantime.
            NodeId target =
                (effect.target.empty() || effect.target == "self") ? self : st.findKey(effect.target);
            Node* n = st.node(target);
            if (!n || n->removed) {
                tileLog.log("desktop: an effect names %{public}s, which is not there", effect.target);
                continue;
            }
            App* app = st.appOf(*n);
            // Remove, focus, raise and window are not in this list, so they act on a covered
            // window at once. Raising must, since it is a way to uncover the window and release
            // what is held.
            const bool changesTree =
                effect.kind == Effect::Kind::select || effect.kind == Effect::Kind::show ||
                effect.kind == Effect::Kind::set || effect.kind == Effect::Kind::cycle ||
                effect.kind == Effect::Kind::append || effect.kind == Effect::Kind::replace;
            if (app && app->description.pausesCoveredWindows && changesTree) {
                const Node* window = st.node(st.windowOf(target));
                if (window && st.coveredLocked(*window)) {
                    Effect kept = effect;
                    // The target is already resolved and stored as an id beside the effect; "self"
                    // makes the later run use that id instead of looking the key up again.
                    kept.target = "self";
                    app->held.push_back({target, std::move(kept)});
                    continue;
                }
            }
            switch (effect.kind) {
            case Effect::Kind::select:
                st.selectLocked(*n);
                break;
            case Effect::Kind::show: {
                NodeId pane = st.findKey(effect.pane);
                Node* p = st.node(pane);
                if (!p || p->removed || pane == target) break;
                // A pane that is already the only child is left alone, and no layout change is
                // posted.
                if (n->children.size() == 1 && n->children.front() == pane) break;
                // The old children are detached but not marked removed, so a later effect can show
                // them again by key.
                for (NodeId old : n->children)
                    if (Node* o = st.node(old)) o->parent = 0;
                // The pane leaves its former parent first; otherwise two nodes would list it as a
                // child.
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
                    // A reference given by key gets its node id before it is stored; one that
                    // already has an id keeps it.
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
                // With values a, b, c, a present b is at index 1 and steps to 2, which is c; a
                // present c gives (2 + 1) % 3 = 0, back to a. A missing, non-text or unlisted
                // value leaves 0, the first.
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
            case Effect::Kind::append:
                st.applySetLocked(*n, "AXValue", Stored(valueOf(*n) + effect.text), false);
                break;
            case Effect::Kind::replace: {
                std::string value = valueOf(*n);
                // An empty search text counts as not found, because find would match it at
                // position 0 and the replacement would be put in front. Replacing "two" by "2" in
                // "one two two" gives "one 2 two".
                const auto at = effect.text.empty() ? std::string::npos : value.find(effect.text);
                if (at == std::string::npos) break;
                value.replace(at, effect.text.size(), effect.replacement);
                st.applySetLocked(*n, "AXValue", Stored(std::move(value)), false);
                break;
            }
            case Effect::Kind::window:
                if (app && effect.tree) st.openWindowLocked(*app, *effect.tree);
                break;
            // Hooks were run before the lock was taken and never get here; the case keeps the
            // switch complete.
            case Effect::Kind::hook:
                break;
            }
        }
        flush();
    }
}

} // namespace platform::sim
