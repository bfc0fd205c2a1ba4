#pragma once
// The direction of includes in src/: a folder includes only itself and the
// folders listed before it in src/layers.txt, and nothing outside
// src/platform includes the simulated desktop (platform/sim). Inside
// src/platform the parts keep the order of src/platform/layers.txt.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace includecheck {

// A line that includes a file by a quoted path; the path is the first group.
inline const std::regex& quotedInclude() {
    static const std::regex pattern(R"re(^\s*#\s*include\s*"([^"]+)")re");
    return pattern;
}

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

// Every .h, .cpp and .inc file under `folder`, sorted.
inline std::vector<std::filesystem::path> sourceFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const auto ext = entry.path().extension();
        if (ext == ".h" || ext == ".cpp" || ext == ".inc") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Calls `take(line number, included path)` for each quoted include of the file at `path`.
template <typename Take> void forEachInclude(const std::filesystem::path& path, Take take) {
    const std::regex& includeLine = quotedInclude();
    std::ifstream in(path);
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        std::smatch m;
        if (std::regex_search(text, m, includeLine)) take(number, std::string(m[1]));
    }
}

// Every quoted include of every .h, .cpp and .inc file under `root` that breaks the rules.
// A file directly in `root` (main.cpp) sits above every folder.
inline std::vector<Violation> check(const std::filesystem::path& root,
                                    const std::vector<std::string>& layers) {
    namespace fs = std::filesystem;
    auto rank = [&](const std::string& folder) -> int {
        auto it = std::find(layers.begin(), layers.end(), folder);
        return it == layers.end() ? -1 : static_cast<int>(it - layers.begin());
    };
    std::vector<Violation> found;
    const std::vector<fs::path> files = sourceFiles(root);
    for (const auto& path : files) {
        const std::string relative = fs::relative(path, root).generic_string();
        const auto slash = relative.find('/');
        const std::string folder = slash == std::string::npos ? "" : relative.substr(0, slash);
        const int own = folder.empty() ? static_cast<int>(layers.size()) : rank(folder);
        const bool inPlatform = folder == "platform";
        forEachInclude(path, [&](int number, const std::string& included) {
            const auto cut = included.find('/');
            if (cut == std::string::npos) {
                found.push_back({relative, number, included, "an include path names its folder"});
                return;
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
        });
    }
    return found;
}

// The order inside one folder, bottom-up: one level a line, "#" starts a comment. The names on
// one line sit side by side and include none of each other. A name is a subfolder ("loop"),
// or a file without its extension ("log" stands for log.h and log.cpp; "text/Utf8" for one
// header of a subfolder that sits apart from the rest of it).
using Levels = std::vector<std::vector<std::string>>;

inline Levels readLevels(const std::filesystem::path& file) {
    Levels levels;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::vector<std::string> names;
        for (std::string name; words >> name;)
            names.push_back(name);
        if (!names.empty()) levels.push_back(std::move(names));
    }
    return levels;
}

// The includes inside `root`/`folder` that break its order: a file includes "folder/..." only
// when the included file has its own name or a name on a lower level. Every file of the folder
// must have a name (the longest that covers it), and every name must cover a file.
inline std::vector<Violation> checkInside(const std::filesystem::path& root, const std::string& folder,
                                          const Levels& levels) {
    namespace fs = std::filesystem;
    struct Place {
        std::string name;
        int level = -1;
    };
    // The name and level of a path relative to the folder ("text/Utf8.h"), or level -1.
    auto place = [&](const std::string& path) {
        const auto dot = path.rfind('.');
        const std::string stem =
            dot == std::string::npos || path.find('/', dot) != std::string::npos ? path : path.substr(0, dot);
        Place best;
        for (std::size_t level = 0; level < levels.size(); ++level)
            for (const auto& name : levels[level]) {
                const bool covers = stem == name || stem.rfind(name + "/", 0) == 0;
                if (covers && name.size() > best.name.size()) best = {name, static_cast<int>(level)};
            }
        return best;
    };
    const std::string prefix = folder + "/";
    const fs::path base = root / folder;
    std::vector<Violation> found;
    const std::vector<fs::path> files = sourceFiles(base);
    std::vector<std::string> used;
    for (const auto& path : files) {
        const std::string inner = fs::relative(path, base).generic_string();
        const std::string relative = prefix + inner;
        const Place own = place(inner);
        if (own.level < 0) {
            found.push_back({relative, 0, "", "the file has no place in " + prefix + "layers.txt"});
            continue;
        }
        used.push_back(own.name);
        forEachInclude(path, [&](int number, const std::string& included) {
            if (included.rfind(prefix, 0) != 0) return;
            const Place theirs = place(included.substr(prefix.size()));
            if (theirs.level < 0) {
                found.push_back({relative, number, included, "it has no place in " + prefix + "layers.txt"});
            } else if (theirs.level > own.level) {
                found.push_back(
                    {relative, number, included, "\"" + theirs.name + "\" lies above \"" + own.name + "\""});
            } else if (theirs.level == own.level && theirs.name != own.name) {
                found.push_back({relative, number, included,
                                 "\"" + theirs.name + "\" and \"" + own.name + "\" sit side by side"});
            }
        });
    }
    for (const auto& level : levels)
        for (const auto& name : level)
            if (std::find(used.begin(), used.end(), name) == used.end())
                found.push_back({prefix + "layers.txt", 0, name, "the name covers no file"});
    return found;
}

inline std::string describe(const std::vector<Violation>& violations) {
    std::ostringstream out;
    for (const auto& v : violations)
        out << v.file << ":" << v.line << ": includes \"" << v.included << "\": " << v.why << "\n";
    return out.str();
}

} // namespace includecheck
