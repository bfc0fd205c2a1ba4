#pragma once
// A test of the application shell on a fresh simulated desktop: the delegate over in-memory
// user defaults with its own analytics recorder (nothing sent), a private temporary folder,
// the log captured, and helpers for the panels on the simulated screen.

#include "analytics/Analytics.h"
#include "app/TileAppDelegate.h"
#include "platform/defaults.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/sim/Shell.h"
#include "platform/ui/Screen.h"
#include "support/PlaceDesktopTest.h"
#include "support/ScopedEnv.h"
#include "support/TestFolder.h"

#include <memory>
#include <string>
#include <vector>

class AppDelegateTest : public PlaceDesktopTest {
  protected:
    void SetUp() override {
        PlaceDesktopTest::SetUp();
        folder = freshTestFolder("app");
        std::filesystem::create_directories(folder / "tmp");
        platform::files::setTemporaryForTesting(folder / "tmp");
    }
    void TearDown() override {
        delegate.reset();
        recorder.reset();
        platform::files::setTemporaryForTesting(std::nullopt);
        PlaceDesktopTest::TearDown();
    }

    // A new delegate (and recorder) over the test's defaults, as a new process would make
    // them; not launched.
    TileAppDelegate& make() {
        delegate.reset();
        recorder.reset();
        defaults.restart();
        recorder = std::make_unique<Analytics::Recorder>(Analytics::Settings{}, &defaults,
                                                         HangWatch::Ticks::byCaller);
        delegate = TileAppDelegate::make(defaults, recorder.get());
        // The dictation note goes to the test's folder, never to a real run's in /tmp.
        delegate->store.noteFolder = folder / "tmp";
        return *delegate;
    }
    // A new delegate that has finished launching.
    TileAppDelegate& launch() {
        make().applicationDidFinishLaunching();
        loop().drain();
        return *delegate;
    }

    platform::sim::Shell& shell() { return desktop->shell(); }
    // Puts the pointer at a screen point (origin bottom-left, y up).
    void pointAt(double x, double y) { desktop->setPointer(platform::ui::Screens::toGlobal({x, y})); }

    // Adds a tile to the store the way the store's own actions do; returns its id.
    platform::UUID addTile(bool hidden = false) {
        Tile tile = delegate->store.fresh();
        tile.hidden = hidden;
        const auto id = tile.id;
        delegate->store.tiles.modify([&](std::vector<Tile>& all) { all.push_back(tile); });
        delegate->store.changed();
        return id;
    }
    void removeTile(const platform::UUID& id) {
        delegate->store.tiles.modify(
            [&](std::vector<Tile>& all) { std::erase_if(all, [&](const Tile& t) { return t.id == id; }); });
        delegate->store.changed();
    }
    void setHidden(const platform::UUID& id, bool hidden, bool slide = false) {
        if (slide) delegate->store.slides.insert(id);
        delegate->store.changeTile(id, [&](Tile& t) { t.hidden = hidden; });
        delegate->store.changed();
    }
    TilePanel& panelOf(const platform::UUID& id) { return *delegate->panels.at(id); }
    platform::UUID firstTile() const { return delegate->store.tiles->front().id; }

    // How many usage events of this name are queued.
    int queued(const std::string& event) const {
        int n = 0;
        for (const auto& record : recorder->queue())
            if (record.value("event", "") == event) ++n;
        return n;
    }
    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& record : recorder->queue())
            names.push_back(record.value("event", ""));
        return names;
    }

    std::filesystem::path folder;
    platform::Defaults defaults;
    std::unique_ptr<Analytics::Recorder> recorder;
    std::shared_ptr<TileAppDelegate> delegate;
    platform::CapturedLog log;
};
