#include "views/FadingLine.h"

using namespace platform::ui;

View FadingLine::body() const {
    const View whole = platform::ui::text(text).oneLine();
    // Cut to the width offered, which the outer frame holds to `maxWidth`.
    const View cut =
        whole.fixedSize(true, false)
            .frame(FlexFrameMod{.maxWidth = infinity, .alignment = Alignment::leading})
            .clipped()
            .mask(linearGradient({{Color::white(1), 0}, {Color::white(1), fadeStart}, {Color::clear(), 1}}))
            .id("fade");
    return firstThatFits({whole, cut}, Axes::horizontal)
        .frame(FlexFrameMod{.maxWidth = maxWidth, .alignment = Alignment::leading});
}
