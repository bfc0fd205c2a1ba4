#include "app/CommandLine.h"

#include "app/Version.h"

namespace CommandLine {

Parsed parse(const std::vector<std::string_view>& arguments) {
    if (Version::asked(arguments)) return {Action::version, {}};
    Parsed parsed;
    for (std::string_view argument : arguments) {
        if (argument.starts_with("-psn_")) continue;
        if (argument == "--help") {
            if (parsed.action == Action::run) parsed.action = Action::help;
            continue;
        }
        // A mistake anywhere makes the whole line a mistake, even after "--help".
        return {Action::unknown, std::string(argument)};
    }
    return parsed;
}

std::string usage() {
    return "usage: ToviraTile [--version | --help]\n"
           "  --version  print the version and build number, then exit\n"
           "  --help     print this help, then exit\n";
}

int status(Action action) {
    return action == Action::unknown ? 2 : 0;
}

} // namespace CommandLine
