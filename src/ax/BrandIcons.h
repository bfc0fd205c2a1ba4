#pragma once
// Brand keys and application kinds.
//
// From another application's name, bundle identifier and window title this
// answers which brand a place shows (its brand key, a short lowercase text
// such as "claude" or "codex", or a pack key "sv:<slug>" / "si:<slug>"), what
// kind of application it is (terminal, browser, messenger, Warp), which chat
// a messenger window shows by its title, and which picture stands for a
// brand key.
//
// Main thread only. The tables are constants; the picture cache only grows.

#include "platform/gfx/Image.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class BrandIcons {
  public:
    // Bundle identifier prefixes of terminals.
    static constexpr std::array<std::string_view, 7> terminalBundles = {
        "com.apple.terminal",   "com.googlecode.iterm2", "com.mitchellh.ghostty",  "dev.warp.warp",
        "net.kovidgoyal.kitty", "org.alacritty",         "com.github.wez.wezterm",
    };
    // Bundle identifier prefixes of host applications whose window titles name the page or assistant
    // shown: the browsers, then two editors.
    static constexpr std::array<std::string_view, 13> hostBundles = {
        "com.apple.safari",   "com.google.chrome",     "com.brave.browser",       "org.mozilla.firefox",
        "company.thebrowser", "com.microsoft.edgemac", "com.operasoftware.opera", "com.vivaldi.vivaldi",
        "com.browseros",      "com.kagi.kagimacos",    "app.zen-browser",         "com.microsoft.vscode",
        "dev.zed.zed",
    };
    // Whole bundle identifiers of messengers.
    static constexpr std::array<std::string_view, 10> messengerBundles = {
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
    static constexpr KeySet<11> agents = {{"openai", "grokbot", "gemini", "cursor", "grok", "codex",
                                           "copilot", "antigravity", "claude", "claudecode", "kimi"}};

    struct Keyword {
        std::string_view keyword;
        std::string_view key;
    };
    // Searched in the application's name and bundle identifier, in this order.
    static constexpr std::array<Keyword, 12> nameKeywords = {{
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
    static constexpr std::array<Keyword, 14> titleKeywords = {{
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

    // One-colour documents (64 × 64, view box 0 0 24 24, even-odd fill, the colour once as
    // "currentColor" on the root element) and full-colour documents, per brand key.
    static const std::map<std::string_view, std::string_view> svg;
    static const std::map<std::string_view, std::string_view> colorSVG;
    // The colour put in place of "currentColor"; keys without an entry get "#FFFFFF".
    static const std::map<std::string_view, std::string_view> fills;

    // The brand key of an application, or none. `title` is the text searched for title keywords.
    static std::optional<std::string> key(std::string_view appName,
                                          const std::optional<std::string>& bundleID, std::string_view title);

    static bool isTerminal(const std::optional<std::string>& bundleID);
    static bool isBrowser(const std::optional<std::string>& bundleID);
    static bool isMessenger(const std::optional<std::string>& bundleID);
    static bool isWarp(const std::optional<std::string>& bundleID);

    // How the titles of Slack, Kimi and Discord windows that show a chat end
    // ("general (Channel) - Acme - Slack", "Plan the launch - Kimi", "#general - Discord").
    static constexpr std::string_view slackTitleEnding = " - Slack";
    static constexpr std::string_view kimiTitleEnding = " - Kimi";
    static constexpr std::string_view discordTitleEnding = " - Discord";

    // The chat a Slack, Kimi or Discord window shows, read from its title alone.
    static std::optional<std::string> chatInTitle(std::string_view title,
                                                  const std::optional<std::string>& bundleID);

    // The picture of a brand key, resolved once per key and remembered.
    static std::optional<platform::gfx::Image> image(std::string_view key);
    // The key whose artwork a key shows: "claudecode" shows "claude".
    static std::string art(std::string_view key);

    // Empties the picture cache (tests point the resources elsewhere).
    static void resetForTesting();

  private:
    static std::map<std::string, std::optional<platform::gfx::Image>, std::less<>>& cache();
};
