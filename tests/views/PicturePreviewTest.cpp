// The picture preview: pictures fitted into 520 × 420, a remove button on each, a tap elsewhere or
// removing the last picture closes it.

#include "views/PicturePreview.h"

#include "platform/ui/Host.h"
#include "platform/ui/Layout.h"
#include "support/StoreDesktopTest.h"
#include "views/PanelViews.h"

#include <gtest/gtest.h>

using platform::gfx::Color;
using platform::gfx::Rect;
using platform::gfx::Size;
namespace ui = platform::ui;
using namespace panelviews;

namespace {

ui::FixedTextMeasurer measurer;

// Runs the preview on a real store: a test queues pictures on the first tile, builds the host,
// taps, then reads `closes` and `removed`. The host's builder and the remove callback capture the
// fixture and look the tile up by `id`.
class PicturePreviewTest : public StoreDesktopTest {
  protected:
    void SetUp() override {
        StoreDesktopTest::SetUp();
        makeStore();
        // Replaces the random id with that of the store's first tile, so it has to follow
        // makeStore.
        id = tileAt(0).id;
    }

    // Replaces the tile's whole queue rather than adding to it.
    void queue(std::vector<platform::gfx::Image> pictures) {
        store->changeTile(id, [&](Tile& t) { t.queuedImages = std::move(pictures); });
    }
    // Stands in for the store's picture removal: takes picture `index` out of the tile's queue.
    RemoveImage remover() {
        // The index is recorded before it is checked, so a tap with an index past the end would
        // still show in `removed` while the queue stays as it is.
        return [this](std::int64_t at, const TileStore::TileID& tile) {
            const auto index = static_cast<std::size_t>(at);
            removed.push_back(index);
            store->changeTile(tile, [&](Tile& t) {
                if (index < t.queuedImages.size())
                    t.queuedImages.erase(t.queuedImages.begin() + static_cast<std::ptrdiff_t>(index));
            });
        };
    }
    // The preview is made anew from the store at each build, so a later `update()` shows pictures
    // removed or a tile gone since. The update here gives the first layout to tap on.
    std::unique_ptr<ui::Host> host() {
        auto h = std::make_unique<ui::Host>(
            [this](ui::Locals&) {
                return ImagesPreview{*store, id, [this] { ++closes; }, remover()}.body();
            },
            Size{1200, 500}, measurer);
        h->update();
        return h;
    }
    // The centre of the remove button of picture k.
    static platform::gfx::Point buttonOf(ui::Host& h, int k) {
        // Button ids follow the position in the queue, so after a removal the same `k` means the
        // next picture.
        const auto frame = h.layout().frame("remove." + std::to_string(k));
        EXPECT_TRUE(frame);
        return {frame->midX(), frame->midY()};
    }

    TileStore::TileID id = platform::UUID::make();
    int closes = 0;
    std::vector<std::size_t> removed;
};

} // namespace

// The factor is the least of 520 / width, 420 / height and 1. For 2080 × 520 that is 0.25, giving
// 520 × 130; for 300 × 1260 it is a third, giving 100 × 420. A picture without width comes out as
// 0 × 0.
TEST(PicturePreviewFit, PicturesAreScaledDownToFitNeverUp) {
    struct Case {
        Size natural, shown;
    } cases[] = {
        {{1000, 1000}, {420, 420}}, {{2080, 520}, {520, 130}}, {{300, 1260}, {100, 420}},
        {{200, 100}, {200, 100}},   {{520, 420}, {520, 420}},  {{0, 10}, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImagesPreview::fitted(c.natural), c.shown) << c.natural.width << " × " << c.natural.height;
}

TEST_F(PicturePreviewTest, LayoutOfAWideAndATallPicture) {
    queue({picture(1000, 1000, Color::rgb(1, 0, 0)), picture(1040, 260, Color::rgb(0, 1, 0))});
    auto h = host();
    const auto& l = h->layout();
    // Padding 10, 12 between: 420 × 420 and 520 × 130, vertically centred.
    EXPECT_EQ(l.frame("picture.0"), (Rect{10, 10, 420, 420}));
    // The left edge is 10 + 420 + 12 = 442. The second picture is halved to 520 × 130 and centred
    // in the height of 420: (420 - 130) / 2 = 145 below the padding.
    EXPECT_EQ(l.frame("picture.1"), (Rect{442, 10 + 145, 520, 130}));
    EXPECT_EQ(l.size(), (Size{972, 440}));
    // The button sits over the picture's top-right corner.
    const auto button = l.frame("remove.1");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->maxX(), 962);
    EXPECT_EQ(button->minY(), 155);
}

TEST_F(PicturePreviewTest, RemovingTheMiddlePictureKeepsThePreviewOpen) {
    queue({picture(100, 100, Color::rgb(1, 0, 0)), picture(100, 100, Color::rgb(0, 1, 0)),
           picture(100, 100, Color::rgb(0, 0, 1))});
    auto h = host();
    EXPECT_TRUE(h->tap(buttonOf(*h, 1)));
    EXPECT_EQ(removed, (std::vector<std::size_t>{1}));
    EXPECT_EQ(closes, 0);
    // Builds the preview from the shortened queue. Without this the next tap would use the
    // positions and indices of the old layout.
    h->update();
    EXPECT_TRUE(h->layout().frame("picture.1"));
    EXPECT_FALSE(h->layout().frame("picture.2"));
    // The old third picture is now the second.
    EXPECT_TRUE(h->tap(buttonOf(*h, 1)));
    EXPECT_EQ(removed, (std::vector<std::size_t>{1, 1}));
    EXPECT_EQ(closes, 0);
    h->update();
    // Takes out the last picture; the preview closes on this removal and not on the two before it.
    EXPECT_TRUE(h->tap(buttonOf(*h, 0)));
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(store->tile(id)->queuedImages.empty());
}

TEST_F(PicturePreviewTest, TapsOffTheButtonsClose) {
    queue({picture(100, 100, Color::rgb(1, 0, 0))});
    auto h = host();
    // The content is 120 × 120 with the picture from 10 to 110. The points lie in the top-left
    // padding, on the picture but off its button, and in the right padding.
    for (const platform::gfx::Point p :
         {platform::gfx::Point{3, 3}, platform::gfx::Point{40, 80}, platform::gfx::Point{115, 60}}) {
        closes = 0;
        EXPECT_TRUE(h->tap(p));
        EXPECT_EQ(closes, 1) << p.x << ", " << p.y;
    }
    EXPECT_TRUE(removed.empty());
}

TEST_F(PicturePreviewTest, AGoneTileShowsNoPictures) {
    queue({picture(100, 100, Color::rgb(1, 0, 0))});
    auto h = host();
    store->tiles.set({});
    h->update();
    EXPECT_FALSE(h->layout().frame("picture.0"));
    // Just the padding of 10 on each side is left.
    EXPECT_EQ(h->layout().size(), (Size{20, 20}));
}
