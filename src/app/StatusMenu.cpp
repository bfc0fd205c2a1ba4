// The status item and its menu: a pin in the menu bar that, on a left or right
// mouse-down, pops up one row per tile and a short footer. The menu is placed
// so that the first row's eye lies under the icon; the first opening measures
// how far off the menu's inner inset put it and keeps the correction under
// "menuNudge".

#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/MenuAction.h"
#include "app/MenuHostingView.h"
#include "app/MenuPlacement.h"
#include "app/TileAppDelegate.h"
#include "platform/log.h"
#include "platform/loop/RunLoop.h"
#include "platform/text/Compare.h"
#include "platform/ui/Screen.h"
#include "views/SplitRow.h"
#include "views/TileMenuRow.h"

namespace ui = platform::ui;
using platform::gfx::Rect;

namespace {

// A rectangle as the platform writes it: "{{x, y}, {w, h}}".
std::string rectText(const Rect& r) {
    // %g writes at most 13 characters for a double, as in "-1.23457e-308". Four of them, 12
    // characters of punctuation and the terminator come to 65, well within the buffer.
    char text[160];
    std::snprintf(text, sizeof text, "{{%g, %g}, {%g, %g}}", r.minX(), r.minY(), r.width(), r.height());
    return text;
}

} // namespace

// Creates the item and an empty menu; the rows are made by menuNeedsUpdate. The callbacks hold the
// delegate weakly because it owns both the menu and the item, and a strong capture would keep all
// of them alive in a cycle.
void TileAppDelegate::setUpStatusItem() {
    auto item = ui::StatusItem::make(ui::StatusItem::squareLength);
    std::weak_ptr<TileAppDelegate> weak = weak_from_this();
    statusMenu = ui::Menu::make();
    statusMenu->setNeedsUpdate([weak](ui::Menu& menu) {
        if (auto self = weak.lock()) self->menuNeedsUpdate(menu);
    });
    if (auto* button = item->button()) {
        button->setImage(
            ui::SymbolImage::named("pin.fill", "Tovira", 13, platform::gfx::SymbolWeight::regular));
        button->setImageTemplate(true);
        button->setAction([weak] {
            if (auto self = weak.lock()) self->openStatusMenu();
        });
        button->sendActionOn(ui::leftMouseDownMask | ui::rightMouseDownMask);
    }
    item->setAutosaveName("ToviraTileStatus");
    item->setVisible(true);
    statusItem = std::move(item);

    // A single log entry two seconds after set-up tells whether the icon really got a place in the
    // menu bar. The timer holds the item weakly; if the item, its button or its window is missing,
    // a default Rect is logged instead of a frame.
    std::weak_ptr<ui::StatusItem> weakItem = statusItem;
    platform::RunLoop::main().addTimer(2, false, [weakItem] {
        auto shown = weakItem.lock();
        auto* button = shown ? shown->button() : nullptr;
        const auto window = button ? button->windowFrame() : std::nullopt;
        const auto screen = ui::Screens::main();
        tileLog.log("status item: visible=%{bool,public}d frame=%{public}s screen=%{public}s",
                    shown && shown->isVisible(), rectText(window.value_or(Rect())),
                    rectText(screen ? screen->frame : Rect()));
    });
}

// Places the menu with the stored nudge and schedules a measurement of where it really landed. The
// new value goes to the defaults and is read by the next opening; the menu now on screen is not
// moved. Without a button, a window or bounds on the screen, nothing opens.
void TileAppDelegate::openStatusMenu() {
    store.capture("menu_bar_icon_clicked", nlohmann::json::object());
    auto* button = statusItem ? statusItem->button() : nullptr;
    if (!statusMenu || !button || !button->windowFrame()) return;
    const auto pinFrame = button->boundsOnScreen();
    if (!pinFrame) return;
    const Rect pin = *pinFrame;
    const double nudge = defaults_.getDouble(menuNudgeKey).value_or(0);

    // Measured once the menu is on screen; the timer fires inside the menu's tracking.
    std::weak_ptr<ui::Menu> weakMenu = statusMenu;
    platform::Defaults* defaults = &defaults_;
    // The timer has to be added before popUp and in the common modes: a default-mode timer pauses
    // while a menu is tracked, and the rows could not be measured once the menu had closed.
    platform::RunLoop::main().addTimer(
        calibrationDelay, false,
        [weakMenu, nudge, pin, defaults] {
            auto menu = weakMenu.lock();
            if (!menu) return;
            const auto& items = menu->items();
            const auto first =
                std::find_if(items.begin(), items.end(), [](const auto& i) { return i->view(); });
            if (first == items.end()) return;
            const auto frame = (*first)->viewFrameOnScreen();
            if (!frame) return;
            const double eye = frame->minX() + TileMenuRow::eyeCenter;
            const double pinX = pin.midX();
            // The correction starts from the nudge this opening was placed with, not from whatever
            // the defaults hold by now, because the measured eye position already contains that
            // nudge.
            const double corrected = MenuPlacement::nudge(nudge, eye, pinX);
            defaults->setDouble(menuNudgeKey, corrected);
            tileLog.log("menu: eye centre %{public}f, pin centre %{public}f, nudge now %{public}f", eye, pinX,
                        corrected);
        },
        platform::Mode::Common);

    button->highlight(true);
    // The x coordinate puts the eye under the middle of the icon, and the y coordinate lies one
    // point beyond the icon's minY edge. The highlight is switched on before the call and off
    // after it.
    statusMenu->popUp(nullptr,
                      {MenuPlacement::left(pin.midX(), TileMenuRow::eyeCenter, nudge), pin.minY() - 1});
    button->highlight(false);
}

// Rebuilds the whole menu from the store. Contexts are refreshed before any row is made. The order
// after that matters too: tile rows first, then their width is measured, then the footer is fitted
// to it.
void TileAppDelegate::menuNeedsUpdate(ui::Menu& menu) {
    menu.removeAllItems();
    store.refreshContexts();

    // The menu owns its items, and they own the views with these closures, so menu and item are
    // captured weakly to avoid a cycle. The store is a plain pointer because it is a member of the
    // delegate.
    std::weak_ptr<ui::Menu> weakMenu = menu.weak_from_this();
    TileStore* const tiles = &store;
    for (const Tile& tile : menuOrder(store.tiles.get())) {
        auto item = ui::MenuItem::make("");
        std::weak_ptr<ui::MenuItem> weakItem = item;
        TileMenuRow row{tile.id, tiles,
                        [weakMenu] {
                            if (auto open = weakMenu.lock()) open->cancelTracking();
                        },
                        [weakMenu, weakItem] {
                            // The row's item may have left the menu already, for instance through
                            // a rebuild, so it is removed only if the menu still contains it.
                            auto open = weakMenu.lock();
                            auto gone = weakItem.lock();
                            if (open && gone && open->contains(gone)) open->removeItem(gone);
                        },
                        [tiles](const TileID& id) { tiles->remove(id); }};
        item->setView(std::make_shared<MenuHostingView>(
            [row](ui::Locals& local) { return row.body(local); },
            platform::gfx::Size{TileMenuRow::width, TileMenuRow::height}, *measurer_));
        menu.addItem(item);
    }
    menu.addItem(ui::MenuItem::separator());

    std::weak_ptr<TileAppDelegate> weak = weak_from_this();
    auto footer = footerItems(
        [weak] {
            if (auto self = weak.lock()) self->store.add();
        },
        [weak] {
            if (auto self = weak.lock()) self->openRating();
        },
        [weak] {
            if (auto self = weak.lock(); self && self->quit) self->quit();
        });
    // The split row spans the menu: as wide as the widest row view.
    double widest = 0;
    // Runs before the footer is added, so the split row cannot influence its own width. With a
    // widest row of 240 and a natural width of 180 the split row gets 240; with no tiles `widest`
    // stays 0 and the natural width wins.
    for (const auto& item : menu.items())
        if (item->view()) widest = std::max(widest, item->view()->fittingSize().width);
    for (auto& item : footer) {
        if (auto split = std::dynamic_pointer_cast<SplitRow>(item->view()))
            split->setWidth(std::max(split->naturalWidth(), widest));
        menu.addItem(item);
    }
}

// Named tiles come first in localized order, and unnamed ones follow in the order the store has
// them. For example, unnamed X, "b", unnamed Y, "a" becomes "a", "b", X, Y. Two unnamed tiles
// compare as equal, which the stable sort needs to keep their order.
std::vector<Tile> TileAppDelegate::menuOrder(std::vector<Tile> tiles) {
    std::stable_sort(tiles.begin(), tiles.end(), [](const Tile& a, const Tile& b) {
        const auto an = a.name(), bn = b.name();
        if (an.has_value() != bn.has_value()) return an.has_value();
        if (!an) return false;
        return platform::text::localizedStandardCompare(*an, *bn) < 0;
    });
    return tiles;
}

// `quit` serves two items: the split row gets it as a copy, and only the hidden item below may
// move it. Moving it earlier would leave the later user with an empty function.
std::vector<std::shared_ptr<ui::MenuItem>> TileAppDelegate::footerItems(std::function<void()> add,
                                                                        std::function<void()> rate,
                                                                        std::function<void()> quit) {
    std::vector<std::shared_ptr<ui::MenuItem>> items;
    items.push_back(MenuAction("New pin group", "n", std::move(add)).item());
    items.push_back(ui::MenuItem::separator());
    auto split = ui::MenuItem::make("");
    auto row = std::make_shared<SplitRow>("Rate Tovira", "Quit", std::move(rate), quit, *measurer_);
    row->setItem(split);
    split->setView(row);
    items.push_back(split);
    // The split row is given no shortcut for its Quit half, so this invisible item carries the "q"
    // key. It must be allowed to answer its key while hidden, or the shortcut would do nothing.
    auto hidden = MenuAction("Quit Tovira", "q", std::move(quit)).item();
    hidden->setHidden(true);
    hidden->setAllowsKeyEquivalentWhenHidden(true);
    items.push_back(hidden);
    return items;
}

// The "rate" call to the store is made even when no address is set; in that case nothing opens.
void TileAppDelegate::openRating() {
    store.ui("rate");
    if (rateURL && !rateURL->empty()) platform::Workspace::openURL(*rateURL);
}
