/*
 * Builds the swatch row from the list order() returns, and spreads it with spacing() so that
 * leaving a case out widens the gaps instead of shortening the row. fill() decides between a
 * coloured circle and the struck-through ring.
 */
#include "views/SwatchRow.h"

using namespace platform::ui;

std::vector<Outline> Swatches::order(Outline standard) {
    // Without a twin nothing is left out.
    const auto own = twin(standard);
    std::vector<Outline> shown;
    for (const Outline outline : Outline::everyCase)
        if (!own || outline.value != own->value) shown.push_back(outline);
    return shown;
}

double Swatches::spacing(std::size_t count) {
    // One swatch has no neighbour, and the division below would be by zero.
    if (count < 2) return 0;
    const double n = static_cast<double>(count);
    // Fourteen swatches give (436 − 28 − 28 − 224 − 6) / 13, about 11.5 points; all fifteen give
    // 134 / 14, about 9.6.
    return (width - textColumn - trailing - n * swatch - gap) / (n - 1);
}

std::optional<platform::gfx::Color> Swatches::fill(Outline outline, Outline standard) {
    return outline.value == Outline::none ? standard.color() : outline.color();
}

View Swatches::body(Outline current, Outline standard, std::function<void(Outline)> pick) {
    const std::vector<Outline> shown = order(standard);
    std::vector<View> swatches;
    for (const Outline outline : shown) {
        View dot;
        if (const auto colour = fill(outline, standard)) {
            dot = circle().fill(*colour);
        } else {
            // A struck-through ring: no colour at all.
            dot = zstack({circle().strokeInside(Label::secondary, 1),
                          rectangle().fill(Label::secondary).frame(1, 14).rotation(45)});
        }
        dot = dot.frame(swatch, swatch);
        // The ring is 16 + 2 × 3 = 22 points across and ignores hits, so taps reach the swatch
        // beneath.
        if (outline.value == current.value)
            dot = dot.overlay(circle()
                                  .strokeInside(Label::primary, 2)
                                  .frame(swatch + 2 * ringGrowth, swatch + 2 * ringGrowth)
                                  .allowsHitTesting(false));
        dot = dot.contentShape(Shape::circle()).onTap([pick, outline] {
            if (pick) pick(outline);
        });
        dot = dot.accessibility(outline.title(), "button").id(std::string(outline.rawValue()));
        // Added after the tap handler, so the extra room isn't part of the clickable circle.
        // spacing() has already set this gap aside.
        if (outline.value == Outline::none) dot = dot.padding(EdgeInsets{.trailing = gap});
        swatches.push_back(dot);
    }
    return hstack(std::move(swatches), spacing(shown.size()))
        .padding(EdgeInsets{rowPadding, textColumn, rowPadding, trailing});
}
