// The simulated desktop: scripted effects and the descriptions of nodes and applications.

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

// Builds the values that script the simulated desktop: effects, and node descriptions with
// defaults chosen by role. Each `Effect` factory sets a kind and just the fields that kind needs;
// nothing is carried out here. `filled` takes a finished behaviour and swaps marks for real text,
// going through the `fill` overloads for strings, attribute values and window trees. `node` uses
// the text role test to decide which nodes start with an editable string value.
bool isTextRole(std::string_view role) {
    return role == "AXTextField" || role == "AXTextArea" || role == "AXComboBox" || role == "AXSearchField";
}

// --- effects and descriptions ----------------------------------------------------------

Effect Effect::select(std::string target) {
    Effect e;
    e.kind = Kind::select;
    e.target = std::move(target);
    return e;
}

// The host, not the pane, ends up in `target`, so the arguments run in the opposite order to the
// factories that take their target first.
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

Effect Effect::append(std::string target, std::string text) {
    Effect e;
    e.kind = Kind::append;
    e.target = std::move(target);
    e.text = std::move(text);
    return e;
}

Effect Effect::replace(std::string target, std::string text, std::string replacement) {
    Effect e;
    e.kind = Kind::replace;
    e.target = std::move(target);
    e.text = std::move(text);
    e.replacement = std::move(replacement);
    return e;
}

// The tree is held as a shared pointer to const, so copies of the effect share one tree. Code that
// wants a changed tree has to copy it first, as `filled` does.
Effect Effect::window(NodeDescription tree, std::string target) {
    Effect e;
    e.kind = Kind::window;
    e.target = std::move(target);
    e.tree = std::make_shared<const NodeDescription>(std::move(tree));
    return e;
}

Effect Effect::call(std::function<void(Desktop&, NodeId)> hook) {
    Effect e;
    e.kind = Kind::hook;
    e.hook = std::move(hook);
    return e;
}

namespace internal {

namespace {

// Marks are applied in order over the whole text, so a later mark is also found inside text put in
// for an earlier one. The search resumes after the inserted text, so a replacement containing its
// own mark is not expanded again. Marks must not be empty: an empty one matches at every position
// and the loop would not end.
void fill(std::string& text, const std::vector<std::pair<std::string, std::string>>& marks) {
    for (const auto& [mark, by] : marks)
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
            text.replace(at, mark.size(), by);
}

void fill(Stored& value, const std::vector<std::pair<std::string, std::string>>& marks) {
    if (auto* text = std::get_if<std::string>(&value)) fill(*text, marks);
    if (auto* address = std::get_if<ax::Url>(&value)) fill(address->text, marks);
    if (auto* texts = std::get_if<std::vector<std::string>>(&value))
        for (auto& t : *texts)
            fill(t, marks);
}

// The root is depth 0, and nodes at depth `maxDepth` or deeper keep their marks. Attribute values
// are filled, but attribute names and the node's actions are not.
void fill(NodeDescription& tree, const std::vector<std::pair<std::string, std::string>>& marks, int depth) {
    if (depth >= maxDepth) return;
    for (auto& [name, value] : tree.attributes)
        fill(value, marks);
    for (auto& child : tree.children)
        fill(child, marks, depth + 1);
}

} // namespace

// Works on its own copy, so a stored behaviour keeps its marks and can be filled again for the
// next message. With "{message}" mapped to "hi", an effect text of "You: {message}" becomes "You:
// hi". Targets are not filled.
Behaviour filled(Behaviour behaviour, const std::vector<std::pair<std::string, std::string>>& marks) {
    for (auto& effect : behaviour.effects) {
        fill(effect.text, marks);
        fill(effect.replacement, marks);
        for (auto& [name, value] : effect.attributes)
            fill(value, marks);
        if (effect.tree) {
            // The tree may be shared with the behaviour this one was copied from, so a copy is
            // filled and put behind a new pointer.
            auto tree = *effect.tree;
            fill(tree, marks, 0);
            effect.tree = std::make_shared<const NodeDescription>(std::move(tree));
        }
    }
    return behaviour;
}

} // namespace internal

NodeDescription& NodeDescription::frame(double x, double y, double w, double h) {
    attributes["AXPosition"] = Point{x, y};
    attributes["AXSize"] = Size{w, h};
    return *this;
}

NodeDescription node(std::string role) {
    NodeDescription s;
    if (isTextRole(role)) {
        s.attributes["AXValue"] = std::string();
        // A click moves focus only to a node with "AXFocused" among its settable attributes.
        s.settable = {"AXValue", "AXFocused", "AXSelectedText", "AXSelectedTextRange"};
    } else if (role == "AXButton" || role == "AXRadioButton" || role == "AXLink" || role == "AXCheckBox" ||
               role == "AXTab" || role == "AXMenuItem" || role == "AXPopUpButton" || role == "AXRow" ||
               role == "AXCell" || role == "AXMenuButton" || role == "AXDisclosureTriangle") {
        // The behaviour is empty, but the key's presence is what makes a click treat the node as
        // pressable.
        s.actions["AXPress"] = {};
    } else if (role == "AXWebArea") {
        s.settable = {"AXFocused"};
    } else if (role == "AXScrollBar") {
        s.attributes["AXValue"] = 0.0;
        s.settable = {"AXValue"};
    }
    // The role is moved from last, because the tests above still read it.
    s.attributes["AXRole"] = std::move(role);
    return s;
}

} // namespace platform::sim
