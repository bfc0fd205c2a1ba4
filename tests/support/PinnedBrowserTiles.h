#pragma once
// A desktop of pinned tiles for the refresh benchmarks: a browser whose one window holds a strip
// of `count` tabs ("Page 0", "Page 1", ...), and three plain applications per tile. Tile i pins
// tab i as its chat, one application's window as its result and two more as further places.
// Every application answers at `callCost` seconds a call.

#include <string>
#include <vector>

#include "places/Place.h"
#include "places/Tile.h"
#include "platform/sim/Desktop.h"

struct PinnedBrowserTiles {
    std::vector<Tile> tiles;
    // The browser first, then the plain applications in the order they were added.
    std::vector<platform::Pid> pids;
    platform::Pid browser = 0;
};

// `closeButtons`: every tab carries its close button, as a real strip does.
inline PinnedBrowserTiles pinBrowserTiles(platform::sim::Desktop& desktop, int count, double callCost,
                                          bool closeButtons) {
    namespace sim = platform::sim;
    PinnedBrowserTiles made;

    sim::AppDescription browser;
    browser.bundleID = "com.google.Chrome";
    browser.name = "Google Chrome";
    browser.callCost = callCost;
    auto strip = sim::node("AXTabGroup").id("strip").frame(80, 33, 1400, 40);
    for (int i = 0; i < count; ++i) {
        auto tab = sim::node("AXRadioButton")
                       .id("tab." + std::to_string(i))
                       .title("Page " + std::to_string(i))
                       .frame(80 + 130.0 * i, 38, 120, 34);
        if (closeButtons)
            tab.child(sim::node("AXButton").description("Close").frame(180 + 130.0 * i, 47, 16, 16));
        strip.child(tab);
    }
    browser.windows.push_back(sim::node("AXWindow")
                                  .id("browser.window")
                                  .title("Page 0 - Google Chrome")
                                  .frame(0, 0, 1500, 900)
                                  .child(strip));
    made.browser = desktop.addApp(browser);
    made.pids.push_back(made.browser);

    auto window = [&](const std::string& name) {
        sim::AppDescription app;
        app.bundleID = "com.example." + name;
        app.name = name;
        app.callCost = callCost;
        app.windows.push_back(sim::node("AXWindow").id(name + ".window").title(name).frame(0, 0, 800, 600));
        const auto pid = desktop.addApp(app);
        made.pids.push_back(pid);
        return Place(pid, name, app.bundleID, {}, desktop.element(name + ".window"), name);
    };
    for (int i = 0; i < count; ++i) {
        Tile tile;
        Place chat(made.browser, "Google Chrome", std::string("com.google.Chrome"), {},
                   desktop.element("browser.window"), "Page 0 - Google Chrome");
        chat.tab = "Page " + std::to_string(i);
        chat.tabElement = desktop.element("tab." + std::to_string(i));
        tile.chat = chat;
        const std::string n = std::to_string(i);
        tile.result = window("Result" + n);
        tile.more = {window("More" + n + "a"), window("More" + n + "b")};
        made.tiles.push_back(std::move(tile));
    }
    return made;
}
