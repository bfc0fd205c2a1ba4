#pragma once
// A launched application shell over the simulated Terminal (a Claude chat tab in front) and
// three plain applications with one window each, "Notes", "Other" and "Codex" (the last one
// carries the Codex bundle identifier). `pinAll` puts them into one tile; the pointer rests
// away from the tiles until a test moves it.

#include "support/AppDelegateTest.h"

#include <memory>
#include <string>

class ShellDesktopTest : public AppDelegateTest {
  protected:
    void SetUp() override {
        AppDelegateTest::SetUp();
        loadDesktop("terminal.json");
        desktop->setPointer({20, 880});
        chat = Place::current(true);
        ASSERT_TRUE(chat);
        ASSERT_TRUE(chat->tab);
        terminalPid = chat->pid;
        notesPid = plainApp("Notes", "com.example.Notes");
        otherPid = plainApp("Other", "com.example.Other");
        codexPid = plainApp("Codex", "com.openai.codex");
        desktop->activate(terminalPid);
    }

    // An application whose one window "<name>.window" (titled "<name> window") holds a focused
    // text area "<name>.input".
    platform::Pid plainApp(const std::string& name, const std::string& bundleID) {
        platform::sim::AppDescription app;
        app.bundleID = bundleID;
        app.name = name;
        app.focused = name + ".input";
        app.windows.push_back(platform::sim::node("AXWindow")
                                  .id(name + ".window")
                                  .title(name + " window")
                                  .frame(300, 200, 600, 400)
                                  .child(platform::sim::node("AXTextArea").id(name + ".input")));
        return desktop->addApp(std::move(app));
    }
    Place placeOf(platform::Pid pid, const std::string& name, const std::string& bundleID) {
        return Place(pid, name, bundleID, {}, element(name + ".window"), name + " window");
    }

    // Launches the shell and makes its one tile: the Terminal chat, Notes as the result, then
    // Other and the Codex chat "Fix tests" as further places. Returns the tile's id.
    platform::UUID pinAll() {
        launch();
        Tile tile = delegate->store.fresh();
        tile.chat = *chat;
        tile.result = placeOf(notesPid, "Notes", "com.example.Notes");
        Place codex = placeOf(codexPid, "Codex", "com.openai.codex");
        codex.tab = "Fix tests";
        tile.more = {placeOf(otherPid, "Other", "com.example.Other"), codex};
        delegate->store.tiles.set({tile});
        delegate->store.changed();
        loop().advance(0.01);
        return tile.id;
    }

    // The pointer on the middle of the tile's clickable strip.
    void pointAtTile(const platform::UUID& id) {
        const auto rect = delegate->tileRects().at(id);
        pointAt(rect.midX(), rect.midY());
    }
    void pointAway() { desktop->setPointer({20, 880}); }

    const Tile& tile() const { return delegate->store.tiles->front(); }

    std::optional<Place> chat;
    platform::Pid terminalPid = 0, notesPid = 0, otherPid = 0, codexPid = 0;
};
