#pragma once
// TourPlayer: plays the steps of a scenario on the stage, the way a person at
// the machine would do them, on the virtual clock: every pointer move, click
// and key goes through the stage's ordinary input path (the key tap, the
// monitors, the tile panels, then the applications). At each "shot" step it
// writes a picture of the screen into its folder; it keeps the log lines of
// every step and writes index.html, which shows each picture with its caption,
// the steps that led to it and their log lines.
//
// A menu that a step opens (a right click on a tile, a click on the status
// item) stays open while the following steps run inside it, until one of them
// closes it (Escape, a click on an item) or the steps end.
//
// Every step completes before the clock moves on: a key is answered by the
// key tap's thread and what it handed to the main thread has run, however
// busy the machine is. Steps that point outside the screen are refused before
// the first step plays.
//
// Main thread, virtual clock only (the caller sets it up).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/TileAppDelegate.h"
#include "demo/Scenario.h"
#include "platform/log.h"

class TourPlayer {
  public:
    // Seconds left to pass after a step, so that what it started lands before the next one.
    static constexpr double settle = 0.8;
    // Pixels per point of the pictures: the screen as a Retina Mac shows it.
    static constexpr double pictureScale = 2;

    struct Shot {
        std::string file; // in the folder
        std::string caption;
        std::vector<std::string> steps; // the steps since the previous shot, described
        std::vector<std::string> log;   // their log lines
        std::vector<std::string> menu;  // the rows of the menu open in the picture, if any
    };
    struct Result {
        std::vector<Shot> shots;
        std::vector<std::string> log; // every line of the tour
        std::size_t stepsPlayed = 0;
        double seconds = 0; // virtual seconds the tour took
        // Empty when every step could be played; else the step that could not, and why.
        std::string fault;
    };

    TourPlayer(TileAppDelegate& app, std::filesystem::path folder, std::string name);
    ~TourPlayer();
    TourPlayer(const TourPlayer&) = delete;
    TourPlayer& operator=(const TourPlayer&) = delete;

    // Plays the steps in order; stops at the first one that cannot be played. Nothing plays
    // when a step points outside the screen.
    Result play(const std::vector<Scenario::Step>& steps);
    // Writes index.html for a result into the folder: what Tovira is, the summary and the
    // tiles at the end ("name: place, place"), then each picture with its caption, its steps,
    // the menu open in it and its log lines. False (with one log line) when it cannot.
    bool writeIndex(const Result& result, const std::string& title,
                    const std::vector<std::string>& tiles) const;

    // "43 steps in 65.2 s of simulated time, 12 pictures, 1 tile".
    static std::string summary(const Result& result, std::size_t tiles);

    // The point of a target on the stage now (global points); none when there is no such thing.
    std::optional<platform::gfx::Point> locate(const Scenario::Target& target) const;

  private:
    // Plays steps from `next_` on while `open` says to go on.
    void playOn(bool insideMenu);
    // Plays one step; false (with the fault set) when it cannot be played.
    bool playStep(const Scenario::Step& step);
    // The fault of the first step that points outside the screen; empty when none does.
    std::string offScreen(const std::vector<Scenario::Step>& steps) const;
    // "scenario NAME: step N (line L, what it does): why".
    std::string stepFault(std::size_t number, const Scenario::Step& step, const std::string& why) const;
    void pass(double seconds);
    bool shot(const std::string& caption);
    // The log lines written since `mark`; moves the mark to the end.
    std::vector<std::string> linesSince(std::size_t& mark) const;

    struct Lines;
    // The pictures being encoded and written on the worker pool.
    struct Writes;

    TileAppDelegate& app_;
    std::filesystem::path folder_;
    std::string name_;
    const std::vector<Scenario::Step>* steps_ = nullptr;
    std::size_t next_ = 0;
    Result result_;
    std::vector<std::string> pendingSteps_;
    std::size_t logMark_ = 0;
    std::shared_ptr<Lines> lines_;
    std::shared_ptr<Writes> writes_;
    platform::LogSink previousSink_;
};
