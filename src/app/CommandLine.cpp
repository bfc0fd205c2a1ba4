/*
 * Turns the argument list into an action and the options of a run. parse walks the arguments once
 * from left to right; valueSlot tells it which options take a value and where that value goes, and
 * mistake builds the result that ends the walk at the first problem. Nothing is printed or opened
 * here, so file and folder names come out unchecked.
 */
#include "app/CommandLine.h"

#include "app/Version.h"

namespace CommandLine {

namespace {

// Starts from a fresh Parsed, so the options read before the mistake, and an earlier "--help", are
// dropped.
Parsed mistake(std::string_view argument, std::string problem) {
    Parsed parsed;
    parsed.action = Action::unknown;
    parsed.offending = std::string(argument);
    parsed.problem = std::move(problem);
    return parsed;
}

// The option's slot for its value; none for an option without a value.
std::optional<std::string>* valueSlot(Options& options, std::string_view name) {
    // The pointer leads into the caller's Options, so it is good only while that object lives. An
    // option given twice keeps its last value, because the slot is simply assigned again.
    if (name == "--scenario") return &options.scenario;
    if (name == "--desktop") return &options.desktop;
    if (name == "--out") return &options.out;
    if (name == "--home") return &options.home;
    return nullptr;
}

} // namespace

Parsed parse(const std::vector<std::string_view>& arguments) {
    if (Version::asked(arguments)) return {Action::version, {}, {}, {}};
    Parsed parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument.starts_with("-psn_")) continue;
        if (argument == "--help") {
            if (parsed.action == Action::run) parsed.action = Action::help;
            continue;
        }
        if (argument == "--tour") {
            parsed.options.tour = true;
            continue;
        }
        if (argument == "--verbose") {
            parsed.options.verbose = true;
            continue;
        }
        // Without a '=' the name is the whole argument. Only the first '=' splits: "--out=a=b"
        // gives the name "--out" and the value "a=b". "--tour=x" matches neither the flag above
        // nor a slot, so it ends as an unknown option.
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        if (auto* slot = valueSlot(parsed.options, name)) {
            std::string_view value;
            if (equals != std::string_view::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                // The next argument is taken whatever it looks like, and the index moves past it:
                // in "--out --tour" the folder is named "--tour" and no tour is asked for.
                value = arguments[++i];
            } else {
                return mistake(argument, "option \"" + std::string(name) + "\" needs a value");
            }
            // Catches both "--out=" and an empty argument after "--out".
            if (value.empty()) return mistake(argument, "option \"" + std::string(name) + "\" needs a value");
            *slot = std::string(value);
            continue;
        }
        // A mistake anywhere makes the whole line a mistake, even after "--help".
        return mistake(argument, "unknown option \"" + std::string(argument) + "\"");
    }
    return parsed;
}

std::string usage() {
    return "usage: ToviraTile [--tour] [--scenario FILE] [--desktop FILE] [--out DIR] [--home DIR] "
           "[--verbose]\n"
           "       ToviraTile [--version | --help]\n"
           "  --tour           play the built-in tour on the simulated desktop and write its pictures\n"
           "                   (also what happens when there is no display)\n"
           "  --scenario FILE  play the steps of FILE (a JSON list) instead of the built-in tour\n"
           "  --desktop FILE   run on the desktop described in FILE instead of the built-in demo desktop\n"
           "  --out DIR        where the tour writes its pictures and index.html (default ./tovira-tour);\n"
           "                   a folder ToviraTile did not write is refused unless it is empty\n"
           "  --home DIR       where the run keeps its user defaults, kept from run to run\n"
           "                   (default: a new home in the output folder at each run)\n"
           "  --verbose        show Tovira's log on standard error\n"
           "  --version        print the version and build number, then exit\n"
           "  --help           print this help, then exit\n";
}

int status(Action action) {
    return action == Action::unknown ? 2 : 0;
}

} // namespace CommandLine
