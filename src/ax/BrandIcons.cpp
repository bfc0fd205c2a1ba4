/*
 * Decides which brand an application or its window stands for, and supplies that brand's picture.
 * `key` tries keyword tables before the icon packs and returns a short key; `image` turns a key
 * into a picture through the cache, then either a pack or the bundled file and the SVG documents.
 * The "sv:" and "si:" prefixes that `key` writes are what `image` reads to pick the pack, so both
 * must change together. The cache is shared by the whole process and has no lock, so calls that
 * touch it must not run at the same time.
 */
#include "ax/BrandIcons.h"

#include "platform/files.h"
#include "platform/gfx/Svg.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"
#include "views/SimpleIcons.h"
#include "views/SVGLogos.h"

namespace text = platform::text;
using platform::gfx::Image;

namespace {

// The endings include their spaces and dash, so a title that simply ends in the word "Slack" is
// not taken for a chat window.
constexpr std::string_view suffixSlack = " - Slack";
constexpr std::string_view suffixKimi = " - Kimi";
constexpr std::string_view suffixDiscord = " - Discord";

// No identifier becomes empty text, which starts with none of the prefixes and equals no
// messenger.
std::string lowerID(const std::optional<std::string>& bundleID) {
    return text::lowercased(bundleID.value_or(""));
}

// Expects an identifier that is already lowercased; the callers here pass it through `lowerID`.
template <std::size_t N>
bool startsWithAny(std::string_view id, const std::array<std::string_view, N>& prefixes) {
    for (auto p : prefixes)
        if (text::hasPrefix(id, p)) return true;
    return false;
}

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty: it would be found at every position and the loop would
// not end.
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// Brand pictures made from documents are drawn at this many pixels per point, so that they stay
// sharp where a mark is shown large.
constexpr double documentScale = 4;

} // namespace

// Our own simple marks in the brands' colours; the assistants' artwork proper is the bundle's
// "Marks" pictures, which are preferred.
const std::map<std::string_view, std::string_view>
    BrandIcons::svg =
        {
            {"openai",
             R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 24 24" fill-rule="evenodd" fill="currentColor"><path d="M12 2 20.66 7 20.66 17 12 22 3.34 17 3.34 7Z M12 6 17.2 9 17.2 15 12 18 6.8 15 6.8 9Z"/></svg>)svg"},
            {"grokbot",
             R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 24 24" fill-rule="evenodd" fill="currentColor"><path d="M12 3A9 9 0 1 0 12 21A9 9 0 1 0 12 3Z M12 5.5A6.5 6.5 0 1 1 12 18.5A6.5 6.5 0 1 1 12 5.5Z"/><path d="M6 17.2 16.8 6.4 17.6 7.2 6.8 18Z"/></svg>)svg"},
            {"gemini",
             R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 24 24" fill-rule="evenodd" fill="currentColor"><path d="M12 2C12.6 7.4 16.6 11.4 22 12C16.6 12.6 12.6 16.6 12 22C11.4 16.6 7.4 12.6 2 12C7.4 11.4 11.4 7.4 12 2Z"/></svg>)svg"},
            {"cursor",
             R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 24 24" fill-rule="evenodd" fill="currentColor"><path d="M12 2 21 7 21 17 12 22 3 17 3 7Z M12 6.5 17 15.5H7Z"/></svg>)svg"},
            {"grok",
             R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 24 24" fill-rule="evenodd" fill="currentColor"><path d="M5 19 17.5 3H20L7.5 19Z M4 9.5 9 14.5 7.8 16 4 12.2Z"/></svg>)svg"},
            {"codex",
             R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 24 24" fill-rule="evenodd" fill="currentColor"><path d="M6 3H18A3 3 0 0 1 21 6V18A3 3 0 0 1 18 21H6A3 3 0 0 1 3 18V6A3 3 0 0 1 6 3Z M7 8.5 8.4 7.1 13.3 12 8.4 16.9 7 15.5 10.5 12Z M13 15.5H17.5V17.5H13Z"/></svg>)svg"},
            {"copilot",
             R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 24 24" fill-rule="evenodd" fill="currentColor"><path d="M4 9C4 6 7 4 12 4S20 6 20 9V15C20 18 16.5 20 12 20S4 18 4 15Z M8.5 10.5A1.5 1.5 0 1 0 8.5 13.5A1.5 1.5 0 1 0 8.5 10.5Z M15.5 10.5A1.5 1.5 0 1 0 15.5 13.5A1.5 1.5 0 1 0 15.5 10.5Z"/></svg>)svg"},
            {"antigravity",
             R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 24 24" fill-rule="evenodd" fill="currentColor"><path d="M3 20 10.5 4H13.5L21 20H17.5L12 8.2 6.5 20Z"/></svg>)svg"},
            {"claude",
             R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 24 24" fill-rule="evenodd" fill="currentColor"><rect x="11" y="2" width="2" height="20" rx="1"/><rect x="11" y="2" width="2" height="20" rx="1" transform="rotate(45 12 12)"/><rect x="11" y="2" width="2" height="20" rx="1" transform="rotate(90 12 12)"/><rect x="11" y="2" width="2" height="20" rx="1" transform="rotate(135 12 12)"/></svg>)svg"},
};

// These documents carry their own colours and are drawn as they stand. `image` looks here before
// `svg`, so a key in both, such as "claude", gets this version.
const std::map<std::string_view, std::string_view>
    BrandIcons::
        colorSVG =
            {
                {"claude",
                 R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 24 24"><g fill="#D97757"><rect x="11" y="2" width="2" height="20" rx="1"/><rect x="11" y="2" width="2" height="20" rx="1" transform="rotate(45 12 12)"/><rect x="11" y="2" width="2" height="20" rx="1" transform="rotate(90 12 12)"/><rect x="11" y="2" width="2" height="20" rx="1" transform="rotate(135 12 12)"/></g></svg>)svg"},
                {"gemini",
                 R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 24 24"><defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#4285F4"/><stop offset="1" stop-color="#9B72CB"/></linearGradient></defs><path fill="url(#g)" d="M12 2C12.6 7.4 16.6 11.4 22 12C16.6 12.6 12.6 16.6 12 22C11.4 16.6 7.4 12.6 2 12C7.4 11.4 11.4 7.4 12 2Z"/></svg>)svg"},
                {"copilot",
                 R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 24 24"><path fill="#8957E5" d="M4 9C4 6 7 4 12 4S20 6 20 9V15C20 18 16.5 20 12 20S4 18 4 15Z"/><path fill="#FFFFFF" d="M8.5 10.5A1.5 1.5 0 1 0 8.5 13.5A1.5 1.5 0 1 0 8.5 10.5Z M15.5 10.5A1.5 1.5 0 1 0 15.5 13.5A1.5 1.5 0 1 0 15.5 10.5Z"/></svg>)svg"},
                {"antigravity",
                 R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 24 24"><defs><linearGradient id="a" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="#4285F4"/><stop offset="0.35" stop-color="#34A853"/><stop offset="0.65" stop-color="#FBBC05"/><stop offset="1" stop-color="#EA4335"/></linearGradient></defs><path fill="url(#a)" d="M3 20 10.5 4H13.5L21 20H17.5L12 8.2 6.5 20Z"/></svg>)svg"},
                {"codex",
                 R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 24 24"><path fill="#7A9DFF" d="M6 3H18A3 3 0 0 1 21 6V18A3 3 0 0 1 18 21H6A3 3 0 0 1 3 18V6A3 3 0 0 1 6 3Z"/><path fill="#FFFFFF" d="M7 8.5 8.4 7.1 13.3 12 8.4 16.9 7 15.5 10.5 12Z M13 15.5H17.5V17.5H13Z"/></svg>)svg"},
                {"kimi",
                 R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 24 24"><path fill="#1F1F1F" d="M6 3H18A3 3 0 0 1 21 6V18A3 3 0 0 1 18 21H6A3 3 0 0 1 3 18V6A3 3 0 0 1 6 3Z"/><path fill="#FFFFFF" d="M8 6H10.5V11L14.5 6H17.5L13 11.6 17.7 18H14.6L11.4 13.4 10.5 14.5V18H8Z"/></svg>)svg"},
};

// Colours put in place of "currentColor" in the one-colour marks. The four keys are those in `svg`
// without a coloured document; a mark added there without a row here is drawn white.
const std::map<std::string_view, std::string_view> BrandIcons::fills = {
    {"openai", "#19C37D"},
    {"cursor", "#FFFFFF"},
    {"grok", "#FFFFFF"},
    {"grokbot", "#FFFFFF"},
};

// The steps run from the most telling evidence to the least: the application's own name, the title
// where titles count, then the icon packs. The first match ends the search.
std::optional<std::string> BrandIcons::key(std::string_view appName,
                                           const std::optional<std::string>& bundleID,
                                           std::string_view title) {
    // The space between the parts keeps a one-word keyword from being formed by the end of the
    // name and the start of the identifier.
    std::string nameText = text::lowercased(std::string(appName) + " " + bundleID.value_or(""));
    std::string lowerTitle = text::lowercased(title);
    std::string fullText = nameText + " " + lowerTitle;

    // Table order matters: where one keyword contains another, the longer must come first or it is
    // never reached.
    for (const auto& k : nameKeywords) {
        if (!text::contains(nameText, k.keyword)) continue;
        // The title can refine this one key: an application named "ChatGPT" with "Codex" in its
        // title gives "codex", otherwise "openai".
        if (k.key == "openai" && text::contains(lowerTitle, "codex")) return "codex";
        return std::string(k.key);
    }

    // Titles count only for terminals and host applications, whose windows show other programs or
    // pages. Elsewhere a document titled "Gemini notes" would give its editor the wrong brand.
    if (isTerminal(bundleID) || startsWithAny(lowerID(bundleID), hostBundles))
        for (const auto& k : titleKeywords)
            if (text::contains(fullText, k.keyword)) return std::string(k.key);

    // Placed after the title search, so an assistant's page open in this browser wins over the
    // browser's own key.
    if (text::contains(nameText, "browseros")) return "browseros";
    // The prefix records which pack knows the slug. This pack is asked first, so it wins when both
    // know the application.
    if (auto slug = SVGLogos::slug(appName, bundleID)) return "sv:" + *slug;
    if (auto slug = SimpleIcons::slug(appName, bundleID)) return "si:" + *slug;
    return std::nullopt;
}

bool BrandIcons::isTerminal(const std::optional<std::string>& bundleID) {
    return startsWithAny(lowerID(bundleID), terminalBundles);
}

bool BrandIcons::isBrowser(const std::optional<std::string>& bundleID) {
    std::string id = lowerID(bundleID);
    // The two editors share the host table because their titles are searched for keywords too, but
    // they are not browsers.
    for (auto p : hostBundles)
        if (p != "com.microsoft.vscode" && p != "dev.zed.zed" && text::hasPrefix(id, p)) return true;
    return false;
}

bool BrandIcons::isMessenger(const std::optional<std::string>& bundleID) {
    std::string id = lowerID(bundleID);
    // Compares the whole identifier, unlike the terminal and browser tests, which accept any
    // identifier with a listed prefix.
    for (auto m : messengerBundles)
        if (text::equals(id, m)) return true;
    return false;
}

bool BrandIcons::isWarp(const std::optional<std::string>& bundleID) {
    return text::hasPrefix(lowerID(bundleID), "dev.warp.warp");
}

// Each messenger has its own title form; other applications, and titles that do not fit the form,
// give nothing.
std::optional<std::string> BrandIcons::chatInTitle(std::string_view title,
                                                   const std::optional<std::string>& bundleID) {
    std::string id = lowerID(bundleID);
    if (id == "com.tinyspeck.slackmacgap") {
        if (!text::hasSuffix(title, suffixSlack)) return std::nullopt;
        static const text::Regex marker{R"( \((?:DM|Channel|Group DM|Private channel)\) - )"};
        // The ending alone is not enough: a Slack title without one of the four kinds in brackets
        // names no chat. In "design (Group DM) - Acme - Slack" the match begins right after
        // "design", and the workspace is dropped with the rest.
        auto match = marker.firstMatch(title);
        if (!match) return std::nullopt;
        return std::string(title.substr(0, match->begin()));
    }
    if (id == "com.moonshot.kimichat") {
        std::size_t suffixLength = text::graphemeCount(suffixKimi);
        // Lengths are counted in graphemes because the cut below is made in graphemes. Equal
        // length means the title is only the ending, so there is no name to return.
        if (!text::hasSuffix(title, suffixKimi) || text::graphemeCount(title) <= suffixLength)
            return std::nullopt;
        return std::string(text::dropGraphemeSuffix(title, suffixLength));
    }
    if (id == "com.hnc.discord") {
        if (!text::hasSuffix(title, suffixDiscord)) return std::nullopt;
        // `name` is a view into the caller's title, so it is copied into a string before it is
        // returned.
        std::string_view name = text::dropGraphemeSuffix(title, text::graphemeCount(suffixDiscord));
        if (text::hasPrefix(name, "@")) name.remove_prefix(1);
        return std::string(name);
    }
    return std::nullopt;
}

// "claudecode" has no picture of its own and borrows Claude's. `image` maps the key before it
// touches the cache, so both keys share one entry.
std::string BrandIcons::art(std::string_view key) {
    return key == "claudecode" ? "claude" : std::string(key);
}

// Created on first use. The transparent comparison allows lookups by string_view, and the optional
// lets an entry record that a key has no picture.
std::map<std::string, std::optional<Image>, std::less<>>& BrandIcons::cache() {
    static std::map<std::string, std::optional<Image>, std::less<>> c;
    return c;
}

std::optional<Image> BrandIcons::image(std::string_view requested) {
    std::string key = art(requested);
    auto& c = cache();
    // A hit may hold no picture: a failed pack lookup or rendering is remembered and not tried
    // again.
    if (auto hit = c.find(key); hit != c.end()) return hit->second;

    std::string_view k = key;
    if (k.starts_with("sv:") || k.starts_with("si:")) {
        // Both prefixes are three characters long, so "si:github" leaves "github".
        std::string_view slug = k.substr(3);
        auto picture = k.starts_with("sv:") ? SVGLogos::image(slug) : SimpleIcons::image(slug);
        c.emplace(key, picture);
        return picture;
    }

    // The bundle's own picture of the key. Keys come from saved places too, so only plain names
    // reach the resource lookup.
    if (SVGLogos::isSafeResourceName(key))
        if (auto path = platform::files::resource(key, "png", "Marks"))
            if (auto bytes = platform::files::read(*path, Image::maxEncodedBytes))
                if (auto picture = Image::decode(
                        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()))) {
                    // Only a picture that decoded is remembered here. If the name is not plain, or
                    // the file is missing, unreadable or does not decode, control falls through to
                    // the documents below.
                    c.emplace(key, *picture);
                    return picture;
                }

    std::string document;
    if (auto full = colorSVG.find(key); full != colorSVG.end()) {
        document = full->second;
    } else if (auto one = svg.find(key); one != svg.end()) {
        document = one->second;
        auto fill = fills.find(key);
        // The document is drawn alone, with no surrounding text to lend it a colour, so the
        // placeholder is filled in first: "openai" becomes #19C37D.
        replaceAll(document, "currentColor", fill != fills.end() ? fill->second : "#FFFFFF");
    } else {
        return std::nullopt; // nothing remembered: a later call looks again
    }
    // At 4 pixels per point, a document 64 points wide comes out 256 pixels wide.
    auto picture = platform::gfx::svg::render(document, documentScale);
    c.emplace(key, picture);
    return picture;
}

void BrandIcons::resetForTesting() {
    // Forgets the remembered failures as well, so the next request for any key searches from the
    // start.
    cache().clear();
}
