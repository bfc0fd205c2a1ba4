#include "views/AgentSuffix.h"

namespace {

std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

AgentSuffix::Split AgentSuffix::split(std::string_view title) {
    for (const Agent& agent : agents) {
        for (std::string_view separator : separators) {
            const std::size_t length = separator.size() + agent.name.size();
            if (title.size() < length) continue;
            const std::string_view tail = title.substr(title.size() - length);
            if (tail.substr(0, separator.size()) != separator || tail.substr(separator.size()) != agent.name)
                continue;
            const std::string_view rest = trimBlanks(title.substr(0, title.size() - length));
            if (rest.empty()) continue;
            return {std::string(rest), std::string(agent.key), std::string(agent.name)};
        }
    }
    return {std::string(title), std::nullopt, std::nullopt};
}
