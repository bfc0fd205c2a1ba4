// Clicks on a tile and focusing a place: the click rules, cycling round a tile, bringing a
// position forward under a short hold, and the task that shows its tab and writes it back.

#include "store/TileStore.h"

#include "platform/log.h"

#include <cmath>
#include <utility>

namespace {

// Waits between bringing the window forward and showing the tab in it.
constexpr double showPause = 0.03;

} // namespace

// --- rules -------------------------------------------------------------------------------

TileStore::Front TileStore::classify(const Tile& tile, const std::optional<Place>& front) {
    if (!front) return Front::otherApp;
    const auto live = tile.places();
    // Every place is tried for an exact match before any is tried by pid. In a single loop, an
    // earlier place of the same application would answer sameAppElsewhere although a later one is
    // the place in front.
    for (const auto& place : live)
        if (place.isShown(*front, false)) return Front::ownPlace;
    for (const auto& place : live)
        if (place.pid == front->pid) return Front::sameAppElsewhere;
    return Front::otherApp;
}

// The end is exclusive: at exactly `until` the hold is over. Without a time there is no hold.
bool TileStore::stillHeld(std::optional<Date> until, Date now) {
    return until && now < *until;
}

// Going round needs two places. With three, a single click from another application does not go
// round, while a double click, a click during the hold or one with an own place in front does.
bool TileStore::clickGoesRound(std::int64_t count, Front front, bool held, std::size_t places) {
    return places >= 2 && (count > 1 || held || front == Front::ownPlace);
}

std::optional<TileStore::Position> TileStore::singleClickTarget(Front front, Position frontIndex,
                                                                std::size_t count,
                                                                const std::set<Position>& closed) {
    if (front == Front::ownPlace) return std::nullopt;
    // Returns to the place last used, if it still exists and is open. With three places and
    // frontIndex 2 the target is 2; if 2 is closed, or the index is -1 or 3, it falls back to 0.
    if (frontIndex >= 0 && frontIndex < static_cast<Position>(count) && !closed.contains(frontIndex))
        return frontIndex;
    return 0;
}

bool TileStore::clickReopens(bool chatClosed, bool command) {
    return chatClosed && !command;
}

std::optional<TileStore::Slot> TileStore::slot(Position position, const Tile& tile) {
    return tile.slot(position);
}

bool TileStore::stillHolds(const Place& stored, const Place& before) {
    return stored.sameWindow(before) && stored.tab == before.tab;
}

// --- clicks --------------------------------------------------------------------------------

void TileStore::click(const TileID& tileID, std::int64_t count) {
    if (!indexOf(tileID)) return;
    if (focusHeld.get() && *focusHeld.get() != tileID) focusHeld.set(std::nullopt);

    // A copy, because the calls below may change the stored tiles.
    const Tile tile = *this->tile(tileID);
    const bool command = commandIsHeld();
    if (clickReopens(tile.chatClosed(), command)) {
        selected.set(tileID);
        focusPlace(tileID, 0);
    } else if ((!tile.chat && !tile.pendingChat) || command) {
        pin(tileID);
        // Read again after pinning: the tile is selected only if it now has a chat.
        if (const auto now = this->tile(tileID); now && now->chat) selected.set(tileID);
    } else if (tile.liveCount() == 0) {
        selected.set(tileID);
        restore(tileID, *tile.pendingChat);
    } else {
        selected.set(tileID);
        const double started = platform::clock::continuous();
        const auto front = frontPlace(false);
        const Front relation = classify(tile, front);
        // Seconds become whole milliseconds, cut off: 0.0459 s counts as 45 ms.
        const auto ms =
            static_cast<std::int64_t>(std::trunc((platform::clock::continuous() - started) * 1000));
        if (ms > slowClickMs) tileLog.log("slow click: reading the front took %{public}ld ms", ms);

        // focusPlace leaves this hold. While it lasts, a further click counts as going on from
        // that place, even if the front read still reports the former application.
        std::optional<Date> until;
        if (const auto hold = frontHold->find(tileID); hold != frontHold->end()) until = hold->second.until;
        const bool held = stillHeld(until, platform::clock::now());
        // Reading the front may take a while: the tile is looked at as it is now.
        if (const auto now = this->tile(tileID)) {
            const std::size_t n = now->liveCount();
            if (clickGoesRound(count, relation, held, n)) {
                toggle(tileID);
            } else if (!(n < 2 && held)) {
                if (const auto target = singleClickTarget(relation, now->frontIndex, n, now->closed)) {
                    capture("tile_switched", {{"how", "tile_click"}});
                    focusPlace(tileID, *target);
                }
            }
        }
    }
    // Reached on every path for a known tile, also when the click moved nothing.
    followFront();
}

// A running hold wins over the front read, so quick clicks step on from the position last asked
// for. The result is -1 when no place of the tile is shown in front.
TileStore::Position TileStore::currentPosition(const Tile& tile) {
    if (const auto hold = frontHold->find(tile.id);
        hold != frontHold->end() && stillHeld(hold->second.until, platform::clock::now()))
        return hold->second.position;
    const auto front = frontPlace(false);
    if (!front) return -1;
    const auto live = tile.places();
    for (std::size_t p = 0; p < live.size(); ++p)
        if (live[p].isShown(*front, false)) return static_cast<Position>(p);
    return -1;
}

void TileStore::toggle(const TileID& tileID) {
    const auto tile = this->tile(tileID);
    if (!tile || tile->liveCount() == 0) return;
    const Position start = currentPosition(*tile);
    // The front read may have taken a while: count the places as they are now.
    const auto now = this->tile(tileID);
    if (!now || now->liveCount() == 0) return;
    const auto n = static_cast<std::int64_t>(now->liveCount());
    const Position target = nextPosition(start, n, now->closed);
    capture("tile_switched", {{"how", "click_round"}});
    tileLog.log("switch: from %{public}ld to %{public}ld of %{public}ld", start, target, n);
    focusPlace(tileID, target);
}

// --- focusing a place ----------------------------------------------------------------------

void TileStore::focusPlace(const TileID& tileID, Position position) {
    const auto index = indexOf(tileID);
    if (!index) return;
    const Tile& tile = tiles.get()[*index];
    const auto live = static_cast<Position>(tile.liveCount());
    // Positions from liveCount on stand for waiting places, which are restored instead of focused;
    // one without a waiting place is ignored.
    if (position >= live) {
        if (auto waiting = tile.waitingPlace(position)) restore(tileID, *waiting);
        return;
    }
    if (position < 0) return;
    // Position 0 passes even when marked closed: a click on a closed chat comes here with 0 and
    // must go on to focusing. For a place with a tab, showTask then clears the mark.
    if (position != 0 && tile.closed.contains(position)) {
        reopen(tileID, position);
        return;
    }
    // Copied before the changes below, since `tile` refers into the stored list, which changeTile
    // may replace.
    Place place = *tile.place(position);

    if (focusHeld.get() != tileID) focusHeld.set(tileID);
    if (tile.frontIndex != position) changeTile(tileID, [&](Tile& t) { t.frontIndex = position; });
    // Set before the window is asked to come forward, so that clicks during the switch already
    // find this position. Each focus starts the time anew.
    frontHold.modify([&](std::map<TileID, Hold>& holds) {
        holds[tileID] = Hold{position, platform::clock::now() + holdFor};
    });
    place.focus();
    if (place.tab) showTask(tileID, position, std::move(place));
}

// The parameters are taken by value because the task outlives the call that started it; focusPlace
// only has a reference to the id.
platform::Task<> TileStore::showTask(TileID tileID, Position position, Place before) {
    // Taken before the first wait and checked after each one: once the store is gone, no member
    // may be touched.
    const auto life = life_.weak();
    co_await platform::sleep(showPause);
    if (!life) co_return;
    // showTab works on a copy, so that `before` stays as it was for the comparison below.
    Place shown = before;
    auto showing = shown.showTab(true);
    const bool ok = co_await showing;
    if (!life || !ok) co_return;

    // Looked up again, as tiles may have moved or gone during the waits. No wait follows before
    // the writes, so the index is not carried across one.
    const auto index = indexOf(tileID);
    if (!index) co_return;
    const auto stored = tiles.get()[*index].place(position);
    if (!stored) co_return;
    // The position must still hold the place the task began with: another tab of the same
    // window written there meanwhile is never overwritten.
    if (!stillHolds(*stored, before)) co_return;
    // Showing may have moved to another window: only when the stored one is gone.
    if (!stored->sameWindow(shown) && !stored->windowGone()) co_return;

    set(std::move(shown), position, *index);
    // The tab has just been shown, so its position no longer counts as closed. A task that gave up
    // earlier leaves the mark in place.
    tiles.modify([&](std::vector<Tile>& all) { all[*index].closed.erase(position); });
    changed();
    save();
}

void TileStore::set(Place place, Position position, std::size_t index) {
    // An index past the list, or a position for which the tile has no slot, leaves everything
    // unchanged.
    if (index >= tiles.get().size()) return;
    const auto where = slot(position, tiles.get()[index]);
    if (!where) return;
    // `place` is moved inside the change function, which relies on modify calling it exactly once.
    tiles.modify([&](std::vector<Tile>& all) {
        Tile& tile = all[index];
        switch (where->kind) {
        case Slot::Kind::chat:
            tile.chat = std::move(place);
            break;
        case Slot::Kind::result:
            tile.result = std::move(place);
            break;
        case Slot::Kind::more:
            tile.more[where->index] = std::move(place);
            break;
        }
    });
}
