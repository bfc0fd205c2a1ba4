// What a tour reads from the person who starts it: scenario files, and desktop
// descriptions through the stage's loader (the check made before anything is
// written, then the install).

#include "fuzz/Targets.h"

#include "demo/Scenario.h"
#include "platform/loop/Clock.h"
#include "platform/sim/Desktop.h"
#include "platform/stage/Stage.h"
#include "platform/text/Text.h"
#include "platform/workspace.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <unistd.h>

namespace fuzz {

namespace {

namespace text = platform::text;
using Scenario::Step;

bool cleanText(std::string_view t) {
    return text::isValidUtf8(t) && text::isNfc(t);
}

bool hasLineBreak(std::string_view t) {
    return t.find_first_of("\r\n") != std::string_view::npos;
}

// Run on both `target` and `to` of every step, whatever its kind, so the values a step leaves at
// their defaults must satisfy these rules too.
void checkTarget(const Scenario::Target& target) {
    using Kind = Scenario::Target::Kind;
    require(target.tile >= 1 && target.bubble >= 1, "scenario", "tiles and bubbles count from 1");
    require(cleanText(target.title), "scenario", "a target's title is valid UTF-8 in NFC");
    if (target.kind == Kind::titled)
        require(!target.title.empty(), "scenario", "a titled target has a title");
    Scenario::describe(target);
}

} // namespace

void scenario(Bytes data) {
    const std::string_view input = asText(data);
    const auto parsed = Scenario::parse(input, "fuzz.json");
    // A parse gives either a fault or steps, never both: a non-empty fault means the scenario was
    // refused, and then only the fault's form is left to check.
    if (!parsed.fault.empty()) {
        require(parsed.steps.empty(), "scenario", "a refused scenario has no steps");
        require(parsed.fault.starts_with("scenario fuzz.json: "), "scenario", "a fault names its scenario");
        require(!hasLineBreak(parsed.fault), "scenario", "a fault is one line");
        require(text::isValidUtf8(parsed.fault), "scenario", "a fault is valid UTF-8");
        return;
    }
    require(!parsed.steps.empty() && parsed.steps.size() <= Scenario::maxSteps, "scenario",
            "a scenario has 1 to 500 steps");
    // The highest line a step can stand on: "a\nb" has 2 lines. A closing newline counts one more,
    // which does no harm to an upper bound.
    const int lines = 1 + static_cast<int>(std::count(input.begin(), input.end(), '\n'));
    std::size_t shots = 0;
    double waiting = 0;
    int lastLine = 1;
    for (const Step& step : parsed.steps) {
        // Several steps may share a line, so the line number may stay equal from one step to the
        // next but must not fall.
        require(step.line >= lastLine && step.line <= lines, "scenario",
                "every step knows its line, in the order of the file");
        lastLine = std::max(lastLine, step.line);
        checkTarget(step.target);
        checkTarget(step.to);
        require(step.count >= 1 && step.count <= 3, "scenario", "a click counts 1 to 3");
        require(cleanText(step.text), "scenario", "a step's text is valid UTF-8 in NFC");
        switch (step.kind) {
        case Step::Kind::keys:
            require(!step.chords.empty() && step.chords.size() <= Scenario::maxKeys, "scenario",
                    "a keys step has 1 to 100 chords");
            // Parsing a chord's own name must give an equal chord, so the name has to carry
            // everything that equality compares.
            for (const auto& chord : step.chords)
                require(Scenario::chord(chord.name) == chord, "scenario",
                        "a chord reads again from its name");
            break;
        // Typed text has a length limit of its own and then falls through to the check that it is
        // not empty, which it shares with the kinds below.
        case Step::Kind::type:
            require(text::graphemeCount(step.text) <= Scenario::maxTyped, "scenario",
                    "at most 1000 characters are typed in one step");
            [[fallthrough]];
        case Step::Kind::paste:
        case Step::Kind::bringForward:
        case Step::Kind::close:
            require(!step.text.empty(), "scenario", "a step that takes a text has one");
            break;
        case Step::Kind::shot:
            // Unlike the texts above, a caption may be empty; only its length and its line breaks
            // are limited.
            require(text::graphemeCount(step.text) <= Scenario::maxCaption && !hasLineBreak(step.text),
                    "scenario", "a caption is one line of at most 200 characters");
            ++shots;
            break;
        case Step::Kind::wait:
            require(step.seconds >= 0 && step.seconds <= Scenario::maxWaiting, "scenario",
                    "a wait lasts 0 to 3600 s");
            // Each wait can be within bounds while the sum is not: two waits of 2000 s pass one by
            // one but make 4000 s, over the 3600 s checked after the loop.
            waiting += step.seconds;
            break;
        default:
            break;
        }
        // The description is thrown away; making it for every accepted step only has to succeed.
        step.describe();
    }
    require(shots <= Scenario::maxShots && waiting <= Scenario::maxWaiting, "scenario",
            "at most 100 shots and an hour of waiting");
}

void tourDesktop(Bytes data) {
    const std::string path = scratchFile("tour_desktop");
    // The loader takes a path, so the input has to be on disk first. Leaving here is fine for the
    // clock, which has not been switched yet.
    if (!writeScratch(path, asText(data))) return;
    // Described applications that answer slowly cost no real time on the virtual clock.
    platform::clock::useVirtual();
    // The check runs first, as it would before a tour. Both calls return a fault, or nothing on
    // success, so comparing them covers the verdict and the wording.
    const auto checked = platform::stage::checkDesktop(path);
    const auto installed = platform::stage::installDesktop(path);
    require(checked == installed, "tour_desktop", "the check before the tour and the install agree");
    if (installed) {
        require(installed->starts_with("desktop " + path + ": "), "tour_desktop", "a fault names its file");
        require(!hasLineBreak(*installed), "tour_desktop", "a fault is one line");
    } else {
        // Steps may name an application by the pid its description gives: it runs under that pid.
        const auto described = nlohmann::json::parse(asText(data), nullptr, false);
        const auto running = platform::Workspace::runningApplications();
        for (const auto& app : described.at("applications")) {
            const auto pid = app.find("pid");
            if (pid == app.end()) continue;
            // Read as a double so that the number is compared as written: 12.0 matches pid 12,
            // while 12.5 matches none instead of being cut to 12.
            const auto wanted = pid->get<double>();
            const bool runs = std::any_of(running.begin(), running.end(), [&](const auto& r) {
                return r.processIdentifier() == wanted &&
                       r.bundleIdentifier() == app.at("bundleID").get<std::string>();
            });
            require(runs, "tour_desktop", "an application runs under the pid its description gives");
        }
    }
    // The installed desktop is process-wide, so a new one replaces it, after accepted and refused
    // inputs alike; otherwise the next input would start with these applications.
    platform::sim::Desktop::install(platform::sim::Desktop::make());
    platform::clock::useReal();
    ::unlink(path.c_str());
}

} // namespace fuzz
