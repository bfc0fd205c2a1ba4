// The picture preview panel: opened for a tile (as a click on one of its thumbnails does), it grows
// from the square beside the tile to the centre of the tile's screen; it closes on a click or key
// press in another application, on a click on it, when its last picture is removed and on a second
// click for the same tile; a preview of another tile replaces it at once.

#include "platform/sim/ShellState.h"
#include "platform/ui/HostContent.h"
#include "support/AppDelegateTest.h"
#include "views/PanelViews.h"
#include "views/PicturePreview.h"

#include <memory>
#include <string>

using platform::gfx::Color;
using platform::gfx::Point;
using platform::gfx::Rect;
namespace ui = platform::ui;

class PicturePreviewPanelTest : public AppDelegateTest {
  protected:
    // A launched delegate with one tile whose panel rests at `origin`, and another application
    // whose window lies under the screen's left part.
    platform::UUID settled(Point origin = {900, 150}) {
        launch();
        addApp(platform::sim::node("AXTextArea").id("Other.input"), "Other");
        const auto id = firstTile();
        panelOf(id).setFrameOrigin(origin);
        loop().advance(0.5);
        return id;
    }
    void queue(const platform::UUID& id, int pictures) {
        const Color colours[] = {Color::rgb(0.85, 0.25, 0.2), Color::rgb(0.2, 0.5, 0.9),
                                 Color::rgb(0.3, 0.7, 0.4)};
        for (int k = 0; k < pictures; ++k)
            delegate->store.attached(
                id, panelviews::picture(k % 2 ? 200 : 300, k % 2 ? 300 : 200, colours[k % 3]));
    }
    // The square beside a tile that its preview grows from.
    Rect cornerOf(const platform::UUID& id) {
        const Rect frame = panelOf(id).frame();
        return Rect(frame.maxX() - 40, frame.minY() + 40, 24, 24);
    }
    // Clicks a screen point (origin bottom-left).
    void clickAt(Point onScreen) { shell().click(ui::Screens::toGlobal(onScreen)); }
    // A click in the other application, away from every panel.
    void clickElsewhere() { clickAt({60, 500}); }
    // The screen point of the centre of the preview's view marked `.id(key)`.
    Point previewPoint(const std::string& key) {
        auto& content = dynamic_cast<ui::HostContent&>(*delegate->previewPanel->content());
        const auto frame = content.host().layout().frame(key);
        EXPECT_TRUE(frame) << key;
        const Rect panel = delegate->previewPanel->frame();
        return {panel.minX() + frame->midX(), panel.maxY() - frame->midY()};
    }
    std::size_t monitors() { return shell().data().monitors.size(); }
};

TEST_F(PicturePreviewPanelTest, OpensCentredGrowingFromBesideTheTileAndClosesOnAClickInAnotherApplication) {
    const auto id = settled();
    queue(id, 2);
    const std::size_t monitorsBefore = monitors();

    delegate->showImages(id);
    ASSERT_TRUE(delegate->previewPanel);
    const auto panel = delegate->previewPanel;
    EXPECT_EQ(delegate->previewTile, id);
    EXPECT_EQ(delegate->previewCorner, cornerOf(id));
    EXPECT_EQ(panel->frame(), cornerOf(id));
    EXPECT_EQ(panel->alpha(), 0.3);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->level(), ui::level::popUpMenu);
    EXPECT_FALSE(panel->isOpaque());
    EXPECT_TRUE(panel->hasShadow());
    EXPECT_EQ(panel->collectionBehavior(),
              ui::collection::canJoinAllSpaces | ui::collection::fullScreenAuxiliary);
    EXPECT_FALSE(panel->canBecomeKey());
    EXPECT_EQ(delegate->previewMonitors.size(), 1u);
    EXPECT_EQ(monitors(), monitorsBefore + 1);

    // Half way it is growing; after 0.22 s it sits at the centre of the screen's visible frame,
    // as large as the two pictures side by side with their padding.
    loop().advance(0.11);
    EXPECT_GT(panel->frame().width(), 24);
    EXPECT_LT(panel->frame().width(), 532);
    loop().advance(0.12);
    const Rect bound = ui::Screens::main()->visibleFrame;
    EXPECT_EQ(panel->frame().size, (platform::gfx::Size{532, 320}));
    EXPECT_EQ(panel->frame().origin, (Point{bound.midX() - 266, bound.midY() - 160}));
    EXPECT_EQ(panel->alpha(), 1.0);
    ASSERT_TRUE(shell().writePNG((folder / "preview_open.png").string()));

    // A click on the tile's own panel is this application's: the preview stays (the click may
    // pin into the tile and widen its panel; the preview still shrinks into its first square).
    const Rect corner = cornerOf(id);
    clickAt({panelOf(id).frame().minX() + 90, panelOf(id).frame().maxY() - 60});
    EXPECT_EQ(delegate->previewPanel, panel);

    // A click in another application closes it, shrinking back into the square.
    clickElsewhere();
    EXPECT_FALSE(delegate->previewPanel);
    EXPECT_FALSE(delegate->previewTile);
    EXPECT_TRUE(delegate->previewMonitors.empty());
    EXPECT_EQ(monitors(), monitorsBefore);
    EXPECT_TRUE(panel->isVisible());
    loop().advance(0.09);
    EXPECT_LT(panel->alpha(), 1.0);
    EXPECT_GT(panel->alpha(), 0.0);
    loop().advance(0.1);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->frame(), corner);
    // The pictures stay queued.
    EXPECT_EQ(delegate->store.images(id).size(), 2u);
}

TEST_F(PicturePreviewPanelTest, KeyPressElsewhereClickOnItAndRemovingItsLastPictureCloseIt) {
    const auto id = settled();
    queue(id, 1);

    delegate->showImages(id);
    loop().advance(0.3);
    shell().keyDown(0); // "a", typed into the other application
    EXPECT_FALSE(delegate->previewPanel);
    loop().advance(0.3);

    delegate->showImages(id);
    loop().advance(0.3);
    auto panel = delegate->previewPanel;
    clickAt(previewPoint("picture.0"));
    EXPECT_FALSE(delegate->previewPanel);
    loop().advance(0.3);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(delegate->store.images(id).size(), 1u);

    // Two pictures: removing one leaves the preview open with the other; removing that one too
    // closes it and empties the queue.
    queue(id, 1);
    delegate->showImages(id);
    loop().advance(0.3);
    clickAt(previewPoint("remove.0"));
    loop().drain();
    EXPECT_TRUE(delegate->previewPanel);
    EXPECT_EQ(delegate->store.images(id).size(), 1u);
    panel = delegate->previewPanel;
    clickAt(previewPoint("remove.0"));
    EXPECT_FALSE(delegate->previewPanel);
    EXPECT_TRUE(delegate->store.images(id).empty());
    loop().advance(0.3);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(delegate->previewMonitors.empty());
}

TEST_F(PicturePreviewPanelTest, SecondClickOnTheSameTileShrinksItAnotherTilesPreviewReplacesItAtOnce) {
    const auto a = settled();
    pointAt(300, 300);
    const auto b = addTile();
    loop().advance(0.5);
    queue(a, 1);
    queue(b, 3);

    delegate->showImages(a);
    loop().advance(0.3);
    auto first = delegate->previewPanel;
    delegate->showImages(a);
    EXPECT_FALSE(delegate->previewPanel);
    EXPECT_TRUE(first->isVisible()); // shrinking
    loop().advance(0.2);
    EXPECT_FALSE(first->isVisible());

    delegate->showImages(a);
    loop().advance(0.3);
    first = delegate->previewPanel;
    delegate->showImages(b);
    EXPECT_FALSE(first->isVisible()); // gone at once
    ASSERT_TRUE(delegate->previewPanel);
    EXPECT_NE(delegate->previewPanel, first);
    EXPECT_EQ(delegate->previewTile, b);
    EXPECT_EQ(delegate->previewPanel->frame(), cornerOf(b));
    EXPECT_EQ(delegate->previewMonitors.size(), 1u);
    loop().advance(0.3);
    ASSERT_TRUE(shell().writePNG((folder / "preview_of_three.png").string()));

    // A tile without pictures opens nothing, yet the open preview goes.
    const auto c = addTile();
    delegate->showImages(c);
    EXPECT_FALSE(delegate->previewPanel);
    EXPECT_FALSE(delegate->previewTile);
    EXPECT_TRUE(delegate->previewMonitors.empty());
}

TEST_F(PicturePreviewPanelTest, WithoutAMonitorItOpensAndClosesOnlyThroughTheTileOrItself) {
    const auto id = settled();
    queue(id, 1);
    shell().setMonitorsRefused(true);

    delegate->showImages(id);
    EXPECT_TRUE(delegate->previewPanel);
    EXPECT_TRUE(delegate->previewMonitors.empty());
    loop().advance(0.3);
    clickElsewhere();
    EXPECT_TRUE(delegate->previewPanel);
    delegate->showImages(id);
    EXPECT_FALSE(delegate->previewPanel);
}
