// Pictures of tile panels for looking at, at 2x under <build>/test-output/panel/: an empty tile with
// the lesson words, a working chat, three queued pictures with Command over the second, a tile whose
// title is hidden until the pointer comes, a long fading name, the rename field, the pin hint
// followed by pictures, a tile with its title and pin hint over a white window, and the preview.
// Also: renders through the host's cache are the pictures a render from scratch gives.

#include "views/PicturePreview.h"
#include "views/TilePanelView.h"

#include "platform/ui/Host.h"
#include "store/TileLayout.h"
#include "support/StoreDesktopTest.h"
#include "support/TestFolder.h"
#include "views/PanelViews.h"

#include <gtest/gtest.h>

using platform::gfx::Color;
using platform::gfx::Size;
namespace ui = platform::ui;
using namespace panelviews;

namespace {

const Color wallpaper = Color::rgb(0.22, 0.27, 0.35);

void savePNG(ui::Host& host, const std::string& name, Color background = wallpaper) {
    host.update();
    const auto image = host.render(2, 0, background);
    ASSERT_TRUE(image);
    const auto png = image->pngData();
    ASSERT_TRUE(png);
    const auto dir = std::filesystem::path(TOVIRA_TEST_OUTPUT) / "panel";
    writeFile(dir / name, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
}

class TilePanelPicture : public StoreDesktopTest {
  protected:
    void SetUp() override {
        StoreDesktopTest::SetUp();
        makeStore();
        id = tileAt(0).id;
        store->taughtTiles.set({});
    }

    void shoot(const std::string& name, Color background = wallpaper) {
        // At the size the shell gives the panel, so what it cuts off shows.
        const Tile tile = *store->tile(id);
        const Size size{panelWidth(tile, store->showsPinHint(tile)), panelHeight};
        ui::Host host(
            [this](ui::Locals& l) {
                return TileWindowContent{*store, id, {}}.body(l);
            },
            size, measurer);
        savePNG(host, name, background);
        EXPECT_TRUE(host.layout().frame("tile"));
    }

    Place chat(std::string title) {
        return chatPlace(std::move(title), picture(32, 32, Color::rgb(0.85, 0.47, 0.34)));
    }

    ui::PangoTextMeasurer measurer;
    TileStore::TileID id = platform::UUID::make();
};

} // namespace

TEST_F(TilePanelPicture, Tiles) {
    store->changeTile(id, [](Tile& t) { t.outline = Outline::none; });
    shoot("empty-lesson.png");

    store->changeTile(id, [&](Tile& t) {
        t.outline = Outline::claude;
        t.glyph = "terminal.fill";
        t.chat = chat("Refactor the parser");
        t.result = chatPlace("Docs", picture(32, 32, Color::rgb(0.2, 0.5, 0.9)));
        t.frontIndex = 1;
        t.working = {0};
        t.isFront = true;
    });
    store->showTitles.set(true);
    shoot("working-chat.png");

    store->changeTile(id, [&](Tile& t) {
        t.isFront = false;
        t.working = {};
        t.queuedImages = {picture(64, 40, Color::rgb(0.9, 0.3, 0.3)),
                          picture(40, 64, Color::rgb(0.3, 0.8, 0.4)),
                          picture(48, 48, Color::rgb(0.3, 0.4, 0.9))};
    });
    store->commandHeld.set(true);
    store->hoveredBubble.set(TileStore::Bubble{id, -2});
    shoot("three-pictures.png");
    store->commandHeld.set(false);
    store->hoveredBubble.set(std::nullopt);

    // The pin hint with the pictures after it.
    store->pinHintDone.set(false);
    store->pinHintTile.set(id);
    shoot("pin-hint-pictures.png");
    store->pinHintTile.set(std::nullopt);

    store->changeTile(id, [&](Tile& t) {
        t.queuedImages = {};
        t.outline = Outline::teal;
    });
    store->showTitles.set(false);
    shoot("hidden-title.png");

    store->showTitles.set(true);
    store->changeTile(id, [&](Tile& t) {
        t.customName = "Plan the release of the new parser and the notes that go with it";
    });
    shoot("long-name.png");

    store->draftName.set(*store->tile(id)->name());
    store->editing.set(id);
    shoot("rename.png");
    store->editing.set(std::nullopt);

    // Over a white window: the title and the pin hint stand out by their shadows alone.
    store->changeTile(id, [&](Tile& t) {
        t.customName = std::nullopt;
        t.outline = Outline::claude;
    });
    store->pinHintDone.set(false);
    store->pinHintTile.set(id);
    shoot("over-white-window.png", Color::white(1));
}

TEST_F(TilePanelPicture, APointerComingAndGoingRedrawsOnlyWhatChanged) {
    store->changeTile(id, [&](Tile& t) {
        t.chat = chat("Refactor the parser");
        t.queuedImages = {picture(64, 40, Color::rgb(0.9, 0.3, 0.3))};
    });
    store->showTitles.set(false); // the title shows while the pointer is over the tile
    const Tile tile = *store->tile(id);
    ui::Host host(
        [this](ui::Locals& l) {
            return TileWindowContent{*store, id, {}}.body(l);
        },
        {panelWidth(tile, false), panelHeight}, measurer);
    std::uint64_t made = 0;
    for (int frame = 0; frame < 4; ++frame) {
        store->hovered.set(frame % 2 ? std::optional(id) : std::nullopt);
        host.update();
        const auto cached = host.render(2, 1e6);
        const auto fresh = platform::gfx::render(host.displayList(1e6), 2);
        ASSERT_TRUE(cached && fresh);
        EXPECT_TRUE(*cached == *fresh) << "frame " << frame;
        if (frame >= 2) {
            EXPECT_EQ(host.renderCache().counts().made, made) << "frame " << frame << " drew afresh";
        }
        made = host.renderCache().counts().made;
    }
    EXPECT_GT(host.renderCache().counts().reused, 0u);
}

TEST_F(TilePanelPicture, Preview) {
    store->changeTile(id, [&](Tile& t) {
        t.queuedImages = {picture(1000, 1000, Color::rgb(0.9, 0.3, 0.3)),
                          picture(300, 600, Color::rgb(0.3, 0.8, 0.4))};
    });
    ui::Host host(
        [this](ui::Locals&) {
            return ImagesPreview{*store, id, {}, {}}.body();
        },
        {752, 440}, measurer);
    savePNG(host, "preview.png");
    EXPECT_EQ(host.layout().size(), (Size{10 + 420 + 12 + 210 + 10, 440}));
}
