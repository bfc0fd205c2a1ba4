/*
 * Lays out one menu row as columns of fixed width and wires each column to the store or to the
 * menu's callbacks. A build takes one copy of the tile and the hover flags and derives every look
 * from them. Hover handlers write those flags back into the host's locals, where the next build
 * reads them. Click handlers do not rely on the built copy: they carry the tile's id and ask the
 * store again.
 */
#include "views/TileMenuRow.h"

#include "brands/GlyphMass.h"
#include "views/AgentSuffix.h"
#include "views/ContextBar.h"
#include "views/FadingLine.h"

using namespace platform::ui;

Tile TileMenuRow::tile() const {
    for (const Tile& tile : store->tiles.get())
        if (tile.id == id) return tile;
    return Tile();
}

std::string TileMenuRow::shownName(const Tile& tile) {
    return AgentSuffix::split(tile.name().value_or("Empty")).name;
}

View TileMenuRow::body(Locals& local) const {
    const Tile shown = tile();
    const bool hasChat = shown.chat.has_value() || shown.pendingChat.has_value();
    const bool overRow = local.get(overRowKey());
    const bool overGlyph = local.get(overGlyphKey());
    const bool overContext = local.get(overContextKey());
    const bool grey = greyGlyph(shown.hidden, overRow);
    const auto& contexts = store->contexts.get();
    const auto context = contexts.find(id);
    const bool hasContext = context != contexts.end();

    // The handlers copy these locals instead of capturing this, because they can run after the row
    // object that built them is gone.
    TileStore* const store = this->store;
    const TileID id = this->id;
    // Each control reads the tile again when it is clicked: the row may be older than the store.
    const auto current = [store, id] { return store->tile(id); };

    std::vector<View> columns;

    const View eye = symbol(shown.hidden ? "eye.slash" : "eye", 13)
                         .foreground(shown.hidden ? Label::secondary : Label::primary)
                         .frame(eyeSlot, std::nullopt)
                         .contentShape(Shape::rectangle())
                         .onTap([store, id, current] {
                             store->ui("menu_eye");
                             const auto now = current();
                             // Toggles from the store's present value, so a click on an outdated
                             // row still flips the real state.
                             store->setHidden(id, !(now && now->hidden));
                         })
                         .id("eye");
    columns.push_back(eye);

    // The name gives up 40 when the context column is there: its 30 plus one more spacing of 10.
    // Both layouts so add up to 210, as in 22 + 10 + 150 + 10 + 18, which is the row's 238 less an
    // inset of 14 on both sides.
    const double nameWidth = nameColumn(hasContext);
    const Action close = this->close;
    // The line is at most the column less 14 (room for 6 of spacing and a spacer of at least 8),
    // at the column's leading edge.
    columns.push_back(FadingLine{shownName(shown), nameWidth - 14}
                          .body()
                          .frame(nameWidth, std::nullopt, Alignment::leading)
                          .opacity(shown.hidden ? halfOpacity : 1)
                          .contentShape(Shape::rectangle())
                          .onTap([store, id, current, close] {
                              const auto now = current();
                              // An empty tile has nothing to bring forward, so the click does
                              // nothing and the menu stays open.
                              if (!now || !(now->chat || now->pendingChat)) return;
                              // A hidden tile is made visible before it is woken.
                              if (now->hidden) store->setHidden(id, false);
                              store->capture("tile_switched", {{"how", "menu"}});
                              (void)store->wake(id);
                              if (close) close();
                          })
                          .id("name"));

    if (hasContext) {
        const ContextBar bar = ContextBar::of(context->second);
        // The bar turns transparent instead of being left out, so the column keeps its width while
        // the words lie over it. The words have their own fixed size and are aligned to the
        // trailing edge, so any excess runs to the left.
        View column = bar.view().opacity(overContext ? 0 : 1).frame(contextRoom, 19);
        if (overContext)
            column = column.overlay(text("/compact", Font::system(11, FontWeight::medium)).fixedSize(),
                                    Alignment::trailing);
        const auto key = overContextKey();
        columns.push_back(column.contentShape(Shape::rectangle())
                              .onHover([&local, store, id, key](bool inside) {
                                  // The offer appears only if the store can compact at the moment
                                  // the pointer enters; leaving clears the flag in either case.
                                  local.set(key, inside && store->canCompact(id));
                              })
                              .onTap([store, id, close] {
                                  // Asked again because the answer may have changed since the
                                  // pointer came in.
                                  if (!store->canCompact(id)) return;
                                  if (close) close();
                                  store->compact(id);
                              })
                              .id("context"));
    }

    std::string glyphName = "pin";
    double glyphPoints = glyphSize;
    SymbolWeight weight = SymbolWeight::regular;
    // The remove cross wins over the tile's glyph and the pin, so an empty tile offers removal
    // too. Only the tile's glyph is scaled by its mass factor.
    if (overGlyph) {
        glyphName = "xmark";
        glyphPoints = 10;
        weight = SymbolWeight::semibold;
    } else if (hasChat) {
        glyphName = shown.glyph.value_or(std::string(Tile::defaultGlyph));
        glyphPoints = glyphSize * GlyphMass::factor(glyphName);
    }
    Style glyphColour = Label::primary;
    const auto outlineColour = shown.shownOutline().color();
    // The order matters: the cross is never tinted, and a hidden tile's grey hides its outline
    // colour until the pointer is over the row.
    if (overGlyph)
        glyphColour = Label::secondary;
    else if (grey)
        glyphColour = greyColour;
    else if (outlineColour)
        glyphColour = Outline::glyphTint(outlineColour);
    const Action removed = this->removed;
    const auto remove = this->remove;
    const auto glyphKey = overGlyphKey();
    columns.push_back(symbol(glyphName, glyphPoints, weight)
                          .foreground(glyphColour)
                          .frame(glyphSlot, std::nullopt)
                          .opacity(grey && !overGlyph ? halfOpacity : 1)
                          .contentShape(Shape::rectangle())
                          .onHover([&local, glyphKey](bool inside) { local.set(glyphKey, inside); })
                          .onTap([store, id, remove, removed] {
                              store->ui("menu_remove");
                              // The tile leaves the store first, because removed may drop the menu
                              // item that holds this row.
                              if (remove) remove(id);
                              if (removed) removed();
                          })
                          .id("glyph"));

    const auto rowKey = overRowKey();
    return hstack(std::move(columns), spacing)
        .frame(std::nullopt, 19)
        .padding(inset, 3)
        .frame(width, height, Alignment::leading)
        .contentShape(Shape::rectangle())
        .onHover([&local, rowKey](bool inside) { local.set(rowKey, inside); })
        .id("row");
}
