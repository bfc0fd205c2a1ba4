#include "demo/DemoRun.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "analytics/Analytics.h"
#include "app/Application.h"
#include "demo/Scenario.h"
#include "platform/defaults.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "platform/stage/LiveWindow.h"
#include "platform/stage/Stage.h"

namespace fs = std::filesystem;
namespace files = platform::files;
using files::FolderLock;

namespace DemoRun {

namespace {

// Where a tour on a fresh home starts: Tuesday 8 December 2026, 09:41 UTC; and the seed of its
// tiles' random colours and glyphs.
constexpr platform::Date freshStart = 1'796'722'860;
constexpr std::uint64_t freshSeed = 1;

// The demo's Claude Code session: a chat titled "Fix the login flow" whose context window is
// about half full.
constexpr const char* demoSession = "3f2a9c4e-5b7d-4e21-9a8c-1d2e3f405162";

// The file that marks a folder this program wrote (a tour's pictures, a run's home in the
// output folder): only such a folder is ever replaced.
constexpr const char* markName = ".tovira-tour";
constexpr const char* markText =
    "ToviraTile wrote this folder (a tour's pictures and the run's home); its next run with this output "
    "folder replaces it as a whole.\n";

// The path made absolute against the folder the run started in, without "." or ".." parts or
// a trailing separator ("out/" and "out" name the same folder).
fs::path absolutePath(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) return fs::path(path);
    absolute = absolute.lexically_normal();
    return absolute.has_filename() ? absolute : absolute.parent_path();
}

fs::path defaultOut(const CommandLine::Options& options) {
    return absolutePath(options.out.value_or("tovira-tour"));
}

// The live run keeps the dictation note where the product does (/tmp); $TOVIRA_NOTE_FOLDER, an
// absolute path, moves it, so that a test of this program never touches the note of a real run.
fs::path liveNoteFolder() {
    const char* folder = std::getenv("TOVIRA_NOTE_FOLDER");
    if (folder && *folder == '/') return folder;
    return std::string(TileStore::sharedNoteFolder);
}

fs::path defaultsFile(const fs::path& home) {
    return home / ".config" / "tovira" / "defaults.json";
}

std::string busy(const std::string& what, const fs::path& path) {
    return what + " " + path.string() + ": another ToviraTile run is using it";
}

bool isMarked(const fs::path& folder) {
    return files::kindOf(folder / markName) == files::Kind::file;
}

// What a run writes at the top of its folder: the mark, the index, the log, the pictures, the
// home's own folders and the tour's dictation note. Anything else there is someone else's.
bool ownEntry(const std::string& name) {
    return name == markName || name == "index.html" || name == "tour.log" || name == ".config" ||
           name == ".claude" || name == TileStore::noteName || (name.size() > 4 && name.ends_with(".png"));
}

// Whether `path` lies outside `folder` (both absolute and normal).
bool isOutside(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_relative(folder);
    return relative.empty() || *relative.begin() == "..";
}

// The nearest entry at or above `path` that exists.
fs::path existingAbove(fs::path path) {
    while (!path.empty() && path != path.root_path() && files::kindOf(path) == files::Kind::none)
        path = path.parent_path();
    return path.empty() ? fs::path("/") : path;
}

// Why `out` cannot become a run's folder; none when it can. A missing folder, an empty one
// and one this program wrote (holding nothing but what it writes) can; another process's
// folder cannot, nor one that cannot be written.
std::optional<std::string> outProblem(const fs::path& out) {
    const std::string name = "output " + out.string() + ": ";
    if (!out.has_filename() || out == out.root_path()) return name + "give a folder of its own";
    // The folder is replaced as a whole: never the one the run was started in, nor one above it.
    if (!isOutside(absolutePath("."), out))
        return name + "holds the folder ToviraTile was started in; give a new folder";
    switch (files::kindOf(out)) {
    case files::Kind::none: {
        const fs::path above = existingAbove(out.parent_path());
        if (!files::isDirectory(above)) return name + above.string() + " is not a folder";
        if (!files::mayChange(above)) return name + above.string() + " is not writable";
        return std::nullopt;
    }
    case files::Kind::folder:
        break;
    case files::Kind::link:
        return name + "is a link; give the folder itself";
    case files::Kind::file:
    case files::Kind::other:
        return name + "is not a folder";
    }
    if (!files::mayChange(out)) return name + "is not writable";
    const fs::path parent = out.parent_path();
    if (!files::mayChange(parent)) return name + parent.string() + " is not writable";
    const auto entries = files::list(out);
    if (!entries.empty()) {
        if (!isMarked(out))
            return name + "is not empty and was not written by ToviraTile; give a new or empty folder";
        for (const auto& entry : entries)
            if (!ownEntry(entry))
                return name + "holds " + entry +
                       ", which ToviraTile did not write; move it or give another folder";
    }
    FolderLock probe;
    if (probe.take(out) == FolderLock::Outcome::busy) return busy("output", out);
    return std::nullopt;
}

// ".tovira-tour.partial-123" beside "tovira-tour" for process 123.
fs::path beside(const fs::path& out, const std::string& kind, long pid) {
    return out.parent_path() / ("." + out.filename().string() + "." + kind + "-" + std::to_string(pid));
}

// A folder of ours: marked, or still empty (a run ended before it marked it).
bool isOwnFolder(const fs::path& folder) {
    return files::kindOf(folder) == files::Kind::folder && (isMarked(folder) || files::list(folder).empty());
}

// Removes the folders that runs killed before their end left beside `out`: a folder of ours
// that no living run holds.
void sweep(const fs::path& out) {
    const std::string prefix = "." + out.filename().string() + ".";
    for (const auto& entry : files::list(out.parent_path())) {
        if (!entry.starts_with(prefix)) continue;
        const std::string rest = entry.substr(prefix.size());
        std::string digits;
        if (rest.starts_with("partial-"))
            digits = rest.substr(8);
        else if (rest.starts_with("old-"))
            digits = rest.substr(4);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const fs::path folder = out.parent_path() / entry;
        if (!isOwnFolder(folder)) continue;
        FolderLock lock;
        if (lock.take(folder) != FolderLock::Outcome::taken) continue;
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
}

// Makes `folder` new and marked, and holds it. What is there already goes only when it is a
// folder of ours.
std::optional<std::string> makeMarked(const fs::path& folder, FolderLock& lock) {
    if (files::kindOf(folder) != files::Kind::none && !isOwnFolder(folder))
        return folder.string() + " is there and was not written by ToviraTile";
    std::error_code error;
    fs::remove_all(folder, error);
    std::string problem;
    if (error || !files::makeOwnFolders(folder, &problem))
        return problem.empty() ? folder.string() + " cannot be made (" + error.message() + ")" : problem;
    if (lock.take(folder) != FolderLock::Outcome::taken) return folder.string() + " cannot be held";
    if (!files::writeAtomically(folder / markName, markText)) return folder.string() + " cannot be written";
    return std::nullopt;
}

// Takes the given home: made when missing (0700), held for the life of the run.
std::optional<std::string> takeHome(const fs::path& home, FolderLock& lock) {
    std::string problem;
    if (!files::makeOwnFolders(home, &problem)) return "home " + home.string() + ": " + problem;
    switch (lock.take(home)) {
    case FolderLock::Outcome::taken:
        return std::nullopt;
    case FolderLock::Outcome::busy:
        return busy("home", home);
    case FolderLock::Outcome::failed:
        break;
    }
    return "home " + home.string() + ": cannot be opened";
}

// A given home inside the output folder would go with it when the folder is replaced.
std::optional<std::string> homeInsideOut(const fs::path& home, const fs::path& out) {
    if (isOutside(home, out)) return std::nullopt;
    return "home " + home.string() + ": is inside the output folder " + out.string() +
           ", which each run replaces; give a home elsewhere";
}

// Points $HOME and $XDG_CONFIG_HOME at the run's own home; on the demo desktop, writes the
// demo's Claude Code session there, each file only where there is none yet (a home given
// with --home may hold a person's own settings), dated `start`.
bool moveIn(const fs::path& home, bool demo, platform::Date start, std::string& fault) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    std::string problem;
    if (!files::makeOwnFolders(home / ".config", &problem)) {
        fault = "home " + home.string() + ": " + problem;
        return false;
    }
    if (!demo) return true;
    // The session's transcript, Claude Code's settings and its model catalog (the context
    // window of the session's model), each from the resources to its place in the home.
    const std::pair<const char*, fs::path> demoFiles[] = {
        {"claude-session.jsonl",
         fs::path(".claude") / "projects" / "-Users-demo-tovira" / (std::string(demoSession) + ".jsonl")},
        {"claude-settings.json", fs::path(".claude") / "settings.json"},
        {"claude-model-catalog.json", fs::path(".claude") / "cache" / "model-catalog" / "demo.json"},
    };
    for (const auto& [resource, place] : demoFiles) {
        const auto from = files::resource(resource, "", "Demo");
        const auto bytes = from ? files::read(*from) : std::nullopt;
        if (!bytes) {
            fault = std::string("the demo's ") + resource + " is missing from the resources";
            return false;
        }
        if (!files::makeOwnFolders((home / place).parent_path(), &problem)) {
            fault = "home " + home.string() + ": " + problem;
            return false;
        }
        switch (files::writeNewFile(home / place, *bytes)) {
        case files::NewFile::written:
            // Dated with the run's clock, so that how long ago the session moved reads the
            // same at every run.
            files::setModified(home / place, start);
            break;
        case files::NewFile::present:
            break;
        case files::NewFile::failed:
            fault = "home " + home.string() + ": the demo's Claude Code session cannot be written";
            return false;
        }
    }
    return true;
}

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

struct Prepared {
    Scenario::Parsed scenario;
    fs::path desktop;
    bool demo = true;
    std::string scenarioName;
};

// Reads and checks the scenario and the desktop before anything is written.
std::optional<std::string> prepare(const CommandLine::Options& options, Prepared& prepared) {
    if (options.scenario) {
        prepared.scenario = Scenario::load(absolutePath(*options.scenario).string());
        prepared.scenarioName = *options.scenario;
    } else if (auto builtIn = files::resource("tour", "json", "Demo")) {
        prepared.scenario = Scenario::load(builtIn->string());
        prepared.scenarioName = "the built-in tour";
    } else {
        return std::string("the built-in tour is missing from the resources");
    }
    if (!prepared.scenario.fault.empty()) return prepared.scenario.fault;
    prepared.demo = !options.desktop;
    prepared.desktop = options.desktop ? absolutePath(*options.desktop) : platform::stage::demoDesktop();
    if (auto fault = platform::stage::checkDesktop(prepared.desktop)) return fault;
    return std::nullopt;
}

Outcome failed(std::string message) {
    Outcome outcome;
    outcome.status = 2;
    outcome.message = std::move(message);
    return outcome;
}

// Puts the finished folder in place of `out`; the folder there before, a run's own, goes.
bool putInPlace(const fs::path& finished, const fs::path& out, std::string& fault) {
    // Looked at again: the tour took a while, and a person may have put something there.
    if (auto problem = outProblem(out)) {
        fault = *problem;
        return false;
    }
    std::error_code error;
    const fs::path old = beside(out, "old", getpid());
    const bool had = files::kindOf(out) != files::Kind::none;
    FolderLock held;
    if (had && held.take(out) == FolderLock::Outcome::busy) {
        fault = busy("output", out);
        return false;
    }
    if (had) fs::rename(out, old, error);
    if (!error) fs::rename(finished, out, error);
    if (error) {
        fault = "output " + out.string() + ": cannot be put in place (" + error.message() + ")";
        if (had && !fs::exists(out)) fs::rename(old, out, error);
        return false;
    }
    if (had) fs::remove_all(old, error);
    return true;
}

} // namespace

Outcome tour(const CommandLine::Options& options) {
    Prepared prepared;
    if (auto fault = prepare(options, prepared)) return failed(*fault);

    const fs::path out = defaultOut(options);
    const std::optional<fs::path> givenHome =
        options.home ? std::optional(absolutePath(*options.home)) : std::nullopt;
    if (givenHome)
        if (auto fault = homeInsideOut(*givenHome, out)) return failed(*fault);
    sweep(out);
    if (auto fault = outProblem(out)) return failed(*fault);

    // The run writes into a new folder beside the output folder, held while it runs, and puts
    // it in place only at the end.
    std::string problem;
    if (!files::makeOwnFolders(out.parent_path(), &problem))
        return failed("output " + out.string() + ": " + problem);
    const fs::path partial = beside(out, "partial", getpid());
    FolderLock partialLock;
    if (auto fault = makeMarked(partial, partialLock))
        return failed("output " + out.string() + ": a folder beside it cannot be made: " + *fault);
    auto discard = [&](std::string message) {
        std::error_code ignored;
        fs::remove_all(partial, ignored);
        partialLock.release();
        return failed(std::move(message));
    };

    // The home: the given one, in place and held; else a new one in the new folder.
    FolderLock homeLock;
    const fs::path home = givenHome.value_or(partial);
    if (givenHome)
        if (auto fault = takeHome(home, homeLock)) return discard(*fault);
    // The clock starts on a whole second, and the demo's files are dated with it. A fresh home
    // starts at one fixed moment, so that every tour plays and draws the same (the menu bar's
    // clock, a working ring's breath); a kept home goes on from the present.
    const platform::Date start = givenHome ? std::floor(platform::clock::now()) : freshStart;
    std::string fault;
    if (!moveIn(home, prepared.demo, start, fault)) return discard(fault);

    // The stage on the virtual clock, starting at this moment.
    platform::clock::useVirtual(start);
    auto& loop = platform::RunLoop::main();
    loop.adoptCurrentThread();
    loop.reset();
    loop.setBackgroundInline(true);
    if (auto bad = platform::stage::installDesktop(prepared.desktop)) return discard(*bad);

    Outcome outcome;
    std::optional<std::string> settingsFault;
    {
        platform::Defaults defaults(defaultsFile(home));
        Analytics::Recorder recorder(Analytics::Settings{}, &defaults, HangWatch::Ticks::byCaller);
        auto app =
            TileAppDelegate::make(defaults, &recorder, givenHome ? std::nullopt : std::optional(freshSeed));
        // The words of a scenario are its own and shown in index.html; their marks in the log
        // come out the same at every run.
        app->redirect.repeats = RepeatFilter(RepeatFilter::Key{});
        // The tour's simulated processes are nobody's: its note stays in its own folder.
        app->store.noteFolder = partial;
        {
            TourPlayer player(*app, partial, prepared.scenarioName);
            app->applicationDidFinishLaunching();
            loop.advance(1);
            outcome.tour = player.play(prepared.scenario.steps);
            for (const Tile& tile : app->store.tiles.get())
                outcome.tiles.push_back(tileLine(tile));
            if (outcome.tour.fault.empty()) {
                if (!player.writeIndex(outcome.tour, "Tovira on the simulated desktop", outcome.tiles))
                    outcome.tour.fault = "index.html could not be written";
                std::string all;
                for (const auto& line : outcome.tour.log)
                    all += line + "\n";
                files::writeAtomically(partial / "tour.log", all);
            }
        }
        app->applicationWillTerminate();
        if (!defaults.synchronize()) settingsFault = defaults.writeFault();
        app.reset();
        loop.reset();
    }
    if (!outcome.tour.fault.empty()) return discard(outcome.tour.fault);
    if (settingsFault)
        return discard("settings " + defaultsFile(home).string() + ": could not be written (" +
                       *settingsFault + ")");
    if (!putInPlace(partial, out, fault)) return discard(fault);

    outcome.out = out;
    outcome.home = givenHome ? home : out;
    outcome.message = "tour: " + TourPlayer::summary(outcome.tour, outcome.tiles.size()) + "\n";
    for (const auto& tile : outcome.tiles)
        outcome.message += "  " + tile + "\n";
    outcome.message += (out / "index.html").string() + "\n";
    return outcome;
}

namespace {

// The live window until the person closes it or a quit request; the exit status, or none
// when no window could be opened (the tour runs instead).
std::optional<int> live(const CommandLine::Options& options) {
    auto refuse = [](const std::string& fault) {
        std::fprintf(stderr, "ToviraTile: %s\n", fault.c_str());
        return 2;
    };
    Prepared prepared;
    if (auto fault = prepare(options, prepared)) return refuse(*fault);

    // The home: the given one, held; else the output folder, made new for this run and held.
    FolderLock homeLock;
    fs::path home;
    if (options.home) {
        home = absolutePath(*options.home);
        if (auto fault = takeHome(home, homeLock)) return refuse(*fault);
    } else {
        home = defaultOut(options);
        sweep(home);
        if (auto fault = outProblem(home)) return refuse(*fault);
        std::string problem;
        if (!files::makeOwnFolders(home.parent_path(), &problem))
            return refuse("output " + home.string() + ": " + problem);
        if (auto fault = makeMarked(home, homeLock)) return refuse("output " + home.string() + ": " + *fault);
    }
    std::string fault;
    if (!moveIn(home, prepared.demo, platform::clock::now(), fault)) return refuse(fault);
    if (auto bad = platform::stage::installDesktop(prepared.desktop)) return refuse(*bad);
    platform::Defaults defaults(defaultsFile(home));
    Analytics::Recorder recorder(Analytics::Settings{}, &defaults);
    Application app(TileAppDelegate::make(defaults, &recorder));
    app.delegate()->store.noteFolder = liveNoteFolder();
    app.quitOnSignals();
    std::string why;
    auto window = platform::stage::LiveWindow::open("Tovira — simulated desktop", &why);
    if (!window) {
        std::fprintf(stderr, "ToviraTile: no live window (%s); playing the tour instead\n", why.c_str());
        return std::nullopt;
    }
    window->setOnClose([&app] { app.requestQuit(); });
    std::fprintf(stderr,
                 "ToviraTile: the simulated desktop is in its window; the run's home is %s\n"
                 "ToviraTile: close the window or press Ctrl-C here to quit\n",
                 home.c_str());
    app.finishLaunching();
    const int status = app.run();
    window.reset();
    if (!defaults.synchronize()) {
        std::fprintf(stderr, "ToviraTile: settings %s: could not be written (%s)\n",
                     defaultsFile(home).c_str(), defaults.writeFault().value_or("unknown error").c_str());
        return status == 0 ? 2 : status;
    }
    tileLog.log("quit: the application ended");
    return status;
}

} // namespace

int main(const CommandLine::Options& options) {
    // The product's log is for those who ask for it; the tour keeps its own in tour.log.
    if (options.verbose)
        platform::setLogSink([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    else
        platform::setLogSink([](const std::string&) {});
    if (!options.tour && !options.scenario && platform::stage::LiveWindow::displayAvailable())
        if (auto status = live(options)) return *status;
    const Outcome outcome = tour(options);
    std::FILE* stream = outcome.status == 0 ? stdout : stderr;
    std::fprintf(stream, "%s%s", outcome.status == 0 ? "" : "ToviraTile: ", outcome.message.c_str());
    if (outcome.status != 0) std::fputc('\n', stream);
    return outcome.status;
}

} // namespace DemoRun
