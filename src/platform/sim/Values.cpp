// The simulated desktop: attribute values, stored and worked out from the model.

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

// --- values --------------------------------------------------------------------------

namespace internal {

// An application's root node becomes an application object known by its pid, with node 0; anything
// else is known by its node id. toStored tells the two apart by kind when an element comes back.
// Whether the node is still usable is not checked here, so callers that care ask usable first.
std::shared_ptr<SimObject> makeObject(Desktop& d, const Desktop::State& st, NodeId id) {
    const Node* n = st.node(id);
    if (n && n->isApp) {
        const App* app = st.appOf(*n);
        return std::make_shared<SimObject>(d.shared_from_this(), SimObject::Kind::application, 0,
                                           app ? app->pid : 0);
    }
    return std::make_shared<SimObject>(d.shared_from_this(), SimObject::Kind::node, id, 0);
}

// A node can still be found by its id after it was marked removed, so finding it is not enough.
bool usable(const Desktop::State& st, NodeId id) {
    const Node* n = st.node(id);
    return n && !n->removed;
}

} // namespace internal

// The visitor picks the conversion by the type held, so a type added to Stored needs its own
// overload here.
ax::Value toValue(Desktop& d, Desktop::State& st, const Stored& stored) {
    struct Visitor {
        Desktop& d;
        Desktop::State& st;
        ax::Value operator()(const std::string& s) { return ax::Value::text(s); }
        ax::Value operator()(double n) { return ax::Value::number(n); }
        ax::Value operator()(bool b) { return ax::Value::boolean(b); }
        // A single reference is converted without a check, because readLocked has already turned a
        // stored one to an unusable node into noValue.
        ax::Value operator()(const Ref& r) {
            return ax::Value::element(ax::Element(makeObject(d, st, r.id)));
        }
        // Lists are filtered here rather than in readLocked: of the ids 4, 5, 6 with 5 removed,
        // the reader gets elements for 4 and 6, in that order.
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

// The reverse of toValue. Elements are kept as node ids, not as objects, so a stored reference is
// looked up anew at each read and notices when its node goes.
Stored toStored(Desktop::State& st, const ax::Value& value) {
    // Gives 0 for an empty element, for an application no longer live and for any other kind of
    // object; refOrNone takes 0 as no node. The cast is unchecked, so the element must wrap a
    // SimObject.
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
        // An element that leads to no node stays in the list as id 0, so the stored list is as
        // long as the one given.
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
    // noValue says that the attribute exists but points at nothing just now; attributeUnsupported,
    // at the end of each branch, says that the node has no such attribute.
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
        if (name == "AXWindows") {
            std::vector<NodeId> windows = st.visibleChildren(n);
            if (!app.description.listsBackTabWindows) {
                // A window behind another of the application with the same frame is a tab
                // behind the front tab of its group: not listed.
                std::erase_if(windows, [&](NodeId w) {
                    const Node* window = st.node(w);
                    const auto box = window ? st.frame(*window) : std::nullopt;
                    // Only windows that come before w in app.windows can hide it, as the walk
                    // stops at w itself. With 7, 8, 9 in that order, all shown, and 7 and 9
                    // sharing a frame, 9 is dropped while 7 and 8 stay.
                    for (NodeId front : app.windows) {
                        if (front == w) return false;
                        const Node* other = st.node(front);
                        // Testing box first matters: two windows without a frame would otherwise
                        // compare equal and the later one would be dropped.
                        if (box && other && st.shown(*other) && st.frame(*other) == box) return true;
                    }
                    return false;
                });
            }
            return refsOf(windows);
        }
        // The application keeps its focused and main window when the user is on another space, but
        // a reader is told noValue until that space is current.
        auto windowOnThisSpace = [&](NodeId id) -> ax::Result<Stored> {
            const Node* w = st.node(id);
            if (w && !st.onCurrentSpace(*w)) return ax::Error::noValue;
            return refOrNone(id);
        };
        if (name == "AXFocusedWindow") return windowOnThisSpace(app.focusedWindow);
        if (name == "AXMainWindow") return windowOnThisSpace(app.mainWindow);
        if (name == "AXFocusedUIElement") {
            // The focused element must be shown, not merely usable: focus inside something out of
            // sight reads as noValue.
            const Node* f = st.node(app.focused);
            if (!f || !st.shown(*f)) return ax::Error::noValue;
            return refOrNone(app.focused);
        }
        if (name == "AXFrontmost") return Stored(st.front == app.pid);
        if (name == "AXHidden") return Stored(app.hidden);
        // Application nodes end here, so they have no computed AXParent or AXWindow.
        return ax::Error::attributeUnsupported;
    }
    if (name == "AXParent") return refOrNone(n.parent);
    if (!n.isWindow && (name == "AXWindow" || name == "AXTopLevelUIElement"))
        return refOrNone(st.windowOf(n.id));
    if (n.isWindow) {
        // A window's AXFocused compares with app.focusedWindow; another element's, below, compares
        // with app.focused and exists only where it can be set.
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
    if (name == "AXSelectedText" && n.settable.count("AXSelectedText")) return Stored(selectedTextOf(n));
    if (name == "AXSelectedTextRange" && st.isTextInput(n)) return Stored(caretOf(n));
    if (name == "AXVerticalScrollBar" && n.pageSize > 0) {
        // The first scroll bar still present is the answer; without one the attribute is
        // unsupported.
        for (NodeId c : n.children) {
            const Node* child = st.node(c);
            if (child && !child->removed && st.role(*child) == "AXScrollBar") return Stored(Ref{{}, c});
        }
    }
    return ax::Error::attributeUnsupported;
}

} // namespace

namespace internal {

// The names `computed` answers for a node.
std::vector<std::string> computedNames(const Desktop::State& st, const Node& n) {
    // The conditions here mirror those in computed, so a name added or restricted there must
    // change here too. A listed name can still read as noValue, for example AXFocusedWindow when
    // no window has the focus.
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
    if (st.isTextInput(n)) names.push_back("AXSelectedTextRange");
    if (n.pageSize > 0) names.push_back("AXVerticalScrollBar");
    return names;
}

// The order decides who wins: the paged scroll bar, the model's position and the accessibility
// gate come before the node's own attributes, and those come before computed. A stored attribute
// therefore replaces a computed one of the same name, but a stored AXPosition counts only when the
// model has no position.
ax::Result<Stored> readLocked(const Desktop::State& st, const App& app, const Node& n,
                              std::string_view name) {
    // A paged list's scroll bar tells where the list stands.
    if (name == "AXValue" && st.role(n) == "AXScrollBar") {
        const Node* area = st.node(n.parent);
        // A scroll bar holding AXValueOverride skips this and reads its AXValue as any other
        // attribute.
        if (area && area->pageSize > 0 && !n.attributes.count("AXValueOverride")) {
            int rows = 0;
            for (NodeId c : area->children) {
                const Node* child = st.node(c);
                if (child && !child->removed && st.role(*child) != "AXScrollBar") ++rows;
            }
            // The span is the number of offsets the list can move through. With 30 rows, a page of
            // 10 and offset 5 it is 20 and the value 0.25; offset 20 gives 1. When all rows fit,
            // it is zero or less, and answering 0 avoids the division.
            int span = rows - area->pageSize;
            return Stored(span > 0 ? static_cast<double>(area->offset) / span : 0.0);
        }
    }
    if (name == "AXPosition") {
        if (auto p = st.position(n)) return Stored(*p);
    }
    // Electron answers whether its whole tree is there, whatever was set.
    if (n.isApp && name == "AXManualAccessibility" && app.description.manualAccessibilityGate)
        return Stored(app.gateOpen);
    if (auto it = n.attributes.find(name); it != n.attributes.end()) {
        const Stored& v = it->second;
        // A stored NoValue ends the lookup, so it also hides what computed would answer.
        if (std::holds_alternative<NoValue>(v)) return ax::Error::noValue;
        if (auto* r = std::get_if<Ref>(&v)) {
            if (!usable(st, r->id)) return ax::Error::noValue;
        }
        return v;
    }
    return computed(st, app, n, name);
}

} // namespace internal

} // namespace platform::sim
