#pragma once
// The direction of includes in src/: a folder includes only itself and the
// folders listed before it in src/layers.txt, and nothing outside
// src/platform includes the simulated desktop (platform/sim).

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace includecheck {

// The folder names of a layers list, bottom-up: one per line, "#" starts a comment.
inline std::vector<std::string> readLayers(const std::filesystem::path& file) {
    std::vector<std::string> layers;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        line.erase(std::remove_if(line.begin(), line.end(), [](unsigned char c) { return std::isspace(c); }),
                   line.end());
        if (!line.empty()) layers.push_back(line);
    }
    return layers;
}

struct Violation {
    std::string file; // relative to the source root
    int line = 0;
    std::string included;
    std::string why;
};

// Every quoted include of every .h, .cpp and .inc file under `root` that breaks the rules.
// A file directly in `root` (main.cpp) sits above every folder.
inline std::vector<Violation> check(const std::filesystem::path& root,
                                    const std::vector<std::string>& layers) {
    namespace fs = std::filesystem;
    auto rank = [&](const std::string& folder) -> int {
        auto it = std::find(layers.begin(), layers.end(), folder);
        return it == layers.end() ? -1 : static_cast<int>(it - layers.begin());
    };
    static const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Violation> found;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const auto ext = entry.path().extension();
        if (ext == ".h" || ext == ".cpp" || ext == ".inc") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        const std::string relative = fs::relative(path, root).generic_string();
        const auto slash = relative.find('/');
        const std::string folder = slash == std::string::npos ? "" : relative.substr(0, slash);
        const int own = folder.empty() ? static_cast<int>(layers.size()) : rank(folder);
        const bool inPlatform = folder == "platform";
        std::ifstream in(path);
        std::string text;
        int number = 0;
        while (std::getline(in, text)) {
            ++number;
            std::smatch m;
            if (!std::regex_search(text, m, includeLine)) continue;
            const std::string included = m[1];
            const auto cut = included.find('/');
            if (cut == std::string::npos) {
                found.push_back({relative, number, included, "an include path names its folder"});
                continue;
            }
            const std::string target = included.substr(0, cut);
            const int theirs = rank(target);
            if (own < 0) {
                found.push_back({relative, number, included,
                                 "the file's folder \"" + folder + "\" is not in the layers list"});
            } else if (theirs < 0) {
                found.push_back({relative, number, included, "\"" + target + "\" is not in the layers list"});
            } else if (theirs > own) {
                found.push_back(
                    {relative, number, included, "\"" + target + "\" lies above \"" + folder + "\""});
            } else if (!inPlatform && included.rfind("platform/sim/", 0) == 0) {
                found.push_back(
                    {relative, number, included, "only the platform may include the simulated desktop"});
            }
        }
    }
    return found;
}

inline std::string describe(const std::vector<Violation>& violations) {
    std::ostringstream out;
    for (const auto& v : violations)
        out << v.file << ":" << v.line << ": includes \"" << v.included << "\": " << v.why << "\n";
    return out.str();
}

} // namespace includecheck
