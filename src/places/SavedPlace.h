#pragma once
// SavedPlace and SavedTile: the lasting forms of a place and a tile.
//
// A live place holds accessibility elements and a process identifier that mean
// nothing after a restart; a saved place keeps the few texts from which the
// place can be found again in a live window. A saved tile keeps a tile's
// identity, outline, name, glyph, flags and saved places. The tile store writes
// the whole tile list as one JSON array of saved tiles under "savedTiles".
//
// JSON form of a saved place (keys written in this order):
//   "bundleID", "appName", "title"            strings, always written, required
//   "host", "tab", "url", "session", "page"   strings, written only when present
// JSON form of a saved tile:
//   "id"        the UUID, upper case, always written, required
//   "outline"   string, always written, required
//   "chat", "result"                saved-place objects   } written only when
//   "name", "glyph", "drawn"        strings               } present ("more": []
//   "hidden", "outlineByHand"       true or false         } and "hidden": false
//   "more"      array of saved-place objects              } are written)
// Reading one object: a required key that is missing or any key holding a value
// of the wrong JSON type fails the object; a missing or null optional key gives
// an absent field; other keys are ignored.
//
// Reading the stored list keeps every tile that reads and skips, with one log
// line each, those that do not, so one damaged tile never costs the others:
// bytes that are not UTF-8 read as U+FFFD, and in a list that is no longer
// valid JSON every tile that still reads whole, before the damage and after it,
// is found by the text our encoder starts each tile with and read on its own.

#include "platform/UUID.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Url;
}

struct SavedPlace {
    SavedPlace(std::string bundleID, std::string appName, std::string title,
               std::optional<std::string> host = std::nullopt, std::optional<std::string> tab = std::nullopt,
               std::optional<std::string> url = std::nullopt,
               std::optional<std::string> session = std::nullopt,
               std::optional<std::string> page = std::nullopt);

    // The application's bundle identifier.
    std::string bundleID;
    // The application's display name.
    std::string appName;
    // The window title when the place was saved.
    std::string title;
    // Host of the place's web address (the key of its site icon).
    std::optional<std::string> host;
    // Name of the tab, chat or list row inside the window.
    std::optional<std::string> tab;
    // The place's address, as an absolute URL string (saved without user name or password).
    std::optional<std::string> url;
    // The Claude Code session shown in the place.
    std::optional<std::string> session;
    // The Kimi page key shown in the place.
    std::optional<std::string> page;

    // Equal when all eight fields are; an absent field equals only an absent one.
    bool operator==(const SavedPlace&) const = default;

    // The brand key of the place, used for its mark and its tile's colour: "claudecode" for a place
    // with a session outside a browser, otherwise what the application's name, bundle identifier, title
    // and tab name give (possibly none). Main thread.
    std::optional<std::string> brandKey() const;

    // The form in which an address is saved and compared with a saved one: its absolute string with
    // any user name and password left out, or none when that leaves no valid address.
    static std::optional<std::string> address(const platform::Url& url);

    nlohmann::ordered_json json() const;
    // The saved place in `object`, or none; `why`, when given, receives the reason of a failure.
    static std::optional<SavedPlace> decode(const nlohmann::json& object, std::string* why = nullptr);
};

struct SavedTile {
    SavedTile(platform::UUID id, std::string outline, std::optional<SavedPlace> chat = std::nullopt,
              std::optional<SavedPlace> result = std::nullopt, std::optional<std::string> name = std::nullopt,
              std::optional<std::string> glyph = std::nullopt, std::optional<bool> hidden = std::nullopt,
              std::optional<std::vector<SavedPlace>> more = std::nullopt,
              std::optional<bool> outlineByHand = std::nullopt,
              std::optional<std::string> drawn = std::nullopt);

    // The tile's identity.
    platform::UUID id;
    // The raw value of the tile's outline; kept as written, also when it names no outline.
    std::string outline;
    // The tile's chat place.
    std::optional<SavedPlace> chat;
    // The tile's result place.
    std::optional<SavedPlace> result;
    // The name the user gave the tile.
    std::optional<std::string> name;
    // The symbol name of the tile's glyph.
    std::optional<std::string> glyph;
    // Whether the tile is hidden.
    std::optional<bool> hidden;
    // The tile's further places, in order.
    std::optional<std::vector<SavedPlace>> more;
    // Whether the outline was picked by hand.
    std::optional<bool> outlineByHand;
    // The raw value of the automatic outline kept while a hand-picked one shows.
    std::optional<std::string> drawn;

    nlohmann::ordered_json json() const;
    // The saved tile in `object`, or none; `why`, when given, receives the reason of a failure.
    static std::optional<SavedTile> decode(const nlohmann::json& object, std::string* why = nullptr);

    // The stored bytes of a tile list: one JSON array, no indentation, keys in the order above.
    static std::string encodeList(const std::vector<SavedTile>& tiles);

    // What reading a stored tile list gave.
    struct ListReading {
        // The tiles that read, in stored order.
        std::vector<SavedTile> tiles;
        // How many entries (or, past a syntax error, tiles found) did not read as a tile and
        // were left out.
        std::size_t skipped = 0;
        // False when nothing in the bytes reads as a list of tiles (then `tiles` is empty).
        bool isList = true;
        // The bytes were damaged: not UTF-8 (read with U+FFFD), or not valid JSON (read
        // around the damage).
        bool damaged = false;
        // Whether everything stored was read as it was written.
        bool complete() const { return isList && skipped == 0 && !damaged; }
    };
    // Reads a stored tile list, skipping (and logging) each entry that is not a valid tile.
    static ListReading decodeList(std::string_view data);
};
