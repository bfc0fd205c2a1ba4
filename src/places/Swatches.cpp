/*
 * Turns outline colours into OKLab points and finds, by one pass over the outline cases, the one
 * closest to a given outline. Colours with no sRGB form drop out in `lab`, so `twin` measures only
 * between real points.
 */
#include "places/Swatches.h"

#include <cmath>
#include <limits>

using platform::gfx::Color;

std::optional<Color::OKLab> Swatches::lab(const Color& color) {
    const auto srgb = color.sRGB();
    if (!srgb) return std::nullopt;
    return srgb->oklab();
}

std::optional<Outline> Swatches::twin(Outline outline) {
    const auto color = outline.color();
    if (!color) return std::nullopt;
    const auto target = lab(*color);
    if (!target) return std::nullopt;

    std::optional<Outline> nearest;
    // Starting at infinity lets the first candidate with a colour in; the distance limit is
    // applied only after the loop, to the nearest one.
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (Outline candidate : Outline::everyCase) {
        const auto candidateColor = candidate.color();
        if (!candidateColor) continue;
        const auto point = lab(*candidateColor);
        if (!point) continue;
        const double distance = std::hypot(point->L - target->L, point->a - target->a, point->b - target->b);
        // Strictly nearer only: on equal distances the earlier case stays.
        if (distance < nearestDistance) {
            nearest = candidate;
            nearestDistance = distance;
        }
    }
    if (nearest && nearestDistance < twinDistance) return nearest;
    return std::nullopt;
}
