// Panel fades and slides: after every sync, hidden tiles fade out and shown
// ones fade in; tiles hidden or shown together also slide 12 pt. Each
// animation takes a turn number, so an older animation's completion finds a
// newer turn and leaves the panel to it.

#include <utility>

#include "app/TileAppDelegate.h"
#include "app/TilePlacement.h"
#include "platform/ui/Animation.h"

using platform::gfx::Point;
using platform::gfx::Rect;

void TileAppDelegate::showAndHide() {
    // Taking the set empties it, so a slide request counts for one pass only. A tile that starts
    // no fade in this pass loses its request.
    const std::set<TileID> slides = std::exchange(store.slides, {});
    for (const Tile& tile : store.tiles.get()) {
        auto it = panels.find(tile.id);
        if (it == panels.end()) continue;
        TilePanel& panel = *it->second;
        const bool visible = panel.isVisible();
        auto running = fading.find(tile.id);
        const bool runs = running != fading.end();
        if (!tile.hidden) {
            // A visible panel needs work only if it is on its way out; that fade is then turned
            // round. A panel already fading in, or at rest, is left alone, so repeated syncs do
            // not restart it.
            if (visible && (!runs || !running->second.leaving)) continue;
            fade(panel, tile.id, false, slides.count(tile.id) > 0);
        } else {
            if (!visible || (runs && running->second.leaving)) continue;
            fade(panel, tile.id, true, slides.count(tile.id) > 0);
        }
    }
}

void TileAppDelegate::fade(TilePanel& panel, const TileID& id, bool leaving, bool slide) {
    namespace ui = platform::ui;
    const std::int64_t turn = ++turns;
    fading[id] = Fade{leaving, turn};
    // The origin is noted only when none is stored, because a panel caught in mid-slide would
    // report a displaced one.
    if (slide && !homes.count(id)) homes[id] = panel.frame().origin;
    std::optional<Point> home;
    // A stored home counts even without a new slide, so a plain fade that interrupts a slide still
    // brings the panel back to its place.
    if (auto h = homes.find(id); h != homes.end()) home = h->second;

    // Only a panel that is off the screen starts from alpha 0. One turned round halfway keeps its
    // current alpha and so does not flash.
    if (!leaving && !panel.isVisible()) {
        panel.setAlpha(0);
        if (slide && home) panel.setFrameOrigin(TileMotion::from(*home));
        panel.orderFrontRegardless();
    }

    ui::AnimationGroup group;
    group.duration = home ? TileMotion::slideDuration : TileMotion::duration;
    group.timing = leaving ? ui::Timing::easeIn : ui::Timing::easeOut;
    ui::animate(
        group,
        [&](ui::Animator& animator) {
            animator.setAlpha(panel, leaving ? 0 : 1);
            if (home) {
                const Point target = slide && leaving ? TileMotion::to(*home) : *home;
                animator.setFrame(panel, Rect(target, panel.frame().size), true);
            }
        },
        [id, turn, leaving] {
            auto self = shared();
            if (!self) return;
            auto running = self->fading.find(id);
            // If turn 5 fades out and turn 6 fades back in, the completion of 5 finds 6 here and
            // must not order the panel out.
            if (running == self->fading.end() || running->second.turn != turn) return;
            auto it = self->panels.find(id);
            if (it == self->panels.end()) return;
            TilePanel& done = *it->second;
            if (leaving) {
                done.orderOut();
                done.setAlpha(1);
            }
            self->fading.erase(running);
            if (auto h = self->homes.find(id); h != self->homes.end()) {
                // Copied first, since erasing the entry invalidates `h`.
                const Point rest = h->second;
                self->homes.erase(h);
                done.setFrameOrigin(rest);
            }
        });
}
