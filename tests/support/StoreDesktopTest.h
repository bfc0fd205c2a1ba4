#pragma once
// A tile-store test on a fresh simulated desktop: a store over in-memory user defaults, its own
// started analytics recorder, a private temporary folder (which also holds the dictation note),
// applications with one window each, and the log captured.

#include "analytics/Analytics.h"
#include "platform/defaults.h"
#include "platform/files.h"
#include "platform/log.h"
#include "store/TileStore.h"
#include "support/PlaceDesktopTest.h"
#include "support/ScopedEnv.h"
#include "support/TestFolder.h"

#include <memory>
#include <string>
#include <vector>

class StoreDesktopTest : public PlaceDesktopTest {
  protected:
    void SetUp() override {
        PlaceDesktopTest::SetUp();
        folder = freshTestFolder("store");
        std::filesystem::create_directories(folder / "tmp");
        platform::files::setTemporaryForTesting(folder / "tmp");
        recorder = std::make_unique<Analytics::Recorder>(Analytics::Settings{}, &analyticsDefaults,
                                                         HangWatch::Ticks::byCaller);
        Analytics::Launch launch;
        launch.appVersion = "1.0";
        launch.home = folder;
        launch.programPath = folder / "Tovira.app";
        launch.crashReports = folder / "DiagnosticReports";
        recorder->start(launch);
    }
    void TearDown() override {
        store.reset();
        recorder.reset();
        platform::files::setTemporaryForTesting(std::nullopt);
        PlaceDesktopTest::TearDown();
    }

    // A new store over the test's defaults (a relaunch keeps what they hold).
    TileStore& makeStore() {
        store.reset();
        store = std::make_unique<TileStore>(defaults);
        store->analytics = recorder.get();
        // The dictation note goes to the test's folder, never to a real run's in /tmp.
        store->noteFolder = folder / "tmp";
        return *store;
    }

    // An application "<name>" whose one window "<name>.window", titled "<name> window", holds a
    // text area "<name>.input" that has the keyboard focus (none with `withField` false).
    platform::Pid app(const std::string& name, bool withField = true) {
        platform::sim::AppDescription description;
        description.bundleID = "com.example." + name;
        description.name = name;
        auto window = platform::sim::node("AXWindow")
                          .id(name + ".window")
                          .title(name + " window")
                          .frame(0, 0, 800, 600);
        if (withField) {
            window.child(platform::sim::node("AXTextArea").id(name + ".input"));
            description.focused = name + ".input";
        } else {
            window.child(platform::sim::node("AXStaticText").value("text"));
        }
        description.windows.push_back(std::move(window));
        return desktop->addApp(std::move(description));
    }
    // An installed application "<name>" that does not run yet; launched, it makes its one window
    // "<name>.window", titled `title`, with a focused text area "<name>.input", `delay` seconds
    // later.
    void installApp(const std::string& name, const std::string& title, double delay) {
        platform::sim::AppDescription description;
        description.bundleID = "com.example." + name;
        description.name = name;
        description.bundleURL = "file:///Applications/" + name + ".app/";
        description.windowDelay = delay;
        description.focused = name + ".input";
        description.windows.push_back(platform::sim::node("AXWindow")
                                          .id(name + ".window")
                                          .title(title)
                                          .frame(0, 0, 800, 600)
                                          .child(platform::sim::node("AXTextArea").id(name + ".input")));
        desktop->addInstalledApp(std::move(description));
    }
    // The application's window as a place, read with it in front.
    Place placeOf(platform::Pid pid) {
        desktop->activate(pid);
        auto place = Place::current(false);
        EXPECT_TRUE(place);
        return *place;
    }
    // Brings forward an application without any window: there is no front place.
    void activateWindowless() {
        platform::sim::AppDescription bare;
        bare.bundleID = "com.example.Bare";
        bare.name = "Bare";
        desktop->activate(desktop->addApp(bare));
    }
    // A tile with these live places in its slots.
    static Tile tileWith(std::optional<Place> chat, std::optional<Place> result = std::nullopt,
                         std::vector<Place> more = {}) {
        Tile tile;
        tile.chat = std::move(chat);
        tile.result = std::move(result);
        tile.more = std::move(more);
        return tile;
    }
    const Tile& tileAt(std::size_t index) const { return store->tiles->at(index); }

    // The "how" of every "window_pinned" event recorded, in order.
    std::vector<std::string> pins() const {
        std::vector<std::string> out;
        for (const auto& record : recorder->queue())
            if (record.value("event", "") == "window_pinned")
                out.push_back(record["properties"].value("how", ""));
        return out;
    }
    bool recorded(const std::string& event, const std::string& key, const std::string& value) const {
        for (const auto& record : recorder->queue())
            if (record.value("event", "") == event && record["properties"].value(key, "") == value)
                return true;
        return false;
    }
    // The "tiles_toggled" events recorded, as "how:hidden".
    std::vector<std::string> toggles() const {
        std::vector<std::string> out;
        for (const auto& record : recorder->queue())
            if (record.value("event", "") == "tiles_toggled")
                out.push_back(record["properties"].value("how", "") + ":" +
                              (record["properties"].value("hidden", false) ? "true" : "false"));
        return out;
    }
    // How many "ui_action" events for `element` were recorded.
    int uiActions(const std::string& element) const {
        int count = 0;
        for (const auto& record : recorder->queue())
            if (record.value("event", "") == "ui_action" &&
                record["properties"].value("element", "") == element)
                ++count;
        return count;
    }

    std::filesystem::path folder;
    platform::Defaults defaults;
    platform::Defaults analyticsDefaults;
    std::unique_ptr<Analytics::Recorder> recorder;
    std::unique_ptr<TileStore> store;
    platform::CapturedLog log;
};
