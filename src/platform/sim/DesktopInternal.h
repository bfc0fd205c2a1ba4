#pragma once
// Helpers shared by the simulated desktop's source files (not part of its interface).

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/loop/Clock.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/State.h"

namespace platform::sim::internal {

// Time spent inside a call: virtual time moves on, real time is slept.
inline void spend(double seconds) {
    if (!(seconds > 0)) return;
    if (clock::isVirtual()) {
        clock::pass(seconds);
    } else if (std::isfinite(seconds)) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
}

inline const SimObject& object(const ax::Element& e) {
    return static_cast<const SimObject&>(*e.object());
}

inline bool holdsBool(const Stored& v, bool& out) {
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

inline constexpr int maxDepth = 256;

bool isScrollBar(const Desktop::State& st, const Node& n);
std::shared_ptr<SimObject> makeObject(Desktop& d, const Desktop::State& st, NodeId id);
bool usable(const Desktop::State& st, NodeId id);
// The names that `readLocked` works out for a node that does not hold them.
std::vector<std::string> computedNames(const Desktop::State& st, const Node& n);
// An attribute's value: stored on the node, or worked out from the model.
ax::Result<Stored> readLocked(const Desktop::State& st, const App& app, const Node& n, std::string_view name);

// Text inputs (TextInput.cpp): the value as text ("" when it is not text),
// the caret or selection in UTF-16 units (at the end when none is stored),
// and edits there (locked).
std::string valueOf(const Node& n);
Range caretOf(const Node& n);
std::string selectedTextOf(const Node& n);
void replaceSelectionLocked(Desktop::State& st, Node& field, const std::string& text);
// Backspace: the selection, else the character before the caret.
void deleteBackwardLocked(Desktop::State& st, Node& field);
// Command-A: the whole value selected.
void selectAllLocked(Node& field);
// A behaviour whose effects write texts with marks in them ("{message}", "{url}"), the marks
// replaced: in the texts they append or replace, the texts they set and the windows they open.
Behaviour filled(Behaviour behaviour, const std::vector<std::pair<std::string, std::string>>& marks);

} // namespace platform::sim::internal
