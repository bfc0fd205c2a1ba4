#pragma once
// Application kinds, the keyword tables of brand keys and chat names in titles.
//
// From another application's bundle identifier and window title this answers
// what kind of application it is (terminal, browser, messenger, Warp) and
// which chat a messenger window shows by its title. The brand key itself and
// the pictures of brands are in brands/BrandIcons.h, beside the glyph packs
// whose names tables the key consults.
//
// The tables are constants; every function is pure.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace BrandIcons {

// Bundle identifier prefixes of terminals.
inline constexpr std::array<std::string_view, 7> terminalBundles = {
    "com.apple.terminal",   "com.googlecode.iterm2", "com.mitchellh.ghostty",  "dev.warp.warp",
    "net.kovidgoyal.kitty", "org.alacritty",         "com.github.wez.wezterm",
};
// Bundle identifier prefixes of host applications whose window titles name the page or assistant
// shown: the browsers, then two editors.
inline constexpr std::array<std::string_view, 13> hostBundles = {
    "com.apple.safari",   "com.google.chrome",     "com.brave.browser",       "org.mozilla.firefox",
    "company.thebrowser", "com.microsoft.edgemac", "com.operasoftware.opera", "com.vivaldi.vivaldi",
    "com.browseros",      "com.kagi.kagimacos",    "app.zen-browser",         "com.microsoft.vscode",
    "dev.zed.zed",
};
// Whole bundle identifiers of messengers.
inline constexpr std::array<std::string_view, 10> messengerBundles = {
    "com.tinyspeck.slackmacgap",
    "ru.keepcoder.telegram",
    "org.telegram.desktop",
    "com.hnc.discord",
    "net.whatsapp.whatsapp",
    "org.whispersystems.signal-desktop",
    "com.viber.osx",
    "com.tencent.xinwechat",
    "com.apple.mobilesms",
    "com.microsoft.teams2",
};

template <std::size_t N> struct KeySet {
    std::array<std::string_view, N> keys;
    constexpr bool contains(std::string_view key) const {
        for (auto k : keys)
            if (k == key) return true;
        return false;
    }
};
// The brand keys that stand for AI assistants.
inline constexpr KeySet<11> agents = {{"openai", "grokbot", "gemini", "cursor", "grok", "codex", "copilot",
                                       "antigravity", "claude", "claudecode", "kimi"}};

struct Keyword {
    std::string_view keyword;
    std::string_view key;
};
// Searched in the application's name and bundle identifier, in this order.
inline constexpr std::array<Keyword, 12> nameKeywords = {{
    {"antigravity", "antigravity"},
    {"codex", "codex"},
    {"chatgpt", "openai"},
    {"openai", "openai"},
    {"gemini", "gemini"},
    {"kimi", "kimi"},
    {"moonshot", "kimi"},
    {"cursor", "cursor"},
    {"grok", "grok"},
    {"copilot", "copilot"},
    {"claude", "claude"},
    {"djay", "djay"},
}};
// Searched in the name, bundle identifier and title of terminals and host applications, in this order.
inline constexpr std::array<Keyword, 14> titleKeywords = {{
    {"claude code", "claudecode"},
    {"\u2733", "claudecode"},
    {"\u25D0", "claudecode"},
    {"\u25D3", "claudecode"},
    {"\u25D1", "claudecode"},
    {"\u25D2", "claudecode"},
    {"\u25C7 ready", "gemini"},
    {"gemini", "gemini"},
    {"claude", "claude"},
    {"codex", "codex"},
    {"chatgpt", "openai"},
    {"kimi", "kimi"},
    {"grok", "grok"},
    {"copilot", "copilot"},
}};

// Bundle identifier prefixes of the browsers above that are built on Chromium.
inline constexpr std::array<std::string_view, 7> chromiumBundles = {
    "com.google.chrome",       "com.brave.browser",   "company.thebrowser", "com.microsoft.edgemac",
    "com.operasoftware.opera", "com.vivaldi.vivaldi", "com.browseros",
};

bool isTerminal(const std::optional<std::string>& bundleID);
bool isBrowser(const std::optional<std::string>& bundleID);
// A browser built on Chromium: its page opens to accessibility only when asked.
bool isChromium(const std::optional<std::string>& bundleID);
bool isMessenger(const std::optional<std::string>& bundleID);
bool isWarp(const std::optional<std::string>& bundleID);

// How the titles of Slack, Kimi and Discord windows that show a chat end
// ("general (Channel) - Acme - Slack", "Plan the launch - Kimi", "#general - Discord").
inline constexpr std::string_view slackTitleEnding = " - Slack";
inline constexpr std::string_view kimiTitleEnding = " - Kimi";
inline constexpr std::string_view discordTitleEnding = " - Discord";

// The chat a Slack, Kimi or Discord window shows, read from its title alone.
std::optional<std::string> chatInTitle(std::string_view title, const std::optional<std::string>& bundleID);

// A bundle identifier lowercased, empty for none.
std::string lowercasedID(const std::optional<std::string>& bundleID);
// Whether a bundle identifier (lowercased) starts with one of the prefixes of a table.
template <std::size_t N>
bool startsWithAny(const std::optional<std::string>& bundleID,
                   const std::array<std::string_view, N>& prefixes) {
    const std::string id = lowercasedID(bundleID);
    for (auto p : prefixes)
        if (id.starts_with(p)) return true;
    return false;
}

} // namespace BrandIcons
