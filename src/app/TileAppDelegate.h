#pragma once
// TileAppDelegate: the application's one delegate. It owns the long-lived
// objects of the shell (the tile store, the tile panels and their placement,
// the key tap, the hot key and the status item) and wires them together once
// launching has finished, in one fixed order (applicationDidFinishLaunching).
//
// Panels (app/TilePanels.cpp): one floating `TilePanel` per tile of the store,
// made, resized and removed by `syncPanels` after every structural change of
// the store, placed at the tile's stored origin ("tileOrigin.<UUID>") or
// beside the pointer, and brought back onto the screens when they change.
// Fades (app/PanelFades.cpp): showing and hiding a panel fades it, and the
// tiles hidden or shown together also slide 12 pt; a newer request always
// wins over an animation still running (`fading`, `turns`, `homes`).
//
// Main thread only. Callbacks handed to the store, the tap and the platform
// hold the delegate weakly; the timers and the access poll reach it through
// `shared()`.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/Analytics.h"
#include "app/ModifierTaps.h"
#include "app/TileKeys.h"
#include "app/TilePanel.h"
#include "app/Updater.h"
#include "ax/TabEvents.h"
#include "delivery/KeyTap.h"
#include "delivery/PasteRedirect.h"
#include "platform/defaults.h"
#include "platform/gfx/Geometry.h"
#include "platform/loop/Lifetime.h"
#include "platform/loop/Task.h"
#include "platform/ui/Event.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/HotKey.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Notifications.h"
#include "platform/ui/StatusItem.h"
#include "platform/ui/TextMeasure.h"
#include "platform/UUID.h"
#include "platform/workspace.h"
#include "store/TileStore.h"

class FirstClickHostingView;

class TileAppDelegate : public std::enable_shared_from_this<TileAppDelegate> {
  public:
    using TileID = platform::UUID;

    // The animation running on a panel: whether it fades out, and its turn.
    struct Fade {
        bool leaving = false;
        std::int64_t turn = 0;
        friend bool operator==(const Fade&, const Fade&) = default;
    };

    // Seconds between two looks at the Accessibility trust while it is missing.
    static constexpr double accessPollInterval = 2;
    // The user-defaults key prefix of the events sent once per installation.
    static constexpr std::string_view reportedPrefix = "reported.";

    // Creates the store over `defaults` (reading its settings and restoring the saved
    // tiles). Usage events go to `analytics`, the application's recorder when none. `seed`
    // fixes the store's random choices (see `TileStore`). Made through `make`, so that
    // callbacks can hold the delegate weakly.
    static std::shared_ptr<TileAppDelegate>
    make(platform::Defaults& defaults = platform::Defaults::standard(),
         Analytics::Recorder* analytics = nullptr, std::optional<std::uint64_t> seed = std::nullopt);
    ~TileAppDelegate();
    TileAppDelegate(const TileAppDelegate&) = delete;
    TileAppDelegate& operator=(const TileAppDelegate&) = delete;

    // The running delegate: empty until launching has finished, never cleared afterwards
    // (it answers empty once that delegate is gone).
    static std::shared_ptr<TileAppDelegate> shared();

    // The start-up wiring, once; a second call does nothing.
    void applicationDidFinishLaunching();
    // Records the quit event (sent by the next launch) and removes the dictation note this
    // run wrote.
    void applicationWillTerminate();
    // Sends the usage event `event` at most once per installation ("reported.<event>").
    void reportOnce(const std::string& event);
    // The access poll's body: reports "access_granted" once trust is seen, else looks again
    // in 2 s. Ends without the shared delegate.
    void reportAccess();

    // --- panels (app/TilePanels.cpp) ---------------------------------------------------------
    // Makes a panel for each new tile, resizes panels whose width changed and removes the
    // panels (and stored origins) of tiles that are gone; then shows and hides them.
    void syncPanels();
    // Gives every panel (but the carried one) the width its tile needs now, the left edge
    // kept, and pulls one that reaches past its screen's right edge back onto the screen.
    // Run by `syncPanels` and whenever the room a tile needs changes on its own.
    void fitPanels();
    // The clickable strip of every visible tile, in screen coordinates.
    std::map<TileID, platform::gfx::Rect> tileRects() const;
    // Calls `visit` with every panel and its tile, walking the list once (no copy and no search
    // per panel); a panel whose tile is gone comes with null.
    void eachPanel(const std::function<void(const TileID&, TilePanel&, const Tile*)>& visit) const;
    // The screens changed: every panel is brought back onto them.
    void screensChanged();
    // The panel of a tile's clickable strip that holds `point` (screen coordinates), if any.
    std::optional<TileID> tileAt(platform::gfx::Point point) const;

    // --- fades and slides (app/PanelFades.cpp) ------------------------------------------------
    // Starts the fades each panel needs after a sync: hidden tiles fade out, shown ones in.
    void showAndHide();
    // Fades one panel in or out, sliding 12 pt when asked.
    void fade(TilePanel& panel, const TileID& id, bool leaving, bool slide);

    // --- the owned objects, main thread only --------------------------------------------------
    TileStore store;
    std::optional<platform::ui::HotKeys::Ref> hotKey;
    KeyTap keyTap;
    std::map<TileID, std::shared_ptr<TilePanel>> panels;
    // The tile whose panel is being carried by the mouse (not resized meanwhile).
    std::optional<TileID> carried;
    std::map<TileID, Fade> fading;
    std::int64_t turns = 0;
    // The resting origins of panels that slide.
    std::map<TileID, platform::gfx::Point> homes;
    std::shared_ptr<platform::ui::StatusItem> statusItem;

    // The launch steps taken, in order, by name (for the launch log and its tests).
    std::vector<std::string> launchSteps;

    // --- monitors, refresh timers and gestures (app/Monitors.cpp, app/RefreshTimers.cpp,
    //     app/Gestures.cpp) -----------------------------------------------------------------------
    // The modifiers of the two double taps: Shift hides or shows all tiles, Command steps
    // through the windows of the tile under the pointer.
    static constexpr platform::events::Flags hideTapKey = platform::events::shiftFlag;
    static constexpr platform::events::Flags switchTapKey = platform::events::commandFlag;
    ModifierTaps hideTaps{hideTapKey};
    ModifierTaps switchTaps{switchTapKey};
    // Tab notifications of the pinned chats' applications, and the focus moves of the front one.
    TabEvents tabEvents;
    TabEvents frontEvents{TabEvents::frontNotes, &TabEvents::frontConcerns};
    // Ticks of the 3 s timer (all of them) and of the 0.5 s timer (those that did their work).
    std::int64_t closedTick = 0;
    std::int64_t frontTick = 0;
    // What the 3 s and 4 s passes read, handed from one to the other when they run in one moment
    // (every 12 s).
    Tabs::MomentMemo passMemo;
    // The one pending debounce of each kind.
    std::optional<platform::Task<>> tabCheck;
    std::optional<platform::Task<>> frontCheck;

    // The display is awake, the left button is up and the pointer rests on no tile's strip.
    bool heavyChecksRun() const;
    // Observes exactly the front application other than this one.
    void listenToFront();
    // The front debounce: one `followFront` 0.15 s after the first of a burst.
    void frontChanged();
    // A tab notification of `pid`: told to the store at once, and one closed check 0.15 s
    // after the first of a burst.
    void tabsChanged(platform::Pid pid);
    // Every tile panel's hosting view renews its tracking of the pointer.
    void refreshTracking();
    // Feeds a flags-changed event to both double-tap trackers and acts on a double tap.
    void noteTap(const platform::ui::Event& event);
    // Spoils both double taps (every Command key-down the key tap sees).
    void tapSpoiled();
    // An event's time as a point in time for the double taps.
    static double tapTime(const platform::ui::Event& event) { return event.timestamp; }
    // --- applications that quit (app/AppTerminated.cpp) -------------------------------------------
    // Every application that terminates, whether or not a tile holds a place of it, is handed to
    // the store's `appQuit`.
    void appTerminated(const platform::RunningApplication& app);

    // --- picture preview (app/PicturePreviewPanel.cpp) ---------------------------------------------
    // Opens the preview of the tile's queued pictures, centred on the tile's screen and growing out
    // of a small square beside the tile; closes it instead when it shows that tile already. A
    // preview of another tile goes at once. Nothing opens for a tile without pictures or panel.
    void showImages(const TileID& of);
    // Closes the preview: its monitors go, and the panel shrinks back into its square (or goes at
    // once when not `animated`).
    void closeImages(bool animated = true);

    // The side of the square beside the tile the preview grows from, and its inset from the tile
    // panel's right and bottom edges.
    static constexpr double previewCornerSide = 24;
    static constexpr double previewCornerInset = 40;
    static constexpr double previewOpenDuration = 0.22;
    static constexpr double previewCloseDuration = 0.18;
    // The alpha the preview starts growing at.
    static constexpr double previewStartAlpha = 0.3;

    // The open preview panel, the global monitors that close it, the tile it shows, and the square
    // it grows from and shrinks back into (screen coordinates).
    std::shared_ptr<platform::ui::Panel> previewPanel;
    std::vector<platform::ui::EventMonitor::Token> previewMonitors;
    std::optional<TileID> previewTile;
    std::optional<platform::gfx::Rect> previewCorner;

    // --- keys over a tile and the inline rename (app/TileKeys.cpp, app/InlineRename.cpp) ---
    // Starts editing a tile's name in its title line: the panel may become key and takes the
    // keyboard until the edit ends, and the application in front now gets it back then. A
    // rename still open on another tile ends first, keeping what was typed. Nothing for a
    // tile without a panel or one being renamed already.
    void beginRename(const TileID& id);
    // The end of a rename (the store's `onEditingEnded`): the panel gives the keyboard up and
    // the application in front at the start is activated again.
    void renameEnded(const TileID& id);

    // The paste road's state (repeat filter, the last paste taken, the pointer and rename
    // hooks) and what the keys handed over by the tap do.
    PasteRedirect redirect;
    TileKeys keys{redirect, store};
    // The application in front when the rename started; none outside a rename.
    std::optional<platform::RunningApplication> frontBeforeRename;
    // The observer that ends the rename when the panel stops being key, with its panel;
    // none outside a rename.
    struct ResignObserver {
        std::weak_ptr<TilePanel> panel;
        platform::ui::ObserverToken token = 0;
    };
    std::optional<ResignObserver> resignObserver;
    // Watches the tiles during a rename: a tile removed while its name is edited ends it.
    platform::Subscription renameWatch;
    // --- menus (app/TileContextMenu.cpp, app/StatusMenu.cpp) ---------------------------------
    // The right mouse press on a tile's panel: shows the tile's context menu (built afresh from
    // the tile) at the press and returns when it closes. Nothing for a tile that has gone.
    void rightMouseDown(const TileID& id, const platform::ui::Event& event, platform::ui::Panel& panel);
    // The context menu of a tile as it is now: glyph picker, colour row, unpin rows, renaming,
    // the two settings and the pin-group commands.
    std::shared_ptr<platform::ui::Menu> contextMenu(const Tile& tile);
    // Ends the application (the menus' "Quit"); the Application sets it.
    std::function<void()> quit;

    // The status item's action (on left and right mouse-down): records "menu_bar_icon_clicked"
    // and pops the status menu up with the first row's eye under the icon.
    void openStatusMenu();
    // Rebuilds the status menu's items before it shows.
    void menuNeedsUpdate(platform::ui::Menu& menu);
    // The order of the status menu's tile rows: named tiles by their names, then the rest,
    // each group in store order.
    static std::vector<Tile> menuOrder(std::vector<Tile> tiles);
    // The footer: "New pin group", a separator, the "Rate Tovira" | "Quit" row and the hidden
    // Command-Q item.
    std::vector<std::shared_ptr<platform::ui::MenuItem>>
    footerItems(std::function<void()> add, std::function<void()> rate, std::function<void()> quit);
    // "Rate Tovira": records "rate" and opens `rateURL` when one is set.
    void openRating();
    std::shared_ptr<platform::ui::Menu> statusMenu;
    // The store page the "Rate Tovira" half opens; none opens nothing.
    std::optional<std::string> rateURL;
    // The user-defaults key of the status menu's learned horizontal correction.
    static constexpr std::string_view menuNudgeKey = "menuNudge";
    // How long after popping the status menu up its placement is measured, in seconds.
    static constexpr double calibrationDelay = 0.15;

    // --- mouse over tiles (app/TileMouse.cpp, app/TileDrags.cpp) ------------------------------
    // The mouse model of a tile panel; none for a panel that shows something else.
    static FirstClickHostingView* hostingView(const platform::ui::Panel& panel);

    // --- login item and updates (app/LoginItem.cpp, app/Updater.cpp) ---------------------------
    // The application's updater: made with the delegate's analytics and started at launch.
    std::unique_ptr<Updater> updater;

  private:
    TileAppDelegate(platform::Defaults& defaults, Analytics::Recorder* analytics,
                    std::optional<std::uint64_t> seed);

    void step(const char* name);
    void startAccessPoll();
    void setUpStatusItem();
    void registerHotKey();
    void startKeyTap();

    std::shared_ptr<TilePanel> makePanel(const TileID& id);
    platform::gfx::Point origin(const TileID& id, platform::gfx::Size size) const;
    // The width a tile's panel needs now.
    double panelWidthFor(const std::optional<Tile>& tile) const;

    platform::Defaults& defaults_;
    Analytics::Recorder* analytics_;
    std::unique_ptr<platform::ui::TextMeasurer> measurer_;
    bool launched_ = false;
    platform::ui::ObserverToken screenObserver_ = 0;

    // --- monitors, refresh timers and gestures (private) ------------------------------------
    void installMonitors();
    void observeActivation();
    void startTimers();
    // The bodies of the second global mouse-down monitor and of the activation observer.
    void clickedElsewhere(const platform::ui::Event& event);
    void applicationActivated(const std::optional<platform::RunningApplication>& app);
    // The bodies of the four refresh timers.
    void frontTimerFired();
    void closedTimerFired();
    void titlesTimerFired();
    void contextsTimerFired();
    // The display is awake and the left button is up.
    static bool checksRunNow();
    // What was installed, removed when the delegate goes (the application's lasts until exit).
    struct Installed {
        std::vector<std::uint64_t> monitors;
        std::optional<std::uint64_t> activation;
        std::vector<std::uint64_t> timers;
        Installed() = default;
        Installed(const Installed&) = delete;
        Installed& operator=(const Installed&) = delete;
        ~Installed();
    };
    Installed installed_;
    // --- applications that quit (private) ----------------------------------------------------------
    // Subscribes `appTerminated` to the workspace's did-terminate notification.
    void watchQuits();
    // Holds the subscription; letting it go (with the delegate) removes the observer.
    std::shared_ptr<void> quitObserver_;

    // The delegate's liveness token: its tasks ask it after each wait and end quietly once the
    // delegate is gone (platform/loop/Task.h). Last, so it goes first.
    platform::Lifetime life_;
};
