#pragma once
// DemoRun: ToviraTile on this platform. The application runs on the
// simulated desktop (the built-in demo desktop, or the one `--desktop`
// names): in a live window when a display is available, else (or with
// `--tour`, or `--scenario`) as a scripted tour on the virtual clock that
// writes a picture per "shot" step and index.html into the output folder.
//
// Each run starts fresh: its home (user defaults, and the demo desktop's
// Claude Code session) is new, in the output folder, unless `--home` names one
// to keep from run to run; $HOME and $XDG_CONFIG_HOME point there, so nothing
// reads or writes the person's real configuration. A home is held by one run
// at a time, and the demo's files go into a given home only where it has no
// such file. Folders the run makes are closed to other users.
//
// Nothing of the person's is replaced: the output folder is replaced as a
// whole at the end of a tour, and only when it is missing, empty, or one this
// program wrote (marked with a ".tovira-tour" file and holding only what a run
// writes); anything else is refused before the tour plays. The tour writes
// into a folder beside the output folder and puts it in place only at the end;
// such folders left by runs that were killed are swept by the next run.
//
// The live window keeps the dictation-target note in /tmp, as the product
// does, unless $TOVIRA_NOTE_FOLDER names another folder (an absolute path; the
// tests of this program use it); a tour keeps it in its own output folder.
//
// Bad input (a scenario or desktop that cannot be read, a step that cannot be
// played, an output folder or home that cannot be used) ends the run with exit
// status 2 and one line naming the fault, and leaves no output behind.
//
// The product's log reaches the terminal only with `--verbose`; the tour keeps
// it in tour.log, which comes out the same at every run of the same scenario.

#include <filesystem>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "demo/TourPlayer.h"

namespace DemoRun {

struct Outcome {
    int status = 0;
    // What the run prints: the summary, ending with the path of index.html (status 0), or the
    // fault (status 2).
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
