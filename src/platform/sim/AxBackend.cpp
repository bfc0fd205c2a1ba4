// The simulated desktop as the accessibility backend: every cross-process call.

#include "platform/sim/Desktop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <span>
#include <thread>

#include "platform/log.h"
#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "platform/sim/DesktopInternal.h"
#include "platform/sim/State.h"

namespace platform::sim {

using namespace internal;

// --- ax::Backend ------------------------------------------------------------------------------

namespace {

// The application and node one call lands on, or the error that stands for it. The pointers lead
// into the simulation's state, so callers resolve and use them within one hold of the state mutex.
struct Target {
    ax::Error error = ax::Error::success;
    App* app = nullptr;
    Node* node = nullptr;
};

// Maps an element's object to live state. An application object leads to its root node, a node
// object back to its owner. Whether the node was removed is left to the callers, because callInto
// reports that after counting and timing the call. The system-wide object has to be turned away
// beforehand: here it would be looked up as a node.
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
    // The node's own lookup does not prove that its application is still running, hence the
    // separate check for a terminated one.
    t.app = st.appOf(*t.node);
    if (!t.app || t.app->terminated) t.error = ax::Error::invalidUIElement;
    return t;
}

// What an application with a hit-test lag answers: its previous answer until
// the exact one for a new point has had `hitTestLag` seconds to come in.
NodeId lagged(Desktop::State& st, App& app, Point p, NodeId exact) {
    // With a lag of 0.2 and A as the last answer, a move at time 10 to a point over B answers A
    // and sets the deadline to 10.2. Asking at 10.1 still gives A, at 10.2 it gives B. Another
    // move before then starts the wait afresh.
    const double lag = app.description.hitTestLag;
    if (!(lag > 0)) return exact;
    const double now = clock::continuous();
    if (p.x != app.lastHitPoint.x || p.y != app.lastHitPoint.y) {
        app.lastHitPoint = p;
        app.lastHitExactAt = now + lag;
        // The old answer can stand in only while its node exists and is not removed. Otherwise, as
        // on the first hit test, the exact one is given at once.
        const Node* previous = st.node(app.lastHit);
        const bool hasPrevious = previous && !previous->removed;
        const NodeId answer = hasPrevious ? app.lastHit : exact;
        app.lastHit = hasPrevious ? app.lastHit : exact;
        return answer;
    }
    // Past the deadline, each repeat at the same point stores the current exact hit, so changes
    // under a resting pointer show without further lag.
    if (now >= app.lastHitExactAt) app.lastHit = exact;
    return app.lastHit;
}

// One attribute of a node read for a call, counted per node and attribute; an attribute the
// application fails to build answers its error. `roleOfApp`: the application element's role,
// which may open web content (the caller flushes the notifications after the call).
ax::Result<ax::Value> readCounted(Desktop& desktop, Desktop::State& st, App& app, const Node& n,
                                  std::string_view attribute, bool roleOfApp) {
    // Counted ahead of the failure check, so reads that end in an error are included, and a name
    // listed twice in one call counts twice.
    ++app.attributeReads[{n.id, std::string(attribute)}];
    if (roleOfApp) st.roleReadLocked(app);
    // An entry whose error is success does not count as failing: the read goes on as if it were
    // not listed.
    if (auto failing = app.description.failingAttributes.find(std::string(attribute));
        failing != app.description.failingAttributes.end() && failing->second != ax::Error::success)
        return failing->second;
    auto r = readLocked(st, app, n, attribute);
    if (!r) return r.error();
    return toValue(desktop, st, *r);
}

} // namespace

// Runs one call into an application: trust, liveness, the count, the stall or
// the response time (with the extra time of each slow attribute it reads), then
// `body` under the lock.
template <class R, class Body>
static R callInto(Desktop::State& st, const ax::Element& e, Body&& body,
                  std::span<const std::string_view> attributes = {}) {
    // Taken from the element before locking. It is compared with the simulated delay below and is
    // also the time a stalled call costs.
    double timeout = e.effectiveTimeout();
    double wait = 0;
    bool stalled = false;
    // Holds the answer between the locked part, where it is computed, and the return after the
    // wait. It stays empty when the call stalls.
    std::optional<R> out;
    {
        std::lock_guard lock(st.mutex);
        // Stale trust refuses calls just as missing trust does, although isProcessTrusted still
        // answers true for it. Such calls are not counted and take no time.
        if (!st.trusted || st.staleTrust) return R(ax::Error::apiDisabled);
        Target t = resolve(st, object(e));
        if (t.error != ax::Error::success) return R(t.error);
        // Raised before the busy checks, so rejected calls count too. This is what makes failEvery
        // work: with 3, calls 3, 6 and 9 are turned away.
        ++t.app->calls;
        const auto& knobs = t.app->description;
        // A busy application turns calls away at once, in spans or in bursts.
        if (knobs.failEvery > 0 && t.app->calls % static_cast<std::uint64_t>(knobs.failEvery) == 0)
            return R(ax::Error::cannotComplete);
        if (!knobs.busySpans.empty()) {
            // Spans are measured from the application's start and exclude their end: a span from 1
            // to 2 refuses at 1.0 and 1.5 but not at 2.0.
            const double now = clock::continuous() - t.app->startedAt;
            for (const auto& [from, until] : knobs.busySpans)
                if (now >= from && now < until) return R(ax::Error::cannotComplete);
        }
        double delay = knobs.responseDelay;
        // The extra times add up across the call. With a response delay of 0.1 and attributes
        // costing 0.3 and 0.4, a joint read needs 0.8 and stalls under a timeout of 0.6, although
        // either read alone would pass.
        if (!knobs.slowAttributes.empty())
            for (const std::string_view attribute : attributes)
                if (auto slow = knobs.slowAttributes.find(std::string(attribute));
                    slow != knobs.slowAttributes.end())
                    delay += slow->second;
        // A delay equal to the timeout already stalls, and then `body` does not run, so the
        // request has no effect on the node.
        if (!(delay < timeout)) {
            stalled = true;
        } else {
            // The call cost lengthens the wait but is left out of the comparison above, so it
            // cannot cause a timeout by itself.
            wait = delay + t.app->description.callCost;
            // A removed node is reported after the same wait as a live one, and `body` can rely on
            // getting a node that is still in place.
            if (t.node->removed)
                out.emplace(R(ax::Error::invalidUIElement));
            else
                out.emplace(body(*t.app, *t.node));
        }
    }
    // Time is spent after the lock is released, so other threads can reach the state meanwhile.
    // They may therefore see what `body` changed before this caller has its answer.
    if (stalled) {
        spend(timeout);
        return R(ax::Error::cannotComplete);
    }
    spend(wait);
    return std::move(*out);
}

// The pid is not checked here. An element for a pid without a live application can be made, and
// calls through it answer invalidUIElement. The Desktop must itself be owned by a shared_ptr, or
// shared_from_this throws.
ax::Element Desktop::application(Pid pid) {
    return ax::Element(std::make_shared<SimObject>(shared_from_this(), SimObject::Kind::application, 0, pid));
}

ax::Element Desktop::systemWide() {
    return ax::Element(std::make_shared<SimObject>(shared_from_this(), SimObject::Kind::systemWide, 0, 0));
}

// The cast is unchecked, here and in sameNode and hash: the object must be one that this backend
// made.
bool Desktop::isSystemWide(const ax::ElementObject& o) const {
    return static_cast<const SimObject&>(o).kind == SimObject::Kind::systemWide;
}

// Compares identity without looking at the state, so it needs no lock and works for elements whose
// target is gone. An application object and a node object differ even if resolve leads both to the
// same node.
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

// Has to use the same fields as sameNode, so that equal objects hash alike.
std::size_t Desktop::hash(const ax::ElementObject& o) const {
    const auto& x = static_cast<const SimObject&>(o);
    switch (x.kind) {
    case SimObject::Kind::systemWide:
        return 0x5157E3;
    case SimObject::Kind::application:
        // Bit 40 keeps pid 7 apart from node 7 as hash input. The cast to 32 bits stops a negative
        // pid from being sign-extended across that bit.
        return std::hash<std::uint64_t>{}((1ull << 40) ^ std::uint32_t(x.pid));
    case SimObject::Kind::node:
        return std::hash<std::uint64_t>{}(x.node);
    }
    return 0;
}

// The system-wide element is answered from the front application, while other elements go through
// callInto as a call with one attribute.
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
            // Copied out so that the lock can be released before the nested read, which takes it
            // again in callInto. If the application ends in between, that read reports it.
            front = st.front;
            if (!st.liveApp(front)) return ax::Error::noValue;
        }
        if (attribute == "AXFocusedApplication") return ax::Value::element(application(front));
        return application(front).copyAttribute("AXFocusedUIElement");
    }
    // A read of the application element's role may open web content: the notifications go out after.
    const bool roleOfApp = attribute == "AXRole" && object(e).kind == SimObject::Kind::application;
    auto answer = callInto<ax::Result<ax::Value>>(
        st, e, [&](App& app, Node& n) { return readCounted(*this, st, app, n, attribute, roleOfApp); },
        std::span<const std::string_view>(&attribute, 1));
    // Runs on failure too: readCounted handles the role read before it looks for a failing
    // attribute, so notifications may be waiting even when the answer is an error.
    if (roleOfApp) flush();
    return answer;
}

// Returns one answer per requested name, in the same order, on each path, so callers can pair the
// two lists by index.
std::vector<ax::Result<ax::Value>> Desktop::copyAttributes(const ax::Element& e,
                                                           std::span<const std::string_view> attributes) {
    std::vector<ax::Result<ax::Value>> answers;
    answers.reserve(attributes.size());
    if (isSystemWide(*e.object())) {
        // Not an application's element: each name is answered as a read of its own would be.
        for (const std::string_view attribute : attributes)
            answers.push_back(copyAttribute(e, attribute));
        return answers;
    }
    auto& st = *state_;
    const bool ofApp = object(e).kind == SimObject::Kind::application;
    const bool roleOfApp = ofApp && std::find(attributes.begin(), attributes.end(),
                                              std::string_view("AXRole")) != attributes.end();
    // One message: counted once, one response time, and a failure of the call answers for all.
    using All = ax::Result<std::vector<ax::Result<ax::Value>>>;
    // The outer result is the fate of the call, the inner ones that of each attribute. One failing
    // attribute leaves its neighbours' answers intact.
    All all = callInto<All>(
        st, e,
        [&](App& app, Node& n) -> All {
            std::vector<ax::Result<ax::Value>> read;
            read.reserve(attributes.size());
            for (const std::string_view attribute : attributes)
                read.push_back(readCounted(*this, st, app, n, attribute, ofApp && attribute == "AXRole"));
            return read;
        },
        attributes);
    if (roleOfApp) flush();
    // A failed call is spread over the names: three names and a timeout give three cannotComplete
    // answers.
    if (!all.ok())
        return std::vector<ax::Result<ax::Value>>(attributes.size(), ax::Result<ax::Value>(all.error()));
    return std::move(all).value();
}

// Journals the request, applies it through callInto, then flushes once the lock is released.
ax::Error Desktop::setAttribute(const ax::Element& e, std::string_view attribute, const ax::Value& value) {
    auto& st = *state_;
    if (isSystemWide(*e.object())) return ax::Error::attributeUnsupported;
    {
        std::lock_guard lock(st.mutex);
        Stored stored = toStored(st, value);
        // The journal spells out booleans and strings; values of other kinds appear as an
        // ellipsis.
        std::string shown = "\u2026";
        if (auto* b = std::get_if<bool>(&stored)) shown = *b ? "true" : "false";
        if (auto* t = std::get_if<std::string>(&stored)) shown = *t;
        // Written before trust, liveness and settability are checked, so the journal records what
        // was asked for, including requests that are then refused.
        st.journalLocked("set " + st.requestTarget(object(e)) + " " + std::string(attribute) + " " + shown);
    }
    // The bool merely carries success through callInto, which needs a type that can also hold an
    // error.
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

// Answers false for an attribute that exists but cannot be set, and also when reading it fails for
// a reason other than attributeUnsupported. The probe uses readLocked directly, so it adds to the
// application's calls but not to its attribute reads.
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
            // A computed attribute may also be stored on the node; the search keeps it from being
            // listed twice.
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

// Works in three steps: journal the request, do the built-in effects under the lock, then run the
// configured behaviour outside it.
ax::Error Desktop::performAction(const ax::Element& e, std::string_view action) {
    auto& st = *state_;
    if (isSystemWide(*e.object())) return ax::Error::actionUnsupported;
    {
        std::lock_guard lock(st.mutex);
        st.journalLocked(std::string(action) + " " + st.requestTarget(object(e)));
    }
    // Copied out of the node because the node and its action entry may be touched only under the
    // lock, which callInto has released by the time the behaviour runs.
    Behaviour behaviour;
    NodeId self = 0;
    ax::Error result = callInto<ax::Result<bool>>(st, e, [&](App& app, Node& n) -> ax::Result<bool> {
                           auto it = n.actions.find(action);
                           if (it == n.actions.end()) return ax::Error::actionUnsupported;
                           // The built-in effects apply only to actions the node lists, and come
                           // on top of its configured behaviour.
                           if (action == "AXRaise" && n.isWindow) st.raiseLocked(app, n.id);
                           // With a page size of 50 and an offset of 100, paging down asks for 150
                           // and paging up for 50.
                           if (n.pageSize > 0 && action == "AXScrollDownByPage")
                               st.scrollLocked(n, n.offset + n.pageSize);
                           if (n.pageSize > 0 && action == "AXScrollUpByPage")
                               st.scrollLocked(n, n.offset - n.pageSize);
                           behaviour = it->second;
                           self = n.id;
                           return true;
                       }).error();
    // Flushed before the behaviour starts, so notifications from raising or scrolling are handled
    // ahead of what the behaviour causes.
    flush();
    // A call that was refused or stalled does not get here with success, so its behaviour is
    // skipped.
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
            // This first hit test just finds the owner, so that the call can be charged to that
            // application with its delays and busy periods.
            NodeId hit = st.hitTestGlobal(p);
            const Node* n = st.node(hit);
            const App* app = n ? st.appOf(*n) : nullptr;
            if (!app) return ax::Error::noValue;
            owner = app->pid;
        }
        // A fresh application element carries no timeout of its own: the
        // process-wide one applies, as for the system-wide element.
        return callInto<ax::Result<ax::Element>>(st, application(owner),
                                                 [&](App& app, Node&) -> ax::Result<ax::Element> {
                                                     // Tested again because the lock was released since
                                                     // the owner was found and windows may have changed.
                                                     // The lag applied is the owner's.
                                                     NodeId hit = lagged(st, app, p, st.hitTestGlobal(p));
                                                     if (!hit) return ax::Error::noValue;
                                                     return ax::Element(makeObject(*this, st, hit));
                                                 });
    }
    // An application's element searches that application alone, so windows of others do not hide
    // its nodes. Given a node's element, the search still covers the whole application, not that
    // node's subtree.
    return callInto<ax::Result<ax::Element>>(st, e, [&](App& app, Node&) -> ax::Result<ax::Element> {
        NodeId hit = lagged(st, app, p, st.hitTestApp(app, p));
        if (!hit) return ax::Error::noValue;
        return ax::Element(makeObject(*this, st, hit));
    });
}

// Answered without calling into the application: no trust check, count or wait. An application
// element gives its own pid even if the process is gone, while a node needs the state to find its
// owner.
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

// Checks the state directly, so it works without trust, is not counted and takes no simulated
// time.
ax::Error Desktop::checkValid(const ax::Element& e) {
    std::lock_guard lock(state_->mutex);
    const auto& obj = object(e);
    if (obj.kind == SimObject::Kind::systemWide) return ax::Error::success;
    Target t = resolve(*state_, obj);
    if (t.error != ax::Error::success) return t.error;
    return t.node->removed ? ax::Error::invalidUIElement : ax::Error::success;
}

// Reports stale trust as trusted, so a true answer does not guarantee that calls succeed: callInto
// still refuses them. Each prompt request is counted, even when trust is already there.
bool Desktop::isProcessTrusted(bool prompt) {
    std::lock_guard lock(state_->mutex);
    if (prompt) ++state_->prompts;
    return state_->trusted || state_->staleTrust;
}

// Applies its own sequence of checks instead of using callInto. Busy spans, failEvery and slow
// attributes play no part, and a response delay below the timeout is not spent.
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
        // Comes before the count, so an inaccessible application's refusals leave its call counter
        // alone.
        if (!t.app->description.accessible) return ax::Error::notImplemented;
        ++t.app->calls;
        if (!(t.app->description.responseDelay < timeout)) {
            stalled = true;
        } else if (t.app->launching) {
            result = ax::Error::cannotComplete;
        } else if (t.node->removed) {
            result = ax::Error::invalidUIElement;
        } else if (t.app->description.refusesAll || t.app->description.refuses.count(std::string(name))) {
            result = ax::Error::notificationUnsupported;
        } else {
            // A registration is identified by observer, node and name together. The same observer
            // may hold several names on one node, but an exact repeat is refused and adds nothing.
            for (const auto& reg : st.registrations)
                if (reg.key == observer.get() && reg.node == t.node->id && reg.name == name)
                    result = ax::Error::notificationAlreadyRegistered;
            if (result == ax::Error::success)
                st.registrations.push_back({observer, observer.get(), t.node->id, std::string(name)});
        }
    }
    // As in callInto, the timeout is spent after the lock is released; nothing has been registered
    // by then.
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
    // Erasing one entry is enough, since addNotification admits no duplicates.
    st.registrations.erase(it);
    return ax::Error::success;
}

// Matches by observer address alone, so registrations on removed nodes and ended applications go
// too. They have to be gone before that address is reused, or a new observer would match the old
// entries.
void Desktop::dropObserver(const ax::ObserverCore& observer) {
    std::lock_guard lock(state_->mutex);
    auto& regs = state_->registrations;
    regs.erase(
        std::remove_if(regs.begin(), regs.end(), [&](const Registration& r) { return r.key == &observer; }),
        regs.end());
}

} // namespace platform::sim
