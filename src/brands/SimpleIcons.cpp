/*
 * Turns an application's name into a one-colour icon drawn from path data. slug() applies the
 * matching rule of SVGLogos to the pack's own names; image() then picks the colour with tint(),
 * builds an SVG text with document(), renders it and lets Knockout try to reduce a badge to its
 * logo. The pack and the remembered slugs sit in one shared State, and a failed read of the pack
 * is remembered as well. Pictures are not stored here, so each image() call draws again.
 */
#include "brands/SimpleIcons.h"

#include "brands/Knockout.h"
#include "brands/SVGLogos.h"
#include "platform/Caches.h"
#include "platform/files.h"
#include "platform/gfx/Svg.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>

using platform::gfx::Color;
using platform::gfx::Image;

namespace {

struct State {
    // Tells a failed read from one not yet made, since `pack` is empty in both cases.
    bool loaded = false;
    std::optional<SimpleIcons::Pack> pack;
    // An entry that holds none is a remembered miss; no entry means the question is new.
    std::map<std::string, std::optional<std::string>, std::less<>> slugs;
};

State& state() {
    static State s;
    [[maybe_unused]] static const bool enrolled = platform::caches::enrol("simpleIcons", [] { s = State{}; });
    return s;
}

// A hexadecimal number with an optional sign, as an unsigned 32-bit value; none when empty,
// malformed, negative or too large ("-0" is 0).
std::optional<std::uint32_t> parseHex32(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0) return std::nullopt;
        value = value * 16 + std::uint64_t(d);
        // Checked after each digit, so the 64-bit sum cannot overflow however long the text is:
        // the value is at most 0xffffffff before the next multiplication by 16. Leading zeros do
        // no harm.
        if (value > 0xffffffffu) return std::nullopt;
    }
    if (negative && value != 0) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

bool isSixHexDigits(std::string_view t) {
    if (t.size() != 6) return false;
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// Path data: numbers, separators and the path commands, nothing that could end the attribute.
// A form feed separates path data too, but no XML document may hold one.
bool isPathData(std::string_view d) {
    if (d.empty()) return false;
    for (char c : d) {
        bool ok = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == ',' || c == ' ' ||
                  c == '\t' || c == '\n' || c == '\r';
        // E and e are not commands; they are let through for exponents, as in 1e-3.
        if (!ok) ok = std::string_view("MmZzLlHhVvCcSsQqTtAaEe").find(c) != std::string_view::npos;
        if (!ok) return false;
    }
    return true;
}

// Undoes the sRGB transfer curve for one channel from 0 to 1: a straight line near black and a
// power above it, so 0.5 becomes about 0.214.
double linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

std::optional<SimpleIcons::Pack> SimpleIcons::load() {
    auto path = platform::files::resource("SimpleIcons", "json");
    if (!path) return std::nullopt;
    auto bytes = platform::files::read(*path);
    if (!bytes) return std::nullopt;
    auto json = nlohmann::json::parse(*bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    auto icons = json.find("icons"), names = json.find("names");
    if (icons == json.end() || names == json.end() || !icons->is_object() || !names->is_object())
        return std::nullopt;
    Pack pack;
    for (const auto& [slug, entry] : icons->items()) {
        // One entry of the wrong type discards the whole pack. A wrong number of texts passes here
        // and is refused by image(), for that slug alone.
        if (!entry.is_array()) return std::nullopt;
        std::vector<std::string> texts;
        for (const auto& t : entry) {
            if (!t.is_string()) return std::nullopt;
            texts.push_back(t.get<std::string>());
        }
        pack.icons.emplace(slug, std::move(texts));
    }
    for (const auto& [name, slug] : names->items()) {
        if (!slug.is_string()) return std::nullopt;
        pack.names.emplace(name, slug.get<std::string>());
    }
    return pack;
}

const SimpleIcons::Pack* SimpleIcons::pack() {
    auto& s = state();
    if (!s.loaded) {
        s.pack = load();
        s.loaded = true;
    }
    // The pointer aims into the shared state, so it must not be kept across a reset or reload.
    return s.pack ? &*s.pack : nullptr;
}

std::optional<std::string> SimpleIcons::slug(std::string_view appName,
                                             const std::optional<std::string>& bundleID) {
    // A missing and an empty bundle identifier share a key, which is harmless because match()
    // finds nothing through an empty one.
    std::string key = std::string(appName) + "|" + bundleID.value_or("");
    auto& s = state();
    if (auto hit = s.slugs.find(key); hit != s.slugs.end()) return hit->second;
    const Pack* p = pack();
    // Nothing is remembered without a pack, so the name is searched again once a reload brings
    // one.
    if (!p) return std::nullopt;
    auto found = SVGLogos::match(p->names, appName, bundleID);
    s.slugs.emplace(std::move(key), found);
    return found;
}

double SimpleIcons::luminance(const Color& c) {
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

SimpleIcons::Tint SimpleIcons::tint(std::string_view colour) {
    std::uint32_t value = parseHex32(colour).value_or(0xFFFFFF);
    Color c =
        Color::rgb(((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0);
    // This is the WCAG contrast ratio against a tile whose luminance plus 0.05 is 0.083. Pure blue
    // has luminance 0.0722 and gives about 1.47, so it turns white; pure red has 0.2126, gives
    // about 3.16 and stays.
    if ((luminance(c) + 0.05) / 0.083 < 2) return {"FFFFFF", Color::rgb(1, 1, 1)};
    // The text is passed on as written, so unreadable text, judged as white above, still fails the
    // six-digit test in document() and is not drawn.
    return {std::string(colour), c};
}

std::optional<std::string> SimpleIcons::document(std::string_view fill, std::string_view path) {
    // Both texts are pasted into the markup unescaped, so this test is what keeps quotes and angle
    // brackets out of it.
    if (!isSixHexDigits(fill) || !isPathData(path)) return std::nullopt;
    std::string doc =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 24 24">)";
    doc += R"(<path fill="#)";
    doc += fill;
    doc += R"(" d=")";
    doc += path;
    doc += R"("/></svg>)";
    return doc;
}

std::optional<Image> SimpleIcons::image(std::string_view slug) {
    const Pack* p = pack();
    if (!p) return std::nullopt;
    auto entry = p->icons.find(std::string(slug));
    if (entry == p->icons.end() || entry->second.size() != 2) return std::nullopt;
    Tint t = tint(entry->second[0]);
    auto doc = document(t.fill, entry->second[1]);
    if (!doc) return std::nullopt;
    // Drawn at four pixels per point, so the knockout's 256-pixel square sees the icon at full detail.
    auto rendered = platform::gfx::svg::render(*doc, {64, 64}, Knockout::side / 64.0);
    if (!rendered) return std::nullopt;
    if (auto glyph = Knockout::glyph(*rendered, t.knockout)) return glyph;
    return rendered;
}

void SimpleIcons::resetForTesting() {
    state() = State{};
}

void SimpleIcons::reloadPackForTesting() {
    auto& s = state();
    // Clearing this flag is what makes pack() read again; emptying `pack` alone would look like a
    // failed read.
    s.loaded = false;
    s.pack.reset();
}
