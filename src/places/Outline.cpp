/*
 * Ties the ring colours to their stored names and works out how strongly to draw each one so that
 * different colours look equally light. Names and cases meet in one table: init searches it,
 * rawValue indexes it, and title, json and decode build on those two. strokeAlpha averages
 * strokeLightness over the standard colours, then searches for the alpha that gives its own colour
 * that lightness; pulseOpacity scales the answer over a cycle. Answers are kept in one map shared
 * by all calls.
 */
#include "places/Outline.h"

#include "platform/Caches.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

using platform::gfx::Color;

namespace {

// A name's position is the numeric value of its Case: init casts the index and rawValue indexes
// with the value. Add or move a case here and in the enum alike, or stored names come back as
// other colours.
constexpr std::array<std::string_view, 15> rawValues = {
    "none",   "red",  "orange", "yellow",  "green", "teal",   "blue",    "indigo",
    "purple", "pink", "claude", "chatgpt", "codex", "gemini", "copilot",
};

// The stroke alpha is searched between these bounds.
constexpr double lowestAlpha = 0.03;
constexpr double highestAlpha = 0.95;
constexpr int halvingSteps = 30;

// Appends a number in its shortest form that reads back as the same double ("0.5", "0.45").
void appendDecimal(std::string& out, double value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc()) return out.append("nan"), void();
    out.append(buffer, end);
}

// The cache key of a colour and a base: the colour's exact components (so different colours never
// share a key), "@" and the base, as in "sRGB 1 0.2 0.2 1@0.5"; "none@0.5" without a colour.
void describe(std::string& key, const std::optional<Color>& color, double base) {
    key.clear();
    if (!color) {
        key.append("none");
    } else {
        key.append("sRGB ");
        for (double component : {color->red, color->green, color->blue, color->alpha}) {
            appendDecimal(key, component);
            key.push_back(' ');
        }
        key.pop_back();
    }
    key.push_back('@');
    appendDecimal(key, base);
}

} // namespace

const std::array<Outline, 10> Outline::allCases = {
    none, red, orange, yellow, green, teal, blue, indigo, purple, pink,
};

const std::array<Outline, 15> Outline::everyCase = {
    none,   red,  orange, yellow,  green, teal,   blue,    indigo,
    purple, pink, claude, chatgpt, codex, gemini, copilot,
};

std::optional<Outline> Outline::init(std::string_view rawValue) {
    for (std::size_t i = 0; i < rawValues.size(); ++i)
        if (rawValues[i] == rawValue) return Outline(static_cast<Case>(i));
    return std::nullopt;
}

std::string_view Outline::rawValue() const {
    return rawValues[value];
}

std::optional<Color> Outline::color() const {
    using System = Color::System;
    switch (value) {
    case none:
        return std::nullopt;
    case red:
        return Color::system(System::red);
    case orange:
        return Color::system(System::orange);
    case yellow:
        return Color::system(System::yellow);
    case green:
        return Color::system(System::green);
    case teal:
        return Color::system(System::teal);
    case blue:
        return Color::system(System::blue);
    case indigo:
        return Color::system(System::indigo);
    case purple:
        return Color::system(System::purple);
    case pink:
        return Color::system(System::pink);
    case claude:
        return Color::rgb255(217, 119, 87);
    case chatgpt:
        return Color::rgb255(25, 195, 125);
    case codex:
        return Color::rgb255(122, 157, 255);
    case gemini:
        return Color::rgb255(49, 134, 255);
    case copilot:
        return Color::rgb255(137, 87, 229);
    }
    return std::nullopt;
}

std::string Outline::title() const {
    if (value == none) return "No outline";
    std::string text(rawValue());
    // Raw values are lowercase ASCII names, so upper-casing the first byte is enough.
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

Color Outline::glyphTint(const std::optional<Color>& color) {
    const auto srgb = color ? color->sRGB() : std::nullopt;
    if (!srgb) return Color::white(1);
    // Moves a component a fifth of the way to 1: 0 becomes 0.2, 0.5 becomes 0.6 and 1 stays 1.
    const auto lighten = [](double c) { return c + (1 - c) * 0.2; };
    const Color light =
        Color::rgb(lighten(srgb->red), lighten(srgb->green), lighten(srgb->blue), srgb->alpha);
    // The cap matters for strong colours: a saturation of 0.95 times 1.12 would be 1.064.
    const Color vivid =
        Color::hsb(light.hue(), std::min(light.saturation() * 1.12, 1.0), light.brightness(), light.alpha);
    return vivid.sRGB().value_or(light);
}

double Outline::strokeLightness(const std::optional<Color>& color, double alpha) {
    const Color stroke = (color ? color->sRGB() : std::nullopt).value_or(Color::white(1));
    const auto over = [alpha](double ground, double c) { return (1 - alpha) * ground + c * alpha; };
    const Color laid = Color::rgb(over(strokeGround.red, stroke.red), over(strokeGround.green, stroke.green),
                                  over(strokeGround.blue, stroke.blue));
    return laid.oklab().L;
}

double Outline::strokeAlpha(const std::optional<Color>& color, double base) {
    // One key buffer reused across calls keeps a cached answer free of allocations.
    thread_local std::string key;
    // The key is needed again for the emplace at the end, so nothing in between may call
    // strokeAlpha on this thread: that would overwrite it.
    describe(key, color, base);
    auto& cache = alphas();
    if (auto found = cache.find(key); found != cache.end()) return found->second;

    double sum = 0;
    int count = 0;
    for (Outline outline : allCases) {
        if (auto c = outline.color()) {
            sum += strokeLightness(c, base);
            ++count;
        }
    }
    const double target = count > 0 ? sum / count : 0;

    double low = lowestAlpha, high = highestAlpha;
    // The halving relies on lightness rising with alpha. The first midpoint is 0.49, and thirty
    // steps shrink the 0.92 wide range to less than a billionth. A colour too dark to reach the
    // target raises low at each step and ends just under 0.95.
    for (int step = 0; step < halvingSteps; ++step) {
        const double mid = (low + high) / 2;
        if (strokeLightness(color, mid) < target)
            low = mid;
        else
            high = mid;
    }
    const double alpha = (low + high) / 2;
    cache.emplace(key, alpha);
    return alpha;
}

double Outline::pulseOpacity(const std::optional<Color>& color, double phase) {
    // At phase 0.25 the wave is 0.5 and the factor below 0.5 * 0.84 + 0.16 = 0.58. The cosine
    // repeats with each whole cycle, so the phase may grow past 1 without being wrapped.
    const double wave = std::cos(2 * std::numbers::pi * phase) * 0.5 + 0.5;
    return strokeAlpha(color, 0.5) * (wave * 0.84 + 0.16);
}

// An empty answer is not the case none: it says that the key has no agent colour, not that the
// ring should have no colour.
std::optional<Outline> Outline::agentColour(std::optional<std::string_view> brandKey) {
    if (!brandKey) return std::nullopt;
    const std::string_view key = *brandKey;
    if (key == "claude" || key == "claudecode") return claude;
    if (key == "openai") return chatgpt;
    if (key == "codex") return codex;
    if (key == "gemini" || key == "antigravity") return gemini;
    if (key == "copilot") return copilot;
    return std::nullopt;
}

nlohmann::json Outline::json() const {
    return std::string(rawValue());
}

std::optional<Outline> Outline::decode(const nlohmann::json& value) {
    // This test must come first, because get_ref throws when the value holds another type. A
    // number is refused too, even one that matches a Case.
    if (!value.is_string()) return std::nullopt;
    return init(value.get_ref<const std::string&>());
}

std::unordered_map<std::string, double>& Outline::alphas() {
    static std::unordered_map<std::string, double> cache;
    // Runs once, on the first call, and hands over a function that empties the map. References
    // into the map do not survive that, which is why strokeAlpha returns its answer by value.
    [[maybe_unused]] static const bool enrolled =
        platform::caches::enrol("outline.alphas", [] { cache.clear(); });
    return cache;
}
