#pragma once
// Colours: sRGB components with an opacity, none of them premultiplied.
// Every colour of the platform is an sRGB colour, so converting one to sRGB
// always succeeds; the named system colours resolve to sRGB values for the
// appearance asked for.

#include <optional>
#include <string>
#include <string_view>

namespace platform::gfx {

enum class Appearance { light, dark };

struct Color {
    // Components in 0...1 (values outside are clamped when drawn).
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static constexpr Color rgb(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
    // Components given as 0...255.
    static constexpr Color rgb255(int r, int g, int b, double a = 1) {
        return {r / 255.0, g / 255.0, b / 255.0, a};
    }
    // A grey of the given white level.
    static constexpr Color white(double level, double a = 1) { return {level, level, level, a}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    // Hue, saturation and brightness (the HSB model), each in 0...1; a hue of 1 equals 0.
    static Color hsb(double hue, double saturation, double brightness, double a = 1);
    // "#RRGGBB", "RRGGBB", "#RRGGBBAA" or "RRGGBBAA" (hexadecimal digits in either case); anything else gives
    // none.
    static std::optional<Color> hex(std::string_view text);

    // HSB components of the colour, each in 0...1. A grey has hue 0 and saturation 0.
    double hue() const;
    double saturation() const;
    double brightness() const;

    constexpr Color withAlpha(double a) const { return {red, green, blue, a}; }
    // The same colour (the identity here; kept so callers say where they need sRGB).
    std::optional<Color> sRGB() const { return *this; }
    // "#RRGGBB" with each component clamped and rounded to 0...255.
    std::string hexString() const;
    // A text that tells different colours apart and stays the same for the same colour:
    // "sRGB r g b a" with six decimals per component.
    std::string description() const;

    // The sRGB transfer function: an encoded component to linear light and back.
    static double linear(double encoded);
    static double encoded(double linear);
    // The colour in OKLab (lightness L in 0...1 for sRGB colours, a and b around 0), by the published
    // transform from linear sRGB; alpha is ignored.
    struct OKLab {
        double L = 0, a = 0, b = 0;
    };
    OKLab oklab() const;

    // The platform's named system colours.
    enum class System { red, orange, yellow, green, teal, blue, indigo, purple, pink };
    static Color system(System name, Appearance appearance = Appearance::dark);

    bool operator==(const Color&) const = default;
};

} // namespace platform::gfx
