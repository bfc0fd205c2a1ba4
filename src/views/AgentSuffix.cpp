/*
 * Tests agent and separator pairs against the end of the title, byte for byte, and returns at the
 * first match that leaves a name.
 */
#include "views/AgentSuffix.h"

#include "platform/text/Text.h"

AgentSuffix::Split AgentSuffix::split(std::string_view title) {
    for (const Agent& agent : agents) {
        for (std::string_view separator : separators) {
            const std::size_t length = separator.size() + agent.name.size();
            // Sizes are unsigned, so a title shorter than the suffix would wrap the subtraction
            // below.
            if (title.size() < length) continue;
            const std::string_view tail = title.substr(title.size() - length);
            if (tail.substr(0, separator.size()) != separator || tail.substr(separator.size()) != agent.name)
                continue;
            const std::string_view rest =
                platform::text::trim(title.substr(0, title.size() - length), platform::text::blanks);
            // For " - Codex" nothing is left, so the search goes on and the title comes back
            // whole.
            if (rest.empty()) continue;
            return {std::string(rest), std::string(agent.key), std::string(agent.name)};
        }
    }
    return {std::string(title), std::nullopt, std::nullopt};
}
