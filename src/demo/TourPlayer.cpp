/*
 * Plays a list of steps on a simulated desktop and turns the run into pictures and a web page.
 * play checks fixed points first, then playOn hands one step after another to playStep, which
 * finds the target with locate, sends input to the stage and lets virtual time pass. While a menu
 * is open, the stage's menu driver enters playOn again, so both levels share next_ and result_. A
 * shot takes the log lines and step descriptions gathered so far and leaves encoding to the worker
 * pool; play waits for those files before it returns. writeIndex comes last, as it needs the
 * finished result.
 */
#include "demo/TourPlayer.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "platform/loop/WorkerPool.h"
#include "platform/pasteboard.h"
#include "platform/stage/Stage.h"
#include "platform/ui/Screen.h"
#include "store/TileLayout.h"

namespace stage = platform::stage;
using platform::gfx::Point;
using Scenario::Step;
using Scenario::Target;

namespace {

// Works byte by byte, which is sound for UTF-8: the bytes of a multi-byte character never equal
// one of these ASCII characters. Apostrophes pass through unchanged, so an attribute that takes
// this text must stand in double quotes.
std::string htmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// "03-the-status-menu.png" for shot 3 captioned "The status menu".
std::string shotFile(std::size_t number, const std::string& caption) {
    std::string slug;
    // Letters are lowered and digits kept; a run of other bytes becomes one dash, and none at the
    // start. "A & B" gives "a-b". The bytes of a non-ASCII letter count as other bytes too.
    for (char c : caption) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (c >= 'A' && c <= 'Z')
            slug += static_cast<char>(c - 'A' + 'a');
        else if (word)
            slug += c;
        else if (!slug.empty() && slug.back() != '-')
            slug += '-';
        if (slug.size() >= 40) break;
    }
    // The last character kept may be a dash, from closing punctuation or from the cut at 40, and
    // it would otherwise stand right before ".png".
    while (!slug.empty() && slug.back() == '-')
        slug.pop_back();
    char number2[16];
    std::snprintf(number2, sizeof number2, "%02zu", number);
    // The number alone keeps file names apart when captions repeat. A caption with no ASCII letter
    // or digit leaves the slug empty, so shot 3 becomes "03.png".
    return std::string(number2) + (slug.empty() ? "" : "-" + slug) + ".png";
}

// A panel point (origin top-left of the panel) in global points.
Point globalOf(const platform::ui::Panel& panel, Point local) {
    const auto frame = panel.frame();
    // The panel's frame has y growing upwards, so a distance from the top is subtracted from maxY.
    // With minX 100 and maxY 800, the local point (10, 20) becomes (110, 780) before toGlobal
    // converts it.
    const auto global = platform::ui::Screens::toGlobal({frame.minX() + local.x, frame.maxY() - local.y});
    return {global.x, global.y};
}

} // namespace

// The log lines written while a tour plays (from any thread).
struct TourPlayer::Lines {
    // Guards `all`: the sink appends from whichever thread logs, while the main thread reads.
    std::mutex mutex;
    std::vector<std::string> all;
};

// Pictures handed to the worker pool and not yet written, and the first that could not be.
struct TourPlayer::Writes {
    // At most this many pictures wait in memory at a time (about 20 MB each at 2x).
    static constexpr int most = 4;

    // Takes a place for one picture and blocks the caller while four are pending. Each start needs
    // exactly one finish, or a later wait never returns.
    void start() {
        std::unique_lock lock(mutex);
        done.wait(lock, [this] { return pending < most; });
        ++pending;
    }
    void finish(const std::string& failedFile) {
        {
            std::lock_guard lock(mutex);
            --pending;
            // Only the first failure is kept; an empty name means the picture was written.
            if (!failedFile.empty() && failed.empty()) failed = failedFile;
        }
        // Both start and wait sleep on this one condition with different predicates, so waking a
        // single thread might pick one that cannot go on yet.
        done.notify_all();
    }
    // Waits for every picture; the first file that could not be written, else empty.
    std::string wait() {
        std::unique_lock lock(mutex);
        done.wait(lock, [this] { return pending == 0; });
        return failed;
    }

    // Guards pending and failed, which the main thread and the workers both change or read.
    std::mutex mutex;
    std::condition_variable done;
    int pending = 0;
    std::string failed;
};

// Takes over the process's log sink until the destructor gives it back. Players that overlap must
// therefore be destroyed in reverse order of creation, or a sink that was already replaced gets
// restored.
TourPlayer::TourPlayer(TileAppDelegate& app, std::filesystem::path folder, std::string name)
    : app_(app), folder_(std::move(folder)), name_(std::move(name)), writes_(std::make_shared<Writes>()) {
    // The sink shares ownership of the lines and does not capture the player, so a call still
    // running on another thread keeps them alive.
    auto lines = std::make_shared<Lines>();
    lines_ = lines;
    previousSink_ = platform::logSink();
    // Kept for the tour, and passed on to a sink set before (a run that shows its log).
    platform::setLogSink([lines, previous = previousSink_](const std::string& line) {
        {
            std::lock_guard lock(lines->mutex);
            lines->all.push_back(line);
        }
        // Called after the lock is released, so a slow sink does not hold up linesSince or other
        // threads that log.
        if (previous) previous(line);
    });
}

TourPlayer::~TourPlayer() {
    // Pictures may still be on their way to disk; the folder is complete, apart from failed
    // writes, once this returns.
    writes_->wait();
    stage::setMenuDriver(nullptr);
    platform::setLogSink(previousSink_);
}

std::vector<std::string> TourPlayer::linesSince(std::size_t& mark) const {
    std::lock_guard lock(lines_->mutex);
    // With five lines stored and a mark of 3, this copies the last two and the mark becomes 5. The
    // min keeps a mark beyond the end from forming an invalid range; it yields no lines.
    std::vector<std::string> out(lines_->all.begin() +
                                     static_cast<std::ptrdiff_t>(std::min(mark, lines_->all.size())),
                                 lines_->all.end());
    mark = lines_->all.size();
    return out;
}

// Looks things up as they are at this moment, so a result goes stale once a tile moves or a window
// closes. playStep asks again for each step.
std::optional<Point> TourPlayer::locate(const Target& target) const {
    switch (target.kind) {
    case Target::Kind::point:
        return target.point;
    case Target::Kind::tile:
    case Target::Kind::bubble: {
        const std::vector<Tile> tiles = app_.store.tiles.get();
        // Tiles count from 1 in the store's order. The range check comes before the index is used,
        // and an empty store fails it for any number.
        if (target.tile < 1 || static_cast<std::size_t>(target.tile) > tiles.size()) return std::nullopt;
        const Tile& tile = tiles[target.tile - 1];
        auto panel = app_.panels.find(tile.id);
        // A tile can be in the store with no panel or a hidden one; there is nothing to point at
        // then, so it counts as absent.
        if (panel == app_.panels.end() || !panel->second->isVisible()) return std::nullopt;
        if (target.kind == Target::Kind::tile)
            return globalOf(*panel->second, {tileLeft + tileSize / 2, rowPadding + tileSize / 2});
        // The lead bubbles share the numbering with the places: with one lead bubble and three
        // places, bubble 4 is the last that exists.
        const int bubbles = static_cast<int>(tile.places().size()) + leadBubbles(tile);
        if (target.bubble > bubbles) return std::nullopt;
        // Centres lie one step apart, so bubble 3 is two steps to the right of the first.
        return globalOf(*panel->second,
                        {firstBubbleCentreX + (target.bubble - 1) * bubbleStep, bubbleCentreY});
    }
    case Target::Kind::statusItem:
        return stage::statusItemCentre();
    case Target::Kind::menuItem:
        return stage::menuItemCentre(target.title);
    case Target::Kind::titled:
        return stage::elementTitled(target.title);
    }
    return std::nullopt;
}

void TourPlayer::pass(double seconds) {
    // The mode is chosen once, before time advances. An open menu is tracked in its own run loop
    // mode, so time has to pass in that mode for the menu to go on working.
    platform::RunLoop::main().advance(
        seconds, stage::openMenuItems().empty() ? platform::Mode::Default : platform::Mode::EventTracking);
}

// Lets no time pass: the picture, the menu rows and the log lines belong to the moment the
// previous step ended. A picture that cannot be drawn stops the tour and adds no shot.
bool TourPlayer::shot(const std::string& caption) {
    Shot s;
    s.file = shotFile(result_.shots.size() + 1, caption);
    s.caption = caption;
    s.steps = std::move(pendingSteps_);
    // A moved-from vector is valid but its contents are unspecified; clearing it ensures the next
    // shot starts with no steps.
    pendingSteps_.clear();
    s.log = linesSince(logMark_);
    s.menu = stage::openMenuRows();
    auto picture = stage::picture(pictureScale);
    if (!picture) {
        result_.fault = "the picture " + s.file + " could not be drawn";
        return false;
    }
    // Encoding takes longer than drawing: it runs on the worker pool while the tour goes on.
    writes_->start();
    // The picture is counted before its job is queued, so wait cannot see zero while the job is
    // still to run. The job owns the picture, its path and a share of writes_, and never touches
    // the player.
    platform::WorkerPool::background().submit(
        [writes = writes_, picture = std::move(*picture), path = (folder_ / s.file).string(), file = s.file] {
            writes->finish(picture.writePNG(path) ? std::string() : file);
        });
    // Recorded before the file exists. A failed write shows up only when play waits for the
    // workers.
    result_.shots.push_back(std::move(s));
    return true;
}

std::string TourPlayer::stepFault(std::size_t number, const Step& step, const std::string& why) const {
    return "scenario " + name_ + ": step " + std::to_string(number) + " (line " + std::to_string(step.line) +
           ", " + step.describe() + "): " + why;
}

// Checks only targets given as coordinates; tiles, menus and titles can be found only when their
// step plays, since earlier steps may create them.
std::string TourPlayer::offScreen(const std::vector<Step>& steps) const {
    const auto size = stage::screenSize();
    auto outside = [&](const Target& t) {
        // The right and bottom edges are outside: on a screen 1440 wide, x = 1439.5 passes and
        // 1440 does not. Negating the whole test also rejects NaN, which fails each comparison.
        return t.kind == Target::Kind::point &&
               !(t.point.x >= 0 && t.point.y >= 0 && t.point.x < size.width && t.point.y < size.height);
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const bool pointed = step.kind == Step::Kind::move || step.kind == Step::Kind::click ||
                             step.kind == Step::Kind::rightClick || step.kind == Step::Kind::drag;
        if (!pointed) continue;
        for (const Target* t : {&step.target, &step.to}) {
            if (t == &step.to && step.kind != Step::Kind::drag) continue;
            if (outside(*t))
                return stepFault(i + 1, step,
                                 Scenario::describe(*t) + " is outside the screen (" +
                                     std::to_string(static_cast<int>(size.width)) + "\u00d7" +
                                     std::to_string(static_cast<int>(size.height)) + ")");
        }
    }
    return {};
}

bool TourPlayer::playStep(const Step& step) {
    // Returns false so that a caller can set the fault and leave in one statement.
    auto fail = [&](const std::string& why) {
        result_.fault = stepFault(next_, step, why);
        return false;
    };
    // A key the key tap never answered would leave the rest of the tour to chance.
    auto answered = [&] {
        if (stage::keysInFlight() == 0) return true;
        return fail("the key tap did not answer within a minute");
    };
    auto at = [&](const Target& target) -> std::optional<Point> {
        auto point = locate(target);
        if (!point) fail("there is no " + Scenario::describe(target) + " on the screen");
        return point;
    };
    // Noted before the step plays, so the steps listed with a shot taken inside a menu include the
    // one that opened the menu.
    if (step.kind != Step::Kind::shot) pendingSteps_.push_back(step.describe());
    switch (step.kind) {
    case Step::Kind::move: {
        auto p = at(step.target);
        if (!p) return false;
        stage::moveMouse(*p);
        pass(0.3);
        return true;
    }
    case Step::Kind::click:
    case Step::Kind::rightClick: {
        // Located once for all presses, so both halves of a double click land on the same point
        // even if the first moves the target. Their presses are 0.1 s apart.
        auto p = at(step.target);
        if (!p) return false;
        const auto button = step.kind == Step::Kind::rightClick ? stage::Button::right : stage::Button::left;
        stage::moveMouse(*p);
        pass(0.05);
        for (int i = 0; i < step.count; ++i) {
            stage::mouseDown(*p, button);
            pass(0.05);
            stage::mouseUp(*p, button);
            pass(0.05);
        }
        pass(settle);
        return true;
    }
    case Step::Kind::drag: {
        auto from = at(step.target);
        if (!from) return false;
        // Both ends are found before the button goes down; a missing destination then fails the
        // step without leaving a button held.
        auto to = at(step.to);
        if (!to) return false;
        stage::moveMouse(*from);
        pass(0.05);
        stage::mouseDown(*from);
        pass(0.1);
        constexpr int moves = 12;
        for (int i = 1; i <= moves; ++i) {
            const double f = static_cast<double>(i) / moves;
            // Moves in a straight line of equal parts: from x = 100 to 220 each move covers 10
            // points, the sixth is at 160 and the twelfth reaches the end before the button is
            // released.
            stage::dragMouse({from->x + (to->x - from->x) * f, from->y + (to->y - from->y) * f});
            pass(0.02);
        }
        stage::mouseUp(*to);
        pass(settle);
        return true;
    }
    case Step::Kind::keys:
        for (const auto& chord : step.chords) {
            // Modifiers go down before the key and up after it, for each chord, so none stays held
            // into the next one.
            if (chord.flags) stage::setModifiers(chord.flags);
            stage::keyDown(chord.keyCode, chord.flags);
            stage::keyUp(chord.keyCode, chord.flags);
            if (chord.flags) stage::setModifiers(0);
            if (!answered()) return false;
            pass(0.1);
        }
        pass(settle);
        return true;
    case Step::Kind::type: {
        // One character at a time: a UTF-8 lead byte and its continuation bytes.
        const std::string& text = step.text;
        for (std::size_t i = 0; i < text.size();) {
            // "é" is the bytes C3 A9; A9 masked with C0 gives 80, so both go out as one character.
            // The bound check stops at the end of the text.
            std::size_t n = 1;
            while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
                ++n;
            stage::typeCharacter(std::string_view(text).substr(i, n));
            i += n;
            if (!answered()) return false;
            pass(0.02);
        }
        pass(settle);
        return true;
    }
    case Step::Kind::paste: {
        auto board = platform::pasteboard::Pasteboard::general();
        board.clearContents();
        // Fails before Command-V is sent, so a refused text never leads to a paste. After a good
        // step the text stays on the pasteboard.
        if (!board.setString(step.text)) return fail("the pasteboard refused the text");
        const auto v = stage::keyNamed("v");
        stage::setModifiers(platform::events::commandFlag);
        stage::keyDown(*v, platform::events::commandFlag);
        stage::keyUp(*v, platform::events::commandFlag);
        stage::setModifiers(0);
        if (!answered()) return false;
        pass(settle);
        return true;
    }
    case Step::Kind::doubleTap:
        // A tap is a change of modifiers with no key in between; the second begins 0.15 s after
        // the first.
        for (int i = 0; i < 2; ++i) {
            stage::setModifiers(step.modifier);
            pass(0.05);
            stage::setModifiers(0);
            pass(0.1);
        }
        pass(settle);
        return true;
    case Step::Kind::bringForward:
        if (!stage::bringForward(step.text)) return fail("no application \"" + step.text + "\" runs");
        pass(settle);
        return true;
    case Step::Kind::close:
        if (!stage::closeTitled(step.text)) return fail("no window or tab \"" + step.text + "\" is open");
        pass(settle);
        return true;
    case Step::Kind::wait:
        // No settling time is added, so a wait of 1.5 passes 1.5 s.
        pass(step.seconds);
        return true;
    case Step::Kind::shot:
        return shot(step.text);
    }
    return true;
}

// If step 3 opens a menu and step 5 closes it, the inner call plays 4 and 5 and returns; step 3
// then finishes and the outer loop goes on at 6. A fault set inside ends both loops.
void TourPlayer::playOn(bool insideMenu) {
    while (steps_ && next_ < steps_->size() && result_.fault.empty()) {
        if (insideMenu && stage::openMenuItems().empty()) return;
        // next_ moves on before the step plays, because a nested call must begin with the
        // following step.
        const Step& step = (*steps_)[next_++];
        if (!playStep(step)) return;
        ++result_.stepsPlayed;
    }
}

TourPlayer::Result TourPlayer::play(const std::vector<Step>& steps) {
    // Borrowed from the caller for the length of this call and reset on both ways out.
    steps_ = &steps;
    next_ = 0;
    result_ = {};
    result_.fault = offScreen(steps);
    if (!result_.fault.empty()) {
        steps_ = nullptr;
        return result_;
    }
    const double start = platform::clock::continuous();
    // The driver captures this player, so it is installed only while steps play.
    stage::setMenuDriver([this] { playOn(true); });
    playOn(false);
    stage::setMenuDriver(nullptr);
    // The wait happens whether or not a step failed. A step's fault takes precedence over a failed
    // picture.
    if (const std::string failed = writes_->wait(); !failed.empty() && result_.fault.empty())
        result_.fault = "the picture " + failed + " could not be written";
    {
        std::lock_guard lock(lines_->mutex);
        result_.log = lines_->all;
    }
    result_.seconds = platform::clock::continuous() - start;
    steps_ = nullptr;
    return result_;
}

std::string TourPlayer::summary(const Result& result, std::size_t tiles) {
    char seconds[32];
    // One decimal, so 65.24 reads "65.2".
    std::snprintf(seconds, sizeof seconds, "%.1f", result.seconds);
    return std::to_string(result.stepsPlayed) + (result.stepsPlayed == 1 ? " step in " : " steps in ") +
           seconds + " s of simulated time, " + std::to_string(result.shots.size()) +
           (result.shots.size() == 1 ? " picture, " : " pictures, ") + std::to_string(tiles) +
           (tiles == 1 ? " tile" : " tiles");
}

// Texts from the scenario, the log and the tiles go through htmlEscaped before they enter the
// page.
bool TourPlayer::writeIndex(const Result& result, const std::string& title,
                            const std::vector<std::string>& tiles) const {
    std::string html;
    html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
            htmlEscaped(title) +
            "</title>\n<style>\n"
            "body{font-family:-apple-system,'Segoe UI',sans-serif;margin:2em auto;max-width:1500px;"
            "background:#f4f4f6;color:#1d1d1f}\n"
            "figure,.summary{margin:0 0 3em 0;background:#fff;border-radius:10px;padding:1em;"
            "box-shadow:0 1px 4px rgba(0,0,0,.12)}\n"
            "img{width:100%;border-radius:6px}\nfigcaption{font-size:1.3em;margin:.6em 0}\n"
            "ol{color:#555}\n.menu{color:#333}\nsummary{cursor:pointer;color:#555}\n"
            "pre{background:#1d1d1f;color:#e8e8ea;padding:.8em;border-radius:6px;"
            "overflow-x:auto;font-size:.85em}\n</style>\n</head>\n<body>\n<h1>" +
            htmlEscaped(title) + "</h1>\n";
    html += "<section class=\"summary\">\n<p>Tovira is a menu-bar utility for macOS. It keeps small floating "
            "tiles on the screen, above every window; you pin places from other applications into a tile (an "
            "AI assistant's chat in a terminal, a browser tab, a messenger's chat), and a click on the tile "
            "or one of its bubbles brings the place back. Words pasted over a tile are typed into its chat "
            "while you stay where you are. Here it runs on a simulated desktop, played step by step from " +
            htmlEscaped(name_) + ".</p>\n<p>" + htmlEscaped(summary(result, tiles.size())) +
            (tiles.empty() ? "." : ":") + "</p>\n";
    if (!tiles.empty()) {
        html += "<ul>\n";
        for (const auto& tile : tiles)
            html += "<li>" + htmlEscaped(tile) + "</li>\n";
        html += "</ul>\n";
    }
    html += "</section>\n";
    for (std::size_t i = 0; i < result.shots.size(); ++i) {
        const Shot& s = result.shots[i];
        // The image is referred to by file name alone, so the folder can be moved as a whole.
        html += "<figure id=\"shot" + std::to_string(i + 1) + "\">\n<figcaption>" + std::to_string(i + 1) +
                ". " + htmlEscaped(s.caption) + "</figcaption>\n<img src=\"" + htmlEscaped(s.file) +
                "\" alt=\"" + htmlEscaped(s.caption) + "\">\n";
        if (!s.steps.empty()) {
            html += "<ol>\n";
            for (const auto& step : s.steps)
                html += "<li>" + htmlEscaped(step) + "</li>\n";
            html += "</ol>\n";
        }
        if (!s.menu.empty()) {
            html += "<p class=\"menu\">The open menu's rows:</p>\n<ul class=\"menu\">\n";
            for (const auto& row : s.menu)
                html += "<li>" + htmlEscaped(row) + "</li>\n";
            html += "</ul>\n";
        }
        html += "<details>\n<summary>" +
                (s.log.empty()
                     ? std::string("No log lines")
                     : std::to_string(s.log.size()) + (s.log.size() == 1 ? " log line" : " log lines")) +
                "</summary>\n<pre>";
        for (const auto& line : s.log)
            html += htmlEscaped(line) + "\n";
        html += "</pre>\n</details>\n</figure>\n";
    }
    html += "</body>\n</html>\n";
    if (!platform::files::writeAtomically(folder_ / "index.html", html)) {
        tileLog.log("tour: index.html could not be written in %{public}s", folder_.string());
        return false;
    }
    return true;
}
