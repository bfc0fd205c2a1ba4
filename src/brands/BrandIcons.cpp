#include "brands/BrandIcons.h"

#include "brands/SimpleIcons.h"
#include "brands/SVGLogos.h"
#include "platform/Caches.h"
#include "platform/files.h"
#include "platform/gfx/Svg.h"
#include "platform/text/Text.h"

namespace text = platform::text;
using platform::gfx::Image;

namespace {

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// Brand pictures made from documents are drawn at this many pixels per point, so that they stay
// sharp where a mark is shown large.
constexpr double documentScale = 4;

// Pictures per artwork key, resolved once (a key whose picture was not found is looked up again).
std::map<std::string, std::optional<Image>, std::less<>>& cache() {
    static std::map<std::string, std::optional<Image>, std::less<>> c;
    [[maybe_unused]] static const bool enrolled =
        platform::caches::enrol("brandIcons.images", [] { c.clear(); });
    return c;
}

} // namespace

// The brands' own artwork, compiled in from the bundle's Brands folder.
const std::map<std::string_view, std::string_view> BrandIcons::svg = {
#include "brands/Brand_svg.inc"
};

const std::map<std::string_view, std::string_view> BrandIcons::colorSVG = {
#include "brands/Brand_colorSVG.inc"
};

const std::map<std::string_view, std::string_view> BrandIcons::fills = {
    {"openai", "#19C37D"},
    {"cursor", "#FFFFFF"},
    {"grok", "#FFFFFF"},
    {"grokbot", "#FFFFFF"},
};

std::optional<std::string> BrandIcons::key(std::string_view appName,
                                           const std::optional<std::string>& bundleID,
                                           std::string_view title) {
    std::string nameText = text::lowercased(std::string(appName) + " " + bundleID.value_or(""));
    std::string lowerTitle = text::lowercased(title);
    std::string fullText = nameText + " " + lowerTitle;

    for (const auto& k : nameKeywords) {
        if (!text::contains(nameText, k.keyword)) continue;
        if (k.key == "openai" && text::contains(lowerTitle, "codex")) return "codex";
        return std::string(k.key);
    }

    if (isTerminal(bundleID) || startsWithAny(bundleID, hostBundles))
        for (const auto& k : titleKeywords)
            if (text::contains(fullText, k.keyword)) return std::string(k.key);

    if (text::contains(nameText, "browseros")) return "browseros";
    if (auto slug = SVGLogos::slug(appName, bundleID)) return "sv:" + *slug;
    if (auto slug = SimpleIcons::slug(appName, bundleID)) return "si:" + *slug;
    return std::nullopt;
}

std::string BrandIcons::art(std::string_view key) {
    return key == "claudecode" ? "claude" : std::string(key);
}

std::optional<Image> BrandIcons::image(std::string_view requested) {
    std::string key = art(requested);
    auto& c = cache();
    if (auto hit = c.find(key); hit != c.end()) return hit->second;

    std::string_view k = key;
    if (k.starts_with("sv:") || k.starts_with("si:")) {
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
                    c.emplace(key, *picture);
                    return picture;
                }

    std::string document;
    if (auto full = colorSVG.find(key); full != colorSVG.end()) {
        document = full->second;
    } else if (auto one = svg.find(key); one != svg.end()) {
        document = one->second;
        auto fill = fills.find(key);
        replaceAll(document, "currentColor", fill != fills.end() ? fill->second : "#FFFFFF");
    } else {
        return std::nullopt; // nothing remembered: a later call looks again
    }
    auto picture = platform::gfx::svg::render(document, documentScale);
    c.emplace(key, picture);
    return picture;
}

void BrandIcons::resetForTesting() {
    cache().clear();
}
