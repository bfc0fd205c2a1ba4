// Costs of the picture work behind a tile: decoding a mark, drawing a brand document, knocking out a
// badge icon, drawing a tile's display list, and naming an application's brand.

#include "brands/BrandIcons.h"
#include "brands/Knockout.h"
#include "brands/SimpleIcons.h"
#include "platform/gfx/Renderer.h"
#include "platform/gfx/Svg.h"

#include <benchmark/benchmark.h>

using namespace platform::gfx;

namespace {

Image badge() {
    auto img =
        svg::render(R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 24 24">)"
                    R"(<path fill="#E01E5A" d="M12 0A12 12 0 1 1 12 24A12 12 0 1 1 12 0Z )"
                    R"(M9 4V9H4V15H9V20H15V15H20V9H15V4Z"/></svg>)",
                    {64, 64}, 4);
    return *img;
}

void decodePng128(benchmark::State& state) {
    auto png = *badge().scaled(128, 128)->pngData();
    for (auto _ : state)
        benchmark::DoNotOptimize(Image::decode(png));
    state.SetBytesProcessed(state.iterations() * png.size());
}
BENCHMARK(decodePng128);

void renderBrandDocument(benchmark::State& state) {
    std::string doc(BrandIcons::colorSVG.at("gemini"));
    for (auto _ : state)
        benchmark::DoNotOptimize(svg::render(doc, 4));
}
BENCHMARK(renderBrandDocument);

void knockoutBadge(benchmark::State& state) {
    Image picture = badge();
    for (auto _ : state)
        benchmark::DoNotOptimize(Knockout::glyph(picture, Color::rgb255(0xE0, 0x1E, 0x5A)));
}
BENCHMARK(knockoutBadge);

void renderTileList(benchmark::State& state) {
    Image mark = badge();
    DisplayList list;
    list.size = {260, 140};
    list.add(Node::roundedRect({4, 4, 80, 80}, 20, {Color::white(0.16)}));
    for (int i = 0; i < 6; ++i) {
        Node bubble = Node::ellipse({110.0 + 26 * i, 88, 32, 32},
                                    {Color::white(0.2), Stroke{Color::system(Color::System::teal), 2}});
        bubble.add(Node::image({6, 6, 20, 20}, mark));
        list.add(bubble);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(render(list, 2));
}
BENCHMARK(renderTileList);

void brandKeyOfAnUnknownApp(benchmark::State& state) {
    BrandIcons::key("Warm Up", std::nullopt, ""); // loads the packs once
    int i = 0;
    for (auto _ : state) {
        // A new name each time, so the glyph pack's remembered answers do not hide the matching.
        benchmark::DoNotOptimize(BrandIcons::key("Some Editor Helper " + std::to_string(i++),
                                                 std::string("com.example.someeditor"), "main.cpp"));
    }
}
BENCHMARK(brandKeyOfAnUnknownApp);

void brandKeyOfATerminal(benchmark::State& state) {
    std::optional<std::string> id = "com.googlecode.iterm2";
    for (auto _ : state)
        benchmark::DoNotOptimize(BrandIcons::key("iTerm2", id, "\u2733 Fix the login redirect loop"));
}
BENCHMARK(brandKeyOfATerminal);

} // namespace
