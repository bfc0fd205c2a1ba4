// Pictures of the bubble row for looking at, under <build>/test-output/bubbles/:
// - tile.png: a three-bubble tile (a working live chat, a closed result in front, a waiting place) in
//   four states: idle, pointer on the closed result, Command over the waiting place, the front working;
// - flight.png: the front ring sampled every 25 ms along a flight from slot 0 to slot 2 (top row) and
//   along one retargeted to slot 1 after 80 ms (bottom row), over the bubbles' grounds.

#include "views/BubbleRow.h"

#include "platform/defaults.h"
#include "platform/gfx/Renderer.h"
#include "platform/loop/Clock.h"
#include "platform/ui/Host.h"
#include "store/TileLayout.h"
#include "support/DesktopTest.h"
#include "support/PackFolder.h"
#include "support/TestFolder.h"
#include "views/Rings.h"

#include <gtest/gtest.h>

using platform::gfx::Color;
using platform::gfx::DisplayList;
using platform::gfx::Image;
using platform::gfx::Node;
using platform::gfx::Paint;
namespace ui = platform::ui;
namespace vclock = platform::clock;

namespace {

ui::FixedTextMeasurer measurer;

Image appIcon(Color colour) {
    DisplayList list;
    list.size = {64, 64};
    Paint paint;
    paint.fill = colour;
    list.add(Node::roundedRect({6, 6, 52, 52}, 12, paint));
    Paint white;
    white.fill = Color::white(1);
    list.add(Node::ellipse({22, 22, 20, 20}, white));
    return *platform::gfx::render(list, 2);
}

Place place(std::string app, std::string bundleID, Image icon, std::optional<std::string> url = {}) {
    std::optional<platform::Url> address;
    if (url) address = platform::Url::parse(*url);
    return Place(true, 7, std::move(app), std::move(bundleID), std::move(icon), std::nullopt, {}, {},
                 "Window", {}, {}, {}, address, {}, {});
}

void savePNG(const Image& image, const std::string& name) {
    auto png = image.pngData();
    ASSERT_TRUE(png);
    const auto dir = std::filesystem::path(TOVIRA_TEST_OUTPUT) / "bubbles";
    writeFile(dir / name, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
}

class BubblePicture : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        platform::Defaults::useInMemoryStandardForTesting();
    }
};

} // namespace

TEST_F(BubblePicture, ThreeBubbleTile) {
    const Place chat =
        place("Claude", "com.anthropic.claudefordesktop", appIcon(Color::rgb(0.85, 0.47, 0.34)));
    const Place result = place("Surfboard", "com.example.surf", appIcon(Color::rgb(0.2, 0.5, 0.9)),
                               "https://example.org/docs");
    const SavedPlace later("com.openai.chat", "ChatGPT", "Chat");

    struct State {
        std::set<Tile::Position> working;
        Tile::Position front;
        bool hovered;
        std::optional<Tile::Position> pointed;
        bool command;
    };
    const State states[] = {
        {{0}, 1, false, {}, false}, // idle: the chat breathes, the ring on the closed result
        {{0}, 1, true, 1, false},   // pointer on the closed result: the reopen arrow
        {{0}, 1, true, 2, true},    // Command over the waiting place: the cross
        {{0}, 0, true, {}, false},  // the working chat in front: the ring breathes inside
    };
    std::vector<Tile> tiles;
    for (const auto& s : states)
        tiles.emplace_back(platform::UUID::make(), chat, result, std::nullopt, std::nullopt, Outline::claude,
                           std::vector<Place>{}, std::vector<SavedPlace>{later}, s.front, s.working,
                           std::set<Tile::Position>{1});

    auto build = [&](ui::Locals& local) {
        std::vector<ui::View> panels;
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            const State& s = states[i];
            BubbleRow row{tiles[i],
                          Color::rgb(0.16, 0.16, 0.184),
                          Color::white(1, 0.45),
                          s.hovered ? 2.0 : 1.0,
                          s.hovered,
                          std::nullopt,
                          std::nullopt,
                          std::nullopt};
            row.pointed = s.pointed;
            if (s.command) row.unpinning = s.pointed;
            const ui::View tileSquare =
                ui::zstack({ui::fill(Color::rgb(0.09, 0.09, 0.11, 0.9)), ui::symbol("star.fill", 34)})
                    .foreground(Color::white(1, 0.8))
                    .frame(tileSize, tileSize)
                    .clipShape(ui::Shape::continuousRoundedRect(tileRadius));
            panels.push_back(tileSquare
                                 .overlay(row.body(local)
                                              .shadow(Color::black().withAlpha(0.35), 5, {0, 2})
                                              .offset(chatBubbleLeft, bubbleTop),
                                          ui::Alignment::topLeading)
                                 .padding(ui::EdgeInsets{rowPadding, 46 - rowPadding, rowPadding, 84}));
        }
        return ui::hstack(std::move(panels), 0).padding(ui::EdgeInsets{0, rowPadding, 0, 0});
    };
    ui::Host host(build, {rowPadding + 4 * 194, 136}, measurer);
    host.update();

    // At the top of a breath, so the breathing rings show at their brightest.
    const double top = vclock::mediaTime() + (1.8 - rings::phaseOffset(1.8));
    auto image = host.render(3, top, Color::rgb(0.36, 0.38, 0.42));
    ASSERT_TRUE(image);
    savePNG(*image, "tile.png");

    // The ring stands around the front bubble: slot 1 in the first tile (the row starts at 110 there).
    const auto& layout = host.layout();
    ASSERT_GE(layout.element("ring"), 0);
    const auto px = [&](double x, double y) {
        return image->pixel(static_cast<int>(x * 3), static_cast<int>(y * 3));
    };
    // The top of the ring around slot 1 (x = 110 + 42, y = 88 + 1) is drawn in the claude colour,
    // brighter and redder than the grey ground around the row.
    const auto ringTop = px(110 + 42, 89);
    const auto ground = px(110 + 42, 60);
    EXPECT_GT(ringTop.r, ground.r + 40);
    EXPECT_GT(ringTop.r, ringTop.b);
}

TEST_F(BubblePicture, RingFramesAlongAFlight) {
    constexpr int samples = 16;
    constexpr double cellW = 100, cellH = 44, step = 0.025;
    DisplayList strip;
    strip.size = {cellW * samples, cellH * 2};
    Paint groundPaint;
    groundPaint.fill = Color::rgb(0.16, 0.16, 0.184);
    Paint back;
    back.fill = Color::rgb(0.3, 0.32, 0.36);
    strip.add(Node::rect({0, 0, cellW * samples, cellH * 2}, back));

    for (int rowIndex = 0; rowIndex < 2; ++rowIndex) {
        SlidingRing::RingView view;
        view.layout({84, 32});
        const Color colour = *Outline(rowIndex == 0 ? Outline::claude : Outline::teal).color();
        view.show(0, colour, rowIndex == 1);
        const double start = vclock::mediaTime();
        view.show(2, colour, rowIndex == 1);
        std::vector<Node> frames;
        for (int i = 0; i < samples; ++i) {
            const double t = start + i * step;
            if (rowIndex == 1 && i == 4) {
                // Retarget to slot 1 in mid-flight, at the sampled moment.
                vclock::pass(t - vclock::mediaTime());
                view.show(1, colour, true);
            }
            const double x0 = i * cellW + 8, y0 = rowIndex * cellH + 6;
            for (int slot = 0; slot < 3; ++slot)
                strip.add(Node::ellipse({x0 + 26 * slot, y0, 32, 32}, groundPaint));
            Node ring = view.root().node(t);
            ring.frame.origin = {x0, y0};
            strip.add(std::move(ring));
        }
        // By the end the ring has settled as a circle at its last slot.
        const double end = start + 2;
        EXPECT_EQ(view.ring().presentedPath(end), DropRing(rowIndex == 0 ? 68 : 42).path(15, 16, 0));
    }
    auto image = platform::gfx::render(strip, 2);
    ASSERT_TRUE(image);
    savePNG(*image, "flight.png");
}
