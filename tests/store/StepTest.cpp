// Stepping to the next or previous open position of a tile, with wrap-around, closed
// positions skipped, and starts that are no position at all.

#include "store/TileStore.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace {

constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
constexpr auto highest = std::numeric_limits<std::int64_t>::max();

struct Step {
    Tile::Position from;
    std::int64_t count;
    std::set<Tile::Position> closed;
    Tile::Position answer;
};

TEST(OpenPositionStepping, Next) {
    const Step cases[] = {
        {2, 3, {}, 0},
        {0, 3, {1}, 2},
        {-1, 3, {0}, 1},
        {1, 2, {0, 1}, 1},
        {-1, 2, {0, 1}, 0},
        {0, 0, {}, 0},
        {5, -4, {}, 0},
        {0, 1, {}, 0},
        {-1, 3, {}, 0},
        {1, 3, {}, 2},
        {0, 1, {0}, 0},
        // Starts that are no position: never part of the arithmetic.
        {lowest, 3, {}, 0},
        {lowest, 3, {0, 1, 2}, 0},
        {-7, 3, {0}, 1},
        // A start past the end steps on from its place in the cycle.
        {highest, 3, {}, (highest % 3 + 1) % 3},
        {4, 3, {}, 2},
        // Only a few candidates are looked at, however large the count.
        {0, highest, {1, 2}, 3},
        {highest - 1, highest, {}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TileStore::nextPosition(c.from, c.count, c.closed), c.answer)
            << "after " << c.from << " count " << c.count;
}

TEST(OpenPositionStepping, Previous) {
    const Step cases[] = {
        {0, 3, {}, 2},
        {2, 3, {1}, 0},
        {1, 2, {0, 1}, 1},
        {0, 0, {}, 0},
        {0, 1, {}, 0},
        {1, 3, {0}, 2},
        {2, 3, {0, 1, 2}, 2},
        {lowest, 3, {}, 2},
        {lowest, 3, {0, 1, 2}, 0},
        {-1, 3, {2}, 1},
        {highest, 3, {}, (highest % 3 + 2) % 3},
        {0, highest, {}, highest - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TileStore::previousPosition(c.from, c.count, c.closed), c.answer)
            << "before " << c.from << " count " << c.count;
}

TEST(ShowsName, WhenAlwaysShownOrHovered) {
    EXPECT_FALSE(TileStore::showsName(false, false));
    EXPECT_TRUE(TileStore::showsName(true, false));
    EXPECT_TRUE(TileStore::showsName(false, true));
    EXPECT_TRUE(TileStore::showsName(true, true));
}

} // namespace
