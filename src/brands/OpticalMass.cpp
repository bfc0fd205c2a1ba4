/*
 * Supplies corrections to the size and offset of pictures, looked up by key. fix() combines two
 * JSON tables, while scale() measures how far a picture's ink reaches from its centre. Tables and
 * scales are obtained on first use and kept in one State, which the enrolled cache callback and
 * resetForTesting() replace with a fresh one.
 */
#include "brands/OpticalMass.h"

#include "platform/Caches.h"
#include "platform/defaults.h"
#include "platform/files.h"
#include "platform/gfx/Renderer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

using platform::gfx::Image;

namespace {

// An unset optional means not read yet, and an empty table means read with nothing usable, so a
// missing resource is not looked up again. The references from overrides() and weights() point in
// here and become invalid with a reset.
struct State {
    std::optional<OpticalMass::Table> overrides;
    std::optional<OpticalMass::Table> weights;
    std::map<std::string, double, std::less<>> scales;
};

State& state() {
    static State s;
    [[maybe_unused]] static const bool enrolled = platform::caches::enrol("opticalMass", [] { s = State{}; });
    return s;
}

OpticalMass::Table readTable(std::string_view name) {
    auto path = platform::files::resource(name, "json");
    if (!path) return {};
    auto bytes = platform::files::read(*path);
    if (!bytes) return {};
    return OpticalMass::parse(*bytes);
}

bool positive(double v) {
    return std::isfinite(v) && v > 0;
}

} // namespace

OpticalMass::Table OpticalMass::parse(std::string_view text) {
    // The false argument turns exceptions off, so malformed text comes back as a discarded value.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return {};
    Table table;
    for (const auto& [key, value] : json.items()) {
        if (!value.is_array()) return {};
        for (const auto& n : value)
            if (!n.is_number()) return {};
        // A wrong length drops one entry, but a wrong type above drops the whole table: [1, 2] is
        // skipped, while ["x"] makes the result empty.
        if (value.size() != 3) continue;
        table.insert_or_assign(key,
                               Fix{value[0].get<double>(), value[1].get<double>(), value[2].get<double>()});
    }
    return table;
}

const OpticalMass::Table& OpticalMass::overrides() {
    auto& s = state();
    if (!s.overrides) s.overrides = readTable("MarkOverrides");
    return *s.overrides;
}

const OpticalMass::Table& OpticalMass::weights() {
    auto& s = state();
    if (!s.weights) {
        // The setting is read once, together with the table, so a later change has no effect until
        // the next reset.
        bool on = platform::Defaults::standard().getBool("visualMass").value_or(false);
        s.weights = on ? readTable("MarkWeights") : Table{};
    }
    return *s.weights;
}

// Factors multiply and offsets add: (1.2, 1, 0) with (0.5, 0, -2) gives (0.6, 1, -2). A key absent
// from a table contributes a default Fix.
OpticalMass::Fix OpticalMass::fix(std::string_view key) {
    Fix w, o;
    if (auto hit = weights().find(key); hit != weights().end()) w = hit->second;
    if (auto hit = overrides().find(key); hit != overrides().end()) o = hit->second;
    return {w.factor * o.factor, w.dx + o.dx, w.dy + o.dy};
}

// Compares the ink's reach with half the side of the square. A reach of 0.5 of the side gives 1,
// 0.4 gives 1.25 and 0.625 gives 0.8, with largestScale as the upper limit.
std::optional<double> OpticalMass::measure(const Image& image) {
    const double width = image.size().width, height = image.size().height;
    if (!positive(width) || !positive(height)) return 1.0;

    // The picture fitted into the square, keeping its aspect ratio, centred.
    constexpr double n = measureSide;
    const double f = std::min(n / width, n / height);
    platform::gfx::DisplayList list;
    list.size = {n, n};
    list.add(platform::gfx::Node::image({(n - width * f) / 2, (n - height * f) / 2, width * f, height * f},
                                        image));
    auto bitmap = platform::gfx::render(list);
    // The loops below run to measureSide in both directions, so a bitmap of another size is
    // refused.
    if (!bitmap || bitmap->pixelWidth() != measureSide || bitmap->pixelHeight() != measureSide)
        return std::nullopt;

    // The farthest ink from the centre, measured to pixel centres (squared, in pixels).
    const std::uint8_t* p = bitmap->data();
    const double centre = n / 2;
    double farthest = 0;
    for (int y = 0; y < measureSide; ++y) {
        const double dy = y + 0.5 - centre;
        const std::uint8_t* row = p + std::size_t(y) * bitmap->bytesPerRow();
        int x0 = -1, x1 = -1; // the row's first and last ink: the farthest of the row is one of them
        for (int x = 0; x < measureSide; ++x)
            if (row[4 * x + 3] > inkAlpha) {
                if (x0 < 0) x0 = x;
                x1 = x;
            }
        if (x0 < 0) continue;
        const double dx = std::max(std::abs(x0 + 0.5 - centre), std::abs(x1 + 0.5 - centre));
        farthest = std::max(farthest, dx * dx + dy * dy);
    }
    const double r = std::sqrt(farthest) / n;
    // A blank picture has r at 0, and the first branch spares it the division.
    return r <= 0.05 ? largestScale : std::min(0.5 / r, largestScale);
}

// The key alone selects the kept value, so another image under the same key gets the first one's
// scale. A failed measurement is kept as 1 too.
double OpticalMass::scale(const Image& image, std::string_view key) {
    auto& scales = state().scales;
    if (auto hit = scales.find(key); hit != scales.end()) return hit->second;
    double value = measure(image).value_or(1.0);
    scales.emplace(std::string(key), value);
    return value;
}

void OpticalMass::resetForTesting() {
    state() = State{};
}
