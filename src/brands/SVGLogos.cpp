/*
 * Finds the bundled logo of an application and prepares its picture. slug() hands the index table
 * and the application's name to match(), and the slug that comes back is what image() loads,
 * decodes, rids of a faint fringe and stores. Both paths share one State, filled on demand and
 * replaced whole on a reset, so a reference from names() must not be held across one. The index
 * result is kept even when reading failed, whereas a picture that could not be loaded is tried
 * again on the next call.
 */
#include "brands/SVGLogos.h"

#include "platform/Caches.h"
#include "platform/files.h"
#include "platform/text/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <vector>

namespace text = platform::text;
using platform::gfx::Image;

namespace {

// Trailing words that name an edition or a part of an application rather than the application.
constexpr std::array<std::string_view, 11> suffixWords = {
    "browser", "app", "desktop", "ide", "beta", "nightly", "canary", "dev", "client", "helper", "lite"};

struct State {
    // Unset means not read yet; an empty map means the read failed or found no entries, and it is
    // not repeated.
    std::optional<std::map<std::string, std::string>> names;
    std::map<std::string, Image, std::less<>> images;
};

State& state() {
    static State s;
    // A static initializer runs once, so the clearing function is enrolled on the first call only.
    [[maybe_unused]] static const bool enrolled = platform::caches::enrol("svgLogos", [] { s = State{}; });
    return s;
}

std::map<std::string, std::string> readIndex() {
    auto path = platform::files::resource("index", "json", "SVGL");
    if (!path) return {};
    auto bytes = platform::files::read(*path);
    if (!bytes) return {};
    // With exceptions turned off, malformed text gives a discarded value instead of throwing,
    // hence the test that follows.
    auto json = nlohmann::json::parse(*bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return {};
    auto member = json.find("names");
    if (member == json.end() || !member->is_object()) return {};
    std::map<std::string, std::string> out;
    for (const auto& [name, slug] : member->items()) {
        if (!slug.is_string()) return {}; // the whole table or nothing
        out.emplace(name, slug.get<std::string>());
    }
    return out;
}

// Clears every pixel of a fringe of faint pixels (alpha 1 to 39) when they make up at least
// 15 % of the picture; such fringes come from rasterised soft shadows and glows.
void clearFaintPixels(Image& image) {
    const std::uint8_t* p = image.data();
    std::size_t total = std::size_t(image.pixelWidth()) * image.pixelHeight();
    std::size_t faint = 0;
    for (std::size_t i = 0; i < total; ++i)
        if (p[4 * i + 3] >= 1 && p[4 * i + 3] <= 39) ++faint;
    // Compared in whole numbers: of the 10000 pixels in a 100 × 100 picture, 1500 faint ones start
    // the clearing and 1499 leave the picture untouched.
    if (faint * 100 < total * 15) return;
    std::uint8_t* q = image.mutableData();
    for (std::size_t i = 0; i < total; ++i)
        if (q[4 * i + 3] <= 39) q[4 * i] = q[4 * i + 1] = q[4 * i + 2] = q[4 * i + 3] = 0;
}

} // namespace

std::string SVGLogos::normalized(std::string_view input) {
    std::string lower = text::lowercased(input);
    std::string out;
    for (std::string_view c : text::graphemes(lower)) {
        // A letter with a combining accent is one grapheme of several bytes and is dropped whole,
        // so "Café" gives "caf" whether the accent is composed or not.
        if (c.size() != 1) continue;
        char ch = c[0];
        if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'))
            out += ch;
        else if (ch >= 'A' && ch <= 'Z')
            out += char(ch - 'A' + 'a');
    }
    return out;
}

std::optional<std::string> SVGLogos::match(const std::map<std::string, std::string>& names,
                                           std::string_view appName,
                                           const std::optional<std::string>& bundleID) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start <= appName.size()) {
        std::size_t space = appName.find(' ', start);
        if (space == std::string_view::npos) space = appName.size();
        if (space > start) words.push_back(appName.substr(start, space - start));
        start = space + 1;
    }
    while (!words.empty()) {
        std::string joined;
        for (auto w : words)
            joined += w;
        if (auto hit = names.find(normalized(joined)); hit != names.end()) return hit->second;
        // The last remaining word is never dropped, even if it is a suffix word: an application
        // called just "Desktop" is looked up as "desktop" and nothing shorter.
        if (words.size() < 2) break;
        std::string last = text::lowercased(words.back());
        if (std::find(suffixWords.begin(), suffixWords.end(), last) == suffixWords.end()) break;
        words.pop_back();
    }
    if (bundleID) {
        std::string_view id = *bundleID;
        std::string_view lastPiece;
        std::size_t pos = 0;
        while (pos <= id.size()) {
            std::size_t dot = id.find('.', pos);
            if (dot == std::string_view::npos) dot = id.size();
            // Empty pieces are passed over, so a trailing dot does not hide the piece before it.
            if (dot > pos) lastPiece = id.substr(pos, dot - pos);
            pos = dot + 1;
        }
        std::string piece = normalized(lastPiece);
        // For "Blender 4" with "com.acme.Blender", the words give "blender4", which may have no
        // entry, and "4" is no suffix word; the piece "blender" has at least 4 characters and lies
        // within "blender4", so it is looked up too.
        if (piece.size() >= 4 && normalized(appName).find(piece) != std::string::npos)
            if (auto hit = names.find(piece); hit != names.end()) return hit->second;
    }
    return std::nullopt;
}

bool SVGLogos::isSafeResourceName(std::string_view name) {
    if (name.empty() || name.find("..") != std::string_view::npos) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-'))
            return false;
    return true;
}

const std::map<std::string, std::string>& SVGLogos::names() {
    auto& s = state();
    if (!s.names) s.names = readIndex();
    return *s.names;
}

std::optional<std::string> SVGLogos::slug(std::string_view appName,
                                          const std::optional<std::string>& bundleID) {
    return match(names(), appName, bundleID);
}

std::optional<Image> SVGLogos::image(std::string_view slug) {
    auto& s = state();
    // The cache can be asked before the name is checked, because only names that passed the check
    // are ever stored.
    if (auto hit = s.images.find(slug); hit != s.images.end()) return hit->second;
    if (!isSafeResourceName(slug)) return std::nullopt;
    auto path = platform::files::resource(slug, "png", "SVGL");
    if (!path) return std::nullopt;
    auto bytes = platform::files::read(*path, Image::maxEncodedBytes);
    if (!bytes) return std::nullopt;
    auto picture =
        Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    if (!picture) return std::nullopt;
    clearFaintPixels(*picture);
    s.images.emplace(std::string(slug), *picture);
    return picture;
}

void SVGLogos::resetForTesting() {
    state() = State{};
}
