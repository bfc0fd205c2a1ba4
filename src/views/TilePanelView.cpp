/*
 * Builds a tile panel from the store: the face with its glyph or words, the row of bubbles and
 * thumbnails hanging off it, and the title or rename field below. TileWindowContent looks the tile
 * up once and hands that copy to TileView and to the title, so one build shows one state. Hover,
 * Command and drag values are read from the store and turned into looks here. The rename field is
 * the one place that writes back, through the draft name and the endEditing callback.
 */
#include "views/TilePanelView.h"

#include "brands/GlyphMass.h"
#include "views/BubbleRow.h"
#include "views/FadingName.h"

namespace ui = platform::ui;
using platform::gfx::Color;
using platform::gfx::Font;
using platform::gfx::FontWeight;
using platform::gfx::SymbolWeight;

namespace {

// Space between the items of the row that hangs off the tile.
constexpr double rowSpacing = 4;
// The glyph's base size and the box it is centred in.
constexpr double glyphBase = 34;
constexpr double glyphBox = 42;

const Color rowShadow = Color::black().withAlpha(0.35);

// Clip, stroke and content shape of the tile share this outline, so the edge, the border and the
// pointer area coincide.
ui::Shape tileShape() {
    return ui::Shape::continuousRoundedRect(tileRadius);
}

} // namespace

// --- Glass -------------------------------------------------------------------------------------

ui::View Glass::body() const {
    const ui::Shape shape =
        squircle ? ui::Shape::continuousRoundedRect(radius) : ui::Shape::roundedRect(radius);
    // The tint is drawn over the material. Only the tint has the shape itself, so the clip below
    // is what rounds the material.
    ui::View glass = ui::zstack({ui::material(ui::Material::hudWindow), ui::shape(shape).fill(tint)});
    if (squircle) glass = glass.frame(*squircle);
    return glass.clipShape(shape);
}

// --- TileWords and PinHint -----------------------------------------------------------------------

ui::View TileWords::body() const {
    // The key sign is held to a height of 34, its font size, so the gap to the words does not
    // depend on the font's line height.
    ui::View top = cursor ? ui::symbol("cursorarrow", 26, SymbolWeight::medium)
                          : ui::text(std::string(key), Font::system(keySize, FontWeight::medium))
                                .oneLine()
                                .frame(std::nullopt, keySize);
    ui::View words =
        ui::text(std::string(cursor ? actions : pin), Font::system(wordsSize, FontWeight::medium)).oneLine();
    // The colour is set on the stack and so reaches both lines.
    return ui::vstack({std::move(top), std::move(words)}, cursor ? 5 : 6).foreground(tint).id("words");
}

ui::View PinHint::body() const {
    return TileWindowContent::withTitleShadows(
               ui::text(std::string(words), Font::system(size, FontWeight::medium))
                   .oneLine()
                   .foreground(TileWords::grey)
                   .fixedSize())
        .frame(room - rowSpacing, std::nullopt, ui::Alignment::leading)
        .id("pinHint");
}

// --- TileThumbnail -------------------------------------------------------------------------------

ui::View TileThumbnail::body() const {
    // Filling the square can make a picture that is not square spill over, so the clip comes after
    // the frame. The border is laid on last and stays whole.
    ui::View thumb = ui::image(picture)
                         .resizable(ui::ContentMode::fill)
                         .frame(TilePictures::side, TilePictures::side)
                         .clipShape(ui::Shape::continuousRoundedRect(radius))
                         .overlay(ui::roundedRect(radius).strokeInside(Color::white(1, 0.7), 1));
    if (veiled)
        thumb = thumb.overlay(
            ui::zstack({ui::roundedRect(radius).fill(Color::black().withAlpha(0.55)),
                        ui::symbol("xmark", 11, SymbolWeight::bold).foreground(Color::white(1))})
                .id("veil"));
    return thumb;
}

// --- TileView ----------------------------------------------------------------------------------

bool TileView::lit() const {
    // Drives the stroke's width and strength, the face's opacity and the kind of shadow, so these
    // change together.
    return tile.isFront || store.hovered.get() == tile.id;
}

std::optional<Color> TileView::outlineColor() const {
    return tile.shownOutline().color();
}

Color TileView::strokeColor() const {
    const auto c = outlineColor();
    // Without an outline the stroke is white. The alpha is computed from the optional colour, not
    // from the white fallback, so the two cases stay distinguishable.
    return c.value_or(Color::white(1)).withAlpha(Outline::strokeAlpha(c, lit() ? 0.45 : 0.3));
}

Color TileView::bubbleGround() const {
    const Color base = Color::rgb(0.2, 0.2, 0.23);
    const auto c = outlineColor();
    const auto srgb = c ? c->sRGB() : std::nullopt;
    // No outline, or one that has no sRGB form, gives the plain ground darkened to 80 %: (0.16,
    // 0.16, 0.184).
    if (!srgb) return Color::rgb(0.8 * base.red, 0.8 * base.green, 0.8 * base.blue);
    // Mixes in 8 % of the outline, then darkens to 80 %. Pure red gives 0.8 × (0.184 + 0.08) =
    // 0.2112 in the red channel and 0.8 × 0.184 = 0.1472 in the green.
    auto mix = [](double ground, double colour) { return 0.8 * (0.92 * ground + 0.08 * colour); };
    return Color::rgb(mix(base.red, srgb->red), mix(base.green, srgb->green), mix(base.blue, srgb->blue));
}

std::string TileView::glyphName() const {
    return tile.glyph.value_or(std::string(Tile::defaultGlyph));
}

double TileView::glyphSize() const {
    return GlyphMass::factor(glyphName()) * glyphBase;
}

ui::View TileView::glyph(Color color, double opacity) const {
    return ui::symbol(glyphName(), glyphSize(), SymbolWeight::medium)
        .foreground(color)
        .frame(glyphBox, glyphBox)
        .opacity(opacity)
        .id("glyph");
}

ui::View TileView::content() const {
    const auto c = outlineColor();
    const Color tint = Outline::glyphTint(c);
    // The menu hint comes first and replaces the glyph even in a tile with a chat. The pin words
    // are considered only for a tile with neither a chat nor a pending one.
    if (store.showsMenuHint(tile)) return TileWords{true, tint}.body();
    if (!tile.chat && !tile.pendingChat) {
        if (store.showsPinWords(tile)) return TileWords{false, c ? tint : TileWords::grey}.body();
        return glyph(tint, 0.45);
    }
    const bool closed = tile.chatClosed();
    const Color colour = closed ? Color::white(inactiveMark) : tint;
    // A missing chat is tested first, so a tile with only a pending chat is drawn at 0.6 whatever
    // chatClosed says. A closed chat loses the outline's tint and is dimmed.
    const double opacity = !tile.chat ? 0.6 : closed ? inactiveMark : 1;
    return glyph(colour, opacity);
}

ui::View TileView::row(ui::Locals& local) const {
    // The store holds one hovered and one dragged bubble for all tiles. This filter keeps a bubble
    // of another tile from marking the same position here.
    const auto positionOf =
        [&](const std::optional<TileStore::Bubble>& bubble) -> std::optional<Tile::Position> {
        if (bubble && bubble->tile == tile.id) return bubble->position;
        return std::nullopt;
    };
    const auto pointed = positionOf(store.hoveredBubble.get());
    const bool command = store.commandHeld.get();
    // The last value repeats the pointed position only while Command is held, which lets the
    // bubble row tell plain pointing from pointing with Command.
    const BubbleRow bubbles{tile,
                            bubbleGround(),
                            strokeColor(),
                            strokeWidth(),
                            store.hovered.get() == tile.id,
                            positionOf(store.draggedBubble.get()),
                            pointed,
                            command ? pointed : std::nullopt};

    std::vector<ui::View> items;
    // Two more than the pictures: the bubble row and the pin hint.
    items.reserve(tile.queuedImages.size() + 2);
    // Framed to the row's own geometry, so that what follows lies where the shell's hit test looks.
    items.push_back(
        bubbles.body(local).frame(bubbleSize + bubblesRoom(tile), bubbleSize, ui::Alignment::leading));
    if (store.showsPinHint(tile)) items.push_back(PinHint{}.body());
    for (std::size_t k = 0; k < tile.queuedImages.size(); ++k) {
        // Thumbnails are addressed by the complement of their index: in a signed type picture 0 is
        // −1 and picture 1 is −2. The hit test uses the same code, so both must change together.
        const auto hit = ~static_cast<Tile::Position>(k);
        items.push_back(TileThumbnail{tile.queuedImages[k], command && pointed == hit}.body().id(
            "thumb." + std::to_string(k)));
    }
    return ui::hstack(std::move(items), rowSpacing).fixedSize().shadow(rowShadow, 5, {0, 2}).id("row");
}

ui::View TileView::body(ui::Locals& local) const {
    const bool on = lit();
    const auto c = outlineColor();

    // Layers go from back to front: glass, a faint wash of the outline colour, then the glyph or
    // words.
    std::vector<ui::View> layers{Glass{tileRadius, platform::gfx::Size{tileSize, tileSize}}.body()};
    if (c) layers.push_back(ui::fill(c->withAlpha(0.08)));
    layers.push_back(content());

    // The dimming of an unlit tile is applied before the shadow and the row are attached, so the
    // bubbles and thumbnails keep their full strength.
    ui::View face =
        ui::zstack(std::move(layers))
            .frame(tileSize, tileSize)
            .clipShape(tileShape())
            .overlay(ui::shape(tileShape()).strokeInside(strokeColor(), strokeWidth()).id("stroke"))
            .opacity(on ? 1 : 0.82);
    // A lit tile glows evenly in its outline colour, or white without one; an unlit tile casts a
    // dark shadow slightly downwards.
    face = on ? face.shadow(c.value_or(Color::white(1)).withAlpha(0.45), 7)
              : face.shadow(Color::black().withAlpha(0.35), 5, {0, 2});
    // The row is an overlay, so its length does not widen the tile in the column; body makes room
    // for it with the trailing padding.
    return face.contentShape(tileShape())
        .id("tile")
        .overlay(row(local).offset(chatBubbleLeft, bubbleTop), ui::Alignment::topLeading);
}

// --- TileWindowContent ---------------------------------------------------------------------------

ui::View TileWindowContent::withTitleShadows(ui::View view) {
    return view.shadow(Color::black().withAlpha(0.75), 1, {0, 0.5}).shadow(Color::black().withAlpha(0.45), 4);
}

ui::View TileWindowContent::renameField() const {
    // The field edits the draft; the shell filled it with the tile's name when the edit began.
    ui::FieldNode field;
    field.text = store.draftName.get();
    field.font = Font::system(FadingName::fontSize, FontWeight::medium);
    field.alignment = platform::gfx::TextAlign::center;
    field.caretColor = Color::white(1);
    field.focusOnAppear = true;
    // The handlers hold the store by reference and copy the id and the callback, since this view
    // object may be gone when they run. The store has to outlive the field.
    TileStore& s = store;
    field.onChange = [&s](const std::string& text) { s.draftName.set(text); };
    // The draft is read when Return is pressed, so it includes everything typed after the build.
    field.onSubmit = [&s, id = id, end = endEditing] {
        if (end) end(id, s.draftName.get());
    };
    field.onCancel = [id = id, end = endEditing] {
        if (end) end(id, std::nullopt);
    };
    return withTitleShadows(ui::field(std::move(field))
                                .foreground(Color::white(1))
                                .frame(ui::FlexFrameMod{.minWidth = 60, .maxWidth = 120})
                                .padding(6, 2))
        .frame(ui::FlexFrameMod{.maxHeight = FadingName::maxHeight})
        .offset(0, 0.5)
        .appearance(platform::gfx::Appearance::dark)
        .id("rename");
}

ui::View TileWindowContent::titleBox(const Tile& tile) const {
    // Tested before the name, so a tile without a name can be renamed as well.
    if (store.editing.get() == id) return renameField();
    const auto name = tile.name();
    if (!name) return ui::fill(Color::clear()).frame(1, std::nullopt);
    // A hidden title is still built, with opacity 0, so there is a view to fade when the pointer
    // comes or goes.
    const bool shown = TileStore::showsName(store.showTitles.get(), store.hovered.get() == id);
    return withTitleShadows(FadingName{*name}.body().padding(6, 2))
        .appearance(platform::gfx::Appearance::dark)
        .opacity(shown ? 1 : 0)
        .animation(nameCurve, nameFade, shown ? "shown" : "hidden")
        .id("title");
}

ui::View TileWindowContent::body(ui::Locals& local) const {
    const auto tile = store.tile(id);
    if (!tile) return ui::empty();
    // The row asks the store the same question about the same tile. The answers must agree, or the
    // padding would not match the row's length.
    const bool hint = store.showsPinHint(*tile);
    return ui::vstack({TileView{*tile, store}.body(local),
                       titleBox(*tile).frame(132, titleHeight, ui::Alignment::top)},
                      tileTitleGap)
        .padding(rowPadding)
        .padding(ui::EdgeInsets{.trailing = trailingRoom(*tile, hint)});
}
