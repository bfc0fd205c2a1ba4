/*
 * Works out where a panel may stand so that its grip stays on a screen, when periodic work may
 * run, and how a panel's origin is stored as text. Both movers reduce the panel to its grip,
 * settle on one screen, and turn the answer back into a panel origin: `inside` moves on both axes,
 * while `pulledIn` moves only sideways. Rectangles and button state come in as arguments; only the
 * sleep query asks the system.
 */
#include "app/TilePlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/ui/Screen.h"
#include "store/TileLayout.h"

namespace TilePlacement {

namespace {

// Edges may touch: a grip flush with the screen's border is held, so a panel pushed to an edge is
// left alone.
bool holds(const Rect& outer, const Rect& inner) {
    return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY() &&
           inner.maxY() <= outer.maxY();
}

double overlap(const Rect& a, const Rect& b) {
    const double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    // Both sides must be positive before multiplying; two negative gaps would otherwise give a
    // positive area for rectangles that lie apart diagonally.
    return w > 0 && h > 0 ? w * h : 0;
}

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Rectangle containment with both edges inside (a point on the grown edge counts).
bool closedContains(const Rect& r, Point p) {
    return p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY();
}

// The screen overlapping `g` most; on equal areas the one whose centre is nearer to the
// grip's, and on equal distances too the earlier one.
Rect mostOverlapping(const Rect& g, const std::vector<Rect>& screens) {
    // Needs at least one screen, so both callers return early on an empty list. A grip off every
    // screen has area 0 with each, and the nearest centre decides.
    Rect best = screens.front();
    for (std::size_t i = 1; i < screens.size(); ++i) {
        const Rect& candidate = screens[i];
        const double bestArea = overlap(best, g);
        const double area = overlap(candidate, g);
        if (area > bestArea || (area == bestArea && distance(candidate.center(), g.center()) <
                                                        distance(best.center(), g.center())))
            best = candidate;
    }
    return best;
}

} // namespace

Rect grip(Point origin, Size size) {
    return {origin.x + rowPadding, origin.y + size.height - rowPadding - tileSize - titleHeight, tileSize + 8,
            tileSize + titleHeight};
}

Point inside(Point origin, Size size, const std::vector<Rect>& screens, std::optional<Point> toward) {
    const Rect g = grip(origin, size);
    if (screens.empty()) return origin;
    for (const Rect& screen : screens)
        if (holds(screen, g)) return origin;

    std::optional<Rect> chosen;
    if (toward) {
        for (const Rect& screen : screens)
            if (closedContains(screen.insetBy(-1, -1), *toward)) {
                chosen = screen;
                break;
            }
    }
    if (!chosen) chosen = mostOverlapping(g, screens);
    const Rect& s = *chosen;
    // The far edge is applied last. On a screen from 0 to 1000, a 96 wide grip at 950 goes to
    // min(950, 904) = 904.
    const double gx = std::min(std::max(g.minX(), s.minX()), s.maxX() - g.width());
    const double gy = std::min(std::max(g.minY(), s.minY()), s.maxY() - g.height());
    // The origin is set from where the grip goes rather than shifted by the difference: a stored
    // origin far away ({1e17, 0}) would lose the grip's place to rounding.
    const Rect atZero = grip({0, 0}, size);
    return {gx - atZero.minX(), gy - atZero.minY()};
}

Point pulledIn(Rect frame, const std::vector<Rect>& screens) {
    if (screens.empty()) return frame.origin;
    const Rect g = grip(frame.origin, frame.size);
    const auto holding =
        std::find_if(screens.begin(), screens.end(), [&](const Rect& s) { return holds(s, g); });
    const Rect s = holding != screens.end() ? *holding : mostOverlapping(g, screens);
    if (frame.maxX() <= s.maxX()) return frame.origin;
    // With a screen from 0 to 1000, a 300 wide frame at 800 moves to 700. One 1200 wide at 100
    // stops at 0, not -200, and one already starting at -50 stays there.
    return {std::max(s.maxX() - frame.width(), std::min(frame.minX(), s.minX())), frame.minY()};
}

bool checksRun(std::uint32_t pressedButtons, bool asleep) {
    return (pressedButtons & 1u) == 0 && !asleep;
}

bool screenAsleep() {
    return platform::ui::Screens::mainDisplayAsleep();
}

bool heavyChecksRun(std::uint32_t pressedButtons, bool asleep, Point pointer,
                    const std::vector<Rect>& tiles) {
    if (!checksRun(pressedButtons, asleep)) return false;
    return std::none_of(tiles.begin(), tiles.end(), [&](const Rect& r) { return r.contains(pointer); });
}

std::string originKey(const platform::UUID& id) {
    return "tileOrigin." + id.uuidString();
}

std::string pointText(Point point) {
    char text[96];
    // Seventeen significant digits are enough for a double to read back as exactly the same value.
    std::snprintf(text, sizeof text, "{%.17g, %.17g}", point.x, point.y);
    return text;
}

Point pointFromText(std::string_view text) {
    // Reads the first two numbers, skipping braces, commas and spaces between them.
    const std::string copy(text);
    // strtod needs a terminated string, which a string_view does not promise; hence the copy.
    const char* at = copy.c_str();
    double values[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        while (*at == ' ' || *at == '{' || *at == ',' || *at == '\t' || *at == '\n')
            ++at;
        char* end = nullptr;
        const double value = std::strtod(at, &end);
        // Stops at the first part that is no finite number: "{5, x}" gives (5, 0), but "{x, 5}"
        // gives (0, 0).
        if (end == at || !std::isfinite(value)) break;
        values[i] = value;
        at = end;
    }
    return {values[0], values[1]};
}

} // namespace TilePlacement
