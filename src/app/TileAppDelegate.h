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
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/Analytics.h"
#include "app/TilePanel.h"
#include "app/Updater.h"
#include "delivery/KeyTap.h"
#include "platform/defaults.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/HotKey.h"
#include "platform/ui/Notifications.h"
#include "platform/ui/StatusItem.h"
#include "platform/ui/TextMeasure.h"
#include "platform/UUID.h"
#include "platform/workspace.h"
#include "store/TileStore.h"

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
    // tiles). Usage events go to `analytics`, the application's recorder when none.
    // Made through `make`, so that callbacks can hold the delegate weakly.
    static std::shared_ptr<TileAppDelegate>
    make(platform::Defaults& defaults = platform::Defaults::standard(),
         Analytics::Recorder* analytics = nullptr);
    ~TileAppDelegate();
    TileAppDelegate(const TileAppDelegate&) = delete;
    TileAppDelegate& operator=(const TileAppDelegate&) = delete;

    // The running delegate: empty until launching has finished, never cleared afterwards
    // (it answers empty once that delegate is gone).
    static std::shared_ptr<TileAppDelegate> shared();

    // The start-up wiring, once; a second call does nothing.
    void applicationDidFinishLaunching();
    // Records the quit event (sent by the next launch) and nothing else.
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
    // The clickable strip of every visible tile, in screen coordinates.
    std::map<TileID, platform::gfx::Rect> tileRects() const;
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

    // --- login item and updates (app/LoginItem.cpp, app/Updater.cpp) ---------------------------
    // The application's updater: made with the delegate's analytics and started at launch.
    std::unique_ptr<Updater> updater;

  private:
    TileAppDelegate(platform::Defaults& defaults, Analytics::Recorder* analytics);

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
};
