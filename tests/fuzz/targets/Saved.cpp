// The saved forms of places and tiles: decoding any JSON object, then
// encoding what decoded, must be stable.

#include "fuzz/Targets.h"

#include "places/SavedPlace.h"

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

} // namespace fuzz
