// Saving the tiles under "savedTiles", reading them back at creation, making new tiles, and
// binding waiting places to live windows.

#include "store/TileStore.h"

#include "platform/log.h"
#include "store/Glyphs.h"

#include <algorithm>
#include <array>
#include <exception>

namespace {

// The standard colours a new tile is given at random.
constexpr std::array<Outline::Case, 9> standardColours = {
    Outline::red,  Outline::orange, Outline::yellow, Outline::green, Outline::teal,
    Outline::blue, Outline::indigo, Outline::purple, Outline::pink,
};

// A live place's saved form when it has one, else the waiting place of the same slot.
std::optional<SavedPlace> savedSlot(const std::optional<Place>& live,
                                    const std::optional<SavedPlace>& waiting) {
    // When a slot has both a live and a waiting place, the live one is saved and the waiting one
    // is left out, unless the live one has no saved form.
    if (live)
        if (auto saved = live->saved()) return saved;
    return waiting;
}

} // namespace

// Live and waiting places are folded into the same fields, so the stored list does not tell them
// apart. Closed and working marks, `frontIndex` and queued pictures are not written.
SavedTile TileStore::savedForm(const Tile& tile) {
    SavedTile saved(tile.id, std::string(tile.outline.rawValue()));
    saved.chat = savedSlot(tile.chat, tile.pendingChat);
    saved.result = savedSlot(tile.result, tile.pendingResult);
    saved.name = tile.customName;
    saved.glyph = tile.glyph;
    saved.hidden = tile.hidden;
    std::vector<SavedPlace> more;
    // A live further place without a saved form is left out, as no waiting place is paired with
    // it. Those still waiting follow the live ones.
    for (const auto& place : tile.more)
        if (auto form = place.saved()) more.push_back(std::move(*form));
    more.insert(more.end(), tile.pendingMore.begin(), tile.pendingMore.end());
    saved.more = std::move(more);
    // Written only when true; `restoredForm` reads an absent value as false.
    if (tile.outlineByHand) saved.outlineByHand = true;
    if (tile.drawn) saved.drawn = std::string(tile.drawn->rawValue());
    return saved;
}

// The reverse of `savedForm`, except that each place comes back as waiting. The live slots stay
// empty until `resolvePending` or `take` finds a window. An outline name that is not known becomes
// `Outline::none`.
Tile TileStore::restoredForm(const SavedTile& saved) {
    Tile tile(saved.id);
    tile.pendingChat = saved.chat;
    tile.pendingResult = saved.result;
    tile.outline = Outline::init(saved.outline).value_or(Outline::none);
    tile.pendingMore = saved.more.value_or(std::vector<SavedPlace>{});
    tile.customName = saved.name;
    tile.hidden = saved.hidden.value_or(false);
    tile.glyph = saved.glyph;
    tile.outlineByHand = saved.outlineByHand.value_or(false);
    tile.drawn = saved.drawn ? Outline::init(*saved.drawn) : std::nullopt;
    return tile;
}

// Keeps an address from being logged again at each save. The set is rebuilt from the live places
// every time, so an address that left the tiles and came back later is logged anew.
void TileStore::noteShortenedAddresses() {
    std::set<std::string> now;
    auto note = [&](const Place& place) {
        if (!place.url) return;
        const auto line = place.savedAddressNote();
        if (!line) return;
        const std::string& key = place.url->absoluteString();
        if (!notedAddresses_.contains(key)) tileLog.log("%{public}s", *line);
        now.insert(key);
    };
    for (const auto& tile : tiles.get()) {
        if (tile.chat) note(*tile.chat);
        if (tile.result) note(*tile.result);
        for (const auto& place : tile.more)
            note(place);
    }
    notedAddresses_ = std::move(now);
}

// Writes the list only if it changed, tested first by generation and then by bytes.
// `savedGeneration_` moves forward only when the bytes are known to be stored; after a failed
// encoding or write it stays behind, so the next call tries again even if the list has not changed
// since.
void TileStore::save() {
    // The saved bytes follow from the tile list alone: an unchanged list has them written.
    const std::uint64_t generation = tiles.generation();
    if (savedGeneration_ == generation) return;
    noteShortenedAddresses();
    std::vector<SavedTile> list;
    for (const auto& tile : tiles.get())
        list.push_back(savedForm(tile));
    std::string bytes;
    try {
        // Invalid UTF-8 is written replaced rather than failing the save.
        bytes = SavedTile::encodeList(list);
    } catch (const std::exception& error) {
        tileLog.log("saved tiles: the list could not be encoded (%{public}s), nothing written", error.what());
        return;
    }
    // A change that is not part of the saved form, such as a new `frontIndex`, raises the
    // generation but gives the same bytes. The generation is noted so that the next call can stop
    // at the first test.
    if (lastSaved.get() == bytes) {
        savedGeneration_ = generation;
        return;
    }

    // The first write over a stored list that did not read in full keeps that list aside.
    if (unreadable_ && defaults_.entry(savedKey) == unreadable_) {
        // Must come before `setData`, which replaces the entry under `savedKey`. The copy is made
        // only while that entry is still the one `restoreSaved` remembered.
        defaults_.copyEntry(savedKey, unreadableKey);
        tileLog.log("saved tiles: the stored list that did not read in full is kept under %{public}s",
                    unreadableKey);
    }
    defaults_.setData(savedKey, bytes);
    // A write that failed stays pending in the defaults; `synchronize` tries it once more.
    if (!defaults_.isWritten() && !defaults_.synchronize()) {
        // Logged once for a run of failures; the flag is cleared by the next write that succeeds.
        if (!saveFailing_)
            tileLog.log("saved tiles: the list could not be written; the next save tries again");
        saveFailing_ = true;
        return;
    }
    saveFailing_ = false;
    // Dropped only after a successful write, when the stored list is one that this code encoded.
    unreadable_.reset();
    lastSaved.set(std::move(bytes));
    savedGeneration_ = generation;
}

// Fills the tile list from the stored value. A value that is missing, unreadable or not a list
// leaves the tiles as they were; a list that read in part gives the tiles that could be read.
void TileStore::restoreSaved() {
    const auto stored = defaults_.get(savedKey);
    if (!stored) {
        // Stored but not readable by the defaults (damaged data): it reads as absent yet is
        // there, and is kept aside before a save replaces it.
        if (auto entry = defaults_.entry(savedKey)) {
            tileLog.log("saved tiles: the stored value could not be read, no tile read");
            unreadable_ = std::move(entry);
        }
        return;
    }
    const auto data = stored->asData();
    if (!data) {
        tileLog.log("saved tiles: the stored value is not data, no tile read");
        unreadable_ = defaults_.entry(savedKey);
        return;
    }
    auto reading = SavedTile::decodeList(*data);
    // Remembered before `resolvePending` runs below, because that can already save and so
    // overwrite the stored list.
    if (!reading.complete()) unreadable_ = defaults_.entry(savedKey);
    if (!reading.isList) return;
    std::vector<Tile> restored;
    restored.reserve(reading.tiles.size());
    for (const auto& saved : reading.tiles)
        restored.push_back(restoredForm(saved));
    tiles.set(std::move(restored));
    // Windows that are open already are bound at once instead of at a later pass.
    resolvePending();
}

// Makes a tile with a random colour and one of the least used glyphs. It is not added to the list;
// the caller does that.
Tile TileStore::fresh(std::optional<Place> chat) {
    Tile tile;
    tile.chat = std::move(chat);
    std::uniform_int_distribution<std::size_t> colour(0, standardColours.size() - 1);
    tile.outline = standardColours[colour(random_)];

    // One count for each glyph name, starting at 0. With counts 2, 1, 1 the least is 1, and the
    // pick is between the second and third glyph. A tile without a glyph counts as using the
    // default one, and a glyph outside the names is not counted.
    std::array<std::size_t, Glyphs::names.size()> uses{};
    for (const auto& other : tiles.get()) {
        const std::string_view glyph = other.glyph ? std::string_view(*other.glyph) : Tile::defaultGlyph;
        const auto it = std::find(Glyphs::names.begin(), Glyphs::names.end(), glyph);
        if (it != Glyphs::names.end()) ++uses[static_cast<std::size_t>(it - Glyphs::names.begin())];
    }
    const std::size_t least = *std::min_element(uses.begin(), uses.end());
    std::vector<std::string_view> candidates;
    for (std::size_t i = 0; i < uses.size(); ++i)
        if (uses[i] == least) candidates.push_back(Glyphs::names[i]);
    if (candidates.empty()) {
        tile.glyph = std::string(Tile::defaultGlyph);
    } else {
        std::uniform_int_distribution<std::size_t> pick(0, candidates.size() - 1);
        tile.glyph = std::string(candidates[pick(random_)]);
    }
    return tile;
}

// Looks once for the window of each waiting place whose slot is free. It opens nothing, unlike
// `restore`; a place whose window is not found keeps waiting.
void TileStore::resolvePending() {
    const auto& current = tiles.get();
    const bool waits = std::any_of(current.begin(), current.end(), [](const Tile& tile) {
        return tile.pendingChat || tile.pendingResult || !tile.pendingMore.empty();
    });
    // Comes before the interval test, so a call with nothing waiting does not use up the interval,
    // and a place that starts to wait later is not held back by it.
    if (!waits) return;
    const Date now = platform::clock::now();
    if (now - lastResolve.get() <= resolveInterval) return;
    // Set before the search, so a pass that finds nothing also delays the next one.
    lastResolve.set(now);

    // The pass works on a copy. If nothing is bound, the list and its generation stay untouched
    // and nothing is saved.
    std::vector<Tile> next = current;
    bool bound = false;
    for (auto& tile : next) {
        // A waiting chat or result never replaces a live place in its slot: it keeps waiting.
        if (tile.pendingChat && !tile.chat) {
            if (auto found = Place::find(*tile.pendingChat, true)) {
                const std::size_t liveBefore = tile.liveCount();
                tile.chat = std::move(*found);
                tile.pendingChat.reset();
                // The result and further places move one position back behind the new chat, and
                // their marks move with them.
                makeRoom(tile, 0, liveBefore);
                bound = true;
            }
        }
        if (tile.pendingResult && !tile.result) {
            if (auto found = Place::find(*tile.pendingResult, false)) {
                // The search for the result can come up with the chat's own window, perhaps bound
                // a few lines above. Taking it would put one window in two slots, so the result
                // keeps waiting.
                const bool chatsWindow =
                    tile.chat && tile.chat->pid == found->pid && tile.chat->window == found->window;
                if (!chatsWindow) {
                    const std::size_t liveBefore = tile.liveCount();
                    const Tile::Position at = tile.chat ? 1 : 0;
                    tile.result = std::move(*found);
                    tile.pendingResult.reset();
                    makeRoom(tile, at, liveBefore);
                    bound = true;
                }
            }
        }
        // A copy, because `dropEqual` erases from `pendingMore` inside the loop, which would
        // invalidate the iterators of a loop over the vector itself.
        const std::vector<SavedPlace> waiting = tile.pendingMore;
        for (const auto& saved : waiting) {
            // An equal place bound or dropped earlier in this pass took this one with it.
            if (std::find(tile.pendingMore.begin(), tile.pendingMore.end(), saved) == tile.pendingMore.end())
                continue;
            auto found = Place::find(saved, false);
            if (!found) continue;
            // The place by which the tile already holds this window, if there is one. Without a
            // twin the window joins `more`. With a twin of the same title and application the
            // saved place is a duplicate and is dropped; with a twin that differs, it keeps
            // waiting.
            const auto twin = tile.twin(*found);
            auto dropEqual = [&] { std::erase(tile.pendingMore, saved); };
            if (!twin) {
                tile.more.push_back(std::move(*found));
                dropEqual();
                bound = true;
            } else if (twin->title == saved.title && twin->bundleID && *twin->bundleID == saved.bundleID) {
                tileLog.log("pin of %{public}s kept twice, the second dropped", saved.appName);
                dropEqual();
                // Nothing was bound here, but the flag is needed for the shortened waiting list to
                // be stored.
                bound = true;
            }
        }
    }
    if (!bound) return;
    // Set once for the whole pass, before `save`, which compares the generation of `tiles` and
    // reads the list from it.
    tiles.set(std::move(next));
    changed();
    save();
}
