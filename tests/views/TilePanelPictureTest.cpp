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

#include <algorithm>
#include <map>
#include <string>

using platform::gfx::Color;
using platform::gfx::Size;
namespace ui = platform::ui;
using namespace panelviews;

namespace {

const Color wallpaper = Color::rgb(0.22, 0.27, 0.35);

// Draws the host at 2x over `background`, writes the picture under `name` and gives it back (an
// empty image when it could not be drawn).
platform::gfx::Image savePNG(ui::Host& host, const std::string& name, Color background = wallpaper) {
    host.update();
    const auto image = host.render(2, 0, background);
    const auto png = image ? image->pngData() : std::nullopt;
    EXPECT_TRUE(png) << name;
    if (!png) return {};
    const auto dir = std::filesystem::path(TOVIRA_TEST_OUTPUT) / "panel";
    writeFile(dir / name, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
    return *image;
}

// A picture at 2x with the drawn frames of its parts, for probes at points of the panel.
struct Shot {
    platform::gfx::Image image;
    std::map<std::string, platform::gfx::Rect> parts;

    platform::gfx::Image::Pixel at(double x, double y) const {
        return image.pixel(static_cast<int>(2 * x), static_cast<int>(2 * y));
    }
    // The pixel on the tile's left stroke, halfway down.
    platform::gfx::Image::Pixel stroke() const {
        const auto tile = parts.at("tile");
        return at(tile.minX() + 0.5, tile.midY());
    }
    // How many pixels of a part are light ink (all three channels above 150): text, the glyph.
    int ink(const std::string& part) const {
        const auto found = parts.find(part);
        if (found == parts.end()) return 0;
        const auto r = found->second;
        int n = 0;
        for (int y = static_cast<int>(2 * r.minY()); y < static_cast<int>(2 * r.maxY()); ++y)
            for (int x = static_cast<int>(2 * r.minX()); x < static_cast<int>(2 * r.maxX()); ++x) {
                const auto p = image.pixel(x, y);
                n += std::min({p.r, p.g, p.b}) > 150 ? 1 : 0;
            }
        return n;
    }
};

// A warm colour (the Claude outline) and a cool one (teal); the wallpaper is neither.
bool warm(platform::gfx::Image::Pixel p) {
    return p.r > p.g + 30 && p.r > p.b + 40;
}
bool cool(platform::gfx::Image::Pixel p) {
    return p.b > p.r + 20 && p.g > p.r + 15 && p.b - p.g < 20;
}

class TilePanelPicture : public StoreDesktopTest {
  protected:
    void SetUp() override {
        StoreDesktopTest::SetUp();
        makeStore();
        id = tileAt(0).id;
        store->taughtTiles.set({});
    }

    Shot shoot(const std::string& name, Color background = wallpaper) {
        // At the size the shell gives the panel, so what it cuts off shows.
        const Tile tile = *store->tile(id);
        const Size size{panelWidth(tile, store->showsPinHint(tile)), panelHeight};
        ui::Host host(
            [this](ui::Locals& l) {
                return TileWindowContent{*store, id, {}}.body(l);
            },
            size, measurer);
        Shot shot{savePNG(host, name, background), {}};
        for (const char* part : {"tile", "title", "words", "thumb.0"})
            if (const auto frame = host.layout().drawnFrame(part)) shot.parts[part] = *frame;
        EXPECT_TRUE(shot.parts.contains("tile")) << name;
        return shot;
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
    const Shot empty = shoot("empty-lesson.png");
    EXPECT_FALSE(warm(empty.stroke()) || cool(empty.stroke())) << "no outline colour";
    EXPECT_GT(empty.ink("words"), 200) << "the lesson's symbol and words";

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
    const Shot working = shoot("working-chat.png");
    EXPECT_TRUE(warm(working.stroke())) << "the Claude outline";
    EXPECT_GT(working.ink("title"), 200) << "the chat's title under the tile";

    store->changeTile(id, [&](Tile& t) {
        t.isFront = false;
        t.working = {};
        t.queuedImages = {picture(64, 40, Color::rgb(0.9, 0.3, 0.3)),
                          picture(40, 64, Color::rgb(0.3, 0.8, 0.4)),
                          picture(48, 48, Color::rgb(0.3, 0.4, 0.9))};
    });
    store->commandHeld.set(true);
    store->hoveredBubble.set(TileStore::Bubble{id, -2});
    const Shot pictures = shoot("three-pictures.png");
    ASSERT_TRUE(pictures.parts.contains("thumb.0"));
    const auto thumb = pictures.parts.at("thumb.0");
    const auto red = pictures.at(thumb.minX() + 4, thumb.midY());
    EXPECT_TRUE(red.r > 180 && red.g < 120 && red.b < 120) << "the first picture's red";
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
    const Shot hidden = shoot("hidden-title.png");
    EXPECT_TRUE(cool(hidden.stroke())) << "the teal outline";
    EXPECT_EQ(hidden.ink("title"), 0) << "the title waits for the pointer";

    store->showTitles.set(true);
    store->changeTile(id, [&](Tile& t) {
        t.customName = "Plan the release of the new parser and the notes that go with it";
    });
    const Shot named = shoot("long-name.png");
    EXPECT_GT(named.ink("title"), working.ink("title")) << "two lines of the long name";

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
