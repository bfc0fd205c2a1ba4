// The tile record's positions and computed members.

#include "places/Tile.h"

#include "brands/BrandIcons.h"
#include "places/Swatches.h"

#include <utility>

namespace {

// A position as an index below `count`; none for negative positions (the lead bubble's
// hit value among them) and positions at or past `count`. Nothing is computed on the
// position before it is known to be an index.
std::optional<std::size_t> indexBelow(Tile::Position position, std::size_t count) {
    if (position < 0) return std::nullopt;
    const auto index = static_cast<std::uint64_t>(position);
    if (index >= count) return std::nullopt;
    return static_cast<std::size_t>(index);
}

} // namespace

Tile::Tile(platform::UUID id, std::optional<Place> chat, std::optional<Place> result,
           std::optional<SavedPlace> pendingChat, std::optional<SavedPlace> pendingResult, Outline outline,
           std::vector<Place> more, std::vector<SavedPlace> pendingMore, Position frontIndex,
           std::set<Position> working, std::set<Position> closed, std::optional<std::string> customName,
           bool hidden, std::int64_t attachedImages, std::optional<platform::gfx::Image> lastImage,
           std::vector<platform::gfx::Image> queuedImages, std::optional<std::string> glyph,
           bool outlineByHand, std::optional<Outline> drawn, bool isFront)
    : id(id), chat(std::move(chat)), result(std::move(result)), pendingChat(std::move(pendingChat)),
      pendingResult(std::move(pendingResult)), outline(outline), more(std::move(more)),
      pendingMore(std::move(pendingMore)), frontIndex(frontIndex), working(std::move(working)),
      closed(std::move(closed)), customName(std::move(customName)), hidden(hidden),
      attachedImages(attachedImages), lastImage(std::move(lastImage)), queuedImages(std::move(queuedImages)),
      glyph(std::move(glyph)), outlineByHand(outlineByHand), drawn(drawn), isFront(isFront) {}

// --- positions --------------------------------------------------------------------------

std::vector<Place> Tile::places() const {
    // The order chat, result, `more` must stay the one `slot` counts in, so that entry i here is
    // the place at position i.
    std::vector<Place> list;
    list.reserve(liveCount());
    if (chat) list.push_back(*chat);
    if (result) list.push_back(*result);
    list.insert(list.end(), more.begin(), more.end());
    return list;
}

std::vector<SavedPlace> Tile::waiting() const {
    // `pendingChat` is left out: it counts only as the lead bubble, while the positions after the
    // live places run through this list in order.
    std::vector<SavedPlace> list;
    list.reserve((pendingResult ? 1 : 0) + pendingMore.size());
    if (pendingResult) list.push_back(*pendingResult);
    list.insert(list.end(), pendingMore.begin(), pendingMore.end());
    return list;
}

std::size_t Tile::liveCount() const {
    return (chat ? 1 : 0) + (result ? 1 : 0) + more.size();
}

int Tile::leadBubbles() const {
    return !chat && pendingChat ? 1 : 0;
}

std::size_t Tile::bubbleCount() const {
    return liveCount() + static_cast<std::size_t>(leadBubbles()) + (pendingResult ? 1 : 0) +
           pendingMore.size();
}

// Turns a position into a bubble's index in the row, where a lead bubble takes 0 and shifts the
// rest by one. With a saved chat, no live chat, a live result and one `pendingMore` entry,
// `leadBubbleHit` gives 0, position 0 gives 1, position 1 gives 2 and position 2 gives none.
std::optional<std::size_t> Tile::bubbleSlot(Position position) const {
    const int lead = leadBubbles();
    if (position == leadBubbleHit) return lead == 1 ? std::optional<std::size_t>(0) : std::nullopt;
    const std::size_t positions = bubbleCount() - static_cast<std::size_t>(lead);
    auto index = indexBelow(position, positions);
    if (!index) return std::nullopt;
    return *index + static_cast<std::size_t>(lead);
}

std::optional<Place> Tile::place(Position position) const {
    if (const Place* found = livePlace(position)) return *found;
    return std::nullopt;
}

// Points into this tile's own storage, so the pointer must not be kept across a change to `chat`,
// `result` or `more`; `place` returns a copy instead.
const Place* Tile::livePlace(Position position) const {
    auto slotted = slot(position);
    if (!slotted) return nullptr;
    switch (slotted->kind) {
    case Slot::Kind::chat:
        return chat ? &*chat : nullptr;
    case Slot::Kind::result:
        return result ? &*result : nullptr;
    case Slot::Kind::more:
        return &more[slotted->index];
    }
    return nullptr;
}

// Waiting positions start where the live ones end. With two live places, a `pendingResult` and two
// `pendingMore` entries, position 2 is the saved result, 3 and 4 are `pendingMore[0]` and
// `pendingMore[1]`, and 5 gives none, as do 0 and 1.
std::optional<SavedPlace> Tile::waitingPlace(Position position) const {
    const std::size_t live = liveCount();
    const std::size_t waitingCount = (pendingResult ? 1 : 0) + pendingMore.size();
    auto index = indexBelow(position, live + waitingCount);
    if (!index || *index < live) return std::nullopt;
    std::size_t at = *index - live;
    if (pendingResult) {
        if (at == 0) return pendingResult;
        --at;
    }
    return pendingMore[at];
}

// Positions have no gaps: an absent place lets the next ones move up. With a result and no chat,
// position 0 is the result and position 1 is `more[0]`; with both, `more[0]` is at position 2.
std::optional<Tile::Slot> Tile::slot(Position position) const {
    auto index = indexBelow(position, liveCount());
    if (!index) return std::nullopt;
    std::size_t at = *index;
    if (chat) {
        if (at == 0) return Slot{Slot::Kind::chat, 0};
        --at;
    }
    if (result) {
        if (at == 0) return Slot{Slot::Kind::result, 0};
        --at;
    }
    // The bound on `liveCount()` leaves `at` below `more.size()` here, so `livePlace` can index
    // without a check of its own.
    return Slot{Slot::Kind::more, at};
}

// --- computed members ---------------------------------------------------------------------

bool Tile::isEmpty() const {
    return liveCount() == 0 && !pendingChat && !pendingResult && pendingMore.empty();
}

std::optional<Place> Tile::shown() const {
    // `frontIndex` may lie past the live places, for instance at a waiting one; position 0 then
    // stands in, and only a tile with no live place gives none.
    if (auto front = place(frontIndex)) return front;
    return place(0);
}

bool Tile::chatClosed() const {
    return closed.contains(0);
}

void Tile::setChatClosed(bool closedNow) {
    if (closedNow)
        closed.insert(0);
    else
        closed.erase(0);
}

std::optional<std::string> Tile::name() const {
    if (customName) return customName;
    if (chat) return chat->shownTitle();
    if (pendingChat) {
        // A saved tab name goes before the title even when it is blank, and a blank choice leads
        // to the application's name, not on to the title. Normalizing only tests the text, which
        // is returned unchanged.
        const std::string& text = pendingChat->tab ? *pendingChat->tab : pendingChat->title;
        if (!Place::normalized(text).empty()) return text;
        return pendingChat->appName;
    }
    return std::nullopt;
}

bool Tile::owns(const Place& other) const {
    const auto same = [&](const Place& mine) {
        return mine.pid == other.pid && mine.window == other.window && mine.tab == other.tab;
    };
    if (chat && same(*chat)) return true;
    if (result && same(*result)) return true;
    for (const auto& entry : more)
        if (same(entry)) return true;
    return false;
}

std::optional<Place> Tile::twin(const Place& other) const {
    const auto fits = [&](const Place& mine) {
        if (mine.pid != other.pid || !(mine.window == other.window)) return false;
        // An absent tab on either side matches any tab of the same window, so a place can fit here
        // that `owns` refuses. The first fit in position order wins, even over a later exact one.
        return !mine.tab || !other.tab || *mine.tab == *other.tab;
    };
    if (chat && fits(*chat)) return chat;
    if (result && fits(*result)) return result;
    for (const auto& entry : more)
        if (fits(entry)) return entry;
    return std::nullopt;
}

bool Tile::holds(const Place& other) const {
    return twin(other).has_value();
}

std::optional<Outline> Tile::defaultColour() const {
    // One entry per place: application name, bundle identifier, brand key.
    const auto colourOf = [](const std::string& appName, const std::optional<std::string>& bundleID,
                             const std::optional<std::string>& brandKey) -> std::optional<Outline> {
        // The application's own key decides before the place's brand key, so a session's
        // "claudecode" key colours a saved place only when its application gives no agent colour.
        const auto appKey = BrandIcons::key(appName, bundleID, "");
        if (auto byApp =
                Outline::agentColour(appKey ? std::optional<std::string_view>(*appKey) : std::nullopt))
            return byApp;
        return Outline::agentColour(brandKey ? std::optional<std::string_view>(*brandKey) : std::nullopt);
    };
    const auto live = [&](const Place& place) {
        return colourOf(place.appName, place.bundleID, place.brandKey());
    };
    const auto saved = [&](const SavedPlace& place) {
        return colourOf(place.appName, place.bundleID, place.brandKey());
    };

    // Live places go before saved ones, and a place that gives no agent colour passes the choice
    // to the next.
    if (chat)
        if (auto colour = live(*chat)) return colour;
    if (result)
        if (auto colour = live(*result)) return colour;
    for (const auto& entry : more)
        if (auto colour = live(entry)) return colour;
    if (pendingChat)
        if (auto colour = saved(*pendingChat)) return colour;
    if (pendingResult)
        if (auto colour = saved(*pendingResult)) return colour;
    for (const auto& entry : pendingMore)
        if (auto colour = saved(entry)) return colour;
    return std::nullopt;
}

Outline Tile::shownOutline() const {
    // A hand-picked colour wins even on an empty tile, while a hand-picked `none` falls through to
    // the automatic colour.
    if (outlineByHand && outline != Outline::none) return outline;
    if (isEmpty()) return Outline::none;
    return defaultColour().value_or(outline);
}

Outline Tile::standardColour() const {
    if (auto automatic = defaultColour()) return *automatic;
    if (isEmpty()) return Outline::none;
    // Without a hand pick `outline` is itself the automatic colour; with one it holds the pick,
    // and the automatic one is read from `drawn`.
    if (!outlineByHand) return outline;
    return drawn.value_or(Outline::none);
}

Outline Tile::ringedSwatch() const {
    if (!outlineByHand || outline == Outline::none) return Outline::none;
    const auto twinSwatch = Swatches::twin(standardColour());
    if (!twinSwatch) return outline;
    // A pick that is the twin of the standard colour gives `none`, and any other pick is returned.
    // A standard colour without a twin leaves nothing to match, so the pick stands.
    return outline == *twinSwatch ? Outline(Outline::none) : outline;
}
