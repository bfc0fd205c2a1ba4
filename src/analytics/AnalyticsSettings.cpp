// The analytics settings this program was built with (CMake cache variables
// TOVIRA_ANALYTICS_ENDPOINT, TOVIRA_ANALYTICS_KEY, TOVIRA_ANALYTICS_OWNERS;
// all empty by default).

#include "analytics/Analytics.h"

#include "platform/log.h"

#include <algorithm>
#include <cctype>

namespace Analytics {

namespace {

#include "analytics/AnalyticsBuild.inc"

bool isDigest(const std::string& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

} // namespace

Settings Settings::fromBuild() {
    Settings settings;
    settings.endpoint = buildEndpoint;
    settings.projectKey = buildProjectKey;
    // The owners' digests: separated by commas, semicolons or white space.
    std::string owners = buildOwners, word;
    bool skipped = false;
    auto take = [&] {
        if (word.empty()) return;
        if (isDigest(word))
            settings.ownerMachines.insert(word);
        else
            skipped = true;
        word.clear();
    };
    for (char c : owners) {
        if (c == ',' || c == ';' || std::isspace(static_cast<unsigned char>(c)))
            take();
        else
            word += c;
    }
    take();
    if (skipped) tileLog.log("analytics: an owner entry of the build is not a SHA-256 digest and is ignored");
    return settings;
}

} // namespace Analytics
