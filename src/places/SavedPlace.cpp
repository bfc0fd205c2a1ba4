/*
 * Converts pinned places and tiles to JSON and back, and recovers what it can from a damaged list.
 * Encoding nests place objects inside tile objects and writes the list as compact text. Decoding
 * runs the other way through small typed readers, which stop at the first bad key and pass its
 * reason upwards, so one bad place rejects the tile that holds it but not the tiles beside it.
 * When the list does not parse as JSON, decoding falls back to cutting out single tiles by their
 * opening bytes, which ties the reader to the exact form the encoder writes.
 */
#include "places/SavedPlace.h"

#include "brands/BrandIcons.h"
#include "platform/JsonScan.h"
#include "platform/log.h"
#include "platform/text/Text.h"
#include "platform/text/Url.h"

#include <nlohmann/json.hpp>

#include <utility>

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Each reader fills `out` and answers true, or answers false with the reason in `why`.

bool requiredText(const json& object, const char* key, std::string& out, std::string& why) {
    auto found = object.find(key);
    if (found == object.end()) {
        why = std::string("\"") + key + "\" is missing";
        return false;
    }
    // Null fails here as a wrong type, while an empty string passes: only presence and type are
    // checked.
    if (!found->is_string()) {
        why = std::string("\"") + key + "\" is not a string";
        return false;
    }
    out = found->get_ref<const std::string&>();
    return true;
}

bool optionalText(const json& object, const char* key, std::optional<std::string>& out, std::string& why) {
    auto found = object.find(key);
    // A missing key and an explicit null mean the same: success, with `out` left as it was. A
    // value of another type is an error, not an absence.
    if (found == object.end() || found->is_null()) return true;
    if (!found->is_string()) {
        why = std::string("\"") + key + "\" is not a string";
        return false;
    }
    out = found->get_ref<const std::string&>();
    return true;
}

bool optionalFlag(const json& object, const char* key, std::optional<bool>& out, std::string& why) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return true;
    if (!found->is_boolean()) {
        why = std::string("\"") + key + "\" is not true or false";
        return false;
    }
    out = found->get<bool>();
    return true;
}

bool optionalPlace(const json& object, const char* key, std::optional<SavedPlace>& out, std::string& why) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return true;
    std::string inner;
    // The nested reason gets the key in front, so a chat without a title reads: "chat": "title" is
    // missing.
    out = SavedPlace::decode(*found, &inner);
    if (!out) why = std::string("\"") + key + "\": " + inner;
    return out.has_value();
}

bool optionalPlaces(const json& object, const char* key, std::optional<std::vector<SavedPlace>>& out,
                    std::string& why) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return true;
    if (!found->is_array()) {
        why = std::string("\"") + key + "\" is not an array";
        return false;
    }
    // The entries are gathered in a local list and handed over only when the last one has decoded,
    // so a failure leaves `out` untouched. An empty array gives an empty list, which stays
    // distinct from no list at all.
    std::vector<SavedPlace> places;
    places.reserve(found->size());
    for (std::size_t i = 0; i < found->size(); ++i) {
        std::string inner;
        auto place = SavedPlace::decode((*found)[i], &inner);
        if (!place) {
            // Entries are counted from 1 in the message: index 0 is reported as entry 1.
            why = std::string("\"") + key + "\" entry " + std::to_string(i + 1) + ": " + inner;
            return false;
        }
        places.push_back(std::move(*place));
    }
    out = std::move(places);
    return true;
}

// An absent value writes no key at all, which the optional readers take back as absent.
void put(ordered_json& object, const char* key, const std::optional<std::string>& value) {
    if (value) object[key] = *value;
}

// The test is for presence, not truth: a held false is written as false, and only an unset flag is
// omitted.
void put(ordered_json& object, const char* key, const std::optional<bool>& value) {
    if (value) object[key] = *value;
}

} // namespace

// --- SavedPlace ------------------------------------------------------------------------------

SavedPlace::SavedPlace(std::string bundleID, std::string appName, std::string title,
                       std::optional<std::string> host, std::optional<std::string> tab,
                       std::optional<std::string> url, std::optional<std::string> session,
                       std::optional<std::string> page)
    : bundleID(std::move(bundleID)), appName(std::move(appName)), title(std::move(title)),
      host(std::move(host)), tab(std::move(tab)), url(std::move(url)), session(std::move(session)),
      page(std::move(page)) {}

// A session kept for a place outside a browser settles the brand without looking at the title.
// Otherwise the key comes from the title with the tab name appended, so title "api" and tab
// "build" are looked up as "api build".
std::optional<std::string> SavedPlace::brandKey() const {
    const std::optional<std::string> id = bundleID;
    if (session && !BrandIcons::isBrowser(id)) return "claudecode";
    return BrandIcons::key(appName, id, tab ? title + " " + *tab : title);
}

// Gives the address without user name and password, or nothing when they cannot be cut out
// reliably. An address that has neither is returned unchanged.
std::optional<std::string> SavedPlace::address(const platform::Url& url) {
    const std::string& text = url.absoluteString();
    if (!url.user() && !url.password()) return text;

    // The user information sits between "scheme://" and the last "@" of the authority.
    const std::size_t start = text.find("//");
    if (start == std::string::npos) return std::nullopt;
    const std::size_t authorityBegin = start + 2;
    // The authority ends at the first slash, question mark or hash, or at the end of the text when
    // there is none.
    const std::size_t authorityEnd = std::min(text.find_first_of("/?#", authorityBegin), text.size());
    const std::size_t at = text.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
    if (at == std::string::npos || at < authorityBegin) return std::nullopt;

    std::string bare = text.substr(0, authorityBegin) + text.substr(at + 1);
    // Only an address that still names the same host and port, and no user, is kept.
    auto reparsed = platform::Url::parse(bare);
    // Cutting text can change how the rest is parsed, so the result is compared with the original
    // host and port. A mismatch drops the address rather than storing one that leads elsewhere.
    if (!reparsed || reparsed->user() || reparsed->password() || reparsed->host() != url.host() ||
        reparsed->port() != url.port())
        return std::nullopt;
    return reparsed->absoluteString();
}

ordered_json SavedPlace::json() const {
    ordered_json object = ordered_json::object();
    object["bundleID"] = bundleID;
    object["appName"] = appName;
    object["title"] = title;
    put(object, "host", host);
    put(object, "tab", tab);
    put(object, "url", url);
    put(object, "session", session);
    put(object, "page", page);
    return object;
}

// Fills a blank place key by key and returns it only if each reader succeeds, so a half-filled one
// never gets out. Keys it does not know are ignored. `why` may be null and is written only on
// failure.
std::optional<SavedPlace> SavedPlace::decode(const nlohmann::json& object, std::string* why) {
    std::string reason;
    SavedPlace place("", "", "");
    const bool ok = [&] {
        if (!object.is_object()) {
            reason = "a saved place is not an object";
            return false;
        }
        // The chain stops at the first failing reader, so `reason` describes the first problem in
        // this order.
        return requiredText(object, "bundleID", place.bundleID, reason) &&
               requiredText(object, "appName", place.appName, reason) &&
               requiredText(object, "title", place.title, reason) &&
               optionalText(object, "host", place.host, reason) &&
               optionalText(object, "tab", place.tab, reason) &&
               optionalText(object, "url", place.url, reason) &&
               optionalText(object, "session", place.session, reason) &&
               optionalText(object, "page", place.page, reason);
    }();
    if (ok) return place;
    if (why) *why = std::move(reason);
    return std::nullopt;
}

// --- SavedTile -------------------------------------------------------------------------------

SavedTile::SavedTile(platform::UUID id, std::string outline, std::optional<SavedPlace> chat,
                     std::optional<SavedPlace> result, std::optional<std::string> name,
                     std::optional<std::string> glyph, std::optional<bool> hidden,
                     std::optional<std::vector<SavedPlace>> more, std::optional<bool> outlineByHand,
                     std::optional<std::string> drawn)
    : id(id), outline(std::move(outline)), chat(std::move(chat)), result(std::move(result)),
      name(std::move(name)), glyph(std::move(glyph)), hidden(hidden), more(std::move(more)),
      outlineByHand(outlineByHand), drawn(std::move(drawn)) {}

ordered_json SavedTile::json() const {
    ordered_json object = ordered_json::object();
    // The id must stay the first key: ordered_json writes keys in the order they were added, and
    // the recovery of a damaged list finds tiles by that opening.
    object["id"] = id.uuidString();
    object["outline"] = outline;
    if (chat) object["chat"] = chat->json();
    if (result) object["result"] = result->json();
    put(object, "name", name);
    put(object, "glyph", glyph);
    put(object, "hidden", hidden);
    // An empty list is still written, as an empty array, so it reads back as present.
    if (more) {
        ordered_json places = ordered_json::array();
        for (const auto& place : *more)
            places.push_back(place.json());
        object["more"] = std::move(places);
    }
    put(object, "outlineByHand", outlineByHand);
    put(object, "drawn", drawn);
    return object;
}

// Follows the same pattern as the place decoder, but a tile can be built only once its id has
// parsed, so the id is read into a local text first. A bad nested place fails the whole tile.
std::optional<SavedTile> SavedTile::decode(const nlohmann::json& object, std::string* why) {
    std::string reason;
    std::optional<SavedTile> tile;
    const bool ok = [&] {
        if (!object.is_object()) {
            reason = "a saved tile is not an object";
            return false;
        }
        std::string idText;
        if (!requiredText(object, "id", idText, reason)) return false;
        const auto id = platform::UUID::parse(idText);
        if (!id) {
            reason = "\"id\" is not a UUID";
            return false;
        }
        // From here the readers write straight into the tile; if one fails, the partly filled tile
        // is discarded below.
        tile.emplace(*id, "");
        return requiredText(object, "outline", tile->outline, reason) &&
               optionalPlace(object, "chat", tile->chat, reason) &&
               optionalPlace(object, "result", tile->result, reason) &&
               optionalText(object, "name", tile->name, reason) &&
               optionalText(object, "glyph", tile->glyph, reason) &&
               optionalFlag(object, "hidden", tile->hidden, reason) &&
               optionalPlaces(object, "more", tile->more, reason) &&
               optionalFlag(object, "outlineByHand", tile->outlineByHand, reason) &&
               optionalText(object, "drawn", tile->drawn, reason);
    }();
    if (ok) return tile;
    if (why) *why = std::move(reason);
    return std::nullopt;
}

// Writes the list without indentation or spaces. The recovery code depends on this, since its tile
// marker contains no whitespace.
std::string SavedTile::encodeList(const std::vector<SavedTile>& tiles) {
    ordered_json list = ordered_json::array();
    for (const auto& tile : tiles)
        list.push_back(tile.json());
    // Texts that are not valid UTF-8 are written with replacement characters rather than failing the save.
    return list.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

namespace {

// Every tile our encoder writes starts with these bytes; inside a valid JSON string they
// cannot occur (its quotes would be escaped), so past a syntax error they mark where the
// next tile begins.
constexpr std::string_view tileStart = R"({"id":")";

// The end (one past the closing brace) of the object that starts at `start`, when it closes
// before `limit`.
std::optional<std::size_t> objectEnd(std::string_view text, std::size_t start, std::size_t limit) {
    // Braces that close a nested place leave the depth above zero and are passed over; only the
    // one that brings it back to zero ends the tile. For {"id":"x"} starting at 0, the brace is at
    // 9 and the result is 10.
    platform::JsonStructure scan;
    for (std::size_t i = start; i < limit; ++i)
        if (scan.feed(text[i]) == platform::JsonStructure::Byte::close && scan.depth() == 0) return i + 1;
    return std::nullopt;
}

// Reads the tiles of a list that is not valid JSON: each tile start found is read up to
// its closing brace, which must come before the next tile start.
void readAroundDamage(std::string_view text, SavedTile::ListReading& reading) {
    std::vector<std::size_t> starts;
    for (auto at = text.find(tileStart); at != std::string_view::npos; at = text.find(tileStart, at + 1))
        starts.push_back(at);
    // Runs parallel to `starts`; an entry left empty means that tile was read. The reasons are
    // held back because they are logged only if at least one tile survives.
    std::vector<std::string> reasons(starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // The next start bounds the search, so a tile that lost its closing brace cannot swallow
        // its neighbour. With starts 1, 40 and 90 in a text of 120 bytes, the limits are 40, 90
        // and 120.
        const std::size_t limit = i + 1 < starts.size() ? starts[i + 1] : text.size();
        const auto end = objectEnd(text, starts[i], limit);
        if (!end) {
            reasons[i] = "it is damaged";
            continue;
        }
        const auto object =
            nlohmann::json::parse(text.begin() + static_cast<std::ptrdiff_t>(starts[i]),
                                  text.begin() + static_cast<std::ptrdiff_t>(*end), nullptr, false);
        // Balanced braces do not make valid JSON, so the slice can still fail to parse; with
        // exceptions turned off that shows as a discarded value.
        if (object.is_discarded()) {
            reasons[i] = "it is damaged";
            continue;
        }
        if (auto tile = SavedTile::decode(object, &reasons[i])) reading.tiles.push_back(std::move(*tile));
    }
    // With no tile recovered the value is reported as not being a list, instead of as a damaged
    // list that happens to be empty.
    if (reading.tiles.empty()) {
        tileLog.log("saved tiles: the stored value is not a JSON array, no tile read");
        reading.isList = false;
        return;
    }
    reading.damaged = true;
    // Counts against the starts found: three starts with one unreadable tile give two tiles and
    // one skipped.
    reading.skipped = starts.size() - reading.tiles.size();
    tileLog.log("saved tiles: the stored list is not valid JSON; %{public}ld of the %{public}ld tiles found "
                "in it read whole",
                static_cast<long>(reading.tiles.size()), static_cast<long>(starts.size()));
    for (std::size_t i = 0; i < starts.size(); ++i)
        if (!reasons[i].empty())
            tileLog.log("saved tiles: left out tile %{public}ld of %{public}ld: %{public}s",
                        static_cast<long>(i + 1), static_cast<long>(starts.size()), reasons[i]);
}

} // namespace

// Takes one of three ways: text that does not parse goes to the recovery, valid JSON other than an
// array yields no tiles, and an array is decoded entry by entry. It reports trouble through the
// reading's fields, not by throwing on malformed JSON.
SavedTile::ListReading SavedTile::decodeList(std::string_view data) {
    ListReading reading;
    // Declared outside the branch because `data` is made to view it and is still read after the
    // branch ends.
    std::string repaired;
    if (!platform::text::isValidUtf8(data)) {
        repaired = platform::text::validUtf8(data);
        data = repaired;
        // Stays set even if each tile then decodes, since replaced bytes mean some text may differ
        // from what was stored.
        reading.damaged = true;
        tileLog.log("saved tiles: the stored list is not valid UTF-8; it is read with U+FFFD in place of "
                    "the bad bytes");
    }
    const nlohmann::json list = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
    if (list.is_discarded()) {
        readAroundDamage(data, reading);
        return reading;
    }
    if (!list.is_array()) {
        tileLog.log("saved tiles: the stored value is not a JSON array, no tile read");
        reading.isList = false;
        return reading;
    }
    reading.tiles.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string why;
        if (auto tile = decode(list[i], &why)) {
            reading.tiles.push_back(std::move(*tile));
            continue;
        }
        // A bad entry costs only itself and the order of the others is kept. This path counts it
        // as skipped without marking the list damaged, because the JSON itself was sound.
        ++reading.skipped;
        tileLog.log("saved tiles: left out tile %{public}ld of %{public}ld: %{public}s",
                    static_cast<long>(i + 1), static_cast<long>(list.size()), why);
    }
    return reading;
}
