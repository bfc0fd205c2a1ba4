#pragma once
// Outline: the colour of a tile's ring, stored by name.
//
// Fifteen cases: `none`, the nine standard colours `red` to `pink` (the
// platform's named system colours) and the five agent colours `claude` to
// `copilot`, which are set automatically for tiles that hold an assistant's
// chat. The raw value of a case is its name.
//
//   Outline ring = Outline::red;
//   if (auto picked = Outline::init("teal")) ring = *picked;
//   ring.color();      // the colour, none for `none`
//
// Besides the cases the type carries the colour arithmetic of the rings: the
// lightness of a stroke laid over the dark tile ground, the stroke alpha that
// makes every colour look as light as the standard colours do on average, the
// pulse of a ring, the tint of glyphs drawn in a ring's colour, and the agent
// colour of an assistant's brand key.
//
// Main thread only (`strokeAlpha` keeps its answers in a cache that only grows).

#include "platform/gfx/Color.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

class Outline {
  public:
    // The cases in declaration order. `Outline::red` names a case and converts to an `Outline`.
    enum Case : std::uint8_t {
        none,
        red,
        orange,
        yellow,
        green,
        teal,
        blue,
        indigo,
        purple,
        pink,
        claude,
        chatgpt,
        codex,
        gemini,
        copilot,
    };

    constexpr Outline(Case value) : value(value) {}

    Case value;

    // `none` and the nine standard colours, in this order. The agent colours are not among them:
    // these are the outlines a new tile is given at random (all but `none`) and the reference set of
    // `strokeAlpha`.
    static const std::array<Outline, 10> allCases;
    // All fifteen cases in declaration order, the agent colours included: the outlines the
    // colour row of a tile's menu offers.
    static const std::array<Outline, 15> everyCase;

    // The tile ground under strokes (sRGB).
    static constexpr platform::gfx::Color strokeGround = platform::gfx::Color::rgb(0.16, 0.16, 0.184);

    // The case whose raw value is exactly `rawValue` (case-sensitive), or none.
    static std::optional<Outline> init(std::string_view rawValue);
    // The case's name.
    std::string_view rawValue() const;

    // The ring colour; none for `none`.
    std::optional<platform::gfx::Color> color() const;
    // "No outline" for `none`, otherwise the raw value with its first letter upper case ("Red", "Chatgpt").
    std::string title() const;

    // The colour of a glyph drawn in a ring's colour: 20 % lighter and 12 % more saturated; white when
    // there is no colour.
    static platform::gfx::Color glyphTint(const std::optional<platform::gfx::Color>& color);
    // The OKLab lightness of a stroke of `color` (none counts as white; its own alpha is ignored) drawn at
    // `alpha` over `strokeGround`.
    static double strokeLightness(const std::optional<platform::gfx::Color>& color, double alpha);
    // The alpha, strictly between 0.03 and 0.95, at which `color` looks as light over the ground as the
    // standard colours do on average at `base`. Remembered per colour and base.
    static double strokeAlpha(const std::optional<platform::gfx::Color>& color, double base);
    // The opacity of a pulsing ring at `phase` (in whole cycles): `strokeAlpha(color, 0.5)` at whole
    // phases, 0.16 times that at half phases.
    static double pulseOpacity(const std::optional<platform::gfx::Color>& color, double phase);

    // The agent colour of an assistant's brand key ("claude" and "claudecode" give `claude`, "openai"
    // `chatgpt`, "codex" `codex`, "gemini" and "antigravity" `gemini`, "copilot" `copilot`); none for any
    // other key or no key. Keys are compared exactly.
    static std::optional<Outline> agentColour(std::optional<std::string_view> brandKey);

    // The JSON form: one string holding the raw value. Decoding anything but a string naming a case
    // gives none.
    nlohmann::json json() const;
    static std::optional<Outline> decode(const nlohmann::json& value);

    friend constexpr bool operator==(Outline a, Outline b) { return a.value == b.value; }

  private:
    friend struct OutlineAccess;

    // `strokeAlpha`'s answers by colour and base; only grows.
    static std::unordered_map<std::string, double>& alphas();
};

template <> struct std::hash<Outline> {
    std::size_t operator()(Outline outline) const noexcept { return outline.value; }
};
