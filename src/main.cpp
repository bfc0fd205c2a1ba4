#include "app/CommandLine.h"
#include "app/Version.h"
#include "demo/DemoRun.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// What LeakSanitizer leaves out of its report in a sanitizer build of the program (it reads
// this at exit; an ordinary build never calls it): the caches fontconfig, Xlib, SDL2 and D-Bus
// keep for the life of the process and never free, which text drawing and the live window fill.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libX11.so\nleak:libSDL2-2.0.so\nleak:libdbus-1.so\n";
}

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const CommandLine::Parsed parsed = CommandLine::parse(arguments);
    switch (parsed.action) {
    case CommandLine::Action::version: {
        const std::string text = Version::line(Version::shortVersion(), Version::buildNumber());
        std::fwrite(text.data(), 1, text.size(), stdout);
        break;
    }
    case CommandLine::Action::help: {
        const std::string text = CommandLine::usage();
        std::fwrite(text.data(), 1, text.size(), stdout);
        break;
    }
    case CommandLine::Action::unknown: {
        const std::string text = "ToviraTile: " + parsed.problem + "\n" + CommandLine::usage();
        std::fwrite(text.data(), 1, text.size(), stderr);
        break;
    }
    case CommandLine::Action::run:
        // The application on this platform's simulated desktop: a live window, or the tour.
        return DemoRun::main(parsed.options);
    }
    return CommandLine::status(parsed.action);
}
