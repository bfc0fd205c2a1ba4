/*
 * Turns a JSON list of steps into typed steps, or into one line naming the first fault found, and
 * turns steps back into short descriptions. load() checks the file's size, reads it and hands the
 * text to parse(), which checks the list as a whole, runs step() on the elements in order and then
 * checks the totals. step() picks the kind by its key and leaves places to target() and key names
 * to chord(). Those helpers give a bare reason; parse() puts the scenario's name, the step number
 * and the line before it. A result with a fault carries no steps.
 */
#include "demo/Scenario.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/files.h"
#include "platform/JsonNumbers.h"
#include "platform/JsonScan.h"
#include "platform/stage/Stage.h"
#include "platform/text/Text.h"
#include "platform/text/TextPosition.h"

namespace Scenario {

namespace {

using json = nlohmann::json;

// Line (from 1) of a byte offset.
int lineAt(std::string_view text, std::size_t offset) {
    int line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n') ++line;
    return line;
}

// Byte offsets where the elements of the top-level list begin (the text is valid JSON).
std::vector<std::size_t> elementStarts(std::string_view text) {
    using Byte = platform::JsonStructure::Byte;
    std::vector<std::size_t> starts;
    platform::JsonStructure scan;
    // Set after the list's opening bracket and after a comma between elements, cleared by the
    // first byte of the element. For [{"wait":1}, {"shot":""}] the offsets are 1 and 13.
    bool expecting = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto depth = scan.depth(); // around this byte
        const Byte byte = scan.feed(c);
        // The scanner has been fed the byte by now, so its state stays right; skipping here keeps
        // commas and brackets inside a string from counting as structure. An opening quote is let
        // through, because it can be the start of an element.
        if (byte == Byte::inString || byte == Byte::closeQuote || byte == Byte::space) continue;
        if (depth == 1 && c == ',') {
            expecting = true;
            continue;
        }
        // The closing bracket is left out so that an empty list gives no offsets.
        if (depth == 1 && expecting && c != ']') {
            starts.push_back(i);
            expecting = false;
        }
        // The depth is read again after the feed: it is 1 just for the outermost bracket, while
        // the list of a "keys" step lies deeper.
        if (byte == Byte::open && c == '[' && scan.depth() == 1) expecting = true;
    }
    return starts;
}

struct Fault {
    std::string what;
};

using Result = std::variant<Step, Fault>;

// Matches exact lower-case names. chord() takes no value to mean that the part must be a key
// instead, and a "double tap" step takes it as a fault.
std::optional<platform::events::Flags> modifierNamed(std::string_view name) {
    if (name == "cmd" || name == "command") return platform::events::commandFlag;
    if (name == "shift") return platform::events::shiftFlag;
    if (name == "ctrl" || name == "control") return platform::events::controlFlag;
    if (name == "opt" || name == "option" || name == "alt") return platform::events::alternateFlag;
    return std::nullopt;
}

// "tile 2 bubble 3" and the like: the numbers after the words, from 1.
std::optional<int> numberAfter(std::string_view text, std::string_view word) {
    // The first place of the word counts, so one text can be asked twice: "tile 2 bubble 3" gives
    // 2 for "tile" and 3 for "bubble".
    const auto at = text.find(word);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t i = at + word.size();
    while (i < text.size() && text[i] == ' ')
        ++i;
    int n = 0, digits = 0;
    // Reading at most four digits keeps the number at 9999 or below, so the int cannot overflow.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
        n = n * 10 + (text[i++] - '0');
        ++digits;
    }
    if (digits == 0 || n < 1) return std::nullopt;
    return n;
}

bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Line breaks and other control characters (C0, DEL, C1).
bool hasControl(std::string_view text) {
    for (char32_t c : platform::text::decodeUtf8(text))
        if (isControl(c)) return true;
    return false;
}

// A text of the scenario as faults and descriptions show it: control characters as escapes
// ("\n", "\u{1B}"), so that what is shown stays one line and sends nothing to a terminal.
std::string escaped(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char32_t c : platform::text::decodeUtf8(text)) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (isControl(c)) {
            out += "\\u{";
            // Two digits are enough, since isControl() accepts nothing above 0x9F: 0x85 gives '8'
            // and '5'.
            out += hex[c >> 4];
            out += hex[c & 0xF];
            out += '}';
        } else {
            platform::text::appendUtf8(out, c);
        }
    }
    return out;
}

std::string inQuotes(std::string_view text) {
    return "\"" + escaped(text) + "\"";
}

// Reads a place to point at. On failure the result is empty and `why` holds the reason; on success
// `why` is left as it was. The fixed words are tried before the fallback, which takes any other
// text as a title.
std::optional<Target> target(const json& j, std::string& why) {
    Target t;
    if (j.is_array()) {
        if (j.size() == 2 && j[0].is_number() && j[1].is_number()) {
            t.point = {j[0].get<double>(), j[1].get<double>()};
            if (std::isfinite(t.point.x) && std::isfinite(t.point.y)) return t;
        }
        why = "a point is [x, y] with two numbers";
        return std::nullopt;
    }
    // The type is tested first because get<std::string>() throws on a value that is not a string.
    if (!j.is_string() || j.get<std::string>().empty()) {
        why = "the target is a point [x, y] or a text";
        return std::nullopt;
    }
    const std::string s = platform::text::sanitize(j.get<std::string>());
    if (s == "status item") {
        t.kind = Target::Kind::statusItem;
        return t;
    }
    if (s.starts_with("menu ")) {
        t.kind = Target::Kind::menuItem;
        t.title = s.substr(5);
        return t;
    }
    // The word must stand alone or be followed by a space, so "tiles" is not a tile but a title to
    // look for.
    const bool tileWords = s == "tile" || s == "bubble" || s.starts_with("tile ") || s.starts_with("bubble ");
    if (tileWords) {
        // "tile 2 bubble 1" is a bubble whose tile is set further down; "bubble 1" leaves the tile
        // at its default. "tile bubble 1" is refused, as no number follows "tile".
        if (s.find("bubble") != std::string::npos) {
            t.kind = Target::Kind::bubble;
            auto bubble = numberAfter(s, "bubble");
            if (!bubble) {
                why = inQuotes(s) + " names no bubble (\"bubble 1\", \"tile 2 bubble 1\")";
                return std::nullopt;
            }
            t.bubble = *bubble;
        } else {
            t.kind = Target::Kind::tile;
        }
        if (s.starts_with("tile ")) {
            auto tile = numberAfter(s, "tile");
            if (!tile) {
                why = inQuotes(s) + " names no tile (\"tile\", \"tile 2\")";
                return std::nullopt;
            }
            t.tile = *tile;
        }
        return t;
    }
    t.kind = Target::Kind::titled;
    t.title = s;
    return t;
}

// The step names as the scenario's keys spell them. A new kind needs an entry here, a case in
// step() and one in Step::describe().
const std::vector<std::pair<std::string_view, Step::Kind>>& kinds() {
    static const std::vector<std::pair<std::string_view, Step::Kind>> all = {
        {"move", Step::Kind::move},
        {"click", Step::Kind::click},
        {"right click", Step::Kind::rightClick},
        {"drag", Step::Kind::drag},
        {"keys", Step::Kind::keys},
        {"type", Step::Kind::type},
        {"paste", Step::Kind::paste},
        {"double tap", Step::Kind::doubleTap},
        {"bring forward", Step::Kind::bringForward},
        {"close", Step::Kind::close},
        {"wait", Step::Kind::wait},
        {"shot", Step::Kind::shot},
    };
    return all;
}

// The keys a step may carry besides its kind.
bool allowedExtra(Step::Kind kind, std::string_view key) {
    if (kind == Step::Kind::click) return key == "count";
    if (kind == Step::Kind::drag) return key == "to";
    return false;
}

// Checks one element in two passes over its keys: the first finds the single key that names the
// kind, the second refuses whatever that kind does not take. {"click": "tile", "count": 2} passes,
// while {"move": "tile", "count": 2} fails on "count". The values are read only after both.
Result step(const json& j) {
    if (!j.is_object()) return Fault{"a step is an object such as {\"click\": \"tile\"}"};
    std::optional<std::pair<std::string, Step::Kind>> found;
    for (const auto& [key, value] : j.items()) {
        for (const auto& [name, kind] : kinds())
            if (key == name) {
                if (found)
                    return Fault{"a step does one thing (" + inQuotes(found->first) + " and " +
                                 inQuotes(key) + ")"};
                found = {key, kind};
            }
    }
    if (!found) {
        // An object without keys has no first key to quote, so it is told apart from one with an
        // unknown key.
        const std::string first = j.empty() ? std::string() : j.begin().key();
        return Fault{first.empty() ? "an empty step" : "unknown step " + inQuotes(first)};
    }
    Step s;
    s.kind = found->second;
    const std::string& name = found->first;
    for (const auto& [key, value] : j.items())
        if (key != name && !allowedExtra(s.kind, key))
            return Fault{inQuotes(name) + " does not take " + inQuotes(key)};
    const json& v = j.at(name);
    std::string why;
    switch (s.kind) {
    case Step::Kind::move:
    case Step::Kind::click:
    case Step::Kind::rightClick:
    case Step::Kind::drag: {
        auto t = target(v, why);
        if (!t) return Fault{why};
        s.target = *t;
        if (s.kind == Step::Kind::drag) {
            auto to = j.find("to");
            if (to == j.end()) return Fault{"\"drag\" needs \"to\""};
            auto end = target(*to, why);
            if (!end) return Fault{"\"to\": " + why};
            s.to = *end;
        }
        // No test of the kind is needed: allowedExtra() has let "count" through for a click alone.
        // The range matches the single, double and triple click that describe() can name.
        if (auto count = j.find("count"); count != j.end()) {
            auto n = platform::jsonInteger<int>(*count);
            if (!n || *n < 1 || *n > 3) return Fault{"\"count\" is 1, 2 or 3"};
            s.count = *n;
        }
        break;
    }
    case Step::Kind::keys: {
        std::vector<std::string> texts;
        if (v.is_string()) {
            texts.push_back(v.get<std::string>());
        } else if (v.is_array() && !v.empty()) {
            for (const auto& k : v) {
                if (!k.is_string()) return Fault{"\"keys\" is a chord or a list of chords"};
                texts.push_back(k.get<std::string>());
            }
        } else {
            return Fault{"\"keys\" is a chord or a list of chords"};
        }
        // The limit applies to the list before any chord is parsed, so an overlong list is refused
        // for its length even when it also holds a bad chord.
        if (texts.size() > maxKeys)
            return Fault{"\"keys\" takes at most " + std::to_string(maxKeys) + " keys"};
        for (const auto& text : texts) {
            auto c = chord(text);
            if (!c) return Fault{inQuotes(text) + " is not a key or chord"};
            s.chords.push_back(*c);
        }
        break;
    }
    case Step::Kind::type:
    case Step::Kind::paste:
    case Step::Kind::bringForward:
    case Step::Kind::close:
    case Step::Kind::shot:
        // An empty text is a fault except for a shot, which may go without a caption.
        if (!v.is_string() || (s.kind != Step::Kind::shot && v.get<std::string>().empty()))
            return Fault{"\"" + name + "\" takes a text"};
        // The limits below are measured on the sanitized text, the one the step keeps, and in
        // graphemes rather than bytes, so an accented letter counts once.
        s.text = platform::text::sanitize(v.get<std::string>());
        if (s.kind == Step::Kind::type && platform::text::graphemeCount(s.text) > maxTyped)
            return Fault{"\"type\" takes at most " + std::to_string(maxTyped) + " characters"};
        // describe() prints a caption without escaping it, so control characters have to be
        // refused here. Typed and pasted texts may hold line breaks, as describe() escapes those.
        if (s.kind == Step::Kind::shot &&
            (platform::text::graphemeCount(s.text) > maxCaption || hasControl(s.text)))
            return Fault{"a caption is one line of at most " + std::to_string(maxCaption) + " characters"};
        break;
    case Step::Kind::doubleTap: {
        auto flag = v.is_string() ? modifierNamed(v.get<std::string>()) : std::nullopt;
        if (!flag) return Fault{"\"double tap\" takes shift, command, control or option"};
        s.modifier = *flag;
        // Keeps the word as the scenario spells it for describe(); being one of the names
        // modifierNamed() knows, it needs no escaping.
        s.text = v.get<std::string>();
        break;
    }
    case Step::Kind::wait:
        // The number test comes first because get<double>() throws on other types. Both 0 and 3600
        // are accepted.
        if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0 ||
            v.get<double>() > 3600)
            return Fault{"\"wait\" takes seconds from 0 to 3600"};
        s.seconds = v.get<double>();
        break;
    }
    return s;
}

} // namespace

// Splits the text at "+" and takes any number of modifiers followed by exactly one key.
// "cmd+shift+p" gives two flags and the key p; "cmd+shift" has no key and fails.
std::optional<Chord> chord(std::string_view text) {
    Chord c;
    std::optional<std::uint16_t> key;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t plus = text.find('+', from);
        // A chord ending in "+" names the plus key's character ("cmd++" is not one we know).
        std::string_view part =
            text.substr(from, plus == std::string_view::npos ? std::string_view::npos : plus - from);
        // Refuses a part after the key, which makes the key the last one ("p+cmd" fails), and an
        // empty part, which covers an empty text and a leading, doubled or trailing "+".
        if (part.empty() || key) return std::nullopt;
        if (auto flag = modifierNamed(part)) {
            c.flags |= *flag;
        } else {
            key = platform::stage::keyNamed(part);
            if (!key) return std::nullopt;
        }
        if (plus == std::string_view::npos) break;
        from = plus + 1;
    }
    if (!key) return std::nullopt;
    c.keyCode = *key;
    c.name = std::string(text);
    return c;
}

std::string describe(const Target& t) {
    switch (t.kind) {
    case Target::Kind::point: {
        // A stream prints six significant digits and no trailing zeros, so 20.50 shows as 20.5 and
        // 1234.567 as 1234.57. The description is for reading, not for getting the exact point
        // back.
        std::ostringstream out;
        out << "(" << t.point.x << ", " << t.point.y << ")";
        return out.str();
    }
    case Target::Kind::tile:
        return "tile " + std::to_string(t.tile);
    case Target::Kind::bubble:
        return "tile " + std::to_string(t.tile) + " bubble " + std::to_string(t.bubble);
    case Target::Kind::statusItem:
        return "the status item";
    case Target::Kind::menuItem:
        return "menu item " + inQuotes(t.title);
    case Target::Kind::titled:
        return inQuotes(t.title);
    }
    return {};
}

std::string Step::describe() const {
    // Inside Step the bare name `describe` finds this method and hides the function for targets,
    // hence the call through the namespace.
    const auto targetText = [](const Target& t) { return Scenario::describe(t); };
    switch (kind) {
    case Kind::move:
        return "move to " + targetText(target);
    case Kind::click:
        return (count == 2 ? "double click " : count == 3 ? "triple click " : "click ") + targetText(target);
    case Kind::rightClick:
        return "right click " + targetText(target);
    case Kind::drag:
        return "drag " + targetText(target) + " to " + targetText(to);
    case Kind::keys: {
        // Each chord by name, a run of the same one counted: "keys cmd+r, delete ×18".
        std::string out = "keys";
        for (std::size_t i = 0; i < chords.size();) {
            // Counts the chord itself, so the index moves on by at least one and the loop ends.
            // For cmd+r, delete, delete the runs are 1 and 2, shown as "keys cmd+r, delete ×2".
            std::size_t same = 1;
            while (i + same < chords.size() && chords[i + same] == chords[i])
                ++same;
            out += (i == 0 ? " " : ", ") + chords[i].name;
            if (same > 1) out += " \u00d7" + std::to_string(same);
            i += same;
        }
        return out;
    }
    case Kind::type:
        return "type " + inQuotes(text);
    case Kind::paste:
        return "paste " + inQuotes(text);
    case Kind::doubleTap:
        return "double tap " + text;
    case Kind::bringForward:
        return "bring " + escaped(text) + " forward";
    case Kind::close:
        return "close " + inQuotes(text);
    case Kind::wait: {
        std::ostringstream out;
        out << "wait " << seconds << " s";
        return out.str();
    }
    case Kind::shot:
        return "shot: " + text;
    }
    return {};
}

// Checks go from cheap to costly: size, blank text, syntax, list, number of steps, then the steps
// one by one and last the totals. Each failure returns at once, so a scenario with several faults
// reports the first.
Parsed parse(std::string_view text, const std::string& name) {
    Parsed parsed;
    if (text.size() > maxBytes) {
        parsed.fault = "scenario " + name + ": is " + std::to_string(text.size()) +
                       " bytes, more than a scenario may be (1 MiB)";
        return parsed;
    }
    // Blank text would also fail as JSON; testing it here gives the plainer message.
    if (std::all_of(text.begin(), text.end(), [](char c) { return platform::isJsonSpace(c); })) {
        parsed.fault = "scenario " + name + ": is empty";
        return parsed;
    }
    // A syntax error and a number too large to hold are both named by their place.
    const json j = json::parse(text.begin(), text.end(), nullptr, false);
    // Parsing is told not to throw, so a failure shows up as a discarded value.
    if (j.is_discarded()) {
        parsed.fault = "scenario " + name + ": " + platform::text::jsonFaultPlace(text).value_or("the text") +
                       ": not valid JSON";
        return parsed;
    }
    if (!j.is_array()) {
        parsed.fault =
            "scenario " + name + ": a scenario is a list of steps, such as [{\"click\": \"tile\"}]";
        return parsed;
    }
    if (j.empty()) {
        parsed.fault = "scenario " + name + ": is empty (a list without steps)";
        return parsed;
    }
    if (j.size() > maxSteps) {
        parsed.fault = "scenario " + name + ": has " + std::to_string(j.size()) + " steps, more than " +
                       std::to_string(maxSteps);
        return parsed;
    }
    // The parsed values carry no positions, so the text is scanned again and the two are matched
    // by index: starts[i] belongs to j[i].
    const auto starts = elementStarts(text);
    for (std::size_t i = 0; i < j.size(); ++i) {
        const int line = i < starts.size() ? lineAt(text, starts[i]) : 0;
        Result r = step(j[i]);
        if (auto* fault = std::get_if<Fault>(&r)) {
            parsed.fault = "scenario " + name + ": step " + std::to_string(i + 1) + " (line " +
                           std::to_string(line) + "): " + fault->what;
            // Steps before the faulty one are already stored; they are dropped so that no caller
            // can play half a scenario.
            parsed.steps.clear();
            return parsed;
        }
        Step s = std::get<Step>(std::move(r));
        s.line = line;
        parsed.steps.push_back(std::move(s));
    }
    std::size_t shots = 0;
    double waiting = 0;
    for (const Step& s : parsed.steps) {
        shots += s.kind == Step::Kind::shot;
        // Adds the field for every kind, which relies on steps other than "wait" leaving it at its
        // default.
        waiting += s.seconds;
    }
    // Faults about the whole scenario name no step or line, unlike those found in the loop above.
    auto refuse = [&](std::string why) {
        parsed.fault = "scenario " + name + ": " + why;
        parsed.steps.clear();
        return parsed;
    };
    if (shots > maxShots)
        return refuse("has " + std::to_string(shots) + " shots, more than " + std::to_string(maxShots));
    if (waiting > maxWaiting) {
        std::ostringstream out;
        out << "its waits add up to " << waiting << " s, more than " << maxWaiting << " s";
        return refuse(out.str());
    }
    return parsed;
}

Parsed load(const std::string& path) {
    // A file too large is refused by its size, before any of it is read.
    if (const auto size = platform::files::size(path); size && *size > maxBytes) {
        Parsed parsed;
        parsed.fault = "scenario " + path + ": is " + std::to_string(*size) +
                       " bytes, more than a scenario may be (1 MiB)";
        return parsed;
    }
    const auto text =
        platform::files::isDirectory(path) ? std::nullopt : platform::files::read(path, maxBytes);
    // A directory is turned into "no text" above, so it gets the same message as a file that
    // cannot be read.
    if (!text) {
        Parsed parsed;
        parsed.fault = "scenario " + path + ": cannot be read";
        return parsed;
    }
    // The path serves as the scenario's name, so faults from the content begin just like those
    // about the file.
    return parse(*text, path);
}

} // namespace Scenario
