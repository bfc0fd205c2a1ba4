/*
 * Joins the "applications" arrays of the named fixtures into one JSON document, in the order of
 * the names, and adds a Finder entry last. The text then goes through Desktop::fromJSON, and
 * installing the result is left to the caller.
 */
#pragma once
// One simulated desktop holding the applications of several fixture desktops
// (tests/fixtures/desktops/<name>.json), with Finder in front.

#include "platform/sim/Desktop.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace merged {

// Finder's process: the application in front of a merged desktop.
inline constexpr platform::Pid finder = 690;

// A file that can't be opened gives an empty string, on which the parse in desktop() throws.
inline std::string fixture(const std::string& name) {
    std::ifstream in(std::string(TOVIRA_FIXTURES) + "/desktops/" + name + ".json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::shared_ptr<platform::sim::Desktop> desktop(const std::vector<std::string>& names) {
    nlohmann::json all = {{"front", "com.apple.finder"}, {"applications", nlohmann::json::array()}};
    // Only "applications" is carried over, entry by entry and unchanged, so pids must differ
    // between the chosen fixtures and from Finder's 690.
    for (const auto& name : names) {
        const nlohmann::json one = nlohmann::json::parse(fixture(name));
        for (const auto& app : one.at("applications"))
            all["applications"].push_back(app);
    }
    all["applications"].push_back({{"pid", finder},
                                   {"bundleID", "com.apple.finder"},
                                   {"name", "Finder"},
                                   {"windows",
                                    {{{"id", "finder.window"},
                                      {"role", "AXWindow"},
                                      {"title", "Desktop"},
                                      {"frame", {1600, 900, 200, 100}}}}}});
    return platform::sim::Desktop::fromJSON(all.dump());
}

} // namespace merged
