// Cost of drawing symbol images: a tile's glyph (34 pt, medium), a menu row's glyph (13 pt), the
// two-colour remove button of the picture preview, and the whole glyph table as the picker draws it,
// drawn anew and drawn again (answered by the drawn-image cache).

#include "platform/gfx/Symbols.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using platform::gfx::Color;
using platform::gfx::Symbols;
using platform::gfx::SymbolWeight;

namespace {

// Drawing anew: a point size that changes every time keeps the drawn-image cache from answering.
void tileGlyphDrawn(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        auto image =
            Symbols::image("star.fill", 34 + (i++ % 1000) * 0.001, SymbolWeight::medium, Color::white(1), 2);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(tileGlyphDrawn)->Unit(benchmark::kMicrosecond);

// Drawing the same glyph again, as a redrawn tile does.
void tileGlyphAgain(benchmark::State& state) {
    for (auto _ : state) {
        auto image = Symbols::image("star.fill", 34, SymbolWeight::medium, Color::white(1), 2);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(tileGlyphAgain)->Unit(benchmark::kMicrosecond);

void menuRowGlyphDrawn(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        auto image = Symbols::image("wrench.and.screwdriver.fill", 13 + (i++ % 1000) * 0.001,
                                    SymbolWeight::regular, Color::white(1), 2);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(menuRowGlyphDrawn)->Unit(benchmark::kMicrosecond);

void removeButtonPaletteDrawn(benchmark::State& state) {
    const Color palette[] = {Color::white(1), Color::rgb(0, 0, 0, 0.75)};
    int i = 0;
    for (auto _ : state) {
        auto image =
            Symbols::image("xmark.circle.fill", 22 + (i++ % 1000) * 0.001, SymbolWeight::regular, palette, 2);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(removeButtonPaletteDrawn)->Unit(benchmark::kMicrosecond);

// The first drawing of a symbol also reads its document from the bundle.
void firstDrawIncludingRead(benchmark::State& state) {
    for (auto _ : state) {
        Symbols::forgetDocuments();
        auto image = Symbols::image("gearshape.fill", 34, SymbolWeight::medium, Color::white(1), 2);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(firstDrawIncludingRead)->Unit(benchmark::kMicrosecond);

void pickerGrid(benchmark::State& state) {
    // clang-format off
    const std::vector<std::string> names = {
        "star.fill", "bolt.fill", "flame.fill", "leaf.fill", "sparkles", "heart.fill", "music.note", "headphones",
        "paintbrush.pointed.fill", "hammer.fill", "wrench.and.screwdriver.fill", "terminal.fill", "doc.text.fill",
        "book.fill", "chart.bar.fill", "globe", "cart.fill", "camera.fill", "gamecontroller.fill", "cube.fill",
        "house.fill", "person.fill", "moon.fill", "flag.fill", "bubble.left.fill", "envelope.fill",
        "paperplane.fill", "phone.fill", "bell.fill", "calendar", "clock.fill", "alarm.fill", "folder.fill",
        "tray.full.fill", "archivebox.fill", "doc.on.doc.fill", "note.text", "list.bullet", "checklist", "pencil",
        "scissors", "paperclip", "link", "magnifyingglass", "lightbulb.fill", "brain.head.profile", "atom",
        "flask.fill", "cpu.fill", "server.rack", "externaldrive.fill", "keyboard.fill", "desktopcomputer",
        "laptopcomputer", "iphone", "gearshape.fill", "slider.horizontal.3", "lock.fill", "key.fill",
        "shield.fill", "eye.fill", "bookmark.fill", "tag.fill", "gift.fill", "bag.fill", "creditcard.fill",
        "dollarsign.circle.fill", "building.columns.fill", "briefcase.fill", "graduationcap.fill",
        "paintpalette.fill", "photo.fill", "film.fill", "mic.fill", "speaker.wave.2.fill", "guitars.fill",
        "pianokeys", "cup.and.saucer.fill", "fork.knife", "sun.max.fill", "cloud.fill", "snowflake", "drop.fill",
        "mountain.2.fill", "tree.fill", "pawprint.fill", "ant.fill", "airplane", "car.fill", "bicycle", "map.fill",
        "mappin", "location.fill", "trophy.fill", "target", "puzzlepiece.fill", "dice.fill", "crown.fill",
        "figure.run", "cross.case.fill", "pills.fill", "stethoscope"};
    // clang-format on
    // range(0) = 1: the first opening (documents read, nothing drawn yet); 0: opening it again.
    const bool first = state.range(0) == 1;
    for (auto _ : state) {
        if (first) Symbols::forgetDocuments();
        for (const auto& name : names) {
            auto image = Symbols::image(name, 15, SymbolWeight::regular, Color::white(1), 2);
            benchmark::DoNotOptimize(image);
        }
    }
    state.counters["symbols"] = double(names.size());
}
BENCHMARK(pickerGrid)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
