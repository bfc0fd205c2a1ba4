// Tile panel geometry: bubble counts, slots and rooms, trailing room and hit widths, the
// thumbnail index, the bubble-row hit test with its band, overlaps and lead bubble, and the
// glyph table.

#include "store/TileLayout.h"
#include "store/Glyphs.h"

#include "platform/sim/Desktop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace {

using platform::sim::AppDescription;
using platform::sim::Desktop;
using platform::sim::node;

// Gives the tests tiles to measure without a real screen: a simulated desktop with one app and one
// window is installed before each test, live() makes a place in that window, saved() makes a
// waiting place from plain text, and the tests put these into tiles by hand.
class TileLayoutTest : public ::testing::Test {
  protected:
    // The order matters: live() needs the pid that addApp returns and the element of window "w1",
    // so both must exist before a test body builds a tile.
    void SetUp() override {
        desktop = Desktop::make();
        AppDescription app;
        app.bundleID = "com.example.notes";
        app.name = "Notes";
        app.windows.push_back(node("AXWindow").id("w1").title("First"));
        pid = desktop->addApp(std::move(app));
        Desktop::install(desktop);
    }
    // Installs a new desktop in place of this one, so that a later test does not find the Notes
    // app still running.
    void TearDown() override { Desktop::install(Desktop::make()); }

    // Places made here share one pid and one window element and differ only in title. That is
    // enough for layout, where the expected figures depend on how many places a tile holds.
    Place live(const std::string& title) {
        return Place(pid, "Notes", "com.example.notes", platform::gfx::Image{}, desktop->element("w1"),
                     title);
    }
    static SavedPlace saved(const std::string& title) {
        return SavedPlace("com.example.notes", "Notes", title);
    }
    // The images are default-constructed, because only their number enters the expected widths.
    static std::vector<platform::gfx::Image> pictures(std::size_t count) {
        return std::vector<platform::gfx::Image>(count);
    }

    std::shared_ptr<Desktop> desktop;
    // Zero until SetUp has added the app.
    platform::Pid pid = 0;
};

// The literals pin figures that depend on each other: the band is the centre line plus and minus
// 16, so 104 gives 88 and 120. Room for three pictures is 3 * 28 + 2 = 86, while no pictures take
// no room at all, not the 2 alone.
TEST_F(TileLayoutTest, ConstantsAndTheFiguresThatFollow) {
    EXPECT_EQ(tileLeft, 46);
    EXPECT_EQ(bubbleStep, 26);
    EXPECT_EQ(panelHeight, 167);
    EXPECT_EQ(bubbleCentreY, 104);
    EXPECT_EQ(bubbleBandTop, 88);
    EXPECT_EQ(bubbleBandBottom, 120);
    EXPECT_EQ(firstBubbleCentreX, 126);
    EXPECT_EQ(bubbleOverhang, 8);
    EXPECT_EQ(leadBubbleHit, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(TilePictures::room(0), 0);
    EXPECT_EQ(TilePictures::room(3), 86);
}

// The count includes the first bubble but the bubbles' room does not: three bubbles need 2 * 26 =
// 52, and a tile with one bubble or none needs 0.
TEST_F(TileLayoutTest, RoomsAndWidthsByTile) {
    struct Case {
        std::string what;
        Tile tile;
        bool hint;
        std::int64_t count;
        int lead;
        double bubbles, trailing, hitWidth, panel;
    };
    Tile empty;
    Tile oneChat;
    oneChat.chat = live("chat");
    Tile waitingChat;
    waitingChat.pendingChat = saved("chat");
    waitingChat.more = {live("a"), live("b")};
    Tile pictured = oneChat;
    pictured.queuedImages = pictures(3);
    Tile hintTwo = waitingChat;
    hintTwo.queuedImages = pictures(2);
    Tile waitingBeside = oneChat; // a waiting chat beside a live one shows no bubble
    waitingBeside.pendingChat = saved("old chat");
    waitingBeside.pendingResult = saved("result");
    // In these rows the trailing room is the bubbles' room, plus 100 for the hint, plus the
    // pictures' room; with neither hint nor pictures, 30 takes their place. The hint with two
    // pictures and three bubbles thus gives 100 + 58 + 52 = 210. Its hit width adds 96 to that,
    // and 46 + 306 = 352 stays inside the panel's 374.
    const Case cases[] = {
        {"empty", empty, false, 0, 0, 0, 30, 96, 166},
        {"one live chat", oneChat, false, 1, 0, 0, 30, 96, 166},
        {"lead bubble and two places", waitingChat, false, 3, 1, 52, 82, 148, 218},
        {"three pictures", pictured, false, 1, 0, 0, 86, 182, 250},
        {"hint and two pictures", hintTwo, true, 3, 1, 52, 158 + 52, 210 + 96, 374},
        {"hint alone", oneChat, true, 1, 0, 0, 100, 196, 266},
        {"hint, three bubbles", waitingChat, true, 3, 1, 52, 152, 248, 318},
        {"waiting chat beside a live chat", waitingBeside, false, 2, 0, 26, 56, 122, 192},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bubbleCount(c.tile), c.count);
        EXPECT_EQ(leadBubbles(c.tile), c.lead);
        EXPECT_EQ(bubblesRoom(c.tile), c.bubbles);
        EXPECT_EQ(trailingRoom(c.tile, c.hint), c.trailing);
        EXPECT_EQ(tileHitWidth(c.tile, c.hint), c.hitWidth);
        EXPECT_EQ(panelWidth(c.tile, c.hint), c.panel);
        // The clickable strip ends inside the panel.
        EXPECT_LE(tileLeft + tileHitWidth(c.tile, c.hint), panelWidth(c.tile, c.hint));
    }
}

// Slots count from the left and include the lead bubble, while positions count only the other
// places, live ones first. With a lead bubble, position 2 sits in the fourth slot, at 126 + 3 * 26
// = 204. Without one, position 0 takes the first slot at 126, and asking for the lead bubble gives
// nothing.
TEST_F(TileLayoutTest, BubbleCentresBySlot) {
    Tile tile;
    tile.pendingChat = saved("chat");
    tile.more = {live("a"), live("b")};
    tile.pendingMore = {saved("c")};
    EXPECT_EQ(bubbleCentre(tile, leadBubbleHit), (PanelPoint{126, 104}));
    EXPECT_EQ(bubbleCentre(tile, 0), (PanelPoint{152, 104}));
    EXPECT_EQ(bubbleCentre(tile, 2), (PanelPoint{204, 104})); // the waiting place
    EXPECT_EQ(bubbleCentre(tile, 3), std::nullopt);
    EXPECT_EQ(bubbleCentre(tile, -1), std::nullopt);

    Tile one;
    one.chat = live("chat");
    EXPECT_EQ(bubbleCentre(one, 0), (PanelPoint{126, 104}));
    EXPECT_EQ(bubbleCentre(one, leadBubbleHit), std::nullopt);
}

// Here x is measured from the start of the thumbnails. Each thumbnail covers 28, and the
// boundaries fall at 32, 60 and 88, with the upper bound belonging to the next one. The last two
// rows matter because a huge or non-numeric double has no valid integer conversion, so it has to
// be rejected before any cast.
TEST_F(TileLayoutTest, ThumbnailIndex) {
    const struct {
        double x;
        std::int64_t count;
        std::optional<std::int64_t> index;
    } cases[] = {
        {3, 3, 0},
        {2, 3, std::nullopt},
        {31.9, 3, 0},
        {32, 3, 1},
        {59.9, 3, 1},
        {60, 3, 2},
        {87.9, 3, 2},
        {88, 3, std::nullopt},
        {500, 3, std::nullopt},
        {3, 0, std::nullopt},
        {3, -2, std::nullopt},
        {1e300, std::numeric_limits<std::int64_t>::max(), std::nullopt},
        {std::nan(""), 3, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TilePictures::index(c.x, c.count), c.index) << "x " << c.x << " count " << c.count;
}

// One number carries three kinds of hit: a place's position from 0 up, a thumbnail as the
// complement of its index (0 becomes -1, 1 becomes -2), and leadBubbleHit, the lowest value, which
// only the complement of the highest index could equal.
TEST_F(TileLayoutTest, BubbleRowHits) {
    // One bubble and three pictures: the row ends at 142.
    Tile pictured;
    pictured.chat = live("chat");
    pictured.queuedImages = pictures(3);
    // A waiting chat (lead bubble) and two live places in slots 1 and 2.
    Tile lead;
    lead.pendingChat = saved("chat");
    lead.more = {live("a"), live("b")};
    const double nan = std::nan("");
    // Rows refer to the tiles above instead of copying them, so those tiles must outlive the
    // table. A hit needs both the band and the circle of radius 16: the point (112, 89) is inside
    // the band, but 14² + 15² = 421 exceeds 256. Where circles overlap, places are preferred to
    // the lead bubble, and lower positions to higher ones: 139 lies 13 from both centres and
    // answers 0.
    const struct {
        std::string what;
        const Tile& tile;
        double x, y;
        std::optional<Tile::Position> hit;
    } cases[] = {
        {"bubble centre", pictured, 126, 104, 0},
        {"band top bound", pictured, 126, 88, 0},
        {"band bottom bound", pictured, 126, 120, 0},
        {"above the band", pictured, 126, 87.9, std::nullopt},
        {"below the band", pictured, 126, 120.1, std::nullopt},
        {"circle edge", pictured, 110, 104, 0},
        {"outside the circle", pictured, 109.9, 104, std::nullopt},
        {"band corner outside the circle", pictured, 112, 89, std::nullopt},
        {"thumbnail 0 from just past 2", pictured, 142 + 3, 104, ~std::int64_t{0}},
        {"the 2 pt before the thumbnails", pictured, 142 + 2, 104, std::nullopt},
        {"thumbnail 0 end", pictured, 142 + 31.9, 104, -1},
        {"thumbnail 1", pictured, 142 + 32, 104, -2},
        {"past the thumbnails", pictured, 142 + 88, 104, std::nullopt},
        {"lead bubble", lead, 126, 104, leadBubbleHit},
        {"overlap of the lead bubble and slot 1", lead, 139, 104, 0},
        {"slot 1", lead, 152, 104, 0},
        {"overlap of slots 1 and 2: the lower position", lead, 165, 104, 0},
        {"slot 2", lead, 180, 104, 1},
        {"past the row", lead, 197, 104, std::nullopt},
        {"not a number", lead, nan, 104, std::nullopt},
        {"not a number in y", lead, 126, nan, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bubbleRowHit(c.tile, c.x, c.y), c.hit) << c.what;
}

// The strip is 100 wide and starts where the single bubble's circle ends, at 126 + 16 = 142. That
// left bound is excluded and the right bound, 242, is included, so a point on the circle's edge
// belongs to the bubble alone.
TEST_F(TileLayoutTest, PinHintStripAndThumbnailsAfterTheHint) {
    Tile tile;
    tile.chat = live("chat");
    EXPECT_FALSE(onPinHintStrip(tile, 142, 104));
    EXPECT_TRUE(onPinHintStrip(tile, 142.1, 104));
    EXPECT_TRUE(onPinHintStrip(tile, 242, 88));
    EXPECT_FALSE(onPinHintStrip(tile, 242.1, 104));
    EXPECT_FALSE(onPinHintStrip(tile, 200, 121));

    // While the hint shows, the thumbnails follow its room and are hit there.
    tile.queuedImages = pictures(2);
    // The same x changes meaning with the last argument. With the hint, thumbnails start at 242,
    // so 245 is 3 into the first and 274 is 32 in, which is the second; without it they start at
    // 142 and 145 already hits the first. The bubble itself does not move.
    EXPECT_EQ(bubbleRowHit(tile, 145, 104, true), std::nullopt);
    EXPECT_EQ(bubbleRowHit(tile, 245, 104, true), -1);
    EXPECT_EQ(bubbleRowHit(tile, 274, 104, true), -2);
    EXPECT_EQ(bubbleRowHit(tile, 145, 104, false), -1);
    EXPECT_EQ(bubbleRowHit(tile, 126, 104, true), 0);
}

// The fixed indexes guard the order as well as the content, so inserting or moving a name fails
// here even if the set stays the same. The size is asserted first because index 98 needs a table
// that long.
TEST(GlyphTable, HoldsOneHundredAndTwoDistinctNames) {
    ASSERT_EQ(Glyphs::names.size(), 102u);
    EXPECT_EQ(Glyphs::names.front(), "star.fill");
    EXPECT_EQ(Glyphs::names[1], "bolt.fill");
    EXPECT_EQ(Glyphs::names[7], "headphones");
    EXPECT_EQ(Glyphs::names[49], "server.rack");
    EXPECT_EQ(Glyphs::names[98], "figure.run");
    EXPECT_EQ(Glyphs::names.back(), "stethoscope");
    EXPECT_EQ(Glyphs::names.front(), Tile::defaultGlyph);
    const std::set<std::string_view> distinct(Glyphs::names.begin(), Glyphs::names.end());
    EXPECT_EQ(distinct.size(), 102u);
}

} // namespace
