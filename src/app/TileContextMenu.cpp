// The context menu of a tile: a right mouse press on its panel builds it afresh from the
// tile and shows it at the press. Every row acts through the tile store once the menu has
// closed (the glyph picker and the colour row act at once and then close the menu). A row
// that unpins a place first checks that its position still holds the place it showed when
// the menu was built: the store may have changed while the menu was open.

#include <utility>

#include "app/FirstClickHostingView.h"
#include "app/MenuAction.h"
#include "app/MenuHostingView.h"
#include "app/TileAppDelegate.h"
#include "platform/log.h"
#include "platform/ui/Animation.h"
#include "platform/ui/HostContent.h"
#include "platform/ui/Layout.h"
#include "views/GlyphPicker.h"
#include "views/SwatchRow.h"

namespace ui = platform::ui;
using platform::gfx::Size;

namespace {

using TileID = TileAppDelegate::TileID;

// An unpin row: "Unpin <app>" with the place's mark as its on-state picture.
std::shared_ptr<ui::MenuItem> unpinItem(const std::string& title, std::function<void()> run,
                                        std::optional<platform::gfx::Image> mark) {
    MenuAction action(title, "", std::move(run));
    auto item = action.item();
    item->setState(ui::MenuItem::State::on);
    if (mark) item->setOnStateImage(std::move(*mark));
    return item;
}

// A setting row with the check mark as its on-state picture.
std::shared_ptr<ui::MenuItem> settingItem(const std::string& title, bool on, std::function<void()> run) {
    MenuAction action(title, "", std::move(run));
    auto item = action.item();
    item->setState(on ? ui::MenuItem::State::on : ui::MenuItem::State::off);
    item->setOnStateImage(checkmark());
    item->setOnStateImageIsTemplate(true);
    return item;
}

std::shared_ptr<ui::MenuItem> commandItem(const std::string& title, const std::string& key,
                                          std::function<void()> run) {
    return MenuAction(title, key, std::move(run)).item();
}

// Unpins through `unpin` and notes the unpin while the row's position still holds its place.
template <class F> void unpinIf(TileStore& store, const TileID& id, bool holds, F&& unpin) {
    if (!holds) {
        tileLog.log("context menu: the place moved while the menu was open; nothing unpinned");
        return;
    }
    std::forward<F>(unpin)();
    store.noteUnpin(id);
}

} // namespace

void FirstClickHostingView::rightMouseDown(const Event& event) {
    if (!window_) return;
    // The view and its panel stay alive while the menu tracks, whatever its rows do.
    auto self = shared_from_this();
    auto panel = window_->shared_from_this();
    if (auto delegate = TileAppDelegate::shared()) delegate->rightMouseDown(id, event, *panel);
}

void TileAppDelegate::rightMouseDown(const TileID& id, const ui::Event& event, ui::Panel& panel) {
    const auto tile = store.tile(id);
    if (!tile) return;
    store.noteMenuOpened();
    // The panel shows its new state (the hint gone) before the menu's tracking starts.
    if (auto content = std::dynamic_pointer_cast<ui::HostContent>(panel.content())) content->host().update();
    ui::flushTransaction();

    auto menu = contextMenu(*tile);
    ui::Menu::popUpContextMenu(menu, event, panel);
    store.noteMenuClosed(id);
}

std::shared_ptr<ui::Menu> TileAppDelegate::contextMenu(const Tile& tile) {
    auto menu = ui::Menu::make();
    std::weak_ptr<ui::Menu> weakMenu = menu;
    TileStore* const tiles = &store;
    const TileID id = tile.id;
    const auto closeMenu = [weakMenu] {
        if (auto open = weakMenu.lock()) open->cancelTracking();
    };

    // 1. The glyph picker.
    {
        GlyphPicker picker{tile.glyph, tile.shownOutline().color(),
                           [tiles, id, closeMenu](const std::optional<std::string>& name) {
                               tiles->setGlyph(id, name);
                               closeMenu();
                           }};
        auto item = ui::MenuItem::make("");
        item->setView(
            std::make_shared<MenuHostingView>([picker](ui::Locals& local) { return picker.body(local); },
                                              Size{GlyphPicker::width, GlyphPicker::height}, *measurer_));
        menu->addItem(item);
    }
    menu->addItem(ui::MenuItem::separator());

    // 3. The colour row, as high as it needs.
    {
        const Outline current = tile.ringedSwatch(), standard = tile.standardColour();
        auto pick = [tiles, id, closeMenu](Outline outline) {
            tiles->setOutline(id, outline);
            closeMenu();
        };
        const ui::View row = Swatches::body(current, standard, pick);
        const double height =
            ui::Layout::make(row, ui::Proposal{Swatches::width, std::nullopt}, *measurer_).size().height;
        auto item = ui::MenuItem::make("");
        item->setView(std::make_shared<MenuHostingView>([row](ui::Locals&) { return row; },
                                                        Size{Swatches::width, height}, *measurer_));
        menu->addItem(item);
    }
    menu->addItem(ui::MenuItem::separator());

    // 5-8. One row per pinned place: chat, further places, waiting further places, result.
    const auto appOf = [](const std::optional<Place>& live, const std::optional<SavedPlace>& waiting) {
        return live ? live->appName : waiting->appName;
    };
    const auto markOf = [](const std::optional<Place>& live, const std::optional<SavedPlace>& waiting) {
        std::optional<std::string> bundle = live ? live->bundleID : std::nullopt;
        if (!bundle && waiting) bundle = waiting->bundleID;
        const std::string& app = live ? live->appName : waiting->appName;
        return menuIcon(app, bundle, live ? live->title : std::string());
    };
    // Whether a slot still shows what it showed when the menu was built.
    const auto sameSlot = [](const std::optional<Place>& nowLive, const std::optional<SavedPlace>& nowWaiting,
                             const std::optional<Place>& live, const std::optional<SavedPlace>& waiting) {
        if (live) return nowLive && TileStore::stillHolds(*nowLive, *live);
        return !nowLive && nowWaiting == waiting;
    };

    // The chat or the result row: `slotOf` reads that slot's live and waiting place from a tile.
    using Slot = std::pair<std::optional<Place>, std::optional<SavedPlace>>;
    const auto slotRow = [&](const std::string& word, Slot (*slotOf)(const Tile&),
                             void (TileStore::*forgetSlot)(const TileID&)) {
        const Slot slot = slotOf(tile);
        if (!slot.first && !slot.second) return;
        menu->addItem(unpinItem(
            "Unpin " + appOf(slot.first, slot.second) + " \u2013 " + word,
            [tiles, id, slot, slotOf, forgetSlot, sameSlot] {
                const auto now = tiles->tile(id);
                const Slot held = now ? slotOf(*now) : Slot();
                unpinIf(*tiles, id, now && sameSlot(held.first, held.second, slot.first, slot.second),
                        [&] { (tiles->*forgetSlot)(id); });
            },
            markOf(slot.first, slot.second)));
    };

    slotRow(
        "chat", [](const Tile& t) { return Slot(t.chat, t.pendingChat); }, &TileStore::forgetChat);
    for (std::size_t i = 0; i < tile.more.size(); ++i) {
        const Place place = tile.more[i];
        menu->addItem(unpinItem(
            "Unpin " + place.appName,
            [tiles, id, place, i] {
                const auto now = tiles->tile(id);
                unpinIf(*tiles, id, now && i < now->more.size() && TileStore::stillHolds(now->more[i], place),
                        [&] { tiles->forgetMore(id, static_cast<std::int64_t>(i)); });
            },
            menuIcon(place.appName, place.bundleID, place.title)));
    }
    const std::size_t waitingStart = tile.places().size() + (tile.pendingResult ? 1 : 0);
    for (std::size_t i = 0; i < tile.pendingMore.size(); ++i) {
        const SavedPlace saved = tile.pendingMore[i];
        const auto position = static_cast<Tile::Position>(waitingStart + i);
        menu->addItem(unpinItem(
            "Unpin " + saved.appName,
            [tiles, id, saved, position] {
                const auto now = tiles->tile(id);
                unpinIf(*tiles, id, now && now->waitingPlace(position) == saved,
                        [&] { tiles->forget(id, position); });
            },
            menuIcon(saved.appName, saved.bundleID, saved.title)));
    }
    slotRow(
        "result", [](const Tile& t) { return Slot(t.result, t.pendingResult); }, &TileStore::forgetResult);
    if (!menu->items().back()->isSeparator()) menu->addItem(ui::MenuItem::separator());

    // 10-13. Naming and the two settings.
    if (tile.chat || tile.pendingChat) {
        std::weak_ptr<TileAppDelegate> weak = weak_from_this();
        menu->addItem(commandItem("Rename", "r", [weak, id] {
            if (auto self = weak.lock()) self->beginRename(id);
        }));
        const bool chatName = !tile.customName.has_value();
        const auto shownName = tile.name();
        menu->addItem(settingItem("Use chat name", chatName, [tiles, id, chatName, shownName] {
            // On: the shown name becomes a fixed name. Off: the fixed name is dropped.
            tiles->rename(id, chatName ? shownName : std::nullopt);
        }));
    }
    menu->addItem(settingItem("Always show names", store.showTitles.get(), [tiles] {
        const bool on = !tiles->showTitles.get();
        tiles->showTitles.set(on);
        tiles->ui("show_names", {{"on", on}});
    }));
    menu->addItem(settingItem("Send Automatically", store.sendAutomatically.get(), [tiles] {
        const bool on = !tiles->sendAutomatically.get();
        tiles->sendAutomatically.set(on);
        tiles->ui("send_automatically", {{"on", on}});
    }));
    menu->addItem(ui::MenuItem::separator());

    // 15-20. Pin groups and quitting.
    menu->addItem(commandItem("New pin group", "n", [tiles] { tiles->add(); }));
    menu->addItem(commandItem("Pin window to new group", "p", [tiles] { tiles->pinToNewTile(); }));
    menu->addItem(commandItem("Hide pin group", "h", [tiles, id] { tiles->setHidden(id, true); }));
    menu->addItem(commandItem("Close pin group", "w", [tiles, id] { tiles->remove(id); }));
    menu->addItem(ui::MenuItem::separator());
    std::weak_ptr<TileAppDelegate> weak = weak_from_this();
    menu->addItem(commandItem("Quit Tovira", "q", [weak] {
        if (auto self = weak.lock(); self && self->quit) self->quit();
    }));
    return menu;
}
