// Desktops described in JSON (tests/fixtures/desktops/). A bad entry is
// skipped with one log line; only a text that is not a JSON object gives no
// desktop at all.
//
//   { "description": "...", "ownPid": 900, "front": "com.google.Chrome", "pointer": [x, y],
//     "trusted": true, "showingDesktop": false, "currentSpace": 1, "assistiveTechnology": false,
//     "applications": [ app... ], "installed": [ app... ] }
//
// An application: "pid", "bundleID", "name", "bundleURL", "urlTypes": [{"name", "schemes": [...]}],
// "hidden", "activation": "immediate" | "refused" | {"delay": s}, "refuses": [names] | "all",
// "accessible", "responseDelay", "callCost", "launching",
// "manualAccessibility": {"delay": s, "setError": code}, "enhancedUserInterface": true | {"delay": s},
// "roleRead": false | {"delay": s} (what a read of the application's role opens; see AppDescription),
// "submitOnReturn", "focused": key, "slowAttributes": {name: s}, "busySpans": [[from, until]] (seconds since
// it started), "failEvery": n, "quiet": [names or "name:role"], "hitTestLag": s, "windowDelay": s,
// "pausesCoveredWindows", "listsBackTabWindows",
// "windows": [node...] (front to back), "detached": [node...] (trees shown later by effects),
// "reopenWindow": node, "keys": [{"code": n, "flags": ["command", "shift", ...], "do": behaviour}]
// (chords it answers itself), "onOpenURL": behaviour (what opening an address makes it do; "{url}"
// and "{title}" in its texts stand for the address and its page's title).
//
// A node: "id", "role", "subrole", "title", "description", "value", "frame": [x, y, w, h],
// "attributes": {name: value}, "settable": [names], "actions": {name: behaviour},
// "onSubmit": behaviour (a text input's, after Return submits a message; "{message}" in its texts
// stands for the message), "gated", "pageSize", "tabs", "space" (a window's Space; 0: every Space),
// "children": [node...]. Roles bring their usual settable attributes and actions (see sim::node); "plain":
// true leaves them out.
//
// A value: a string (text), a number, a boolean, an array of strings (texts), null (present
// without a value), or {"url": s}, {"point": [x, y]}, {"size": [w, h]}, {"rect": [x, y, w, h]},
// {"range": [location, length]}, {"ref": key}, {"refs": [keys]}.
//
// A behaviour: [effect...] or {"after": seconds, "do": [effect...]}. An effect:
// {"select": key}, {"show": pane, "in": host}, {"set": key, "attributes": {...}},
// {"remove": key}, {"focus": key}, {"raise": key},
// {"cycle": key, "attribute": name, "values": [texts]}, {"append": key, "text": s} (added at the end of
// its text value), {"replace": key, "text": s, "with": s} (the first such text in its value),
// {"window": node} (a new window of the application, in front and focused), each optionally with
// "after": s; the key "self" (or "") names the node the action belongs to (for a chord or an open:
// the focused window).

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/JsonNumbers.h"
#include "platform/log.h"
#include "platform/sim/State.h"

namespace platform::sim {

namespace {

using json = nlohmann::json;

constexpr int maxDepth = 200;

std::optional<std::string> textAt(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<double> numberAt(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return std::nullopt;
    double d = it->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<bool> flagAt(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

// A whole number that fits (written as 3 or 3.0); none otherwise.
std::optional<std::int64_t> wholeAt(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    return jsonWholeNumber<std::int64_t>(*it);
}

std::optional<std::vector<double>> numbers(const json& j, std::size_t count) {
    if (!j.is_array() || j.size() != count) return std::nullopt;
    std::vector<double> out;
    for (const auto& v : j) {
        if (!v.is_number()) return std::nullopt;
        double d = v.get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        out.push_back(d);
    }
    return out;
}

std::optional<std::vector<std::string>> strings(const json& j) {
    if (!j.is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& v : j) {
        if (!v.is_string()) return std::nullopt;
        out.push_back(v.get<std::string>());
    }
    return out;
}

std::optional<Stored> parseValue(const json& j) {
    if (j.is_null()) return NoValue{};
    if (j.is_string()) return j.get<std::string>();
    if (j.is_boolean()) return j.get<bool>();
    if (j.is_number()) {
        double d = j.get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return d;
    }
    if (j.is_array()) {
        if (auto list = strings(j)) return *list;
        return std::nullopt;
    }
    if (!j.is_object() || j.size() != 1) return std::nullopt;
    auto first = j.begin();
    const std::string key = first.key();
    const json& v = first.value();
    if (key == "url" && v.is_string()) return ax::Url{v.get<std::string>()};
    if (key == "point") {
        if (auto n = numbers(v, 2)) return Point{(*n)[0], (*n)[1]};
    }
    if (key == "size") {
        if (auto n = numbers(v, 2)) return Size{(*n)[0], (*n)[1]};
    }
    if (key == "rect") {
        if (auto n = numbers(v, 4)) return Rect{{(*n)[0], (*n)[1]}, {(*n)[2], (*n)[3]}};
    }
    if (key == "range") {
        auto n = numbers(v, 2);
        if (n && std::fabs((*n)[0]) < 9.0e15 && std::fabs((*n)[1]) < 9.0e15)
            return Range{static_cast<std::int64_t>((*n)[0]), static_cast<std::int64_t>((*n)[1])};
    }
    if (key == "ref" && v.is_string()) return Ref{v.get<std::string>()};
    if (key == "refs") {
        if (auto keys = strings(v)) {
            Refs rs;
            for (auto& k : *keys)
                rs.items.push_back(Ref{k});
            return rs;
        }
    }
    return std::nullopt;
}

std::optional<Effect> parseEffectKind(const json& j);
std::optional<NodeDescription> parseNode(const json& j, int depth);

// An effect, with "after": seconds when the step lands later than the others.
std::optional<Effect> parseEffect(const json& j) {
    auto effect = parseEffectKind(j);
    if (effect) effect->after = std::max(0.0, numberAt(j, "after").value_or(0.0));
    return effect;
}

std::optional<Effect> parseEffectKind(const json& j) {
    if (!j.is_object()) return std::nullopt;
    auto target = [&](const char* key) -> std::optional<std::string> {
        auto it = j.find(key);
        if (it == j.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    if (auto t = target("select")) return Effect::select(*t);
    if (auto t = target("show")) {
        auto host = target("in");
        if (!host) return std::nullopt;
        return Effect::show(*t, *host);
    }
    if (auto t = target("set")) {
        auto it = j.find("attributes");
        if (it == j.end() || !it->is_object()) return std::nullopt;
        std::map<std::string, Stored> attributes;
        for (const auto& [name, v] : it->items()) {
            auto value = parseValue(v);
            if (!value) {
                tileLog.log("desktop: the value of %{public}s in an effect is not one the desktop knows",
                            name);
                continue;
            }
            attributes[name] = std::move(*value);
        }
        return Effect::set(*t, std::move(attributes));
    }
    if (auto t = target("remove")) return Effect::remove(*t);
    if (auto t = target("focus")) return Effect::focus(*t);
    if (auto t = target("raise")) return Effect::raise(*t);
    if (auto t = target("append")) {
        auto text = target("text");
        if (!text) return std::nullopt;
        return Effect::append(*t, *text);
    }
    if (auto t = target("replace")) {
        auto text = target("text");
        auto with = target("with");
        if (!text || text->empty() || !with) return std::nullopt;
        return Effect::replace(*t, *text, *with);
    }
    if (auto it = j.find("window"); it != j.end()) {
        auto tree = parseNode(*it, 0);
        if (!tree) return std::nullopt;
        return Effect::window(std::move(*tree));
    }
    if (auto t = target("cycle")) {
        auto attribute = target("attribute");
        auto it = j.find("values");
        if (!attribute || it == j.end() || !it->is_array()) return std::nullopt;
        std::vector<std::string> values;
        for (const auto& v : *it)
            if (v.is_string()) values.push_back(v.get<std::string>());
        if (values.empty()) return std::nullopt;
        return Effect::cycle(*t, *attribute, std::move(values));
    }
    return std::nullopt;
}

// The modifier flags of a chord, by name; none for an unknown name.
std::optional<events::Flags> parseFlags(const json& j) {
    if (!j.is_array()) return std::nullopt;
    events::Flags flags = 0;
    for (const auto& name : j) {
        if (!name.is_string()) return std::nullopt;
        const std::string n = name.get<std::string>();
        if (n == "command")
            flags |= events::commandFlag;
        else if (n == "shift")
            flags |= events::shiftFlag;
        else if (n == "control")
            flags |= events::controlFlag;
        else if (n == "option")
            flags |= events::alternateFlag;
        else
            return std::nullopt;
    }
    return flags;
}

std::optional<Behaviour> parseBehaviour(const json& j) {
    Behaviour b;
    const json* list = &j;
    if (j.is_object()) {
        if (auto after = numberAt(j, "after")) b.delay = std::max(0.0, *after);
        auto it = j.find("do");
        if (it == j.end()) return std::nullopt;
        list = &*it;
    }
    if (!list->is_array()) return std::nullopt;
    for (const auto& e : *list) {
        if (auto effect = parseEffect(e))
            b.effects.push_back(std::move(*effect));
        else
            tileLog.log("desktop: an effect was skipped: %{public}s", e.dump());
    }
    return b;
}

std::optional<NodeDescription> parseNode(const json& j, int depth) {
    if (!j.is_object()) return std::nullopt;
    if (depth >= maxDepth) {
        tileLog.log("desktop: a tree deeper than %{public}d levels was cut", maxDepth);
        return std::nullopt;
    }
    auto role = textAt(j, "role");
    NodeDescription s = (role && !flagAt(j, "plain").value_or(false)) ? node(*role) : NodeDescription{};
    if (role) s.role(*role);
    if (auto v = textAt(j, "id")) s.key = *v;
    if (auto v = textAt(j, "subrole")) s.subrole(*v);
    if (auto v = textAt(j, "title")) s.title(*v);
    if (auto v = textAt(j, "description")) s.description(*v);
    if (auto it = j.find("value"); it != j.end()) {
        if (auto v = parseValue(*it))
            s.value(std::move(*v));
        else
            tileLog.log("desktop: the value of node %{public}s was skipped", s.key);
    }
    if (auto it = j.find("frame"); it != j.end()) {
        if (auto n = numbers(*it, 4))
            s.frame((*n)[0], (*n)[1], (*n)[2], (*n)[3]);
        else
            tileLog.log("desktop: the frame of node %{public}s was skipped", s.key);
    }
    if (auto it = j.find("attributes"); it != j.end() && it->is_object()) {
        for (const auto& [name, v] : it->items()) {
            if (auto value = parseValue(v))
                s.attr(name, std::move(*value));
            else
                tileLog.log("desktop: attribute %{public}s of node %{public}s was skipped", name, s.key);
        }
    }
    if (auto it = j.find("settable"); it != j.end()) {
        if (auto names = strings(*it))
            for (auto& n : *names)
                s.canSet(n);
    }
    if (auto it = j.find("actions"); it != j.end() && it->is_object()) {
        for (const auto& [name, v] : it->items()) {
            if (auto b = parseBehaviour(v))
                s.action(name, std::move(*b));
            else
                tileLog.log("desktop: action %{public}s of node %{public}s was skipped", name, s.key);
        }
    }
    if (auto it = j.find("onSubmit"); it != j.end()) {
        if (auto b = parseBehaviour(*it))
            s.submits(std::move(*b));
        else
            tileLog.log("desktop: what node %{public}s does on submit was skipped", s.key);
    }
    s.gated = flagAt(j, "gated").value_or(false);
    s.tabs = flagAt(j, "tabs").value_or(false);
    if (auto space = wholeAt(j, "space"); space && *space >= 0 && *space <= 1024)
        s.space = static_cast<int>(*space);
    if (auto page = wholeAt(j, "pageSize"); page && *page > 0 && *page < 100000)
        s.pageSize = static_cast<int>(*page);
    if (auto it = j.find("children"); it != j.end() && it->is_array()) {
        for (const auto& c : *it) {
            if (auto child = parseNode(c, depth + 1))
                s.children.push_back(std::move(*child));
            else
                tileLog.log("desktop: a child of node %{public}s was skipped", s.key);
        }
    }
    return s;
}

std::optional<AppDescription> parseApp(const json& j) {
    if (!j.is_object()) return std::nullopt;
    AppDescription a;
    if (auto pid = wholeAt(j, "pid"); pid && *pid > 0 && *pid <= std::numeric_limits<Pid>::max())
        a.pid = static_cast<Pid>(*pid);
    a.bundleID = textAt(j, "bundleID");
    a.name = textAt(j, "name");
    a.bundleURL = textAt(j, "bundleURL");
    if (auto it = j.find("urlTypes"); it != j.end() && it->is_array()) {
        BundleInfo info;
        for (const auto& t : *it) {
            if (!t.is_object()) continue;
            UrlType type;
            type.name = textAt(t, "name").value_or("");
            if (auto s = t.find("schemes"); s != t.end())
                if (auto list = strings(*s)) type.schemes = *list;
            info.urlTypes.push_back(std::move(type));
        }
        a.info = std::move(info);
    }
    a.hidden = flagAt(j, "hidden").value_or(false);
    if (auto it = j.find("activation"); it != j.end()) {
        if (it->is_string() && *it == "refused") {
            a.activation = Activation::refused;
        } else if (it->is_object()) {
            a.activation = Activation::delayed;
            a.activationDelay = std::max(0.0, numberAt(*it, "delay").value_or(0.0));
        }
    }
    if (auto it = j.find("refuses"); it != j.end()) {
        if (it->is_string() && *it == "all")
            a.refusesAll = true;
        else if (auto names = strings(*it))
            a.refuses.insert(names->begin(), names->end());
    }
    a.accessible = flagAt(j, "accessible").value_or(true);
    a.responseDelay = std::max(0.0, numberAt(j, "responseDelay").value_or(0.0));
    a.callCost = std::max(0.0, numberAt(j, "callCost").value_or(0.0));
    if (auto it = j.find("manualAccessibility"); it != j.end()) {
        if (it->is_boolean()) {
            a.manualAccessibilityGate = it->get<bool>();
        } else if (it->is_object()) {
            a.manualAccessibilityGate = true;
            a.gateDelay = std::max(0.0, numberAt(*it, "delay").value_or(0.0));
            if (auto code = wholeAt(*it, "setError"); code && *code >= -25214 && *code <= -25200)
                a.gateSetError = static_cast<ax::Error>(*code);
        }
    }
    if (auto it = j.find("enhancedUserInterface"); it != j.end()) {
        if (it->is_boolean()) {
            a.enhancedInterfaceGate = it->get<bool>();
        } else if (it->is_object()) {
            a.enhancedInterfaceGate = true;
            a.gateDelay = std::max(0.0, numberAt(*it, "delay").value_or(0.0));
        }
    }
    if (auto it = j.find("roleRead"); it != j.end()) {
        if (it->is_boolean()) {
            a.roleReadOpens = it->get<bool>();
        } else if (it->is_object()) {
            a.roleReadOpens = true;
            a.roleReadDelay = std::max(0.0, numberAt(*it, "delay").value_or(a.roleReadDelay));
        }
    }
    if (auto it = j.find("slowAttributes"); it != j.end() && it->is_object())
        for (const auto& [name, seconds] : it->items())
            if (seconds.is_number() && seconds.get<double>() >= 0)
                a.slowAttributes[name] = seconds.get<double>();
    if (auto it = j.find("busySpans"); it != j.end() && it->is_array())
        for (const auto& span : *it)
            if (auto n = numbers(span, 2); n && (*n)[0] <= (*n)[1]) a.busySpans.push_back({(*n)[0], (*n)[1]});
    if (auto every = wholeAt(j, "failEvery"); every && *every > 0 && *every <= 1'000'000)
        a.failEvery = static_cast<int>(*every);
    if (auto it = j.find("quiet"); it != j.end())
        if (auto names = strings(*it)) a.quiet.insert(names->begin(), names->end());
    a.hitTestLag = std::max(0.0, numberAt(j, "hitTestLag").value_or(0.0));
    a.windowDelay = std::max(0.0, numberAt(j, "windowDelay").value_or(0.0));
    a.pausesCoveredWindows = flagAt(j, "pausesCoveredWindows").value_or(false);
    a.listsBackTabWindows = flagAt(j, "listsBackTabWindows").value_or(true);
    a.submitOnReturn = flagAt(j, "submitOnReturn").value_or(true);
    a.focused = textAt(j, "focused").value_or("");
    if (auto it = j.find("windows"); it != j.end() && it->is_array()) {
        for (const auto& w : *it) {
            if (auto description = parseNode(w, 0))
                a.windows.push_back(std::move(*description));
            else
                tileLog.log("desktop: a window of %{public}s was skipped", a.name.value_or("an application"));
        }
    }
    if (auto it = j.find("detached"); it != j.end() && it->is_array()) {
        for (const auto& d : *it) {
            if (auto description = parseNode(d, 0))
                a.detached.push_back(std::move(*description));
            else
                tileLog.log("desktop: a detached tree of %{public}s was skipped",
                            a.name.value_or("an application"));
        }
    }
    if (auto it = j.find("reopenWindow"); it != j.end()) a.reopenWindow = parseNode(*it, 0);
    if (auto it = j.find("keys"); it != j.end() && it->is_array()) {
        for (const auto& k : *it) {
            KeyBinding binding;
            auto code = k.is_object() ? wholeAt(k, "code") : std::nullopt;
            auto flags = k.is_object() && k.contains("flags") ? parseFlags(k["flags"])
                                                              : std::optional<events::Flags>(0);
            auto does = k.is_object() && k.contains("do") ? parseBehaviour(k["do"]) : std::nullopt;
            if (!code || *code < 0 || *code > 0xFFFF || !flags || !does) {
                tileLog.log("desktop: a key chord of %{public}s was skipped",
                            a.name.value_or("an application"));
                continue;
            }
            binding.keyCode = static_cast<std::uint16_t>(*code);
            binding.flags = *flags;
            binding.behaviour = std::move(*does);
            a.keyBindings.push_back(std::move(binding));
        }
    }
    if (auto it = j.find("onOpenURL"); it != j.end()) {
        if (auto b = parseBehaviour(*it))
            a.onOpenURL = std::move(*b);
        else
            tileLog.log("desktop: what %{public}s does on an open was skipped",
                        a.name.value_or("an application"));
    }
    return a;
}

} // namespace

std::shared_ptr<Desktop> Desktop::fromJSON(std::string_view text) {
    json j = json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        tileLog.log("desktop: the description is not a JSON object");
        return nullptr;
    }
    auto d = make();
    if (auto own = wholeAt(j, "ownPid"); own && *own > 0 && *own <= std::numeric_limits<Pid>::max())
        d->setOwnPid(static_cast<Pid>(*own));
    if (auto trusted = flagAt(j, "trusted")) d->setTrusted(*trusted);
    std::vector<std::pair<Pid, bool>> launching;
    if (auto it = j.find("applications"); it != j.end() && it->is_array()) {
        for (const auto& a : *it) {
            auto description = parseApp(a);
            if (!description) {
                tileLog.log("desktop: an application entry was skipped");
                continue;
            }
            Pid pid = d->addApp(std::move(*description));
            if (flagAt(a, "launching").value_or(false)) d->setLaunching(pid, true);
        }
    }
    if (auto it = j.find("installed"); it != j.end() && it->is_array()) {
        for (const auto& a : *it) {
            if (auto description = parseApp(a))
                d->addInstalledApp(std::move(*description));
            else
                tileLog.log("desktop: an installed application entry was skipped");
        }
    }
    if (auto it = j.find("front"); it != j.end()) {
        Pid front = 0;
        if (it->is_string()) {
            for (auto& app : d->runningApplications())
                if (app.bundleIdentifier() == it->get<std::string>()) {
                    front = app.processIdentifier();
                    break;
                }
        } else if (auto pid = wholeAt(j, "front");
                   pid && *pid > 0 && *pid <= std::numeric_limits<Pid>::max()) {
            front = static_cast<Pid>(*pid);
        }
        if (front) d->activate(front);
    }
    if (auto it = j.find("pointer"); it != j.end())
        if (auto n = numbers(*it, 2)) d->setPointer({(*n)[0], (*n)[1]});
    if (auto showing = flagAt(j, "showingDesktop")) d->setShowingDesktop(*showing);
    if (auto space = wholeAt(j, "currentSpace"); space && *space >= 0 && *space <= 1024)
        d->setCurrentSpace(static_cast<int>(*space));
    if (auto assistive = flagAt(j, "assistiveTechnology")) d->setAssistiveTechnology(*assistive);
    return d;
}

std::shared_ptr<Desktop> Desktop::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        tileLog.log("desktop: cannot read %{public}s", path);
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return fromJSON(text.str());
}

} // namespace platform::sim
