#pragma once
// AgentSuffix: the assistant names that chat windows put at the end of their
// titles ("Fix parser - Claude Code"), and the split that takes one off a
// tile's name for the status menu.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace AgentSuffix {

struct Agent {
    std::string_view name; // as it stands in a title
    std::string_view key;  // the brand key
};

// Searched in this order: "Claude Code" before "Claude", so the longer name wins.
inline constexpr std::array<Agent, 10> agents = {{
    {"Claude Code", "claudecode"},
    {"Codex", "codex"},
    {"ChatGPT", "openai"},
    {"Gemini", "gemini"},
    {"Cursor", "cursor"},
    {"Kimi", "kimi"},
    {"Grok", "grok"},
    {"Copilot", "copilot"},
    {"Antigravity", "antigravity"},
    {"Claude", "claude"},
}};

// What may stand between a title and an agent name: hyphen-minus, en dash, em dash, middle dot
// and vertical bar, each with a space on both sides.
inline constexpr std::array<std::string_view, 5> separators = {" - ", " \u2013 ", " \u2014 ", " \u00b7 ",
                                                               " | "};

struct Split {
    std::string name;
    std::optional<std::string> agent;     // the matched agent's key
    std::optional<std::string> agentName; // the matched agent's name
    bool operator==(const Split&) const = default;
};

// The title without the first suffix (in table order, then separator order) it ends with,
// trimmed of spaces and tabs; a suffix that would leave nothing does not count. No match:
// the title unchanged. Case-sensitive; "blanks" are the Unicode space separators and tab.
Split split(std::string_view title);

} // namespace AgentSuffix
