/*
 * Turns a search query into a grid of symbol cells and reports the tapped one through a callback.
 * The search words are joined to the glyph names by index at compile time, so filtering walks both
 * arrays in step. The picker stores neither query nor hover itself: both live in the host's
 * locals, where the field and the cells write them from callbacks and a later build of the body
 * reads them back. While the query is empty, the grid is also told which symbol to start at.
 */
#include "views/GlyphPicker.h"

#include "brands/GlyphMass.h"
#include "places/Outline.h"
#include "places/Tile.h"
#include "platform/text/Text.h"
#include "views/ThinScrollView.h"

#include <utility>

using namespace platform::ui;

namespace {

// The search words of the symbols that have any.
constexpr std::pair<std::string_view, std::string_view> wordList[] = {
    {"star.fill", "favorite"},
    {"bolt.fill", "lightning fast power"},
    {"flame.fill", "fire hot"},
    {"leaf.fill", "nature plant"},
    {"sparkles", "magic ai"},
    {"heart.fill", "love like"},
    {"music.note", "song audio"},
    {"headphones", "music audio dj"},
    {"paintbrush.pointed.fill", "design art"},
    {"hammer.fill", "build tool"},
    {"wrench.and.screwdriver.fill", "tools fix"},
    {"terminal.fill", "code console"},
    {"doc.text.fill", "document file"},
    {"book.fill", "read docs"},
    {"chart.bar.fill", "stats graph analytics"},
    {"globe", "web world site internet"},
    {"cart.fill", "shop store buy"},
    {"camera.fill", "photo"},
    {"gamecontroller.fill", "game play"},
    {"cube.fill", "box 3d"},
    {"house.fill", "home"},
    {"person.fill", "user people"},
    {"bubble.left.fill", "chat message"},
    {"envelope.fill", "mail email"},
    {"paperplane.fill", "send telegram"},
    {"bell.fill", "notification"},
    {"calendar", "date"},
    {"clock.fill", "time"},
    {"tray.full.fill", "inbox"},
    {"archivebox.fill", "box"},
    {"doc.on.doc.fill", "copy"},
    {"note.text", "notes"},
    {"list.bullet", "tasks"},
    {"checklist", "tasks todo"},
    {"pencil", "write edit"},
    {"scissors", "cut"},
    {"paperclip", "attach"},
    {"link", "url chain"},
    {"magnifyingglass", "search find"},
    {"lightbulb.fill", "idea"},
    {"brain.head.profile", "ai mind"},
    {"atom", "science"},
    {"flask.fill", "lab test science"},
    {"cpu.fill", "chip ai"},
    {"server.rack", "backend"},
    {"externaldrive.fill", "disk storage"},
    {"desktopcomputer", "mac computer"},
    {"laptopcomputer", "mac computer"},
    {"iphone", "phone mobile"},
    {"gearshape.fill", "settings"},
    {"slider.horizontal.3", "settings tune"},
    {"lock.fill", "security"},
    {"key.fill", "password"},
    {"shield.fill", "protect security"},
    {"eye.fill", "view watch"},
    {"bag.fill", "shopping"},
    {"creditcard.fill", "payment money card"},
    {"dollarsign.circle.fill", "money finance"},
    {"building.columns.fill", "bank"},
    {"briefcase.fill", "work job hiring"},
    {"graduationcap.fill", "study school"},
    {"paintpalette.fill", "design art color"},
    {"photo.fill", "image picture"},
    {"film.fill", "video movie"},
    {"mic.fill", "microphone voice"},
    {"speaker.wave.2.fill", "sound audio"},
    {"guitars.fill", "music"},
    {"pianokeys", "music keys"},
    {"cup.and.saucer.fill", "coffee tea"},
    {"fork.knife", "food eat"},
    {"sun.max.fill", "weather"},
    {"drop.fill", "water"},
    {"mountain.2.fill", "nature"},
    {"pawprint.fill", "animal pet dog cat"},
    {"ant.fill", "bug"},
    {"airplane", "travel flight"},
    {"car.fill", "auto"},
    {"bicycle", "bike"},
    {"mappin", "place pin"},
    {"location.fill", "place arrow"},
    {"trophy.fill", "win award"},
    {"target", "goal aim"},
    {"puzzlepiece.fill", "plugin extension"},
    {"dice.fill", "game random"},
    {"crown.fill", "king premium"},
    {"figure.run", "sport run"},
    {"cross.case.fill", "health medical"},
    {"pills.fill", "medicine"},
    {"stethoscope", "doctor"},
};

// The words of each name of the glyph table, by index; built at compile time.
constexpr std::array<std::string_view, Glyphs::names.size()> wordsByIndex = [] {
    // Entries start as empty views, so a name without search words keeps an empty one, and a
    // listed symbol that the glyph table lacks is passed over.
    std::array<std::string_view, Glyphs::names.size()> out{};
    for (std::size_t i = 0; i < Glyphs::names.size(); ++i)
        for (const auto& [name, words] : wordList)
            if (name == Glyphs::names[i]) out[i] = words;
    return out;
}();

// Whether one of the pieces of `text` between `separator`s starts with `prefix`.
bool piecesStartWith(std::string_view text, char separator, std::string_view prefix) {
    // For "doc.text.fill", '.' and "te", the first piece "doc" fails and the second, "text",
    // matches. A text that ends in a separator leaves nothing after the cut, which ends the loop.
    while (!text.empty()) {
        const auto end = text.find(separator);
        const std::string_view piece = text.substr(0, end);
        if (!piece.empty() && piece.starts_with(prefix)) return true;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return false;
}

} // namespace

platform::gfx::Color GlyphPicker::ringColour(const std::optional<platform::gfx::Color>& tint) {
    return tint.value_or(platform::gfx::Color::white(0.6, 1));
}

double GlyphPicker::ringAlpha(const std::optional<platform::gfx::Color>& tint) {
    return Outline::strokeAlpha(tint, 0.45);
}

std::string_view GlyphPicker::words(std::string_view name) {
    // The index found in the glyph table also addresses the words, so the two arrays must keep the
    // same order.
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        if (glyphs[i] == name) return wordsByIndex[i];
    return {};
}

std::vector<std::string_view> GlyphPicker::matching(std::string_view query) {
    // Only the query is lowered, since the search words are already written in lower case. The
    // lowered string stays in a local because the trimmed view has to last through the loop.
    const std::string lower = platform::text::lowercased(query);
    const std::string_view t = platform::text::trim(lower, platform::text::blanks);
    std::vector<std::string_view> out;
    out.reserve(glyphs.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const std::string_view name = glyphs[i];
        // The whole name is tested besides its pieces because a query may contain a dot: "star.f"
        // finds "star.fill", though neither "star" nor "fill" starts with it. Search words are
        // split at spaces, so a query with a space inside cannot match one. A blank query keeps
        // the full table.
        if (t.empty() || name.starts_with(t) || piecesStartWith(name, '.', t) ||
            piecesStartWith(wordsByIndex[i], ' ', t))
            out.push_back(name);
    }
    return out;
}

std::optional<std::string> GlyphPicker::startGlyph(const std::optional<std::string>& current) {
    const std::string g = current.value_or(std::string(Tile::defaultGlyph));
    // Five rows of seven cells hold the indexes 0 to 34, so index 34 needs no scrolling and 35 is
    // the first to be centred.
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        if (glyphs[i] == g) return i > firstScreen ? std::optional<std::string>(g) : std::nullopt;
    // A glyph that is not in the table has no cell to scroll to.
    return std::nullopt;
}

View GlyphPicker::body(Locals& local) const {
    const std::string query = local.get(queryKey);
    const std::optional<std::string> hovered = local.get(hoveredKey);
    const platform::gfx::Color ring = ringColour(tint);

    // The search box.
    FieldNode searchField;
    searchField.text = query;
    searchField.font = Font::system(13);
    searchField.caretColor = ring.withAlpha(0.7);
    // The box takes the keyboard as the menu shows it: typing at once filters the grid.
    searchField.focusOnAppear = true;
    // The callback outlives this call and holds the locals by reference, so they must live as long
    // as the view built here. The text is stored as typed; trimming happens only when matching.
    searchField.onChange = [&local](const std::string& text) { local.set(queryKey, text); };
    View box = field(std::move(searchField)).accessibility("Search icons").id("search").padding(8, 0);
    if (query.empty())
        box = box.overlay(text("Search icons", Font::system(13))
                              .foreground(platform::gfx::Color::white(0.56, 1))
                              .padding(EdgeInsets{.leading = 10})
                              .allowsHitTesting(false),
                          Alignment::leading);
    // The top padding comes after the background and the border, so it is a margin outside the box
    // and not part of its 30 points.
    box = box.frame(gridWidth, searchHeight)
              .background(roundedRect(9).fill(platform::gfx::Color::white(0.118, 1)))
              .overlay(roundedRect(9).strokeInside(ring.withAlpha(0.5), 1).allowsHitTesting(false))
              .id("searchBox")
              .padding(EdgeInsets{.top = top});

    // The grid.
    const std::string shownGlyph = current.value_or(std::string(Tile::defaultGlyph));
    const double alpha = ringAlpha(tint);
    const platform::gfx::Color symbolColour =
        tint ? Outline::glyphTint(tint) : labelColor(Label::primary, Appearance::dark);
    // Without a tint the current cell's ring is drawn from full white, unlike the caret and the
    // box border, which use the 0.6 white.
    const platform::gfx::Color ringStroke = tint.value_or(platform::gfx::Color::white(1));
    std::vector<View> cells;
    for (const std::string_view name : matching(query)) {
        const std::string n(name);
        const bool isCurrent = n == shownGlyph;
        // The current cell never gets the hover fill, as its ring already sets it apart.
        const double hoverFill = hovered == n && !isCurrent ? 0.07 : 0;
        // Each tap handler takes its own copy of the callback, because the picker may be a
        // temporary that is gone by the time of the click.
        const auto pickIt = pick;
        // Every cell carries both the fill and the ring, at zero opacity when they don't apply, so
        // hovering or picking changes only colours and not the cell's structure. The rectangular
        // content shape makes the whole 32-point square respond, including the clear area around
        // the symbol.
        cells.push_back(
            symbol(n, glyphSize * GlyphMass::factor(n))
                .foreground(symbolColour)
                .frame(cell, cell)
                .background(roundedRect(cellRadius)
                                .fill(labelColor(Label::primary, Appearance::dark).withAlpha(hoverFill)))
                .overlay(roundedRect(cellRadius)
                             .strokeInside(ringStroke.withAlpha(isCurrent ? alpha : 0), 1.5)
                             .allowsHitTesting(false))
                .contentShape(Shape::rectangle())
                .onHover([&local, n](bool inside) {
                    // When the pointer moves to a neighbour, that cell's enter may be reported
                    // before this one's leave. Clearing only while this name is still stored keeps
                    // a late leave from wiping out the new hover.
                    if (inside)
                        local.set(hoveredKey, n);
                    else if (local.get(hoveredKey) == n)
                        local.set(hoveredKey, std::nullopt);
                })
                .onTap([pickIt, n] {
                    // The callback may be unset, and calling an empty std::function would throw.
                    if (pickIt) pickIt(n);
                })
                .id(n));
    }
    // The start item follows the untrimmed query: only spaces still open at the top.
    const std::string start = query.empty() ? startGlyph(current).value_or("") : "";
    // Seven cells of 32 and six gaps of 6 make 260 points; the side padding brings the grid up to
    // the picker's full width.
    View gridView = grid(columns, cell, gap, gap, std::move(cells)).padding(EdgeInsets{0, side, 6, side});
    // The mask lies on the scroll view and not on its content, so the fade stays at the bottom
    // edge while the cells move beneath it.
    View scrolled = ThinScrollView{"glyphGrid", gridView, start}.body(local).mask(
        linearGradient({{platform::gfx::Color::black(), 0},
                        {platform::gfx::Color::black(), 0.86},
                        {platform::gfx::Color::black().withAlpha(0.25), 1}},
                       {0.5, 0}, {0.5, 1}));

    // The spacing of 10 and the box's 30 points together use up `searchRoom`, which leaves 5.6 ×
    // 38 = 212.8 points for the grid.
    return vstack({box, scrolled}, 10).frame(width, height);
}
