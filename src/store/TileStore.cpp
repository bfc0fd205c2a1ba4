// The store's state: creation from the user defaults, the settings' writers, looking tiles up,
// the selection and hover operations, and the open-position stepping rules.

#include "store/TileStore.h"

#include "platform/log.h"

#include <algorithm>

namespace {

using platform::Defaults;
using platform::UUID;

bool readBool(const Defaults& defaults, std::string_view key, bool absent) {
    return defaults.getBool(key).value_or(absent);
}

std::optional<UUID> readID(const Defaults& defaults, std::string_view key) {
    const auto text = defaults.getString(key);
    return text ? UUID::parse(*text) : std::nullopt;
}

// The identifiers among the strings under `key`, in stored order; other strings are dropped.
std::vector<UUID> readIDs(const Defaults& defaults, std::string_view key) {
    std::vector<UUID> ids;
    if (const auto texts = defaults.getStrings(key))
        for (const auto& text : *texts)
            if (auto id = UUID::parse(text)) ids.push_back(*id);
    return ids;
}

template <class Range> std::vector<std::string> texts(const Range& ids) {
    std::vector<std::string> out;
    for (const auto& id : ids)
        out.push_back(id.uuidString());
    return out;
}

} // namespace

TileStore::TileStore(platform::Defaults& defaults, std::optional<std::uint64_t> seed)
    : sendAutomatically([this](const bool& on) { defaults_.setBool("sendAutomatically", on); }),
      showTitles([this](const bool& on) { defaults_.setBool("showTitles", on); }),
      pinHintTile([this](const std::optional<TileID>& id) {
          if (id)
              defaults_.setString("pinHintTile", id->uuidString());
          else
              defaults_.remove("pinHintTile");
      }),
      pinHintDone([this](const bool& done) { defaults_.setBool("pinHintDone", done); }),
      menuHintTile([this](const std::optional<TileID>& id) {
          if (id)
              defaults_.setString("menuHintTile", id->uuidString());
          else
              defaults_.remove("menuHintTile");
      }),
      menuHintDone([this](const bool& done) { defaults_.setBool("menuHintDone", done); }),
      taughtTiles(
          [this](const std::vector<TileID>& ids) { defaults_.setStrings("lessonTiles", texts(ids)); }),
      awayByDoubleCommand(
          [this](const std::set<TileID>& ids) { defaults_.setStrings("awayByDoubleCommand", texts(ids)); }),
      defaults_(defaults), random_(seed.value_or(std::random_device{}())) {
    // Every field is set directly: nothing is notified and nothing written.
    sendAutomatically.initialize(readBool(defaults_, "sendAutomatically", true));
    showTitles.initialize(readBool(defaults_, "showTitles", true));
    onChange.initialize([] {});
    onRoomChanged.initialize([] {});
    onEditingEnded.initialize([](const TileID&) {});
    lastResolve.initialize(distantPast);
    pinHintTile.initialize(readID(defaults_, "pinHintTile"));
    pinHintDone.initialize(readBool(defaults_, "pinHintDone", false));
    menuHintTile.initialize(readID(defaults_, "menuHintTile"));
    menuHintDone.initialize(readBool(defaults_, "menuHintDone", false));
    taughtTiles.initialize(readIDs(defaults_, "lessonTiles"));
    const auto away = readIDs(defaults_, "awayByDoubleCommand");
    awayByDoubleCommand.initialize(std::set<TileID>(away.begin(), away.end()));

    restoreSaved();
    if (tiles.get().empty()) tiles.initialize({fresh()});
}

std::optional<std::size_t> TileStore::indexOf(const TileID& id) const {
    const auto& all = tiles.get();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].id == id) return i;
    return std::nullopt;
}

std::optional<Tile> TileStore::tile(const TileID& id) const {
    const auto index = indexOf(id);
    if (!index) return std::nullopt;
    return tiles.get()[*index];
}

void TileStore::changed() {
    // A copy: the callback may assign `onChange` itself.
    const auto run = onChange.get();
    if (run) run();
}

void TileStore::roomChanged() {
    const auto run = onRoomChanged.get();
    if (run) run();
}

void TileStore::releaseFocus() {
    focusHeld.set(std::nullopt);
    selected.set(std::nullopt);
}

void TileStore::dropStaleHover() {
    const auto id = hovered.get();
    if (!id || !pointerTile || pointerTile(*id)) return;
    tileLog.log("the pointer left a tile unheard: hover dropped");
    hovered.set(std::nullopt);
    const auto bubble = hoveredBubble.get();
    if (bubble && bubble->tile == *id) hoveredBubble.set(std::nullopt);
}

bool TileStore::showsName(bool always, bool hovered) {
    return always || hovered;
}

namespace {

// `from` reduced into [0, count) (both positive), so no step below overflows.
Tile::Position reduced(Tile::Position from, std::int64_t count) {
    return from % count;
}

} // namespace

TileStore::Position TileStore::nextPosition(Position after, std::int64_t count,
                                            const std::set<Position>& closed) {
    if (count < 1) return 0;
    // With nothing current the first candidate is 0, as if the current one were the last.
    const Position start = after < 0 ? count - 1 : reduced(after, count);
    Position candidate = start;
    for (std::int64_t j = 1; j <= count; ++j) {
        candidate = candidate == count - 1 ? 0 : candidate + 1;
        // Only closed positions are passed over, so the search ends within `closed.size()` + 1 steps.
        if (!closed.contains(candidate)) return candidate;
    }
    return std::max<Position>(after, 0);
}

TileStore::Position TileStore::previousPosition(Position before, std::int64_t count,
                                                const std::set<Position>& closed) {
    if (count < 1) return 0;
    // With nothing current the first candidate is the last position.
    const Position start = before < 0 ? 0 : reduced(before, count);
    Position candidate = start;
    for (std::int64_t j = 1; j <= count; ++j) {
        candidate = candidate == 0 ? count - 1 : candidate - 1;
        if (!closed.contains(candidate)) return candidate;
    }
    return std::max<Position>(before, 0);
}
