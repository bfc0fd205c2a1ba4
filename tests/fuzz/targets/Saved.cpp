// The saved forms of places and tiles: decoding any JSON object, then
// encoding what decoded, must be stable.

#include "fuzz/Targets.h"

#include "places/SavedPlace.h"
#include "platform/defaults.h"
#include "store/TileStore.h"
#include "support/TileStoreAccess.h"

#include <nlohmann/json.hpp>

namespace fuzz {

namespace {

std::optional<nlohmann::json> parse(std::string_view bytes) {
    auto value = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

} // namespace

void savedPlace(Bytes data) {
    auto value = parse(asText(data));
    if (!value) return;
    std::string why;
    auto place = SavedPlace::decode(*value, &why);
    if (!place) {
        require(!why.empty(), "saved_place", "a refused place says why");
        return;
    }
    const std::string first = place->json().dump();
    auto again = parse(first);
    require(again.has_value(), "saved_place", "the written place is JSON");
    auto back = SavedPlace::decode(*again);
    require(back.has_value() && *back == *place, "saved_place", "the written place reads back the same");
    require(back && back->json().dump() == first, "saved_place", "writing a read place again is stable");
}

void savedTile(Bytes data) {
    auto value = parse(asText(data));
    if (!value) return;
    std::string why;
    auto tile = SavedTile::decode(*value, &why);
    if (!tile) {
        require(!why.empty(), "saved_tile", "a refused tile says why");
        return;
    }
    const std::string first = tile->json().dump();
    auto again = parse(first);
    require(again.has_value(), "saved_tile", "the written tile is JSON");
    auto back = SavedTile::decode(*again);
    require(back.has_value(), "saved_tile", "the written tile reads back");
    if (!back) return;
    require(back->id == tile->id && back->outline == tile->outline && back->chat == tile->chat &&
                back->result == tile->result && back->name == tile->name && back->glyph == tile->glyph &&
                back->more == tile->more && back->drawn == tile->drawn && back->hidden == tile->hidden &&
                back->outlineByHand == tile->outlineByHand,
            "saved_tile", "the written tile reads back the same");
    require(back->json().dump() == first, "saved_tile", "writing a read tile again is stable");
}

// The whole stored list as the tile store reads it at creation: whatever the
// bytes, the store comes up; a list that did not read in full is kept aside
// before the first save replaces it; what a save writes reads back to the same
// tiles and writes the same bytes again.
void savedTiles(Bytes data) {
    platform::Defaults defaults;
    const std::string original(asText(data));
    defaults.setData(TileStore::savedKey, original);
    const bool complete = SavedTile::decodeList(original).complete();
    std::string written;
    std::size_t count = 0;
    {
        TileStore store(defaults);
        count = store.tiles.get().size();
        TileStoreAccess::save(store);
        written = defaults.getData(TileStore::savedKey).value_or("");
        if (!complete && written != original)
            require(defaults.getData(TileStore::unreadableKey) == original, "saved_tiles",
                    "a list that did not read in full is kept aside before it is replaced");
    }
    TileStore again(defaults);
    require(again.tiles.get().size() == count, "saved_tiles", "the saved list reads back to as many tiles");
    TileStoreAccess::save(again);
    require(defaults.getData(TileStore::savedKey).value_or("") == written, "saved_tiles",
            "saving a read list again writes the same bytes");
}

} // namespace fuzz
