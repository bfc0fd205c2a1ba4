#include "app/Version.h"

#include <algorithm>

namespace Version {

std::string shortVersion() {
    std::string_view v = TOVIRA_SHORT_VERSION;
    return v.empty() ? "dev" : std::string(v);
}

std::string buildNumber() {
    std::string_view b = TOVIRA_BUILD_NUMBER;
    return b.empty() ? "-" : std::string(b);
}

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
