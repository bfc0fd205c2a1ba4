/*
 * Builds bubble rows from handmade tiles and checks which bubbles, marks, borders and rings come
 * out. Some checks ask the row for a single Bubble value; others build the view tree with `body()`
 * and read its frames, stacking order and opacities. `body()` also stores ring and pulse views in
 * the `ui::Locals` it is given, so a test must build the row before it looks one up. A later build
 * with the same Locals finds the same ring view again, and that is how a change of front becomes a
 * flight and not a new ring.
 */
#include "views/BubbleRow.h"

#include "store/TileLayout.h"
#include "support/DesktopTest.h"
#include "support/PackFolder.h"
#include "views/Rings.h"

#include "platform/defaults.h"
#include "platform/ui/Layout.h"

#include <gtest/gtest.h>

using platform::gfx::Color;
using platform::gfx::Image;
using Position = Tile::Position;
namespace ui = platform::ui;
using OptText = std::optional<std::string>;

namespace {

ui::FixedTextMeasurer measurer;

Place livePlace(std::string app, OptText url = {}) {
    // Without a URL the address stays empty. That matters for closed tabs: one without an address
    // gets no reopen arrow.
    std::optional<platform::Url> address;
    if (url) address = platform::Url::parse(*url);
    return Place(true, 7, app, "com.example." + app, solidImage(32, 32, {40, 120, 200, 255}), std::nullopt,
                 {}, {}, app + " window", {}, {}, {}, address, {}, {});
}

SavedPlace savedPlace(std::string app) {
    return SavedPlace("com.example." + app, app, app + " window");
}

const Color ground = Color::rgb(0.16, 0.16, 0.184);
const Color stroke = Color::white(1, 0.3);

// Starts from a quiet row: border width 1, not hovered, the three optional positions empty. Tests
// then set `pointed`, `unpinning`, `lifted` or `strokeWidth` by name on the result.
BubbleRow rowOf(Tile tile) {
    return BubbleRow{std::move(tile), ground, stroke, 1, false, std::nullopt, std::nullopt, std::nullopt};
}

// The row laid out where a tile panel puts it: its left edge at 110, its top at 88.
ui::Layout layoutOf(const BubbleRow& row, ui::Locals& local) {
    // The padding moves the row into panel coordinates, so its frames can be compared directly
    // with what `bubbleCentre` returns.
    return ui::Layout::make(row.body(local).padding(ui::EdgeInsets{.top = 88, .leading = 110}),
                            ui::Proposal::unspecified(), measurer);
}

// The view marked `id` in a built tree, and the opacity it is drawn at (its own opacity modifiers).
const ui::View* findId(const ui::View& v, const std::string& id) {
    for (const auto& m : v.modifiers)
        if (auto* mark = std::get_if<ui::IdMod>(&m); mark && mark->id == id) return &v;
    // The search goes depth first and descends through stacks only; an id below another kind of
    // node is not found. The result points into the given tree, which must outlive it.
    if (auto* stack = std::get_if<ui::StackNode>(&v.node))
        for (const auto& child : stack->children)
            if (auto* found = findId(child, id)) return found;
    return nullptr;
}

double opacityOf(const ui::View& root, const std::string& id) {
    const ui::View* v = findId(root, id);
    // A missing id gives -1, which no expected opacity equals, so an absent bubble cannot pass for
    // one drawn at 0.
    if (!v) return -1;
    double opacity = 1;
    for (const auto& m : v->modifiers)
        if (auto* o = std::get_if<ui::OpacityMod>(&m)) opacity *= o->value;
    return opacity;
}

// The symbol a mark shows; empty for a place's own mark.
std::string symbolOf(const Bubble& b) {
    auto* s = std::get_if<ui::SymbolNode>(&b.mark.node);
    return s ? s->name : "";
}

class BubbleRowTest : public DesktopTest {
  protected:
    // The in-memory defaults are installed before each test body runs, so rows are built against
    // them and not against stored settings.
    void SetUp() override {
        DesktopTest::SetUp();
        platform::Defaults::useInMemoryStandardForTesting();
    }
};

} // namespace

TEST_F(BubbleRowTest, SlotsDepthsAndTheRingFrame) {
    // A saved chat waiting without a live chat, two live places (the second in front), one waiting place.
    Tile tile(platform::UUID::make(), std::nullopt, livePlace("Result"), savedPlace("Chat"), std::nullopt,
              Outline::blue, {livePlace("More")}, {savedPlace("Later")}, 1);
    const BubbleRow row = rowOf(tile);
    ui::Locals local;
    const auto layout = layoutOf(row, local);

    ASSERT_EQ(bubbleCount(tile), 4);
    // The lead bubble takes slot 0 but has no ordinary position, so the others move along by one:
    // position p stands at slot p + 1. The front position 1 is therefore at slot 2.
    const std::pair<std::string, Position> bubbles[] = {
        {"bubble.lead", leadBubbleHit}, {"bubble.0", 0}, {"bubble.1", 1}, {"bubble.2", 2}};
    for (std::size_t slot = 0; slot < 4; ++slot) {
        const auto& [id, position] = bubbles[slot];
        const auto frame = layout.frame(id);
        ASSERT_TRUE(frame) << id;
        // Bubbles are 32 wide but 26 apart, so neighbours overlap by 6. Slot 2, for example,
        // covers x from 162 to 194 and slot 3 begins at 188.
        EXPECT_EQ(*frame, platform::gfx::Rect(110 + 26.0 * slot, 88, 32, 32)) << id;
        // Slot s at 16 + 26 s in the row, 126 + 26 s in the panel: where the panel's hit test looks.
        const auto centre = bubbleCentre(tile, position);
        ASSERT_TRUE(centre) << id;
        EXPECT_EQ(frame->midX(), centre->x) << id;
        EXPECT_EQ(frame->midY(), centre->y) << id;
        EXPECT_EQ(frame->midX() - 110, 16 + 26.0 * slot) << id;
    }
    // Drawn from the bottom: the waiting place, live place 1, live place 0, the lead bubble on top.
    EXPECT_LT(layout.element("bubble.2"), layout.element("bubble.1"));
    EXPECT_LT(layout.element("bubble.1"), layout.element("bubble.0"));
    EXPECT_LT(layout.element("bubble.0"), layout.element("bubble.lead"));
    // The depth is the second argument, here the two live places, minus the position. Lower depths
    // lie further down, so the waiting place at position 2 gets 0 and sits below both live ones.
    EXPECT_EQ(BubbleRow::depth(0, 2), 2);
    EXPECT_EQ(BubbleRow::depth(1, 2), 1);
    EXPECT_EQ(BubbleRow::depth(3, 2), -1);

    // The ring stands at slot 2 in a frame 26 × 2 + 32 = 84 wide, above both layers.
    const auto ring = layout.frame("ring");
    ASSERT_TRUE(ring);
    // The frame reaches over the lead bubble and the live places, slots 0 to 2, and leaves out the
    // waiting place at slot 3.
    EXPECT_EQ(*ring, platform::gfx::Rect(110, 88, 84, 32));
    EXPECT_GT(layout.element("ring"), layout.element("bubble.lead"));
    // The rings take no hits: the pointer over the ring finds the bubble below it.
    const auto hit = layout.hit({110 + 68, 104});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->id, "bubble.1");
    // The lead bubble keeps the row's border.
    EXPECT_EQ(row.waitingBubble(*tile.pendingChat, leadBubbleHit).stroke, stroke);

    // `body()` put this view into the Locals under the row's key, so the lookup works only after
    // the layout above was built.
    auto view = local.get(ui::LocalKey<std::shared_ptr<SlidingRing::RingView>>{row.key("ring")});
    ASSERT_TRUE(view);
    EXPECT_EQ(view->slot(), 2);
    // 68 is the centre of slot 2 within the row: 16 + 26 × 2.
    EXPECT_EQ(view->ring().path, DropRing(68).path(15, 16, 0));
    EXPECT_EQ(view->color(), Outline(Outline::blue).color());
}

TEST_F(BubbleRowTest, RingRaisedCopyAndBreathing) {
    struct Case {
        const char* what;
        int live;
        Position front;
        std::set<Position> working;
        std::optional<Position> lifted;
        bool ring, ringWorking;
        std::vector<double> baseOpacity, raisedOpacity;
        std::vector<bool> breathes;
    };
    // A ring needs at least two live places and a front that is among them and not being dragged.
    // A working front breathes through the ring when there is one, and through its own pulse when
    // it is alone. In the second case both places work: the ring breathes for position 1, and
    // position 0 keeps its pulse. A lifted bubble is hidden in both layers.
    const Case cases[] = {
        {"one live place, working", 1, 0, {0}, {}, false, false, {1}, {0}, {true}},
        {"second in front and working", 2, 1, {0, 1}, {}, true, true, {1, 1}, {0, 1}, {true, false}},
        {"first in front, idle", 2, 0, {}, {}, true, false, {1, 1}, {1, 0}, {false, false}},
        {"front being dragged", 2, 1, {}, 1, false, false, {1, 0}, {0, 0}, {false, false}},
        {"another being dragged", 3, 1, {2}, 0, true, false, {0, 1, 1}, {0, 1, 0}, {false, false, true}},
        {"front outside the places", 2, 5, {}, {}, false, false, {1, 1}, {0, 0}, {false, false}},
    };
    for (const auto& c : cases) {
        std::vector<Place> more;
        // The live chat already fills position 0, so counting from 1 gives `c.live` live places in
        // total.
        for (int i = 1; i < c.live; ++i)
            more.push_back(livePlace("More" + std::to_string(i)));
        Tile tile(platform::UUID::make(), livePlace("Chat"), std::nullopt, std::nullopt, std::nullopt,
                  Outline::green, more, {}, c.front, c.working);
        BubbleRow row = rowOf(tile);
        row.lifted = c.lifted;
        ui::Locals local;
        const ui::View built = row.body(local);
        const auto layout = ui::Layout::make(built, ui::Proposal::unspecified(), measurer);
        EXPECT_EQ(layout.element("ring") >= 0, c.ring) << c.what;
        if (c.ring) {
            auto view = local.get(ui::LocalKey<std::shared_ptr<SlidingRing::RingView>>{row.key("ring")});
            ASSERT_TRUE(view) << c.what;
            EXPECT_EQ(view->working(), c.ringWorking) << c.what;
            EXPECT_EQ(view->slot(), c.front) << c.what;
            // The width follows the number of live places, not the front: two give 58 and three
            // give 84. The ring can then fly to any of them inside one frame.
            EXPECT_EQ(layout.frame("ring")->width(), 26.0 * (c.live - 1) + 32) << c.what;
        }
        for (int i = 0; i < c.live; ++i) {
            const std::string id = std::to_string(i);
            EXPECT_EQ(opacityOf(built, "bubble." + id), c.baseOpacity[i]) << c.what << " " << i;
            // The raised copy is in the tree for every live place, at opacity 0 unless it is the
            // front one; were it left out, `opacityOf` would give -1.
            EXPECT_EQ(opacityOf(built, "raised." + id), c.raisedOpacity[i]) << c.what << " " << i;
            EXPECT_EQ(row.bubble(i, false).working, c.breathes[i]) << c.what << " " << i;
            // The raised copy lies over the same bubble, so it does not breathe; a working place
            // would otherwise show two pulses.
            EXPECT_FALSE(row.bubble(i, true).working) << c.what;
            // The Locals are new for each case, so an entry here can only come from this build: a
            // pulse view is made just for bubbles that breathe.
            EXPECT_EQ(
                local.contains(ui::LocalKey<std::shared_ptr<PulseRing::PulseView>>{row.key("pulse." + id)}),
                c.breathes[i])
                << c.what << " " << i;
        }
    }
}

TEST_F(BubbleRowTest, MarksShowWhatAClickWouldDo) {
    // Live chat, a result, a closed tab without an address at 2, one with an address at 3, one waiting.
    Tile tile(platform::UUID::make(), livePlace("Chat"), livePlace("Result"), std::nullopt, std::nullopt,
              Outline::purple, {livePlace("Tab"), livePlace("Page", "https://example.org/a")},
              {savedPlace("Later")}, 0, {}, {0, 2, 3});
    // The closed set holds 0, 2 and 3. A closed chat can be reopened without an address, but a
    // closed tab needs one, so positions 2 and 3 differ under the same pointer.
    const Color ringColour = *Outline(Outline::purple).color();
    struct Case {
        const char* what;
        std::optional<Position> pointed;
        bool command;
        Position position;
        std::string symbol;
    };
    const Case cases[] = {
        {"closed chat pointed at", 0, false, 0, "arrow.counterclockwise"},
        {"closed chat, Command", 0, true, 0, "xmark"},
        {"closed tab without an address", 2, false, 2, ""},
        {"closed tab with an address", 3, false, 3, "arrow.counterclockwise"},
        {"closed tab not pointed at", 1, false, 3, ""},
        {"open result pointed at", 1, false, 1, ""},
        {"open result, Command", 1, true, 1, "xmark"},
        {"waiting place pointed at", 4, false, 4, "arrow.counterclockwise"},
        {"waiting place, Command", 4, true, 4, "xmark"},
        {"waiting place not pointed at", 0, false, 4, ""},
    };
    for (const auto& c : cases) {
        BubbleRow row = rowOf(tile);
        row.pointed = c.pointed;
        // Command over a bubble is modelled by giving `unpinning` the same position as `pointed`.
        // The cross then wins over the arrow, as the two cases for position 0 show.
        if (c.command) row.unpinning = c.pointed;
        // Positions 0 to 3 are live places. Position 4 is the first entry of the waiting list,
        // which has its own method and takes its position as an argument.
        const Bubble b =
            c.position < 4 ? row.bubble(c.position, false) : row.waitingBubble(tile.waiting()[0], c.position);
        EXPECT_EQ(symbolOf(b), c.symbol) << c.what;
        if (c.symbol == "arrow.counterclockwise") {
            // The arrow gets its colour through the environment's foreground, so the test looks
            // there and not at the symbol node.
            auto* env = b.mark.find<ui::EnvironmentMod>();
            ASSERT_TRUE(env && env->foreground) << c.what;
            EXPECT_EQ(std::get<Color>(*env->foreground), ringColour) << c.what;
        }
        if (c.position == 4 && c.symbol.empty()) {
            // The fade has to be the last modifier, so that it covers the finished mark.
            auto* faded = std::get_if<ui::OpacityMod>(&b.mark.modifiers.back());
            ASSERT_TRUE(faded) << c.what;
            EXPECT_EQ(faded->value, 0.6);
        }
    }

    // Position 0 of a tile without a live chat is never closed: the result shows its own mark.
    Tile waitingChat(platform::UUID::make(), std::nullopt, livePlace("Result"), savedPlace("Chat"),
                     std::nullopt, Outline::red, {livePlace("More")}, {}, 0, {}, {0});
    BubbleRow row = rowOf(waitingChat);
    row.pointed = 0;
    EXPECT_EQ(symbolOf(row.bubble(0, false)), "");
    // The lead bubble: the arrow under the pointer, the cross with Command.
    row.pointed = leadBubbleHit;
    EXPECT_EQ(symbolOf(row.waitingBubble(*waitingChat.pendingChat, leadBubbleHit)), "arrow.counterclockwise");
    row.unpinning = leadBubbleHit;
    EXPECT_EQ(symbolOf(row.waitingBubble(*waitingChat.pendingChat, leadBubbleHit)), "xmark");
    ui::Locals local;
    const ui::View built = row.body(local);
    // `pointed` and `unpinning` are still set here: they change the mark and leave the bubble
    // itself fully opaque.
    EXPECT_EQ(opacityOf(built, "bubble.lead"), 1);
}

TEST_F(BubbleRowTest, BordersAndDimming) {
    Tile one(platform::UUID::make(), livePlace("Chat"));
    BubbleRow lone = rowOf(one);
    lone.strokeWidth = 2;
    // A lone bubble has the row's full border with or without the pointer. The faint border is for
    // telling several bubbles apart.
    for (std::optional<Position> pointed : {std::optional<Position>{}, std::optional<Position>{0}}) {
        lone.pointed = pointed;
        const Bubble b = lone.bubble(0, false);
        EXPECT_EQ(b.stroke, stroke);
        EXPECT_EQ(b.strokeWidth, 2);
    }

    // With several bubbles, one that is not pointed at falls back to a faint white border of width
    // 1, whatever the row's `strokeWidth` is. The pointed one takes the row's own stroke and
    // width, live or waiting.
    Tile two(platform::UUID::make(), livePlace("Chat"), livePlace("Result"), std::nullopt, std::nullopt,
             Outline::none, {}, {savedPlace("Later")}, 1);
    BubbleRow row = rowOf(two);
    row.strokeWidth = 2;
    row.pointed = 1;
    EXPECT_EQ(row.bubble(0, false).stroke, Color::white(1, 0.14)); // faint
    EXPECT_EQ(row.bubble(0, false).strokeWidth, 1);
    EXPECT_EQ(row.bubble(1, false).stroke, stroke); // pointed at
    EXPECT_EQ(row.bubble(1, false).strokeWidth, 2);
    EXPECT_EQ(row.bubble(1, true).stroke, Color::clear()); // the raised copy has no border
    EXPECT_EQ(row.waitingBubble(two.waiting()[0], 2).stroke, Color::white(1, 0.14));
    row.pointed = 2;
    EXPECT_EQ(row.waitingBubble(two.waiting()[0], 2).stroke, stroke);
    EXPECT_EQ(row.waitingBubble(two.waiting()[0], 2).strokeWidth, 2);
    // Without an outline colour the ring is white and live bubbles get no pulse colour.
    EXPECT_EQ(row.ringColor(), Color::white(1));
    EXPECT_FALSE(row.pulseColor());

    // Neither lit nor hovered: every border dims; lit or hovered: none does.
    EXPECT_TRUE(row.bubble(0, false).dimmed);
    // `pointed` is still 2, so this bubble is dimmed although it is pointed at: dimming goes by
    // `hovered` and the tile's `isFront`, not by the pointed position.
    EXPECT_TRUE(row.waitingBubble(two.waiting()[0], 2).dimmed);
    row.hovered = true;
    EXPECT_FALSE(row.bubble(0, false).dimmed);
    row.hovered = false;
    // `isFront` says that the tile is in front; `frontIndex` is the separate choice of a place
    // within it.
    row.tile.isFront = true;
    EXPECT_FALSE(row.waitingBubble(two.waiting()[0], 2).dimmed);

    // The bubble's body dims only the border.
    Bubble b{ground, stroke, 1, true, false, std::nullopt, ui::empty()};
    ui::Locals local;
    const ui::View body = b.body(local, "b");
    auto* stack = std::get_if<ui::StackNode>(&body.node);
    ASSERT_TRUE(stack);
    // The border is the last child and so is drawn over the other two. Opacity on the whole stack
    // would fade the mark too, so it must sit on this child.
    ASSERT_EQ(stack->children.size(), 3u);
    EXPECT_EQ(stack->children[0].find<ui::OpacityMod>(), nullptr);
    EXPECT_EQ(stack->children[1].find<ui::OpacityMod>(), nullptr);
    ASSERT_NE(stack->children[2].find<ui::OpacityMod>(), nullptr);
    EXPECT_EQ(stack->children[2].find<ui::OpacityMod>()->value, 0.82);
}

TEST_F(BubbleRowTest, EmptyTileHasNoRow) {
    ui::Locals local;
    const auto layout = ui::Layout::make(rowOf(Tile()).body(local), ui::Proposal::unspecified(), measurer);
    EXPECT_EQ(layout.size(), platform::gfx::Size(0, 0));
    // An empty tile must leave no ring or pulse view behind in the Locals either.
    EXPECT_EQ(local.size(), 0u);
}

TEST_F(BubbleRowTest, GhostGrowsNearAndShrinksFar) {
    for (bool off : {false, true}) {
        const ui::View ghost = BubbleGhost{ui::circle().fill(Color::white(1)), off}.body();
        const auto layout = ui::Layout::make(ghost, ui::Proposal::unspecified(), measurer);
        // Scaling acts on the drawing and not on the layout: the ghost keeps its 56 points while
        // it is drawn at about 60.5 near the row and 51.5 away from it.
        EXPECT_EQ(layout.size(), platform::gfx::Size(56, 56));
        auto* scale = ghost.find<ui::ScaleMod>();
        ASSERT_TRUE(scale);
        EXPECT_EQ(scale->x, off ? 0.92 : 1.08);
        auto* animation = ghost.find<ui::AnimationMod>();
        ASSERT_TRUE(animation);
        EXPECT_EQ(animation->animation.duration, 0.12);
        EXPECT_EQ(animation->animation.curve, ui::Curve::easeOut());
    }
}

TEST_F(BubbleRowTest, FrontChangeFliesTheRingFromWhereItIs) {
    Tile tile(platform::UUID::make(), livePlace("Chat"), livePlace("Result"), std::nullopt, std::nullopt,
              Outline::indigo, {livePlace("More")}, {}, 0);
    ui::Locals local;
    (void)rowOf(tile).body(local);
    // A second row made from the same tile gives the same key, so the view belongs to the tile and
    // survives rows that are rebuilt for each update.
    auto view = local.get(ui::LocalKey<std::shared_ptr<SlidingRing::RingView>>{rowOf(tile).key("ring")});
    ASSERT_TRUE(view);
    EXPECT_EQ(view->ring().animation("flow"), nullptr); // shown at once the first time

    // The tile object, and with it the UUID, stays the same; only the front changes. The next
    // build must therefore reuse the view and animate it.
    tile.frontIndex = 2;
    (void)rowOf(tile).body(local);
    EXPECT_EQ(local.get(ui::LocalKey<std::shared_ptr<SlidingRing::RingView>>{rowOf(tile).key("ring")}), view);
    EXPECT_EQ(view->slot(), 2);
    const auto* flow = view->ring().animation("flow");
    ASSERT_NE(flow, nullptr);
    // The last path of the flight equals the resting ring at slot 2, so nothing jumps when the
    // animation ends.
    EXPECT_EQ(flow->paths.back(), DropRing(68).path(15, 16, 0));
    EXPECT_LE(flow->paths.size(), 121u);
}
