// From pinning to a restart: places captured on a desktop of typical applications are kept in
// tiles, written as the stored tile list, and after the desktop comes back with new processes
// and new elements every saved place is bound to its live window, tab and input again.

#include "places/Place.h"
#include "places/SavedPlace.h"
#include "places/Tile.h"

#include "chat/Kimi.h"
#include "platform/sim/Desktop.h"
#include "support/PlaceDesktopTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::ax::Element;
using platform::sim::Desktop;

const std::vector<std::string> fixtures = {"chromium.json",  "terminal.json", "messenger.json",
                                           "assistant.json", "safari.json",   "kimi.json"};

nlohmann::json readFixture(const std::string& name) {
    std::ifstream in(std::string(TOVIRA_FIXTURES) + "/desktops/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
}

void collectKeys(const nlohmann::json& node, std::vector<std::string>& keys) {
    if (node.is_object()) {
        if (auto id = node.find("id"); id != node.end() && id->is_string()) keys.push_back(*id);
        for (const auto& [name, value] : node.items())
            collectKeys(value, keys);
    } else if (node.is_array()) {
        for (const auto& value : node)
            collectKeys(value, keys);
    }
}

// A copy of a window as it looked earlier: every key, title and address changed, so that no
// rule but the loosest can take it for the window it copies.
nlohmann::json stale(nlohmann::json node) {
    if (node.is_object()) {
        for (auto& [name, value] : node.items()) {
            if ((name == "id" || name == "title" || name == "value" || name == "AXDocument") &&
                value.is_string())
                value = value.get<std::string>() + " (old)";
            else if (name == "url" && value.is_string())
                value = value.get<std::string>() + "-old";
            else
                value = stale(value);
        }
    } else if (node.is_array()) {
        for (auto& value : node)
            value = stale(value);
    }
    return node;
}

// All fixture applications on one desktop, their process identifiers moved by `pidShift`; with
// `decoys`, each application lists a stale copy of its window before the window itself.
nlohmann::json mergedDesktop(int pidShift, bool decoys = false) {
    nlohmann::json merged = {{"description", "typical applications side by side"},
                             {"applications", nlohmann::json::array()}};
    for (const auto& name : fixtures) {
        const nlohmann::json fixture = readFixture(name);
        for (auto app : fixture.at("applications")) {
            app["pid"] = app["pid"].get<int>() + pidShift;
            if (decoys) app["windows"].insert(app["windows"].begin(), stale(app["windows"][0]));
            merged["applications"].push_back(std::move(app));
        }
    }
    return merged;
}

class PlaceFindRestartTest : public PlaceDesktopTest {
  protected:
    void SetUp() override {
        PlaceDesktopTest::SetUp();
        collectKeys(mergedDesktop(0, true), keys);
    }

    void start(int pidShift, bool decoys = false) {
        forgetPlaceState();
        desktop = Desktop::fromJSON(mergedDesktop(pidShift, decoys).dump());
        ASSERT_TRUE(desktop);
        Desktop::install(desktop);
    }

    using PlaceDesktopTest::keyOf;
    std::string keyOf(const std::optional<Element>& e) const { return keyOf(e, keys); }

    // The place the application shows in front, pinned with its tab.
    Place capture(platform::Pid pid) {
        desktop->activate(pid);
        auto app = platform::RunningApplication::withProcessIdentifier(pid);
        EXPECT_TRUE(app);
        // An Electron-style tree opens on the first capture, which sets the switch.
        auto place = Place::current(true, app);
        if (place && !place->field) place = Place::current(true, app);
        EXPECT_TRUE(place) << pid;
        return *place;
    }

    std::vector<std::string> keys;
};

// What a place pointed at before the restart, by element keys.
struct Pinned {
    platform::Pid pid;
    std::string window, tabElement, field;
    std::optional<std::string> tab;
};

TEST_F(PlaceFindRestartTest, SavedTilesFindTheirWindowsAgainAfterARestart) {
    start(0);
    // Chrome, Terminal, Slack, Claude, Safari, Kimi (the fixtures' process identifiers).
    const std::vector<platform::Pid> pids = {501, 503, 504, 505, 502, 512};
    std::map<platform::Pid, Place> captured;
    std::map<platform::Pid, Pinned> before;
    for (auto pid : pids) {
        SCOPED_TRACE(pid);
        Place place = capture(pid);
        before[pid] = {pid, keyOf(place.window), keyOf(place.tabElement), keyOf(place.field), place.tab};
        ASSERT_NE(before[pid].window, "?");
        captured.emplace(pid, std::move(place));
    }

    // Three tiles: a terminal chat with a browser result and a further Safari page; a Slack chat
    // with the Claude app; a Kimi task alone.
    Tile first(platform::UUID::make(), captured.at(503), captured.at(501));
    first.more = {captured.at(502)};
    Tile second(platform::UUID::make(), captured.at(504));
    second.more = {captured.at(505)};
    second.customName = "Team";
    Tile third(platform::UUID::make(), captured.at(512));
    const std::vector<Tile> tiles = {first, second, third};

    std::vector<SavedTile> saving;
    for (const auto& tile : tiles) {
        SavedTile saved(tile.id, std::string(tile.outline.rawValue()), tile.chat->saved(),
                        tile.result ? tile.result->saved() : std::nullopt, tile.customName);
        std::vector<SavedPlace> more;
        for (const auto& place : tile.more)
            more.push_back(*place.saved());
        saved.more = more;
        saving.push_back(std::move(saved));
    }
    const std::string stored = SavedTile::encodeList(saving);

    // The restart: every application is a new process with new elements, and lists a stale
    // window before the one it showed.
    constexpr int shift = 1000;
    start(shift, true);
    ASSERT_TRUE(desktop->find("chrome.window (old)"));
    ASSERT_FALSE(desktop->element("chrome.window") == captured.at(501).window);

    const auto reading = SavedTile::decodeList(stored);
    ASSERT_TRUE(reading.complete());
    ASSERT_EQ(reading.tiles.size(), tiles.size());

    const auto expectBound = [&](const std::optional<Place>& bound, platform::Pid oldPid, bool withField) {
        SCOPED_TRACE(oldPid);
        ASSERT_TRUE(bound);
        const Pinned& was = before.at(oldPid);
        EXPECT_EQ(bound->pid, oldPid + shift);
        EXPECT_EQ(keyOf(bound->window), was.window);
        EXPECT_EQ(bound->tab, was.tab);
        // Kimi keeps its task by name only; every other tab is found again as an element.
        EXPECT_EQ(keyOf(bound->tabElement), oldPid == 512 ? "" : was.tabElement);
        if (withField && oldPid != 512) {
            EXPECT_NE(keyOf(bound->field), "");
            EXPECT_EQ(keyOf(bound->field), was.field);
        } else {
            EXPECT_FALSE(bound->field);
        }
        EXPECT_TRUE(bound->shownVerified);
    };

    std::vector<Tile> restored;
    for (std::size_t i = 0; i < reading.tiles.size(); ++i) {
        const SavedTile& saved = reading.tiles[i];
        const Tile& original = tiles[i];
        Tile tile(saved.id);
        tile.customName = saved.name;
        ASSERT_TRUE(saved.chat);
        tile.chat = Place::find(*saved.chat, true);
        expectBound(tile.chat, original.chat->pid, true);
        if (saved.result) {
            tile.result = Place::find(*saved.result, false);
            expectBound(tile.result, original.result->pid, false);
        }
        for (std::size_t m = 0; m < saved.more.value_or(std::vector<SavedPlace>{}).size(); ++m) {
            auto bound = Place::find((*saved.more)[m], false);
            expectBound(bound, original.more[m].pid, false);
            if (bound) tile.more.push_back(*bound);
        }
        EXPECT_EQ(tile.id, original.id);
        EXPECT_EQ(tile.name(), original.name());
        restored.push_back(std::move(tile));
    }

    // Pinning the windows again, once they are in front, finds them already owned by their tiles.
    Kimi::forgetSeen();
    for (const auto& [pid, was] : before) {
        desktop->focus(desktop->find(was.window)); // raises it
        if (!was.field.empty()) desktop->focus(desktop->find(was.field));
    }
    EXPECT_TRUE(restored[0].owns(capture(503 + shift)));
    EXPECT_TRUE(restored[0].owns(capture(501 + shift)));
    EXPECT_TRUE(restored[1].owns(capture(504 + shift)));
    EXPECT_TRUE(restored[2].owns(capture(512 + shift)));
    EXPECT_FALSE(restored[2].holds(capture(504 + shift)));
}

} // namespace
