#pragma once
// CommandLine: what ToviraTile does with its arguments. "--version" anywhere
// among them wins; otherwise "--help" asks for the usage, and any other
// argument is a mistake that the usage answers with exit status 2. The
// process serial number argument ("-psn_…") that the system may add when it
// launches the application is not the user's and is left alone.

#include <string>
#include <string_view>
#include <vector>

namespace CommandLine {

enum class Action { run, version, help, unknown };

struct Parsed {
    Action action = Action::run;
    // The first argument not understood (Action::unknown only).
    std::string offending;
};

Parsed parse(const std::vector<std::string_view>& arguments);

// The usage text, ending with a line feed.
std::string usage();

// The exit status of an action: 2 for an unknown argument, else 0.
int status(Action action);

} // namespace CommandLine
