#pragma once
// Scenario: the steps of a tour of the application on the demo desktop, read
// from a JSON list. Each step is an object with one of these keys:
//
//   {"move": TARGET}                      the pointer goes there
//   {"click": TARGET, "count": 2}         a left click (count: a double click)
//   {"right click": TARGET}               a right click
//   {"drag": TARGET, "to": TARGET}        press, move with the button held, let go
//   {"keys": "cmd+shift+r"}               a key or chord, or a list of them in turn
//   {"type": "words"}                     types the text, key by key
//   {"paste": "words"}                    copies the text (as another application would)
//                                         and presses Command-V
//   {"double tap": "shift"}               taps a modifier twice: shift, command, control, option
//   {"bring forward": "Terminal"}         brings an application forward (name or bundle id)
//   {"close": "title"}                    closes the window or tab with that title
//   {"wait": 1.5}                         lets seconds pass
//   {"shot": "caption"}                   a picture of the screen with a caption
//
// A TARGET is a point [x, y] (screen points, origin top-left), "tile" or "tile N" (the
// body of the N-th tile, from 1), "tile N bubble M" or "bubble M" (the M-th bubble of the
// tile, from 1), "status item", "menu ITEM" (the item of the open menu whose title begins
// with ITEM), or the title an element on screen begins with (a tab, a row, a window).
//
// Chords name modifiers ("cmd", "command", "shift", "ctrl", "control", "opt", "option",
// "alt") and one key ("v", "return", "escape", "tab", "space", "delete", "left", ...),
// joined by "+".
//
// `parse` refuses the whole text at the first fault, with one line that names the line
// and column of a JSON syntax error, or the step (its number from 1 and its line) and
// what is wrong with it. A scenario is short by nature, and one that is not is refused
// before anything plays: a file of more than 1 MiB, more than 500 steps or 100 shots,
// waits that add up to more than an hour, more than 100 keys in one step, more than 1000
// characters typed in one step, or a caption of more than one line of 200 characters.
// Texts are taken as clean UTF-8 in NFC. Faults and step descriptions show the scenario's
// texts with control characters as escapes ("\n", "\u{1B}"), so they stay one line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/events.h"
#include "platform/gfx/Geometry.h"

namespace Scenario {

struct Target {
    enum class Kind { point, tile, bubble, statusItem, menuItem, titled };
    Kind kind = Kind::point;
    platform::gfx::Point point;
    int tile = 1;   // from 1
    int bubble = 1; // from 1
    std::string title;
    friend bool operator==(const Target&, const Target&) = default;
};

struct Chord {
    std::uint16_t keyCode = 0;
    platform::events::Flags flags = 0;
    std::string name; // as the scenario writes it: "ctrl+opt+p"
    friend bool operator==(const Chord&, const Chord&) = default;
};

inline constexpr std::uint64_t maxBytes = 1 << 20;
inline constexpr std::size_t maxSteps = 500;
inline constexpr std::size_t maxShots = 100;
inline constexpr double maxWaiting = 3600;    // seconds, all "wait" steps together
inline constexpr std::size_t maxKeys = 100;   // chords of one "keys" step
inline constexpr std::size_t maxTyped = 1000; // characters of one "type" step
inline constexpr std::size_t maxCaption = 200;

struct Step {
    enum class Kind {
        move,
        click,
        rightClick,
        drag,
        keys,
        type,
        paste,
        doubleTap,
        bringForward,
        close,
        wait,
        shot
    };
    Kind kind = Kind::wait;
    Target target;
    Target to;                            // drag
    int count = 1;                        // click
    std::vector<Chord> chords;            // keys
    platform::events::Flags modifier = 0; // double tap
    std::string text;                     // type, paste, bring forward, close, shot
    double seconds = 0;                   // wait
    int line = 0;                         // where the step begins in its file
    // The step in a few words, for captions and log headings.
    std::string describe() const;
};

struct Parsed {
    std::vector<Step> steps;
    // Empty when the text is a good scenario.
    std::string fault;
};

// `name` names the text in the fault line (its file).
Parsed parse(std::string_view text, const std::string& name);
// Reads and parses a file; a file that cannot be read is a fault too.
Parsed load(const std::string& path);

// A target in a few words ("tile 2 bubble 1", "the status item", "\"Inbox\"").
std::string describe(const Target& target);

// A chord such as "cmd+shift+r"; none when it is not one.
std::optional<Chord> chord(std::string_view text);

} // namespace Scenario
