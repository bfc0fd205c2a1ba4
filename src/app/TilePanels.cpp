// The tile panels: one per tile, made, resized and removed by syncPanels,
// placed at the stored origin or beside the pointer, kept on the screens.

#include <set>

#include "app/FirstClickHostingView.h"
#include "app/TileAppDelegate.h"
#include "app/TilePlacement.h"
#include "platform/ui/Event.h"
#include "platform/ui/HostContent.h"
#include "platform/ui/Screen.h"
#include "store/TileLayout.h"
#include "views/TilePanelView.h"

using platform::gfx::Point;
using platform::gfx::Rect;
using platform::gfx::Size;

namespace {

std::vector<Rect> visibleFrames() {
    std::vector<Rect> frames;
    for (const auto& screen : platform::ui::Screens::all())
        frames.push_back(screen.visibleFrame);
    return frames;
}

} // namespace

double TileAppDelegate::panelWidthFor(const std::optional<Tile>& tile) const {
    const Tile measured = tile ? *tile : Tile();
    return panelWidth(measured, store.showsPinHint(measured));
}

void TileAppDelegate::syncPanels() {
    const std::vector<Tile> tiles = store.tiles.get();
    std::set<TileID> ids;
    for (const Tile& tile : tiles)
        ids.insert(tile.id);

    for (auto it = panels.begin(); it != panels.end();) {
        if (ids.count(it->first)) {
            ++it;
            continue;
        }
        it->second->orderOut();
        fading.erase(it->first);
        homes.erase(it->first);
        defaults_.remove(TilePlacement::originKey(it->first));
        it = panels.erase(it);
    }

    for (const Tile& tile : tiles) {
        if (panels.count(tile.id)) continue;
        auto panel = makePanel(tile.id);
        // Registered first, so the placement sees the other panels with it.
        panels[tile.id] = panel;
        panel->setFrameOrigin(origin(tile.id, panel->frame().size));
    }

    fitPanels();
    showAndHide();
}

void TileAppDelegate::fitPanels() {
    std::optional<std::vector<Rect>> frames;
    for (const Tile& tile : store.tiles.get()) {
        auto it = panels.find(tile.id);
        if (it == panels.end() || carried == tile.id) continue;
        const double width = panelWidthFor(tile);
        const Rect frame = it->second->frame();
        if (std::abs(frame.width() - width) <= 0.5) continue;
        // The left edge stays; a panel that now reaches past its screen's right edge is
        // pulled back onto it, as a new panel is placed.
        if (!frames) frames = visibleFrames();
        const Rect fitted(frame.minX(), frame.minY(), width, frame.height());
        it->second->setFrame(Rect(TilePlacement::pulledIn(fitted, *frames), fitted.size), true);
    }
}

std::shared_ptr<TilePanel> TileAppDelegate::makePanel(const TileID& id) {
    namespace ui = platform::ui;
    const Size size{panelWidthFor(store.tile(id)), panelHeight};
    auto panel =
        ui::makePanel<TilePanel>(Rect({0, 0}, size), ui::style::borderless | ui::style::nonactivatingPanel);
    panel->setLevel(ui::level::floating);
    panel->setCollectionBehavior(ui::collection::canJoinAllSpaces | ui::collection::stationary |
                                 ui::collection::fullScreenAuxiliary);
    panel->setOpaque(false);
    panel->setBackgroundColor(platform::gfx::Color::clear());
    panel->setHasShadow(false);
    panel->setMovableByWindowBackground(false);
    panel->setHidesOnDeactivate(false);
    panel->setBecomesKeyOnlyIfNeeded(true);
    panel->setAppearance("darkAqua");
    TileStore* tiles = &store;
    EndEditing end = [tiles](const TileID& tileID, const std::optional<std::string>& name) {
        tiles->endEditing(tileID, name);
    };
    panel->setContent(std::make_shared<FirstClickHostingView>(
        store, id,
        [tiles, id, end](ui::Locals& local) {
            return TileWindowContent{*tiles, id, end}.body(local);
        },
        size, *measurer_));

    // Every move is kept under "tileOrigin.<UUID>", except the positions a slide passes
    // through and the moves of a panel that was already taken off.
    std::weak_ptr<TilePanel> weakPanel = panel;
    std::weak_ptr<TileAppDelegate> weak = weak_from_this();
    panel->observeDidMove([weakPanel, weak, id] {
        auto moved = weakPanel.lock();
        auto self = weak.lock();
        if (!moved || !self || self->homes.count(id)) return;
        auto it = self->panels.find(id);
        if (it == self->panels.end() || it->second != moved) return;
        self->defaults_.setString(TilePlacement::originKey(id),
                                  TilePlacement::pointText(moved->frame().origin));
    });
    return panel;
}

Point TileAppDelegate::origin(const TileID& id, Size size) const {
    if (auto saved = defaults_.getString(TilePlacement::originKey(id)))
        return TilePlacement::inside(TilePlacement::pointFromText(*saved), size, visibleFrames(),
                                     std::nullopt);

    // Beside the pointer: the tile's left edge 60 pt right of it, its centre level with it,
    // clamped into the visible frame of the screen under it. syncPanels registers a new
    // panel before placing it, so the first tile of a launch is placed this way too.
    const Point pointer = platform::ui::mouseLocation();
    auto screen = platform::ui::Screens::containing(pointer);
    if (!screen) screen = platform::ui::Screens::main();
    const Rect bound = screen ? screen->visibleFrame : Rect();
    double x = pointer.x + 60 - tileLeft;
    double y = pointer.y + tileSize / 2 + rowPadding - size.height;
    x = std::min(std::max(x, bound.minX()), bound.maxX() - size.width);
    y = std::min(std::max(y, bound.minY()), bound.maxY() - size.height);
    return {x, y};
}

std::map<TileAppDelegate::TileID, Rect> TileAppDelegate::tileRects() const {
    std::map<TileID, Rect> rects;
    eachPanel([&](const TileID& id, TilePanel& panel, const Tile* tile) {
        if (!panel.isVisible()) return;
        const Rect frame = panel.frame();
        const double width = tile ? tileHitWidth(*tile, store.showsPinHint(*tile)) : tileSize + 8;
        rects[id] =
            Rect(frame.minX() + tileLeft, frame.maxY() - rowPadding - (tileSize + 8), width, tileSize + 8);
    });
    return rects;
}

void TileAppDelegate::eachPanel(
    const std::function<void(const TileID&, TilePanel&, const Tile*)>& visit) const {
    std::size_t found = 0;
    for (const Tile& tile : store.tiles.get()) {
        const auto panel = panels.find(tile.id);
        if (panel == panels.end()) continue;
        ++found;
        visit(tile.id, *panel->second, &tile);
    }
    if (found == panels.size()) return;
    // Panels whose tile is gone.
    for (const auto& [id, panel] : panels)
        if (!store.indexOf(id)) visit(id, *panel, nullptr);
}

std::optional<TileAppDelegate::TileID> TileAppDelegate::tileAt(Point point) const {
    for (const auto& [id, rect] : tileRects())
        if (rect.contains(point)) return id;
    return std::nullopt;
}

void TileAppDelegate::screensChanged() {
    const auto frames = visibleFrames();
    for (auto& [id, panel] : panels) {
        const Rect frame = panel->frame();
        panel->setFrameOrigin(TilePlacement::inside(frame.origin, frame.size, frames, std::nullopt));
    }
}
