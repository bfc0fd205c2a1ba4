#pragma once
// The version this binary was built with and the line "--version" prints.

#include <string>
#include <string_view>
#include <vector>

namespace Version {

// The short version and build number this binary was built with, as the
// build set them (either may be empty).
std::string_view shortVersion();
std::string_view buildNumber();

// The line "--version" prints: short version, one space, build number, line
// feed; "dev" and "-" stand for a value the build did not set.
std::string line(std::string_view shortVersion, std::string_view buildNumber);

// True when any argument equals "--version".
bool asked(const std::vector<std::string_view>& arguments);

} // namespace Version
