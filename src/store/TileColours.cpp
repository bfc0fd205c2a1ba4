// Project colours: a tile that receives its first place takes the colour that the other tiles
// sharing its project words agree on.

#include "store/TileStore.h"

#include "platform/log.h"
#include "platform/text/Text.h"
#include "store/TileLayout.h"

#include <algorithm>
#include <map>

namespace {

// Words that never name a project.
const std::set<std::string>& commonWords() {
    // Built on the first call and shared by later ones. Entries have to be lower case, because
    // they are compared with the lowercased output of `words`.
    static const std::set<std::string> words = {
        "the",  "and",   "for",      "with",    "from",     "this",     "that",  "you",    "your",
        "new",  "chat",  "tab",      "window",  "untitled", "pinned",   "group", "editor", "claude",
        "code", "agent", "terminal", "bash",    "zsh",      "com",      "www",   "http",   "https",
        "page", "home",  "inbox",    "general", "saved",    "messages", "main",  "index",  "readme",
        "test", "swift", "tsx",      "jsx",     "json",     "txt",      "html",  "css",    "что",
        "это",  "как",   "для",      "landing", "site",     "design",   "app",   "dev",    "docs",
    };
    return words;
}

void addWords(std::set<std::string>& into, std::string_view text) {
    for (auto& word : TileStore::words(text))
        into.insert(std::move(word));
}

} // namespace

// Splits lowercased text at every character that is neither letter nor number and keeps the pieces
// of at least three characters that are not all numbers. "Fix v2 Atlas-2024" gives "fix" and
// "atlas": "v2" is too short and "2024" is all numbers. Repeats stay in the result; callers that
// need distinct words put them into a set.
std::vector<std::string> TileStore::words(std::string_view text) {
    namespace text_ = platform::text;
    const std::string lower = text_::lowercased(text_::validUtf8(text));
    std::vector<std::string> out;
    std::string piece;
    auto finish = [&] {
        if (piece.empty()) return;
        bool allNumbers = true;
        for (const auto character : text_::graphemes(piece))
            if (!text_::characterIsNumber(character)) allNumbers = false;
        if (text_::graphemeCount(piece) >= 3 && !allNumbers) out.push_back(piece);
        piece.clear();
    };
    // Letters and numbers are judged per user-perceived character, so a letter with a combining
    // mark stays one letter.
    for (const auto character : text_::graphemes(lower)) {
        if (text_::characterIsLetter(character) || text_::characterIsNumber(character))
            piece.append(character);
        else
            finish();
    }
    // The last word has no separator after it, so without this call text ending in "atlas" would
    // lose that word.
    finish();
    return out;
}

// App names are gathered from all places before anything is removed, since a word in one place's
// title may be the app name of another. A title "Atlas Painter" in the app "Painter" leaves only
// "atlas". Waiting places count like live ones.
std::set<std::string> TileStore::projectWords(const Tile& tile) {
    std::set<std::string> texts;
    std::set<std::string> apps;
    addWords(texts, tile.customName.value_or(""));
    for (const auto& place : tile.places()) {
        // A place with a tab contributes the tab's text instead of its title, never both.
        addWords(texts, place.tab ? *place.tab : place.title);
        addWords(apps, place.appName);
    }
    auto waiting = [&](const SavedPlace& saved) {
        addWords(texts, saved.tab ? *saved.tab : saved.title);
        addWords(apps, saved.appName);
    };
    if (tile.pendingChat) waiting(*tile.pendingChat);
    if (tile.pendingResult) waiting(*tile.pendingResult);
    for (const auto& saved : tile.pendingMore)
        waiting(saved);

    std::set<std::string> out;
    for (const auto& word : texts)
        if (!apps.contains(word) && !commonWords().contains(word)) out.insert(word);
    return out;
}

// A word votes only if every tile in `among` that carries it shows the same colour, and that
// colour is not none. One uncoloured tile among blue ones therefore silences the word. With two
// words agreeing on blue and one on red, blue wins 2 to 1. No votes give no colour.
std::optional<Outline> TileStore::projectColour(const std::set<std::string>& of,
                                                const std::vector<Tile>& among) {
    std::map<std::string, std::pair<Outline, int>> votes;
    for (const auto& word : of) {
        std::optional<Outline> colour;
        bool agreed = true;
        for (const auto& tile : among) {
            if (!projectWords(tile).contains(word)) continue;
            const Outline shown = tile.shownOutline();
            if (!colour)
                colour = shown;
            else if (!(*colour == shown))
                agreed = false;
        }
        if (!colour || !agreed || *colour == Outline::none) continue;
        // An existing entry is left as it is, so the count starts at 0 only for a colour's first
        // vote. Keying by the raw value gives the order that settles ties below.
        auto& vote = votes.try_emplace(std::string(colour->rawValue()), *colour, 0).first->second;
        ++vote.second;
    }
    std::optional<Outline> best;
    int most = 0;
    // Names in ascending order: a later name with as many votes wins the tie.
    for (const auto& [name, vote] : votes)
        if (vote.second >= most) {
            most = vote.second;
            best = vote.first;
        }
    return best;
}

void TileStore::tintByProject(std::size_t index) {
    const auto& all = tiles.get();
    if (index >= all.size()) return;
    const Tile& tile = all[index];
    // Exactly one bubble, live or waiting, marks the first place; later places leave the colour
    // alone, and so does a colour picked by hand.
    if (bubbleCount(tile) != 1 || tile.outlineByHand) return;
    std::vector<Tile> others;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (i != index) others.push_back(all[i]);
    // The tile itself is kept out of the vote, otherwise its own colour, often still none, would
    // clash with the others on every shared word.
    const auto colour = projectColour(projectWords(tile), others);
    if (!colour || *colour == tile.outline) return;
    tileLog.log("tile takes its project's colour: %{public}s", colour->rawValue());
    tiles.modify([&](std::vector<Tile>& list) { list[index].outline = *colour; });
}
