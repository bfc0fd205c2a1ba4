// Stepping through a tile's windows without a click: the double Command tap and Control-Tab.

#include "store/TileStore.h"

#include "platform/log.h"

// Moves a tile's focus to another of its open windows. A step picks the given or hovered tile if
// it is shown and has live places, selects and holds it, then works out the next position from the
// one in front and hands it to focusPlace. followFront runs last, as focusPlace leaves that to its
// callers.
std::optional<TileStore::TileID> TileStore::switchTarget(const std::optional<TileID>& hovered,
                                                         const std::function<bool(const TileID&)>& usable) {
    if (hovered && usable(*hovered)) return hovered;
    return std::nullopt;
}

TileStore::Position TileStore::stepPosition(Position current, Position frontIndex, std::size_t count,
                                            const std::set<Position>& closed, bool back) {
    const auto n = static_cast<std::int64_t>(count);
    // With 4 places, 1 closed and 0 current, forward gives 2 and back wraps to 3.
    if (current >= 0) return back ? previousPosition(current, n, closed) : nextPosition(current, n, closed);
    // With none current, the tile's last front position is returned itself, whichever the
    // direction.
    if (frontIndex >= 0 && frontIndex < n && !closed.contains(frontIndex)) return frontIndex;
    return 0;
}

void TileStore::stepWindows(const std::optional<TileID>& of, bool back, const std::string& how) {
    const auto candidate = of ? of : hovered.get();
    if (!candidate) return;
    const auto target = switchTarget(candidate, [this](const TileID& id) {
        const auto tile = this->tile(id);
        return tile && !tile->hidden && tile->liveCount() > 0;
    });
    if (!target) return;

    focusHeld.set(*target);
    selected.set(*target);
    const Position current = currentPosition(*tile(*target));
    // Reading the front may take a while: the tile is stepped as it is now.
    const auto tile = this->tile(*target);
    if (!tile || tile->liveCount() == 0) return;
    const std::size_t n = tile->liveCount();
    // The current position predates this copy and may exceed its count; stepping wraps it, so 4 of
    // 3 counts as 1 and leads to 2.
    const Position next = stepPosition(current, tile->frontIndex, n, tile->closed, back);

    std::string name = "-";
    if (tile->chat) name = tile->chat->tab.value_or(tile->chat->appName);
    tileLog.log("%{public}s on %{public}s: from %{public}ld to %{public}ld of %{public}ld", how, name,
                current, next, static_cast<std::int64_t>(n));
    capture("tile_switched", {{"how", how}});
    focusPlace(*target, next);
    followFront();
}
