/*
 * Classifies an application by its bundle identifier and takes the chat's name out of a
 * messenger's window title. Every test lowercases the identifier first, because the tables are
 * written in lower case; an absent identifier becomes empty text and matches nothing.
 */
#include "ax/AppKinds.h"

#include "platform/text/Regex.h"
#include "platform/text/Text.h"

namespace text = platform::text;

std::string BrandIcons::lowercasedID(const std::optional<std::string>& bundleID) {
    return text::lowercased(bundleID.value_or(""));
}

bool BrandIcons::isTerminal(const std::optional<std::string>& bundleID) {
    return startsWithAny(bundleID, terminalBundles);
}

bool BrandIcons::isBrowser(const std::optional<std::string>& bundleID) {
    std::string id = lowercasedID(bundleID);
    // The host table also lists two editors, which are passed over here by their table entries.
    for (auto p : hostBundles)
        if (p != "com.microsoft.vscode" && p != "dev.zed.zed" && text::hasPrefix(id, p)) return true;
    return false;
}

bool BrandIcons::isChromium(const std::optional<std::string>& bundleID) {
    return startsWithAny(bundleID, chromiumBundles);
}

bool BrandIcons::isMessenger(const std::optional<std::string>& bundleID) {
    std::string id = lowercasedID(bundleID);
    // Messengers are compared whole, so an identifier that merely begins with one of these does
    // not count.
    for (auto m : messengerBundles)
        if (text::equals(id, m)) return true;
    return false;
}

bool BrandIcons::isWarp(const std::optional<std::string>& bundleID) {
    return text::hasPrefix(lowercasedID(bundleID), "dev.warp.warp");
}

std::optional<std::string> BrandIcons::chatInTitle(std::string_view title,
                                                   const std::optional<std::string>& bundleID) {
    std::string id = lowercasedID(bundleID);
    if (id == "com.tinyspeck.slackmacgap") {
        if (!text::hasSuffix(title, slackTitleEnding)) return std::nullopt;
        // Compiled once, on first use. The name is what precedes the first marker: "general
        // (Channel) - Acme - Slack" gives "general".
        static const text::Regex marker{R"( \((?:DM|Channel|Group DM|Private channel)\) - )"};
        auto match = marker.firstMatch(title);
        if (!match) return std::nullopt;
        return std::string(title.substr(0, match->begin()));
    }
    if (id == "com.moonshot.kimichat") {
        static const std::size_t endingLength = text::graphemeCount(kimiTitleEnding);
        // A title that is nothing but the ending has no chat name.
        if (!text::hasSuffix(title, kimiTitleEnding) || text::graphemeCount(title) <= endingLength)
            return std::nullopt;
        return std::string(text::dropGraphemeSuffix(title, endingLength));
    }
    if (id == "com.hnc.discord") {
        if (!text::hasSuffix(title, discordTitleEnding)) return std::nullopt;
        std::string_view name = text::dropGraphemeSuffix(title, text::graphemeCount(discordTitleEnding));
        // A direct chat loses its "@", while "#general" keeps its sign.
        if (text::hasPrefix(name, "@")) name.remove_prefix(1);
        return std::string(name);
    }
    return std::nullopt;
}
