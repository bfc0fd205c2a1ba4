#pragma once
// Tile: one floating pin group. Its live places sit in three slots (the chat,
// the result and further places), its saved places wait for their windows
// (after a restart or after their application quit), and it carries the ring
// colour, the name, the glyph, the marks per position and the pictures queued
// for the next message.
//
// A plain value record, told apart by `id` (it has no equality). Its one
// constructor takes the twenty fields in declaration order, each with its
// default, so a tile is made with nothing or with its leading fields; the
// fields are all changeable afterwards:
//
//   Tile fresh;                     // a new id, orange, empty
//   Tile pinned(fresh.id, place);   // the same id, with a chat
//   pinned.outline = Outline::blue;
//
// Positions. `places()` lists the live places (chat, result, then `more`,
// skipping empty slots); a position is an index into that list, and a position
// from its length on names a waiting place of `waiting()` (pending result, then
// pending further places). A pending chat without a live chat is the lead
// bubble: it has no position, and its hit value `leadBubbleHit` is a marker on
// which no arithmetic is ever done. `frontIndex`, `working` and `closed` hold
// positions among the live places.
//
// The computed members are recomputed on every read and belong to the main
// thread (they ask the brand and title readers).

#include "places/Outline.h"
#include "places/Place.h"
#include "places/SavedPlace.h"
#include "platform/gfx/Image.h"
#include "platform/UUID.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct Tile {
    // A bubble position; see the position scheme above.
    using Position = std::int64_t;

    // The hit value of the lead bubble: the smallest integer. It names no position.
    static constexpr Position leadBubbleHit = std::numeric_limits<Position>::min();
    // The glyph of a tile whose `glyph` is absent.
    static constexpr std::string_view defaultGlyph = "star.fill";

    // Every field in declaration order; each call without `id` makes a new identifier.
    explicit Tile(platform::UUID id = platform::UUID::make(), std::optional<Place> chat = std::nullopt,
                  std::optional<Place> result = std::nullopt,
                  std::optional<SavedPlace> pendingChat = std::nullopt,
                  std::optional<SavedPlace> pendingResult = std::nullopt, Outline outline = Outline::orange,
                  std::vector<Place> more = {}, std::vector<SavedPlace> pendingMore = {},
                  Position frontIndex = 0, std::set<Position> working = {}, std::set<Position> closed = {},
                  std::optional<std::string> customName = std::nullopt, bool hidden = false,
                  std::int64_t attachedImages = 0,
                  std::optional<platform::gfx::Image> lastImage = std::nullopt,
                  std::vector<platform::gfx::Image> queuedImages = {},
                  std::optional<std::string> glyph = std::nullopt, bool outlineByHand = false,
                  std::optional<Outline> drawn = std::nullopt, bool isFront = false);

    // --- fields, in declaration order ---------------------------------------------------

    // The tile's identity; a new random one for every tile made without it.
    platform::UUID id;
    // The live chat place (first slot).
    std::optional<Place> chat;
    // The live result place (second slot).
    std::optional<Place> result;
    // The saved chat place waiting for its window.
    std::optional<SavedPlace> pendingChat;
    // The saved result place waiting for its window.
    std::optional<SavedPlace> pendingResult;
    // The ring colour: picked by hand, or set automatically.
    Outline outline = Outline::orange;
    // Further live places, in order.
    std::vector<Place> more;
    // Further saved places waiting for their windows, in order.
    std::vector<SavedPlace> pendingMore;
    // The position shown in front.
    Position frontIndex = 0;
    // Positions whose assistant is working.
    std::set<Position> working;
    // Positions whose window, tab or chat is closed.
    std::set<Position> closed;
    // The name the user gave the tile.
    std::optional<std::string> customName;
    // The tile is hidden.
    bool hidden = false;
    // Pictures attached since the last delivery.
    std::int64_t attachedImages = 0;
    // The picture attached last.
    std::optional<platform::gfx::Image> lastImage;
    // The pictures waiting to go with the next message, in order.
    std::vector<platform::gfx::Image> queuedImages;
    // Symbol name of the tile's glyph; absent shows `defaultGlyph`.
    std::optional<std::string> glyph;
    // `outline` was picked by hand.
    bool outlineByHand = false;
    // The earlier automatic outline, kept while a hand-picked one shows.
    std::optional<Outline> drawn;
    // The tile is lit: its place is the front window's, or its focus is held.
    bool isFront = false;

    // --- positions --------------------------------------------------------------------

    // The live places: chat, result, then every further place, empty slots skipped.
    std::vector<Place> places() const;
    // The saved places with positions after the live ones: the pending result, then the
    // pending further places. The pending chat is never among them.
    std::vector<SavedPlace> waiting() const;
    // The number of live places.
    std::size_t liveCount() const;

    // 1 when the pending chat shows as the lead bubble (no live chat, a pending chat), else 0.
    int leadBubbles() const;
    // Live places + lead bubble + waiting places.
    std::size_t bubbleCount() const;
    // The bubble slot (0 at the left) of a position, or of `leadBubbleHit`; none for a
    // value that names no bubble of this tile.
    std::optional<std::size_t> bubbleSlot(Position position) const;

    // The live place at a position; none outside the live places.
    std::optional<Place> place(Position position) const;
    // The same without a copy: the place in this tile, null outside the live places.
    const Place* livePlace(Position position) const;
    // The waiting place at a position (counted from the number of live places); none
    // for a position that names no waiting place.
    std::optional<SavedPlace> waitingPlace(Position position) const;

    // The slot behind a live position: the chat, the result, or an entry of `more`.
    struct Slot {
        enum class Kind { chat, result, more };
        Kind kind = Kind::chat;
        // The index into `more` (0 for chat and result).
        std::size_t index = 0;
        friend bool operator==(const Slot&, const Slot&) = default;
    };
    std::optional<Slot> slot(Position position) const;

    // --- computed members ----------------------------------------------------------------

    // No live place, no pending chat, result or further place.
    bool isEmpty() const;
    // The live place at `frontIndex`, else the first live place, else none.
    std::optional<Place> shown() const;
    // Whether position 0 is closed (whatever place sits there).
    bool chatClosed() const;
    void setChatClosed(bool closedNow);

    // `customName` (even empty); else the live chat's shown title; else the pending chat's tab
    // or title when it has a letter or digit, else its application name; else none.
    std::optional<std::string> name() const;

    // The strict test: some live place has the same process, window and tab (absent equals
    // only absent).
    bool owns(const Place& other) const;
    // The loose test: the first live place with the same process and window whose tab equals
    // the given one's, or where either has no tab.
    std::optional<Place> twin(const Place& other) const;
    bool holds(const Place& other) const;

    // The colour the ring shows.
    Outline shownOutline() const;
    // The colour the tile would show without a hand pick.
    Outline standardColour() const;
    // The swatch the colour row rings as the user's pick (`none`: the automatic one).
    Outline ringedSwatch() const;

  private:
    friend struct TileAccess;

    // The agent colour of the first place (live ones first, then the pending chat, result
    // and further places) whose application or brand key names an assistant; the
    // application's own key wins over the brand key.
    std::optional<Outline> defaultColour() const;
};
