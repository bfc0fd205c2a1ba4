#pragma once
// DemoRun: ToviraTile on this platform. The application runs on the
// simulated desktop (the built-in demo desktop, or the one `--desktop`
// names): in a live window when a display is available, else (or with
// `--tour`, or `--scenario`) as a scripted tour on the virtual clock that
// writes a picture per "shot" step and index.html into the output folder.
//
// The run keeps its user defaults in its own home (`--home`, else the output
// folder): $HOME and $XDG_CONFIG_HOME point there, so nothing reads or writes
// the person's real configuration, and a second run with the same home
// restores the tiles of the first. The demo desktop's Claude Code session
// (transcript and settings) is written into that home at the start.
//
// The live window keeps the dictation-target note in /tmp, as the product
// does, unless $TOVIRA_NOTE_FOLDER names another folder (an absolute path; the
// tests of this program use it); a tour keeps it in its own output folder.
//
// Bad input (a scenario or desktop that cannot be read, a step that cannot be
// played) ends the run with exit status 2 and one line naming the fault, and
// leaves no output behind: the tour writes into a temporary folder beside the
// output folder and puts it in place only at the end.

#include <filesystem>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/TourPlayer.h"

namespace DemoRun {

struct Outcome {
    int status = 0;
    // What the run prints: the summary (status 0) or the fault (status 2).
    std::string message;
    TourPlayer::Result tour;
    std::filesystem::path out;
    std::filesystem::path home;
    // The tiles at the end: "name: place, place".
    std::vector<std::string> tiles;
};

// The whole run of ToviraTile without --version or --help: prints and answers the exit status.
int main(const CommandLine::Options& options);

// The tour, as `main` plays it (prints nothing).
Outcome tour(const CommandLine::Options& options);

} // namespace DemoRun
