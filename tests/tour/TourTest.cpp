// The tour of ToviraTile on the demo desktop, played in-process as `ToviraTile --tour` plays
// it: the built-in tour's end state, its pictures and index.html; bad scenarios and desktops
// end with status 2 and leave nothing behind; a second run with the same home restores the
// tiles of the first.

#include "app/DemoRun.h"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/defaults.h"
#include "platform/gfx/Image.h"
#include "support/ScopedEnv.h"
#include "support/TestFolder.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

class TourTest : public ::testing::Test {
  protected:
    void SetUp() override { folder = freshTestFolder("tour"); }

    DemoRun::Outcome run(std::optional<std::string> scenario = {}, std::optional<std::string> home = {},
                         std::optional<std::string> desktop = {}) {
        CommandLine::Options options;
        options.tour = true;
        options.out = (folder / "out").string();
        options.scenario = std::move(scenario);
        options.home = std::move(home);
        options.desktop = std::move(desktop);
        return DemoRun::tour(options);
    }

    std::string scenario(const std::string& name, const std::string& text) {
        const fs::path path = folder / name;
        writeFile(path, text);
        return path.string();
    }

    // The saved tiles of a home's user defaults.
    static nlohmann::json savedTiles(const fs::path& home) {
        platform::Defaults defaults(home / ".config/tovira/defaults.json");
        const auto saved = defaults.getData("savedTiles");
        return saved ? nlohmann::json::parse(*saved, nullptr, false) : nlohmann::json();
    }

    // Files of the folder that a tour leaves beside its output (none when it finished or failed cleanly).
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with(".out."))
                names.push_back(entry.path().filename());
        return names;
    }

    fs::path folder;
    ScopedEnv homeVariable{"HOME", nullptr};
    ScopedEnv configVariable{"XDG_CONFIG_HOME", nullptr};
};

} // namespace

TEST_F(TourTest, BuiltInTourEndsWithItsTilesPlacesLogLinesSavedTilesPicturesAndIndex) {
    const auto outcome = run();
    ASSERT_EQ(outcome.status, 0) << outcome.message;
    EXPECT_THAT(outcome.message, HasSubstr("open " + (folder / "out" / "index.html").string()));
    EXPECT_TRUE(leftovers().empty());

    // The pictures: one per shot, each the whole simulated screen (1440 × 900 points) at 2x.
    ASSERT_GE(outcome.tour.shots.size(), 4u);
    for (const auto& shot : outcome.tour.shots) {
        auto picture = platform::gfx::Image::read((folder / "out" / shot.file).string());
        ASSERT_TRUE(picture) << shot.file;
        EXPECT_EQ(picture->pixelWidth(), 2880);
        EXPECT_EQ(picture->pixelHeight(), 1800);
    }
    const std::string index = slurp(folder / "out" / "index.html");
    for (const auto& shot : outcome.tour.shots) {
        EXPECT_THAT(index, HasSubstr("<img src=\"" + shot.file + "\""));
    }
    EXPECT_THAT(index, HasSubstr("Control-Option-P pins the browser tab into the same tile"));
    EXPECT_TRUE(fs::exists(folder / "out" / "tour.log"));

    // The tiles and places the steps imply, also as saved: one tile renamed "Login fix" holding
    // the terminal's chat and the browser tab, shown again after double Shift.
    ASSERT_EQ(outcome.tiles.size(), 1u);
    EXPECT_EQ(outcome.tiles[0], "Login fix: Fix the login flow, Tovira design notes - Google Docs");
    const auto saved = savedTiles(folder / "out");
    ASSERT_TRUE(saved.is_array()) << slurp(folder / "out/.config/tovira/defaults.json");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].value("name", ""), "Login fix");
    EXPECT_FALSE(saved[0].value("hidden", true));
    EXPECT_EQ(saved[0]["chat"].value("bundleID", ""), "com.apple.Terminal");
    EXPECT_EQ(saved[0]["chat"].value("tab", ""), "Fix the login flow");
    EXPECT_EQ(saved[0]["result"].value("bundleID", ""), "com.google.Chrome");
    EXPECT_EQ(saved[0]["result"].value("url", ""), "https://docs.google.com/document/d/1tovira/edit");

    // The log lines of the steps, each under the shot it led to.
    auto loggedIn = [&](std::size_t shot, const std::string& text) {
        for (const auto& line : outcome.tour.shots.at(shot).log)
            if (line.find(text) != std::string::npos) return true;
        return false;
    };
    ASSERT_EQ(outcome.tour.shots.size(), 12u);
    EXPECT_TRUE(loggedIn(0, "start-up: 1 tile panels, status item shown"));
    EXPECT_TRUE(loggedIn(1, "click on tile"));
    EXPECT_TRUE(loggedIn(2, "context bar ready"));
    EXPECT_TRUE(loggedIn(2, "pin hotkey over a tile: Google Chrome pinned into it"));
    EXPECT_TRUE(loggedIn(3, "click on bubble 0: its window comes forward"));
    EXPECT_TRUE(loggedIn(4, "click on bubble 1: its window comes forward"));
    EXPECT_TRUE(loggedIn(5, "deliver to Terminal"));
    EXPECT_TRUE(loggedIn(5, "working: Fix the login flow [0]"));
    EXPECT_TRUE(loggedIn(10, "double ⇧: 1 tiles put away"));
    EXPECT_TRUE(loggedIn(11, "double ⇧: 1 tiles back"));
    // The menus open in their pictures, and only there.
    EXPECT_TRUE(outcome.tour.shots[7].menu.empty());
    EXPECT_THAT(outcome.tour.shots[8].menu, ::testing::Contains("Rename"));
    EXPECT_THAT(outcome.tour.shots[9].menu, ::testing::Contains("New pin group"));
    EXPECT_TRUE(outcome.tour.shots[10].menu.empty());
}

TEST_F(TourTest, SecondRunWithTheSameHomeRestoresTheTiles) {
    const std::string home = (folder / "home").string();
    const auto first = run(scenario("pin.json", R"([{"keys": "ctrl+opt+p"}, {"shot": "pinned"}])"), home);
    ASSERT_EQ(first.status, 0) << first.message;
    ASSERT_EQ(first.tiles.size(), 1u);
    EXPECT_THAT(first.tiles[0], HasSubstr("Fix the login flow"));
    const auto savedFirst = savedTiles(home);
    ASSERT_TRUE(savedFirst.is_array());

    const auto second = run(scenario("look.json", R"([{"wait": 1}, {"shot": "restored"}])"), home);
    ASSERT_EQ(second.status, 0) << second.message;
    EXPECT_EQ(second.tiles, first.tiles);
    EXPECT_EQ(savedTiles(home), savedFirst);

    // Without --home the output folder is the home, and it is carried into the next run's output.
    const auto third = run(scenario("pin.json", R"([{"keys": "ctrl+opt+p"}, {"shot": "pinned"}])"));
    ASSERT_EQ(third.status, 0) << third.message;
    const auto fourth = run(scenario("look.json", R"([{"shot": "restored"}])"));
    ASSERT_EQ(fourth.status, 0) << fourth.message;
    EXPECT_EQ(fourth.tiles, third.tiles);
    EXPECT_TRUE(fs::exists(folder / "out" / "01-restored.png"));
    EXPECT_FALSE(fs::exists(folder / "out" / "01-pinned.png"));
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(TourTest, BadScenariosAndDesktopsEndWithStatus2NamingTheFaultAndLeaveNothing) {
    struct Case {
        std::string file;
        std::string text;
        std::string message;
    } cases[] = {
        {"syntax.json", "[\n {\"click\": \"tile\"}\n {\"shot\": \"x\"}\n]",
         "syntax.json: line 3, column 2: not valid JSON"},
        {"unknown.json", "[{\"shot\": \"a\"},\n {\"jump\": 3}]",
         "unknown.json: step 2 (line 2): unknown step \"jump\""},
        {"missing.json", "[{\"click\": \"No such tab\"}]",
         "missing.json: step 1 (line 1, click \"No such tab\"): there is no \"No such tab\" on the screen"},
        {"closed.json", "[{\"shot\": \"before\"}, {\"close\": \"Nothing\"}]",
         "closed.json: step 2 (line 1, close \"Nothing\"): no window or tab \"Nothing\" is open"},
    };
    for (const auto& c : cases) {
        const auto outcome = run(scenario(c.file, c.text));
        EXPECT_EQ(outcome.status, 2) << c.file;
        EXPECT_THAT(outcome.message, HasSubstr(c.message));
        EXPECT_FALSE(fs::exists(folder / "out")) << c.file;
        EXPECT_TRUE(leftovers().empty()) << c.file;
    }

    const auto desktop =
        run({}, {}, scenario("desktop.json", "{\"applications\": [\n  {\"name\": \"A\"}\n]}"));
    EXPECT_EQ(desktop.status, 2);
    EXPECT_THAT(desktop.message, HasSubstr("desktop.json: application 1 has no \"bundleID\" text"));
    const auto broken = run({}, {}, scenario("broken.json", "{\n\"applications\": [\n"));
    EXPECT_THAT(broken.message, HasSubstr("broken.json: line 3, column 1: not valid JSON"));
    EXPECT_FALSE(fs::exists(folder / "out"));
}
