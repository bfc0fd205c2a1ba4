// The tour of ToviraTile on the demo desktop, played in-process as `ToviraTile --tour` plays
// it: the built-in tour's end state, its pictures and index.html; each run fresh unless a home
// is given, and a home held by one run at a time; the output folder replaced only when this
// program wrote it; bad scenarios and desktops end with status 2 and leave nothing behind; the
// same steps give the same tiles and log however busy the machine is.

#include "demo/DemoRun.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/defaults.h"
#include "platform/files.h"
#include "platform/folders.h"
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
        options.out = (folder / outName).string();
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
    std::string outName = "out";
    ScopedEnv homeVariable{"HOME", nullptr};
    ScopedEnv configVariable{"XDG_CONFIG_HOME", nullptr};
};

} // namespace

TEST_F(TourTest, BuiltInTourEndsWithItsTilesPlacesLogLinesSavedTilesPicturesAndIndex) {
    const auto outcome = run();
    ASSERT_EQ(outcome.status, 0) << outcome.message;
    // The last line names the page.
    EXPECT_TRUE(outcome.message.ends_with("\n" + (folder / "out" / "index.html").string() + "\n"))
        << outcome.message;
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
    // The page opens with what Tovira is and what the tour came to; steps name their keys; the
    // open menus show every row, their own views' included; log lines fold away.
    EXPECT_THAT(index, HasSubstr("Tovira is a menu-bar utility for macOS"));
    EXPECT_THAT(index,
                HasSubstr("<p>43 steps in 65.2 s of simulated time, 12 pictures, 1 tile:</p>\n<ul>\n"
                          "<li>Login fix: Fix the login flow, Tovira design notes - Google Docs</li>"));
    EXPECT_THAT(index, HasSubstr("<li>keys ctrl+opt+p</li>"));
    EXPECT_THAT(index, HasSubstr("<li>keys cmd+r</li>"));
    EXPECT_THAT(index,
                HasSubstr("<li>Login fix</li>\n<li>New pin group</li>\n<li>Rate Tovira \u00b7 Quit</li>"));
    EXPECT_THAT(index, HasSubstr("<details>\n<summary>6 log lines</summary>\n<pre>background cursor"));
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

TEST_F(TourTest, EachRunStartsFreshUnlessAHomeIsGivenWhichKeepsItsTilesAndItsOwnFiles) {
    const std::string pin = scenario("pin.json", R"([{"keys": "ctrl+opt+p"}, {"shot": "pinned"}])");
    const std::string look = scenario("look.json", R"([{"wait": 1}, {"shot": "restored"}])");

    // Without --home the home is new at each run, in the output folder.
    const auto first = run(pin);
    ASSERT_EQ(first.status, 0) << first.message;
    ASSERT_EQ(first.tiles.size(), 1u);
    EXPECT_THAT(first.tiles[0], HasSubstr("Fix the login flow"));
    const auto fresh = run(look);
    ASSERT_EQ(fresh.status, 0) << fresh.message;
    EXPECT_EQ(fresh.tiles, std::vector<std::string>{"(unnamed):"});
    EXPECT_TRUE(fs::exists(folder / "out" / "01-restored.png"));
    EXPECT_FALSE(fs::exists(folder / "out" / "01-pinned.png"));
    EXPECT_TRUE(leftovers().empty());

    // A given home keeps the tiles from run to run, and the person's own Claude Code settings
    // there stay as they were; the demo's session goes only where there is none. The folders
    // the run makes are closed to others whatever the umask; files keep their modes.
    const fs::path home = folder / "home";
    writeFile(home / ".claude/settings.json", R"({"model": "mine"})");
    const mode_t umask = ::umask(0);
    const auto pinned = run(pin, home.string());
    ::umask(umask);
    ASSERT_EQ(pinned.status, 0) << pinned.message;
    EXPECT_EQ(slurp(home / ".claude/settings.json"), R"({"model": "mine"})");
    const fs::path transcript =
        home / ".claude/projects/-Users-demo-tovira/3f2a9c4e-5b7d-4e21-9a8c-1d2e3f405162.jsonl";
    ASSERT_TRUE(fs::exists(transcript));
    EXPECT_EQ(fs::status(transcript).permissions(), fs::perms(0644));
    for (const char* made :
         {".config", ".claude/projects", ".claude/projects/-Users-demo-tovira", ".claude/cache"})
        EXPECT_EQ(fs::status(home / made).permissions(), fs::perms(0700)) << made;
    EXPECT_EQ(fs::status(folder / "out").permissions(), fs::perms(0700));
    const auto savedFirst = savedTiles(home);
    ASSERT_TRUE(savedFirst.is_array());

    const auto restored = run(look, home.string());
    ASSERT_EQ(restored.status, 0) << restored.message;
    EXPECT_EQ(restored.tiles, pinned.tiles);
    EXPECT_EQ(savedTiles(home), savedFirst);
}

TEST_F(TourTest, AHomeIsHeldByOneRunAtATime) {
    const fs::path home = folder / "home";
    fs::create_directories(home);
    platform::files::FolderLock other;
    ASSERT_EQ(other.take(home), platform::files::FolderLock::Outcome::taken);
    const auto refused = run(scenario("look.json", R"([{"shot": "a"}])"), home.string());
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.message, "home " + home.string() + ": another ToviraTile run is using it");
    EXPECT_FALSE(fs::exists(folder / "out"));
    EXPECT_TRUE(leftovers().empty());
    other.release();
    EXPECT_EQ(run(scenario("look.json", R"([{"shot": "a"}])"), home.string()).status, 0);
}

TEST_F(TourTest, TheOutputFolderIsReplacedOnlyWhenThisProgramWroteIt) {
    const std::string shot = scenario("shot.json", R"([{"shot": "a"}])");
    const fs::path out = folder / "out";
    // Someone's folder: refused before anything plays, and left as it was.
    writeFile(out / "mine.json", "[]");
    auto refused = run(shot);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.message,
              "output " + out.string() +
                  ": is not empty and was not written by ToviraTile; give a new or empty folder");
    EXPECT_EQ(refused.tour.stepsPlayed, 0u);
    EXPECT_EQ(slurp(out / "mine.json"), "[]");
    EXPECT_EQ(platform::files::list(out), std::vector<std::string>{"mine.json"});

    // An empty folder takes the tour; a folder this program wrote is replaced, unless someone
    // put a file of their own in it since.
    fs::remove(out / "mine.json");
    ASSERT_EQ(run(shot).status, 0);
    ASSERT_EQ(run(shot).status, 0);
    EXPECT_TRUE(fs::exists(out / "01-a.png"));
    writeFile(out / "notes.txt", "mine");
    refused = run(shot);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.message,
              "output " + out.string() +
                  ": holds notes.txt, which ToviraTile did not write; move it or give another folder");
    EXPECT_EQ(slurp(out / "notes.txt"), "mine");
    EXPECT_TRUE(leftovers().empty());

    // Nor the folder the run started in, given any way.
    {
        const fs::path here = fs::current_path();
        fs::create_directories(folder / "here");
        fs::current_path(folder / "here");
        outName = "here/.";
        const auto cwd = run(shot);
        fs::current_path(here);
        EXPECT_EQ(cwd.message, "output " + (folder / "here").string() +
                                   ": holds the folder ToviraTile was started in; give a new folder");
    }

    // A file, or a folder under a file, cannot take it.
    writeFile(folder / "file", "x");
    outName = "file";
    EXPECT_EQ(run(shot).message, "output " + (folder / "file").string() + ": is not a folder");
    outName = "file/out";
    EXPECT_EQ(run(shot).message, "output " + (folder / "file/out").string() + ": " +
                                     (folder / "file").string() + " is not a folder");
    EXPECT_EQ(slurp(folder / "file"), "x");
}

TEST_F(TourTest, FoldersOfKilledRunsAreSweptAndThoseOfLiveRunsKept) {
    auto leftover = [&](const std::string& name) {
        writeFile(folder / name / ".tovira-tour", "");
        writeFile(folder / name / "01-a.png", "");
        return folder / name;
    };
    const fs::path killed = leftover(".out.partial-99999999");
    const fs::path replaced = leftover(".out.old-99999998");
    const fs::path running = leftover(".out.partial-99999997");
    const fs::path someones = folder / ".out.partial-mine";
    writeFile(someones / "mine.txt", "x");
    platform::files::FolderLock held;
    ASSERT_EQ(held.take(running), platform::files::FolderLock::Outcome::taken);

    ASSERT_EQ(run(scenario("shot.json", R"([{"shot": "a"}])")).status, 0);
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_FALSE(fs::exists(replaced));
    EXPECT_TRUE(fs::exists(running / "01-a.png"));
    EXPECT_TRUE(fs::exists(someones / "mine.txt"));

    // Someone's folder under the very name this run writes into is refused, not emptied.
    const fs::path taken = folder / (".out.partial-" + std::to_string(getpid()));
    writeFile(taken / "mine.txt", "x");
    const auto refused = run(scenario("shot.json", R"([{"shot": "a"}])"));
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.message, "output " + (folder / "out").string() +
                                   ": a folder beside it cannot be made: " + taken.string() +
                                   " is there and was not written by ToviraTile");
    EXPECT_EQ(slurp(taken / "mine.txt"), "x");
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
        // Points off the screen are refused before the first step plays.
        {"outside.json", "[{\"shot\": \"before\"},\n {\"drag\": \"tile\", \"to\": [1440, 10]}]",
         "outside.json: step 2 (line 2, drag tile 1 to (1440, 10)): (1440, 10) is outside the screen "
         "(1440\u00d7900)"},
        {"above.json", "[{\"click\": [10, -0.5]}]",
         "above.json: step 1 (line 1, click (10, -0.5)): (10, -0.5) is outside the screen (1440\u00d7900)"},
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
    const auto huge = run({}, {}, scenario("huge.json", "{\"pointer\": [1e400, 0],\n\"applications\": []}"));
    EXPECT_EQ(huge.status, 2);
    EXPECT_THAT(huge.message, HasSubstr("huge.json: line 1, column 18: not valid JSON"));
    EXPECT_FALSE(fs::exists(folder / "out"));

    // A description the platform would load only in part is refused naming itself, not a later
    // step that misses what it left out.
    const std::string apps = R"({"applications": [{"name": "A", "bundleID": "a", "pid": 501, "windows": [)";
    struct Desktop {
        std::string text;
        std::string fault;
    } desktops[] = {
        {apps + R"(]}, {"name": "B", "bundleID": "b", "pid": "502"}]})",
         "application 2 (B): \"pid\" is not a whole number from 1 to 2147483647"},
        {apps + R"(]}, {"name": "B", "bundleID": "b", "pid": 4294967797}]})",
         "application 2 (B): \"pid\" is not a whole number from 1 to 2147483647"},
        {apps + R"(]}, {"name": "B", "bundleID": "b", "pid": 501}]})",
         "application 2 (B): \"pid\" 501 is already the pid of application 1 (A)"},
        {apps + R"(42]}]})", "a window of A was skipped"},
    };
    for (const auto& d : desktops) {
        const std::string file = scenario("d.json", d.text);
        const auto outcome = run(scenario("steps.json", R"([{"bring forward": "B"}])"), {}, file);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.message, "desktop " + file + ": " + d.fault);
    }
    EXPECT_FALSE(fs::exists(folder / "out"));
    EXPECT_TRUE(leftovers().empty());
}

// The same key-heavy scenario played again and again while other threads keep every core busy:
// each key is answered by the key tap's thread and the main loop before the clock moves on, so
// the tiles and the log come out the same every time.
TEST_F(TourTest, KeyHeavyScenarioPlaysTheSameUnderLoad) {
    const std::string steps = scenario("keys.json", R"([
        {"click": "tile"},
        {"keys": "cmd+r"},
        {"type": "Keys"},
        {"keys": ["delete", "return"]},
        {"keys": ["cmd+n", "cmd+n", "cmd+n"]},
        {"bring forward": "Slack"},
        {"keys": ["cmd+n", "cmd+n"]}
    ])");
    std::atomic<bool> done{false};
    std::vector<std::thread> load;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
        load.emplace_back([&done] {
            volatile std::uint64_t spin = 0;
            while (!done.load(std::memory_order_relaxed))
                spin = spin + 1;
        });
    std::vector<DemoRun::Outcome> outcomes;
    for (int i = 0; i < 20; ++i)
        outcomes.push_back(run(steps));
    done = true;
    for (auto& thread : load)
        thread.join();
    ASSERT_EQ(outcomes[0].status, 0) << outcomes[0].message;
    ASSERT_EQ(outcomes[0].tiles.size(), 6u);
    EXPECT_THAT(outcomes[0].tiles[0], HasSubstr("Key: Fix the login flow"));
    for (std::size_t i = 1; i < outcomes.size(); ++i) {
        EXPECT_EQ(outcomes[i].tiles, outcomes[0].tiles) << "run " << i + 1;
        EXPECT_EQ(outcomes[i].tour.log, outcomes[0].tour.log) << "run " << i + 1;
    }
}
