#pragma once
// CommandLine: what ToviraTile does with its arguments. "--version" anywhere
// among them wins; otherwise "--help" asks for the usage, and any other
// argument it does not know is a mistake that the usage answers with exit
// status 2. The process serial number argument ("-psn_…") that the system may
// add when it launches the application is not the user's and is left alone.
//
// The options of a run on this platform's demo desktop: "--tour" plays the
// scripted tour instead of opening the live window, "--scenario FILE" plays a
// person's own steps (a tour too), "--desktop FILE" runs on another desktop
// description, "--out DIR" is where the tour writes its pictures, "--home DIR"
// where the run keeps its user defaults (default: a new home in the output
// folder at each run). Each
// option that takes a value takes the next argument, or "--name=value".
// "--verbose" shows the product's log on standard error as it is written.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CommandLine {

enum class Action { run, version, help, unknown };

// How a run goes (Action::run).
struct Options {
    bool tour = false;
    bool verbose = false;
    std::optional<std::string> scenario;
    std::optional<std::string> desktop;
    std::optional<std::string> out;
    std::optional<std::string> home;
    friend bool operator==(const Options&, const Options&) = default;
};

struct Parsed {
    Action action = Action::run;
    // The first argument not understood (Action::unknown only).
    std::string offending;
    // What was wrong with it, one line without the program's name (Action::unknown only).
    std::string problem;
    Options options;
};

Parsed parse(const std::vector<std::string_view>& arguments);

// The usage text, ending with a line feed.
std::string usage();

// The exit status of an action: 2 for an unknown argument, else 0.
int status(Action action);

} // namespace CommandLine
