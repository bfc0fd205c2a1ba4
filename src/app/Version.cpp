/*
 * Gives the version strings fixed at compile time, the text line made from them, and the test for
 * its flag.
 */
#include "app/Version.h"

#include <algorithm>

namespace Version {

std::string_view shortVersion() {
    return TOVIRA_SHORT_VERSION;
}

std::string_view buildNumber() {
    return TOVIRA_BUILD_NUMBER;
}

// An empty version with build "42" gives "dev 42" and a line feed.
std::string line(std::string_view shortVersion, std::string_view buildNumber) {
    std::string out(shortVersion.empty() ? std::string_view("dev") : shortVersion);
    out += ' ';
    out += buildNumber.empty() ? std::string_view("-") : buildNumber;
    out += '\n';
    return out;
}

bool asked(const std::vector<std::string_view>& arguments) {
    return std::find(arguments.begin(), arguments.end(), "--version") != arguments.end();
}

} // namespace Version
