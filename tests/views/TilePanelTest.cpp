// The tile panel's content: where the tile, the row and the title box land, how the tile looks lit
// and unlit, what it shows inside, the thumbnails and their veil, the title and the rename field.

#include "views/TilePanelView.h"

#include "brands/GlyphMass.h"
#include "platform/ui/Host.h"
#include "platform/ui/Layout.h"
#include "store/TileLayout.h"
#include "support/StoreDesktopTest.h"
#include "views/PanelViews.h"

#include <gtest/gtest.h>

using platform::gfx::Color;
using platform::gfx::Rect;
namespace ui = platform::ui;
using namespace panelviews;

namespace {

// A fixed width for each character keeps the expected frames exact and independent of the
// installed fonts.
ui::FixedTextMeasurer measurer;

const platform::gfx::Image icon = picture(32, 32, Color::rgb(0.85, 0.47, 0.34));

// One call of the rename callback. A missing name means the edit was given up, while an empty
// string is a name that was erased and confirmed.
struct Ended {
    TileStore::TileID id = platform::UUID::make();
    std::optional<std::string> name;
};

class TilePanelTest : public StoreDesktopTest {
  protected:
    // The order matters: the base fixture is set up first, then the store is made, and only then
    // is there a tile whose id can be taken.
    void SetUp() override {
        StoreDesktopTest::SetUp();
        makeStore();
        id = tileAt(0).id;
    }

    // Changes the store's one tile.
    template <class F> void change(F&& f) { store->changeTile(id, std::forward<F>(f)); }

    // Makes new content for each call, bound to the current store and id. The callback only
    // records what it is given: it neither renames the tile nor ends the edit, so tests that need
    // this do it themselves.
    TileWindowContent content() {
        return TileWindowContent{
            *store, id, [this](const TileStore::TileID& tile, const std::optional<std::string>& name) {
                ended.push_back({tile, name});
            }};
    }
    ui::View build() { return content().body(local); }
    // Builds the view again, so it reflects the store as it is now. With no size proposed, the
    // result is the size the content asks for.
    ui::Layout layout() { return ui::Layout::make(build(), ui::Proposal::unspecified(), measurer); }

    TileStore::TileID id = platform::UUID::make();
    ui::Locals local;
    std::vector<Ended> ended;
};

} // namespace

TEST_F(TilePanelTest, TileAndTitleBoxLandWhereTheShellHitTests) {
    // The chat gives the tile its name. Without one there would be no title frame to measure.
    change([](Tile& t) { t.chat = chatPlace("Plan", icon); });
    const auto l = layout();
    EXPECT_EQ(l.frame("tile"), (Rect{tileLeft, rowPadding, tileSize, tileSize}));
    // The glyph's box is 42 points square and begins 23 points in from the tile's left and top
    // edges.
    EXPECT_EQ(l.frame("glyph"), (Rect{tileLeft + 23, rowPadding + 23, 42, 42}));
    // The name is centred under the tile, at the top of the title box.
    const auto title = l.frame("title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->midX(), tileLeft + tileSize / 2);
    EXPECT_EQ(title->minY(), rowPadding + tileSize + tileTitleGap);
    const Tile tile = *store->tile(id);
    // The trailing room depends on what the tile holds and on whether the pin hint shows; false
    // means no hint.
    EXPECT_EQ(l.size().width, 132 + 2 * rowPadding + trailingRoom(tile, false));
    EXPECT_EQ(l.size().height, panelHeight);
    // The row starts at (64, 64) from the tile's corner.
    const auto row = l.drawnFrame("row");
    ASSERT_TRUE(row);
    // The row is placed from the tile's corner and not from the panel's, so the tile's own offsets
    // are added on both axes.
    EXPECT_EQ(row->minX(), tileLeft + chatBubbleLeft);
    EXPECT_EQ(row->minY(), rowPadding + bubbleTop);
}

TEST_F(TilePanelTest, ThumbnailsLieWhereTheHintAwareHitTestFindsThem) {
    // Drawing and hit testing work out the row's positions separately. The hint moves the
    // thumbnails, so both must take it into account or a click would name the wrong picture.
    for (const bool hint : {false, true}) {
        SCOPED_TRACE(hint ? "with the pin hint" : "without the pin hint");
        change([](Tile& t) {
            t.chat = chatPlace("Plan", icon);
            t.result = chatPlace("Result", icon);
            t.queuedImages = {picture(40, 30, Color::rgb(1, 0, 0)), picture(30, 40, Color::rgb(0, 1, 0)),
                              picture(30, 30, Color::rgb(0, 0, 1))};
        });
        // Stays false in both rounds, so the hint's tile alone decides whether the hint shows.
        store->pinHintDone.set(false);
        store->pinHintTile.set(hint ? std::optional(id) : std::nullopt);
        // A copy taken after the change, so the hit test below works from the same pictures as the
        // layout.
        const Tile tile = *store->tile(id);
        ASSERT_EQ(store->showsPinHint(tile), hint);

        const auto l = layout();
        EXPECT_EQ(l.size().width, 132 + 2 * rowPadding + trailingRoom(tile, hint));
        // The hit test answers ~k for picture k: 0, 1 and 2 come back as -1, -2 and -3, which
        // keeps them apart from indices of zero and up.
        for (std::int64_t k = 0; k < 3; ++k) {
            const auto frame = l.drawnFrame("thumb." + std::to_string(k));
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->width(), TilePictures::side);
            EXPECT_EQ(frame->minY(), bubbleCentreY - TilePictures::side / 2);
            // Whole inside the panel the shell gives the tile.
            EXPECT_LE(frame->maxX(), panelWidth(tile, hint));
            // Every point of the thumbnail's drawing hits that thumbnail, both edges included.
            for (const double x : {frame->minX() + 0.01, frame->minX() + 12, frame->maxX() - 0.01})
                EXPECT_EQ(bubbleRowHit(tile, x, bubbleCentreY, hint), ~k) << "x " << x;
        }
        if (hint) {
            // A Command-click on the hint's caption never names a picture.
            const auto caption = l.drawnFrame("pinHint");
            ASSERT_TRUE(caption);
            // The caption starts 4 points after the row's end and is 4 points narrower than the
            // hint's room, so it ends exactly where that room does.
            EXPECT_EQ(caption->minX(), bubbleRowEnd(tile) + 4);
            EXPECT_EQ(caption->width(), PinHint::room - 4);
            // Walks the caption in steps of one point. A picture's answer would be -1 or lower, so
            // it could not pass as an empty result.
            for (double x = caption->minX(); x <= caption->maxX(); x += 1)
                EXPECT_FALSE(bubbleRowHit(tile, x, bubbleCentreY, true)) << "x " << x;
        }
    }
}

TEST_F(TilePanelTest, LitAndUnlitTiles) {
    change([](Tile& t) {
        t.chat = chatPlace("Plan", icon);
        t.outline = Outline::blue;
    });
    const Color blue = *Outline(Outline::blue).color();
    // Being in front or being under the pointer is enough to light the tile; neither needs the
    // other.
    struct Case {
        bool front, hovered;
        bool lit;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}};
    for (const auto& c : cases) {
        change([&](Tile& t) { t.isFront = c.front; });
        store->hovered.set(c.hovered ? std::optional(id) : std::nullopt);
        // Kept in a variable because the pointers found below point into this tree.
        const ui::View root = build();
        const ui::View* tile = findId(root, "tile");
        const ui::View* stroke = findId(root, "stroke");
        ASSERT_TRUE(tile && stroke);
        const auto& shape = std::get<ui::ShapeNode>(stroke->node);
        const auto* shadow = modifierOf<ui::ShadowMod>(tile);
        ASSERT_TRUE(shadow);
        EXPECT_TRUE(shape.strokeInside);
        const Color strokeColour = std::get<Color>(*shape.stroke);
        // Alpha is set to 1 on the stroke so that this compares the hue alone. The alpha differs
        // between the two looks and has its own check.
        EXPECT_EQ(strokeColour.withAlpha(1), blue);
        if (c.lit) {
            EXPECT_EQ(shape.lineWidth, 2);
            // The stroke's alpha is adjusted for the colour, from a base of 0.45 when lit and 0.3
            // when not. The glow below uses 0.45 as it is.
            EXPECT_EQ(strokeColour.alpha, Outline::strokeAlpha(blue, 0.45));
            EXPECT_EQ(opacityOf(tile), 1);
            EXPECT_EQ(shadow->color, blue.withAlpha(0.45));
            EXPECT_EQ(shadow->radius, 7);
            // No offset makes the coloured shadow an even glow around the tile. Unlit, it is a
            // black shadow that falls 2 points down.
            EXPECT_EQ(shadow->offset, (platform::gfx::Point{0, 0}));
        } else {
            EXPECT_EQ(shape.lineWidth, 1);
            EXPECT_EQ(strokeColour.alpha, Outline::strokeAlpha(blue, 0.3));
            EXPECT_EQ(opacityOf(tile), 0.82);
            EXPECT_EQ(shadow->color, Color::black().withAlpha(0.35));
            EXPECT_EQ(shadow->radius, 5);
            EXPECT_EQ(shadow->offset, (platform::gfx::Point{0, 2}));
        }
        // The row keeps full opacity and its own shadow either way.
        const ui::View* row = findId(root, "row");
        // The tile's 0.82 must not reach the row, so the opacity belongs on the tile and not on
        // something that holds both.
        EXPECT_EQ(opacityOf(row), 1);
        ASSERT_TRUE(modifierOf<ui::ShadowMod>(row));
        EXPECT_EQ(modifierOf<ui::ShadowMod>(row)->color, Color::black().withAlpha(0.35));
    }
}

TEST_F(TilePanelTest, NoOutlineGivesAWhiteStrokeAndGlowAndTheDefaultGround) {
    change([](Tile& t) {
        t.outline = Outline::none;
        t.isFront = true;
    });
    // Used directly, without a layout: the colours follow from the tile and the store alone.
    TileView view{*store->tile(id), *store};
    EXPECT_EQ(view.strokeColor().withAlpha(1), Color::white(1));
    // The ground is a base of (0.2, 0.2, 0.23) darkened by 0.8, which gives (0.16, 0.16, 0.184).
    EXPECT_EQ(view.bubbleGround(), Color::rgb(0.8 * 0.2, 0.8 * 0.2, 0.8 * 0.23));
    const ui::View root = build();
    EXPECT_EQ(modifierOf<ui::ShadowMod>(findId(root, "tile"))->color, Color::white(1, 0.45));

    change([](Tile& t) {
        t.outline = Outline::red;
        // This tile has no chat, and an empty tile shows an outline only when it was set by hand.
        // Without this the red would not reach the ground.
        t.outlineByHand = true;
    });
    const Color red = *Outline(Outline::red).color();
    const Color ground = TileView{*store->tile(id), *store}.bubbleGround();
    // The ground mixes 8% of the outline into the base before darkening. An outline channel of 1
    // over a base of 0.2 gives 0.8 * (0.184 + 0.08) = 0.2112.
    EXPECT_NEAR(ground.red, 0.8 * (0.92 * 0.2 + 0.08 * red.red), 1e-12);
    EXPECT_NEAR(ground.blue, 0.8 * (0.92 * 0.23 + 0.08 * red.blue), 1e-12);
}

TEST_F(TilePanelTest, WhatTheTileShowsInside) {
    const Color tint = Outline::glyphTint(Outline(Outline::teal).color());
    struct Case {
        const char* what;
        // Runs inside changeTile, after the common starting state is set. It may override the
        // tile's fields and also set values on the store.
        std::function<void(Tile&, TileStore&)> setUp;
        const char* shows; // "words", "cursor" or "glyph"
        Color colour;
        double opacity;
    };
    // The cases below capture this by reference, so it has to outlive them.
    const SavedPlace waiting("com.example.notes", "Notes", "Plan");
    // The cases fix an order of precedence: the menu hint beats the chat's glyph, and the lesson's
    // words show only on an empty tile. They also keep colour and opacity apart: closing turns the
    // glyph white, yet a waiting chat stays at 0.6 while a live one drops from 1 to 0.55.
    const std::vector<Case> cases{
        {"an empty tile while lessons are taught, no outline",
         [](Tile& t, TileStore&) { t.outlineByHand = false; }, "words", TileWords::grey, 1},
        {"an empty tile while lessons are taught, teal", [](Tile&, TileStore&) {}, "words", tint, 1},
        {"an empty tile once three others were taught",
         [&](Tile&, TileStore& s) {
             // Three new ids, none of them this tile's: the lesson ends by the number of tiles
             // taught, even if this one never was.
             s.taughtTiles.set({platform::UUID::make(), platform::UUID::make(), platform::UUID::make()});
         },
         "glyph", tint, 0.45},
        {"the menu hint wins over the chat's glyph",
         [&](Tile& t, TileStore& s) {
             t.chat = chatPlace("Plan", icon);
             s.menuHintTile.set(t.id);
         },
         "cursor", tint, 1},
        {"a waiting chat only", [&](Tile& t, TileStore&) { t.pendingChat = waiting; }, "glyph", tint, 0.6},
        {"a waiting chat marked closed",
         [&](Tile& t, TileStore&) {
             t.pendingChat = waiting;
             t.closed = {0};
         },
         "glyph", Color::white(0.55), 0.6},
        {"a live closed chat",
         [&](Tile& t, TileStore&) {
             t.chat = chatPlace("Plan", icon);
             t.closed = {0};
         },
         "glyph", Color::white(0.55), 0.55},
        {"a live chat", [&](Tile& t, TileStore&) { t.chat = chatPlace("Plan", icon); }, "glyph", tint, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new store for each case, because a case may leave a hint or taught tiles behind. The
        // id is then read again, since it has to name a tile of the new store.
        makeStore();
        id = tileAt(0).id;
        store->taughtTiles.set({});
        store->menuHintTile.set(std::nullopt);
        change([](Tile& t) {
            t.outline = Outline::teal;
            t.outlineByHand = true; // an empty tile shows no outline of its own
            t.glyph = std::nullopt;
        });
        change([&](Tile& t) { c.setUp(t, *store); });
        const ui::View root = build();
        // Turned into a string so that the comparisons below compare text and not pointers.
        const std::string shows = c.shows;
        if (shows == "glyph") {
            const ui::View* glyph = findId(root, "glyph");
            ASSERT_TRUE(glyph);
            EXPECT_FALSE(findId(root, "words"));
            const auto& symbol = std::get<ui::SymbolNode>(glyph->node);
            // With no glyph set on the tile, the symbol falls back to the star.
            EXPECT_EQ(symbol.name, "star.fill");
            EXPECT_DOUBLE_EQ(symbol.pointSize, GlyphMass::factor("star.fill") * 34);
            EXPECT_EQ(symbol.weight, platform::gfx::SymbolWeight::medium);
            EXPECT_EQ(foregroundOf(glyph), c.colour);
            EXPECT_EQ(opacityOf(glyph), c.opacity);
        } else {
            const ui::View* words = findId(root, "words");
            ASSERT_TRUE(words);
            EXPECT_FALSE(findId(root, "glyph"));
            EXPECT_EQ(foregroundOf(words), c.colour);
            const auto& column = std::get<ui::StackNode>(words->node);
            // Two children are needed before the indexing below: a symbol or sign above, a line of
            // text under it.
            ASSERT_EQ(column.children.size(), 2u);
            const auto& lower = std::get<ui::TextNode>(column.children[1].node);
            if (shows == "cursor") {
                EXPECT_EQ(std::get<ui::SymbolNode>(column.children[0].node).name, "cursorarrow");
                EXPECT_EQ(lower.text, "right-click");
                EXPECT_EQ(column.spacing, 5);
            } else {
                EXPECT_EQ(std::get<ui::TextNode>(column.children[0].node).text, "⌘");
                EXPECT_EQ(lower.text, "click to pin");
                EXPECT_EQ(column.spacing, 6);
            }
        }
    }
}

TEST_F(TilePanelTest, GlyphSizedByItsMass) {
    change([](Tile& t) {
        t.chat = chatPlace("Plan", icon);
        t.glyph = "sparkles";
    });
    const ui::View root = build();
    const ui::View* glyph = findId(root, "glyph");
    ASSERT_TRUE(glyph);
    EXPECT_EQ(std::get<ui::SymbolNode>(glyph->node).name, "sparkles");
    // The symbol's point size is 34 times a factor of its own, while the box checked below stays
    // 42 points wide, so changing the glyph does not move anything else.
    EXPECT_DOUBLE_EQ(std::get<ui::SymbolNode>(glyph->node).pointSize, GlyphMass::factor("sparkles") * 34);
    EXPECT_EQ(layout().frame("glyph")->width(), 42);
}

TEST_F(TilePanelTest, VeilOnlyOnTheHoveredPictureWhileCommandIsHeld) {
    change([](Tile& t) {
        t.chat = chatPlace("Plan", icon);
        t.queuedImages = {picture(30, 30, Color::rgb(1, 0, 0)), picture(30, 30, Color::rgb(0, 1, 0)),
                          picture(30, 30, Color::rgb(0, 0, 1))};
    });
    // Builds the tree again on each call, so each answer reflects the hover and the Command key at
    // that moment.
    auto veiled = [&] {
        const ui::View root = build();
        std::vector<bool> out;
        for (int k = 0; k < 3; ++k) {
            const ui::View* thumb = findId(root, "thumb." + std::to_string(k));
            // A fatal assertion cannot be used in a lambda that returns a value. The check below
            // therefore tests the pointer again before searching inside the thumbnail.
            EXPECT_TRUE(thumb);
            out.push_back(thumb && findId(*thumb, "veil"));
        }
        return out;
    };
    // -2 is ~1, the second picture. Command is not held yet, so the hover alone must veil nothing.
    store->hoveredBubble.set(TileStore::Bubble{id, -2});
    EXPECT_EQ(veiled(), (std::vector<bool>{false, false, false}));
    store->commandHeld.set(true);
    EXPECT_EQ(veiled(), (std::vector<bool>{false, true, false}));
    // Another tile's hover veils nothing here.
    store->hoveredBubble.set(TileStore::Bubble{platform::UUID::make(), -2});
    EXPECT_EQ(veiled(), (std::vector<bool>{false, false, false}));
}

TEST_F(TilePanelTest, TitleShowsTheNameWhenTitlesAreOnOrThePointerIsOver) {
    change([](Tile& t) { t.chat = chatPlace("Plan the release", icon); });
    // The title is hidden in just one of the four combinations, when titles are off and the
    // pointer is elsewhere.
    struct Case {
        bool always, hovered;
        double opacity;
    } cases[] = {{false, false, 0}, {false, true, 1}, {true, false, 1}, {true, true, 1}};
    for (const auto& c : cases) {
        store->showTitles.set(c.always);
        store->hovered.set(c.hovered ? std::optional(id) : std::nullopt);
        const ui::View root = build();
        const ui::View* title = findId(root, "title");
        ASSERT_TRUE(title);
        EXPECT_EQ(opacityOf(title), c.opacity);
        // The animation has to be on the title in the hidden state too, or there would be nothing
        // to fade when the pointer comes.
        const auto* fade = modifierOf<ui::AnimationMod>(title);
        ASSERT_TRUE(fade);
        EXPECT_EQ(fade->animation.curve, ui::Curve::cubic(0.16, 1, 0.3, 1));
        EXPECT_EQ(fade->animation.duration, 0.14);
        // Laid out even while invisible.
        EXPECT_TRUE(layout().frame("title"));
    }
}

TEST_F(TilePanelTest, NamelessTileKeepsItsTitleBoxAndAGoneTileDrawsNothing) {
    const auto l = layout();
    EXPECT_FALSE(l.frame("title"));
    // The height is the same as with a name: the title's room stays reserved, so the panel does
    // not change size when a name appears or goes.
    EXPECT_EQ(l.size().height, panelHeight);
    EXPECT_EQ(l.frame("tile"), (Rect{tileLeft, rowPadding, tileSize, tileSize}));

    // Removes the tile while the content still holds its id, as can happen when a view outlives
    // its tile. Building must then give a plain empty view and not read a missing tile.
    store->tiles.set({});
    const ui::View gone = build();
    EXPECT_TRUE(std::holds_alternative<ui::EmptyNode>(gone.node));
    EXPECT_TRUE(gone.modifiers.empty());
}

TEST_F(TilePanelTest, RenameFieldEndsWithTheDraftOnReturnAndWithNoneOnEscape) {
    change([](Tile& t) {
        t.chat = chatPlace("Plan", icon);
        t.customName = "Release";
    });
    struct Case {
        ui::Key key;
        std::optional<std::string> expected;
    } cases[] = {{ui::Key::returnKey, "Release v2"}, {ui::Key::escape, std::nullopt}};
    for (const auto& c : cases) {
        // Each round expects exactly one ending, so the previous one is dropped first.
        ended.clear();
        // As the shell begins an edit: the draft starts from the tile's name.
        store->draftName.set("Release");
        store->editing.set(id);
        // Focus, selection and typing need a live host; a built view tree alone cannot take keys.
        ui::Host host([this](ui::Locals& l) { return content().body(l); }, {300, panelHeight}, measurer);
        host.update();
        // The field shows the tile's name and has the keyboard focus.
        EXPECT_EQ(store->draftName.get(), "Release");
        EXPECT_TRUE(host.layout().frame("rename"));
        EXPECT_FALSE(host.layout().frame("title"));
        EXPECT_TRUE(host.hasFocus());
        EXPECT_EQ(host.selectedText(), "Release") << "the name starts selected";
        // Moves the caret to the end of the selected name. Without it the typed text would replace
        // the selection and leave just " v2".
        EXPECT_TRUE(host.key(ui::Key::right));
        EXPECT_TRUE(host.type(" v2"));
        // The draft follows the typing before either key is pressed. So on Escape the changed
        // draft is still there, and it is the missing name in the callback that says to drop it.
        EXPECT_EQ(store->draftName.get(), "Release v2");
        EXPECT_TRUE(host.key(c.key));
        // Exactly one call for one key: an edit must not be reported a second time, for example
        // when the field loses focus.
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_EQ(ended[0].id, id);
        EXPECT_EQ(ended[0].name, c.expected);
        // The callback here only records, so the edit is ended by hand before the next round
        // begins.
        store->editing.set(std::nullopt);
    }
}

TEST_F(TilePanelTest, TheRenameFieldShowsTheDraftAndBuildingItWritesNothing) {
    change([](Tile& t) {
        t.chat = chatPlace("Plan", icon);
        t.customName = "Release";
    });
    // Differs from the tile's name on purpose: if the field took its text from the name, it would
    // show "Release" and fail below.
    store->draftName.set("Release notes");
    store->editing.set(id);
    int draftChanges = 0;
    // Subscribed after the draft was set, so that write is not counted. What is left to count is
    // what building and updating the host do.
    const auto watch = store->draftName.subscribe([&] { ++draftChanges; });
    ui::Host host([this](ui::Locals& l) { return content().body(l); }, {300, panelHeight}, measurer);
    host.update();
    EXPECT_TRUE(host.layout().frame("rename"));
    EXPECT_EQ(host.selectedText(), "Release notes");
    EXPECT_EQ(store->draftName.get(), "Release notes");
    // Counting changes catches a write that equality would miss, such as the draft being replaced
    // and then put back.
    EXPECT_EQ(draftChanges, 0);
}

TEST_F(TilePanelTest, RenameFieldGeometryAndAnEmptyDraft) {
    change([](Tile& t) { t.chat = chatPlace("Plan", icon); });
    store->draftName.set("Plan");
    store->editing.set(id);
    ui::Host host([this](ui::Locals& l) { return content().body(l); }, {300, panelHeight}, measurer);
    host.update();
    const auto field = host.layout().frame("rename");
    ASSERT_TRUE(field);
    // The text has between 60 and 120 points and 12 more are added around it, so the field stays
    // between 72 and 132 wide.
    EXPECT_GE(field->width(), 60 + 12);
    EXPECT_LE(field->width(), 120 + 12);
    EXPECT_LE(field->height(), 27);
    // The same top edge as the title's, so the name does not jump when editing starts.
    EXPECT_EQ(field->minY(), rowPadding + tileSize + tileTitleGap);
    // Erasing the whole name and pressing Return hands over the empty text.
    for (int i = 0; i < 4; ++i)
        host.key(ui::Key::backspace);
    // Four presses are enough for "Plan" whether they erase letter by letter or the first one
    // removes the selected name. Presses on an empty field change nothing.
    EXPECT_EQ(store->draftName.get(), "");
    host.key(ui::Key::returnKey);
    ASSERT_EQ(ended.size(), 1u);
    // Return hands over an empty string and not a missing name, so the receiver can tell an erased
    // name from an edit given up with Escape.
    EXPECT_EQ(ended[0].name, std::optional<std::string>(""));
}
