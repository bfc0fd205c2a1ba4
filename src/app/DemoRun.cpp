/*
 * Runs the demo on the simulated desktop, in a live window or as a scripted tour, and turns the
 * result into an exit status. Both ways call prepare, which only reads and checks, then moveIn,
 * which makes the home and redirects the environment; only then do they install the desktop and
 * build the defaults, the recorder and the delegate on top of one another. The tour builds its
 * output in a partial folder that putInPlace swaps in at the end. The live run can give up when no
 * window opens, and main then plays the tour.
 */
#include "app/DemoRun.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "analytics/Analytics.h"
#include "app/Application.h"
#include "app/Scenario.h"
#include "platform/defaults.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "platform/stage/LiveWindow.h"
#include "platform/stage/Stage.h"

namespace fs = std::filesystem;

namespace DemoRun {

namespace {

// The demo's Claude Code session: a chat titled "Fix the login flow" whose context window is
// about half full.
constexpr const char* demoSession = "3f2a9c4e-5b7d-4e21-9a8c-1d2e3f405162";

// Resolves against the current directory and tidies the result by text alone: "./a/../b" in /x
// becomes /x/b. When the current directory cannot be had, the path is used as it was given.
fs::path absolutePath(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    return error ? fs::path(path) : absolute.lexically_normal();
}

fs::path defaultOut(const CommandLine::Options& options) {
    return absolutePath(options.out.value_or("tovira-tour"));
}

// The live run keeps the dictation note where the product does (/tmp); $TOVIRA_NOTE_FOLDER, an
// absolute path, moves it, so that a test of this program never touches the note of a real run.
fs::path liveNoteFolder() {
    // A relative value is ignored just like an unset or empty one.
    const char* folder = std::getenv("TOVIRA_NOTE_FOLDER");
    if (folder && *folder == '/') return folder;
    return std::string(TileStore::sharedNoteFolder);
}

// Has to agree with the XDG_CONFIG_HOME that moveIn sets, which is the ".config" folder of the
// same home.
fs::path defaultsFile(const fs::path& home) {
    return home / ".config" / "tovira" / "defaults.json";
}

// Points $HOME and $XDG_CONFIG_HOME at the run's own home; writes the demo's Claude Code
// session there when the run is on the demo desktop.
bool moveIn(const fs::path& home, bool demo, std::string& fault) {
    std::error_code error;
    fs::create_directories(home / ".config" / "tovira", error);
    if (error) {
        fault = "home " + home.string() + ": cannot be made (" + error.message() + ")";
        return false;
    }
    // Changing the environment is not safe while other threads read it, so this belongs before any
    // thread is started: live calls moveIn ahead of quitOnSignals.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    if (!demo) return true;
    // The session's transcript, Claude Code's settings and its model catalog (the context
    // window of the session's model), each from the resources to its place in the home.
    const std::pair<const char*, fs::path> files[] = {
        {"claude-session.jsonl",
         fs::path(".claude") / "projects" / "-Users-demo-tovira" / (std::string(demoSession) + ".jsonl")},
        {"claude-settings.json", fs::path(".claude") / "settings.json"},
        {"claude-model-catalog.json", fs::path(".claude") / "cache" / "model-catalog" / "demo.json"},
    };
    for (const auto& [resource, place] : files) {
        const auto from = platform::files::resource(resource, "", "Demo");
        const auto bytes = from ? platform::files::read(*from) : std::nullopt;
        if (!bytes) {
            fault = std::string("the demo's ") + resource + " is missing from the resources";
            return false;
        }
        // create_directories answers false for a folder that already exists, as in a home kept
        // from an earlier run, so the error code is tested and not the result.
        fs::create_directories((home / place).parent_path(), error);
        if (error || !platform::files::writeAtomically(home / place, *bytes)) {
            fault = "home " + home.string() + ": the demo's Claude Code session cannot be written";
            return false;
        }
    }
    return true;
}

// Each place shows its tab, else its title, else its application's name. A tile "Work" with a
// place on the tab "Docs" and an untitled place of Notes gives "Work: Docs, Notes"; a tile without
// places gives "Work:".
std::string tileLine(const Tile& tile) {
    std::string line = tile.name().value_or("(unnamed)");
    line += ":";
    bool first = true;
    for (const Place& place : tile.places()) {
        line += first ? " " : ", ";
        first = false;
        line += place.tab ? *place.tab : place.title.empty() ? place.appName : place.title;
    }
    return line;
}

// What prepare hands to the run; it may be half filled when prepare answers a fault.
struct Prepared {
    Scenario::Parsed scenario;
    fs::path desktop;
    bool demo = true;
    std::string scenarioName;
};

// Reads and checks the scenario and the desktop before anything is written.
std::optional<std::string> prepare(const CommandLine::Options& options, Prepared& prepared) {
    // The scenario is loaded for a live run too, though only the tour plays it, so a fault in the
    // built-in tour also stops the live window.
    if (options.scenario) {
        prepared.scenario = Scenario::load(*options.scenario);
        prepared.scenarioName = *options.scenario;
    } else if (auto builtIn = platform::files::resource("tour", "json", "Demo")) {
        prepared.scenario = Scenario::load(builtIn->string());
        prepared.scenarioName = "the built-in tour";
    } else {
        return std::string("the built-in tour is missing from the resources");
    }
    if (!prepared.scenario.fault.empty()) return prepared.scenario.fault;
    // Without --desktop this is the demo desktop, and only then does moveIn write the Claude Code
    // session into the home.
    prepared.demo = !options.desktop;
    prepared.desktop = options.desktop ? fs::path(*options.desktop) : platform::stage::demoDesktop();
    if (auto fault = platform::stage::checkDesktop(prepared.desktop)) return fault;
    return std::nullopt;
}

// The message has no line feed and no program name: main adds both when it prints a fault.
Outcome failed(std::string message) {
    Outcome outcome;
    outcome.status = 2;
    outcome.message = std::move(message);
    return outcome;
}

// Puts the finished folder in place of `out` (the old one, if any, goes).
bool putInPlace(const fs::path& finished, const fs::path& out, std::string& fault) {
    std::error_code error;
    // The old folder is set aside under a hidden name in the same parent, so each step is a plain
    // rename and the old output is still there if the second one fails. For "tovira-tour" and
    // process 4711 the name is ".tovira-tour.old-4711".
    const fs::path old =
        out.parent_path() / ("." + out.filename().string() + ".old-" + std::to_string(getpid()));
    const bool had = fs::exists(out, error);
    if (had) fs::rename(out, old, error);
    if (!error) fs::rename(finished, out, error);
    if (error) {
        // The fault text is made before the way back, because that rename overwrites the error
        // code. If the first rename was the one that failed, `out` still exists and nothing has to
        // be moved back.
        fault = "output " + out.string() + ": cannot be put in place (" + error.message() + ")";
        if (had && !fs::exists(out)) fs::rename(old, out, error);
        return false;
    }
    // The new folder is already in place, so failing to delete the old one does not fail the run.
    if (had) fs::remove_all(old, error);
    return true;
}

} // namespace

// Every check of the input comes before the first folder is made. From the partial folder on,
// failures go through discard, which deletes that folder; a home given with --home lies outside
// this clean-up and keeps what was written to it.
Outcome tour(const CommandLine::Options& options) {
    Prepared prepared;
    if (auto fault = prepare(options, prepared)) return failed(*fault);

    const fs::path out = defaultOut(options);
    std::error_code error;
    if (fs::exists(out, error) && !fs::is_directory(out, error))
        return failed("output " + out.string() + ": is not a folder");
    fs::create_directories(out.parent_path(), error);
    // It stands beside the output folder so that putInPlace can rename it, and the process number
    // keeps two runs at the same time from sharing one.
    const fs::path partial =
        out.parent_path() / ("." + out.filename().string() + ".partial-" + std::to_string(getpid()));
    fs::remove_all(partial, error);
    // A false result without an error means that the folder is still there after the removal
    // above; that counts as a failure too, so the tour never writes among old files.
    if (!fs::create_directories(partial, error) || error)
        return failed("output " + out.string() + ": a folder beside it cannot be made");
    auto discard = [&](std::string message) {
        std::error_code ignored;
        fs::remove_all(partial, ignored);
        return failed(std::move(message));
    };

    // The home: the given one, in place; else the output folder, carried over into the new one.
    const fs::path home = options.home ? absolutePath(*options.home) : partial;
    // The whole output folder is replaced at the end, so the defaults of the last run are copied
    // now; this is how a second run into the same folder finds its tiles again.
    if (!options.home && fs::exists(defaultsFile(out), error)) {
        fs::create_directories(defaultsFile(partial).parent_path(), error);
        fs::copy_file(defaultsFile(out), defaultsFile(partial), error);
    }
    std::string fault;
    if (!moveIn(home, prepared.demo, fault)) return discard(fault);

    // The stage on the virtual clock, starting at this moment.
    platform::clock::useVirtual(platform::clock::now());
    auto& loop = platform::RunLoop::main();
    loop.adoptCurrentThread();
    loop.reset();
    loop.setBackgroundInline(true);
    if (auto bad = platform::stage::installDesktop(prepared.desktop)) return discard(*bad);

    Outcome outcome;
    {
        platform::Defaults defaults(defaultsFile(home));
        // byCaller asks for a hang watch without a queue of its own: its timer would follow the
        // real clock, while the tour moves time itself.
        Analytics::Recorder recorder(Analytics::Settings{}, &defaults, HangWatch::Ticks::byCaller);
        auto app = TileAppDelegate::make(defaults, &recorder);
        // The tour's simulated processes are nobody's: its note stays in its own folder.
        app->store.noteFolder = partial;
        {
            // The player works on the delegate by reference, so this inner block ends its life
            // before app is reset below.
            TourPlayer player(*app, partial, prepared.scenarioName);
            app->applicationDidFinishLaunching();
            loop.advance(1);
            outcome.tour = player.play(prepared.scenario.steps);
            if (outcome.tour.fault.empty()) {
                if (!player.writeIndex(outcome.tour, "Tovira on the simulated desktop"))
                    outcome.tour.fault = "index.html could not be written";
                std::string all;
                for (const auto& line : outcome.tour.log)
                    all += line + "\n";
                platform::files::writeAtomically(partial / "tour.log", all);
            }
        }
        // Read while the delegate still exists and before its will-terminate handler runs, so
        // these are the tiles as the last step left them.
        for (const Tile& tile : app->store.tiles.get())
            outcome.tiles.push_back(tileLine(tile));
        app->applicationWillTerminate();
        defaults.synchronize();
        // The delegate goes before the loop is reset, and before the recorder and the defaults it
        // was built on, which end with this block.
        app.reset();
        loop.reset();
    }
    // Checked only after the block has closed, so that the defaults object, whose file may lie in
    // the partial folder, is gone before the folder is deleted or renamed.
    if (!outcome.tour.fault.empty()) return discard(outcome.tour.fault);
    if (!putInPlace(partial, out, fault)) return discard(fault);

    outcome.out = out;
    // Without --home the home was the partial folder, which now carries the name of the output
    // folder.
    outcome.home = options.home ? home : out;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", outcome.tour.seconds);
    // Gives, for example, "tour: 12 steps in 30.5 s of simulated time, 4 pictures, 1 tile", then
    // one indented line per tile and the page to open.
    outcome.message = "tour: " + std::to_string(outcome.tour.stepsPlayed) + " steps in " + seconds +
                      " s of simulated time, " + std::to_string(outcome.tour.shots.size()) + " pictures, " +
                      std::to_string(outcome.tiles.size()) +
                      (outcome.tiles.size() == 1 ? " tile" : " tiles") + "\n";
    for (const auto& tile : outcome.tiles)
        outcome.message += "  " + tile + "\n";
    outcome.message += "open " + (out / "index.html").string() + "\n";
    return outcome;
}

namespace {

// The live window until the person closes it or a quit request; the exit status, or none
// when no window could be opened (the tour runs instead).
std::optional<int> live(const CommandLine::Options& options) {
    Prepared prepared;
    if (auto fault = prepare(options, prepared)) {
        std::fprintf(stderr, "ToviraTile: %s\n", fault->c_str());
        return 2;
    }
    // Without --home the live run shares the tour's default folder, so each finds the defaults
    // that the other left there.
    const fs::path home = options.home ? absolutePath(*options.home) : defaultOut(options);
    std::string fault;
    if (!moveIn(home, prepared.demo, fault)) {
        std::fprintf(stderr, "ToviraTile: %s\n", fault.c_str());
        return 2;
    }
    if (auto bad = platform::stage::installDesktop(prepared.desktop)) {
        std::fprintf(stderr, "ToviraTile: %s\n", bad->c_str());
        return 2;
    }
    platform::Defaults defaults(defaultsFile(home));
    Analytics::Recorder recorder(Analytics::Settings{}, &defaults);
    // Declared after the defaults and the recorder and before the window, so it ends before the
    // first two and outlives the window, whose close handler refers to it.
    Application app(TileAppDelegate::make(defaults, &recorder));
    app.delegate()->store.noteFolder = liveNoteFolder();
    app.quitOnSignals();
    std::string why;
    auto window = platform::stage::LiveWindow::open("Tovira — simulated desktop", &why);
    if (!window) {
        std::fprintf(stderr, "ToviraTile: no live window (%s); playing the tour instead\n", why.c_str());
        return std::nullopt;
    }
    // requestQuit only posts to the main loop, so the application is not torn down from inside the
    // window's own callback.
    window->setOnClose([&app] { app.requestQuit(); });
    std::fprintf(stderr, "ToviraTile: the simulated desktop is in its window; user defaults in %s\n",
                 home.c_str());
    // Launch is posted and runs once the loop turns in run. Returning above for want of a window
    // therefore leaves the delegate unlaunched, and the tour builds another.
    app.finishLaunching();
    const int status = app.run();
    window.reset();
    defaults.synchronize();
    tileLog.log("quit: the application ended");
    return status;
}

} // namespace

// An empty status from live is the one case that goes on to the tour; a fault there is already
// printed and ends the run with 2.
int main(const CommandLine::Options& options) {
    if (!options.tour && !options.scenario && platform::stage::LiveWindow::displayAvailable())
        if (auto status = live(options)) return *status;
    const Outcome outcome = tour(options);
    std::FILE* stream = outcome.status == 0 ? stdout : stderr;
    std::fprintf(stream, "%s%s", outcome.status == 0 ? "" : "ToviraTile: ", outcome.message.c_str());
    // The summary already ends with a line feed; a fault does not.
    if (outcome.status != 0) std::fputc('\n', stream);
    return outcome.status;
}

} // namespace DemoRun
