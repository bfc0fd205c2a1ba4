// Outline colours: cases and raw values, colours, titles, agent colours, and the ring arithmetic
// (stroke lightness, stroke alpha and its cache, pulse, glyph tint).

#include "places/Outline.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

using platform::gfx::Color;

// Reaches the stroke-alpha cache.
struct OutlineAccess {
    static std::unordered_map<std::string, double>& alphas() { return Outline::alphas(); }
};

namespace {

// The nine standard colours as the tile ground shows them, the reference of the stroke alpha.
const std::vector<Color::System> standardColours = {
    Color::System::red,    Color::System::orange, Color::System::yellow,
    Color::System::green,  Color::System::teal,   Color::System::blue,
    Color::System::indigo, Color::System::purple, Color::System::pink,
};

double averageStandardLightness(double alpha) {
    double sum = 0;
    for (auto name : standardColours)
        sum += Outline::strokeLightness(Color::system(name), alpha);
    return sum / standardColours.size();
}

TEST(Outline, EveryCaseHasItsNameAsRawValueAndReadsBack) {
    const std::vector<std::string> names = {"none",   "red",     "orange", "yellow", "green",
                                            "teal",   "blue",    "indigo", "purple", "pink",
                                            "claude", "chatgpt", "codex",  "gemini", "copilot"};
    ASSERT_EQ(Outline::everyCase.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Outline outline = Outline::everyCase[i];
        EXPECT_EQ(outline.value, static_cast<Outline::Case>(i)) << names[i];
        EXPECT_EQ(outline.rawValue(), names[i]);
        EXPECT_EQ(Outline::init(names[i]), outline) << names[i];
        EXPECT_EQ(outline.json(), nlohmann::json(names[i]));
        EXPECT_EQ(Outline::decode(nlohmann::json(names[i])), outline);
    }
}

TEST(Outline, OnlyExactRawValuesNameACase) {
    for (const char* text : {"Red", "", "orange ", " none", "NONE", "claudecode", "gray"})
        EXPECT_EQ(Outline::init(text), std::nullopt) << '"' << text << '"';
    for (const nlohmann::json& value :
         {nlohmann::json("Red"), nlohmann::json(1), nlohmann::json(nullptr), nlohmann::json::array({"red"})})
        EXPECT_EQ(Outline::decode(value), std::nullopt) << value.dump();
}

TEST(Outline, AllCasesAreNoneAndTheNineStandardColours) {
    const std::vector<Outline> expected = {Outline::none,   Outline::red,  Outline::orange, Outline::yellow,
                                           Outline::green,  Outline::teal, Outline::blue,   Outline::indigo,
                                           Outline::purple, Outline::pink};
    EXPECT_EQ(std::vector<Outline>(Outline::allCases.begin(), Outline::allCases.end()), expected);
}

TEST(Outline, ColoursAreTheSystemPaletteAndTheAgentBrands) {
    EXPECT_EQ(Outline(Outline::none).color(), std::nullopt);
    for (std::size_t i = 0; i < standardColours.size(); ++i)
        EXPECT_EQ(Outline::allCases[i + 1].color(),
                  Color::system(standardColours[i], platform::gfx::Appearance::dark))
            << Outline::allCases[i + 1].rawValue();
    const std::vector<std::pair<Outline, Color>> agents = {
        {Outline::claude, Color::rgb255(217, 119, 87)},  {Outline::chatgpt, Color::rgb255(25, 195, 125)},
        {Outline::codex, Color::rgb255(122, 157, 255)},  {Outline::gemini, Color::rgb255(49, 134, 255)},
        {Outline::copilot, Color::rgb255(137, 87, 229)},
    };
    for (const auto& [outline, colour] : agents)
        EXPECT_EQ(outline.color(), colour) << outline.rawValue();
}

TEST(Outline, Titles) {
    EXPECT_EQ(Outline(Outline::none).title(), "No outline");
    EXPECT_EQ(Outline(Outline::red).title(), "Red");
    EXPECT_EQ(Outline(Outline::chatgpt).title(), "Chatgpt");
    EXPECT_EQ(Outline(Outline::copilot).title(), "Copilot");
}

TEST(Outline, AgentColourOfBrandKeys) {
    const std::vector<std::pair<std::optional<std::string>, std::optional<Outline>>> cases = {
        {"claude", Outline::claude},   {"claudecode", Outline::claude}, {"openai", Outline::chatgpt},
        {"codex", Outline::codex},     {"gemini", Outline::gemini},     {"antigravity", Outline::gemini},
        {"copilot", Outline::copilot}, {"Claude", std::nullopt},        {"", std::nullopt},
        {std::nullopt, std::nullopt},  {"kimi", std::nullopt},          {"cursor", std::nullopt},
        {"sv:claude", std::nullopt},   {"chatgpt", std::nullopt},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(Outline::agentColour(key), expected) << key.value_or("<absent>");
}

TEST(Outline, StrokeLightnessOverTheGround) {
    const Color white = Color::white(1);
    for (double alpha : {0.0, 0.3, 0.7, 1.0})
        EXPECT_EQ(Outline::strokeLightness(std::nullopt, alpha), Outline::strokeLightness(white, alpha))
            << alpha;

    // At alpha 0 only the ground shows.
    const double ground = Outline::strokeGround.oklab().L;
    for (Outline outline : Outline::everyCase)
        EXPECT_DOUBLE_EQ(Outline::strokeLightness(outline.color(), 0), ground) << outline.rawValue();

    // A full stroke shows the colour itself; its own alpha plays no part.
    EXPECT_NEAR(Outline::strokeLightness(white, 1), 1.0, 1e-6);
    EXPECT_NEAR(Outline::strokeLightness(Color::black(), 1), 0.0, 1e-9);
    const Color red = *Outline(Outline::red).color();
    EXPECT_EQ(Outline::strokeLightness(red.withAlpha(0.2), 0.6), Outline::strokeLightness(red, 0.6));
    // Laying a lighter colour on more thickly makes the stroke lighter.
    EXPECT_LT(Outline::strokeLightness(red, 0.3), Outline::strokeLightness(red, 0.6));
}

TEST(Outline, StrokeAlphaMatchesTheStandardColoursAverageLightness) {
    for (Outline outline : {Outline(Outline::claude), Outline(Outline::codex), Outline(Outline::blue)}) {
        for (double base : {0.35, 0.5, 0.6}) {
            const double alpha = Outline::strokeAlpha(outline.color(), base);
            EXPECT_NEAR(Outline::strokeLightness(outline.color(), alpha), averageStandardLightness(base),
                        1e-6)
                << outline.rawValue() << " @ " << base;
        }
    }
    // A light colour needs less alpha than a dark one to look as light.
    EXPECT_LT(Outline::strokeAlpha(Outline(Outline::yellow).color(), 0.5),
              Outline::strokeAlpha(Outline(Outline::indigo).color(), 0.5));
}

TEST(Outline, StrokeAlphaStaysStrictlyInsideItsBounds) {
    // Black only darkens the ground, so no alpha reaches the target: the search ends just under the top.
    const double dark = Outline::strokeAlpha(Color::black(), 0.5);
    EXPECT_LT(dark, 0.95);
    EXPECT_GT(dark, 0.95 - 1e-6);
    // At base 0 the target is the ground itself, which white passes at any alpha: just over the bottom.
    const double light = Outline::strokeAlpha(Color::white(1), 0);
    EXPECT_GT(light, 0.03);
    EXPECT_LT(light, 0.03 + 1e-6);
}

TEST(Outline, StrokeAlphaIsRememberedPerColourAndBase) {
    auto& cache = OutlineAccess::alphas();
    const Color colour = Color::rgb(0.21, 0.52, 0.33);
    const std::size_t before = cache.size();

    const auto keys = cache;
    const double first = Outline::strokeAlpha(colour, 0.3);
    EXPECT_EQ(cache.size(), before + 1);
    // A planted answer proves the second call is a lookup.
    for (auto& [key, alpha] : cache)
        if (!keys.contains(key)) {
            EXPECT_EQ(alpha, first);
            alpha = 0.5;
        }
    EXPECT_EQ(Outline::strokeAlpha(colour, 0.3), 0.5);
    EXPECT_EQ(cache.size(), before + 1);

    Outline::strokeAlpha(colour, 0.45);
    EXPECT_EQ(cache.size(), before + 2);
    // A colour that differs in its last digits is another key.
    Outline::strokeAlpha(Color::rgb(0.21, 0.52, 0.3300000001), 0.3);
    EXPECT_EQ(cache.size(), before + 3);
    Outline::strokeAlpha(std::nullopt, 0.3);
    Outline::strokeAlpha(std::nullopt, 0.3);
    EXPECT_EQ(cache.size(), before + 4);
}

TEST(Outline, PulseOpacityOverThePhase) {
    const auto colour = Outline(Outline::teal).color();
    const double full = Outline::strokeAlpha(colour, 0.5);
    const std::vector<std::pair<double, double>> cases = {
        {0, 1}, {0.25, 0.58}, {0.5, 0.16}, {0.75, 0.58}, {1, 1}, {3.5, 0.16}, {-0.5, 0.16},
    };
    for (const auto& [phase, factor] : cases)
        EXPECT_NEAR(Outline::pulseOpacity(colour, phase), full * factor, 1e-12) << phase;
    EXPECT_EQ(Outline::pulseOpacity(colour, 0), full);
}

TEST(Outline, GlyphTintIsLighterAndMoreSaturated) {
    EXPECT_EQ(Outline::glyphTint(std::nullopt), Color::white(1));

    // Red lightened 20 % towards white is (1, 0.2, 0.2): saturation 0.8, raised to 0.896.
    const Color tint = Outline::glyphTint(Color::rgb(1, 0, 0, 0.5));
    EXPECT_DOUBLE_EQ(tint.red, 1);
    EXPECT_NEAR(tint.green, 0.104, 1e-12);
    EXPECT_NEAR(tint.blue, 0.104, 1e-12);
    EXPECT_EQ(tint.alpha, 0.5);

    // Hue and brightness of the lightened colour stay.
    const Color claude = *Outline(Outline::claude).color();
    const Color lighter =
        Color::rgb(claude.red * 0.8 + 0.2, claude.green * 0.8 + 0.2, claude.blue * 0.8 + 0.2);
    const Color claudeTint = Outline::glyphTint(claude);
    EXPECT_NEAR(claudeTint.hue(), lighter.hue(), 1e-12);
    EXPECT_NEAR(claudeTint.brightness(), lighter.brightness(), 1e-12);
    EXPECT_NEAR(claudeTint.saturation(), lighter.saturation() * 1.12, 1e-12);

    // A colour beyond the sRGB gamut (as a wide-gamut red reads in extended sRGB) saturates fully.
    const Color wide = Outline::glyphTint(Color::rgb(1, -0.4, -0.3));
    EXPECT_EQ(wide.saturation(), 1);
    EXPECT_EQ(wide.alpha, 1);
}

} // namespace
