/*
 * Converts sRGB colours to and from HSB and hexadecimal text, turns them into OKLab, and looks up
 * the system palette. The hue, saturation and brightness getters undo what hsb builds, while oklab
 * first sends each component through linear. Components are stored as given; hexString clamps them
 * through byteOf only when it prints. Nothing here keeps state between calls.
 */
#include "platform/gfx/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform::gfx {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// NaN is replaced first because clamp would let it through, and rounding it to an integer has no
// defined result. Halves round up: 0.5 gives 127.5, hence 128.
int byteOf(double component) {
    double c = std::clamp(std::isnan(component) ? 0.0 : component, 0.0, 1.0);
    return static_cast<int>(std::lround(c * 255));
}

} // namespace

Color Color::hsb(double hue, double saturation, double brightness, double a) {
    // Subtracting the floor also wraps negative hues: -0.25 becomes 0.75.
    double h = hue - std::floor(hue); // wrap into [0, 1)
    double s = std::clamp(saturation, 0.0, 1.0);
    double v = std::clamp(brightness, 0.0, 1.0);
    if (s == 0) return {v, v, v, a};
    double sector = h * 6;
    // A tiny negative hue can round to exactly 1 after wrapping, making the sector 6; the
    // remainder brings it back to 0.
    int i = static_cast<int>(std::floor(sector)) % 6;
    double f = sector - std::floor(sector);
    // Within a sector p is the lowest component, q falls from v to p and t rises from p to v. Hue
    // 0.25 at full saturation and brightness gives sector 1.5, so i = 1, f = 0.5 and the colour
    // (0.5, 1, 0).
    double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
    case 0:
        return {v, t, p, a};
    case 1:
        return {q, v, p, a};
    case 2:
        return {p, v, t, a};
    case 3:
        return {p, q, v, a};
    case 4:
        return {t, p, v, a};
    default:
        return {v, p, q, a};
    }
}

std::optional<Color> Color::hex(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    // Both accepted lengths are even, so reading text[i + 1] below stays in bounds.
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    // Alpha starts at 255, so six digits give an opaque colour: "FF8000" yields 255, 128, 0, 255.
    int bytes[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[i / 2] = hi * 16 + lo;
    }
    return Color{bytes[0] / 255.0, bytes[1] / 255.0, bytes[2] / 255.0, bytes[3] / 255.0};
}

double Color::brightness() const {
    return std::max({red, green, blue});
}

double Color::saturation() const {
    double mx = std::max({red, green, blue}), mn = std::min({red, green, blue});
    // Black has no largest component to divide by, so it reports 0.
    return mx <= 0 ? 0 : (mx - mn) / mx;
}

double Color::hue() const {
    double mx = std::max({red, green, blue}), mn = std::min({red, green, blue});
    double d = mx - mn;
    if (d <= 0) return 0;
    double h;
    // The largest component picks the base, 0, 2 or 4 sixths of the circle, and the other two
    // shift it by at most one sixth.
    if (mx == red)
        h = (green - blue) / d;
    else if (mx == green)
        h = (blue - red) / d + 2;
    else
        h = (red - green) / d + 4;
    h /= 6;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.5 / 6, about -0.083, which
    // wraps to 0.917.
    if (h < 0) h += 1;
    return h;
}

std::string Color::hexString() const {
    // Exactly fits "#", six digits and the terminator, relying on byteOf never exceeding 255.
    char out[8];
    std::snprintf(out, sizeof out, "#%02X%02X%02X", byteOf(red), byteOf(green), byteOf(blue));
    return out;
}

std::string Color::description() const {
    char out[96];
    std::snprintf(out, sizeof out, "sRGB %.6f %.6f %.6f %.6f", red, green, blue, alpha);
    return out;
}

double Color::linear(double c) {
    // Negative components take the straight branch too, so pow never sees a negative base.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Color::encoded(double l) {
    return l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
}

Color::OKLab Color::oklab() const {
    double r = linear(red), g = linear(green), b = linear(blue);
    double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

Color Color::system(System name, Appearance appearance) {
    // The system palette in its two appearances (0...255 per component).
    struct Pair {
        int light[3];
        int dark[3];
    };
    static constexpr Pair table[] = {
        {{255, 59, 48}, {255, 69, 58}},    // red
        {{255, 149, 0}, {255, 159, 10}},   // orange
        {{255, 204, 0}, {255, 214, 10}},   // yellow
        {{40, 205, 65}, {50, 215, 75}},    // green
        {{89, 173, 196}, {106, 196, 220}}, // teal
        {{0, 122, 255}, {10, 132, 255}},   // blue
        {{88, 86, 214}, {94, 92, 230}},    // indigo
        {{175, 82, 222}, {191, 90, 242}},  // purple
        {{255, 45, 85}, {255, 55, 95}},    // pink
    };
    // The enumerator is the row index, so the rows must keep the order of System, and a new name
    // needs its row at the same position.
    const Pair& p = table[static_cast<int>(name)];
    const int* c = appearance == Appearance::dark ? p.dark : p.light;
    return rgb255(c[0], c[1], c[2]);
}

} // namespace platform::gfx
