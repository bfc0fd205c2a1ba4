#pragma once
// FadingLine: one line of text of limited width. The cut, fading copy is marked
// `.id("fade")`. Text that fits shows whole;
// longer text is cut at `maxWidth` and fades out from 75 % of that width to
// nothing at its end, never shortened with an ellipsis. Font and colour come
// from the surrounding view; the line sits at the leading edge of its space.

#include "platform/ui/View.h"

#include <string>

struct FadingLine {
    std::string text;
    double maxWidth = 190;

    // Where the fade starts, as a share of the box's width.
    static constexpr double fadeStart = 0.75;

    platform::ui::View body() const;
};
