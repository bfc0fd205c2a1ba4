// The stage on this platform: the simulated desktop, driven through the
// simulated window server's input path and drawn by its screen picture.

#include "platform/stage/Stage.h"

#include <nlohmann/json.hpp>
#include <unicode/unistr.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <thread>

#include "platform/files.h"
#include "platform/gfx/DisplayList.h"
#include "platform/JsonNumbers.h"
#include "platform/log.h"
#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/Shell.h"
#include "platform/sim/ShellState.h"
#include "platform/text/TextPosition.h"
#include "platform/workspace.h"

namespace platform::stage {

namespace {

using json = nlohmann::json;

// Asked for again at each call, so no function here keeps a Shell from one call to the next.
sim::Shell& shell() {
    return sim::Shell::current();
}

// The description read and checked; the fault as one line otherwise.
struct Read {
    // Holds the bytes as read, even when a later check fails, so a set `fault` has to be looked at
    // before the text is loaded.
    std::string text;
    std::optional<std::string> fault;
};

// Serves the fault message only; the limit itself is enforced by reading the pid as a 32-bit
// number.
constexpr std::int64_t maxPid = std::numeric_limits<std::int32_t>::max();

// Checks from the outside in (file, syntax, list of applications, each application) and stops at
// the first fault, so each check can rely on the ones before it.
Read readDescription(const std::filesystem::path& file) {
    Read read;
    const std::string name = file.string();
    // A directory is turned away before any read, so it gives the same "cannot be read" line as a
    // file that does not open.
    auto bytes = files::isDirectory(file) ? std::nullopt : files::read(file);
    if (!bytes) {
        read.fault = "desktop " + name + ": cannot be read";
        return read;
    }
    read.text = std::move(*bytes);
    // A syntax error and a number too large to hold are both named by their place.
    const json j = json::parse(read.text, nullptr, false);
    // The parse runs with exceptions off, so bad JSON arrives here as a discarded value. The place
    // of the fault is then worked out from the text, with "the text" as wording when none is
    // found.
    if (j.is_discarded()) {
        read.fault = "desktop " + name + ": " + text::jsonFaultPlace(read.text).value_or("the text") +
                     ": not valid JSON";
        return read;
    }
    if (!j.is_object()) {
        read.fault = "desktop " + name + ": the description is not a JSON object";
        return read;
    }
    auto apps = j.find("applications");
    // An empty list is a fault as well: a desktop needs at least one application.
    if (apps == j.end() || !apps->is_array() || apps->empty()) {
        read.fault = "desktop " + name + ": \"applications\" is not a list of applications";
        return read;
    }
    // Maps each pid given so far to the application holding it, so that a duplicate can name both
    // sides: application 3 with pid 501 is reported against "application 1 (Mail)" if that one has
    // 501 already.
    std::map<std::int32_t, std::string> pids;
    for (std::size_t i = 0; i < apps->size(); ++i) {
        const json& app = (*apps)[i];
        // Counted from 1 for the reader, so index 0 is "application 1".
        const std::string which = "application " + std::to_string(i + 1);
        if (!app.is_object()) {
            read.fault = "desktop " + name + ": " + which + " is not an object";
            return read;
        }
        for (const char* key : {"name", "bundleID"})
            if (auto it = app.find(key); it == app.end() || !it->is_string()) {
                read.fault = "desktop " + name + ": " + which + " has no \"" + key + "\" text";
                return read;
            }
        // Reading "name" directly relies on the loop above having found it to be a string.
        const std::string named = which + " (" + app["name"].get<std::string>() + ")";
        // Leaving "windows" out is allowed; only a value that is not a list is a fault.
        if (auto it = app.find("windows"); it != app.end() && !it->is_array()) {
            read.fault = "desktop " + name + ": " + named + ": \"windows\" is not a list";
            return read;
        }
        // The loader would give an application a pid of its own in place of one it cannot use;
        // steps that name it by pid would then miss it.
        if (auto it = app.find("pid"); it != app.end()) {
            // A pid as a description gives it: a whole number from 1 on, checked before it is narrowed
            // (as the loader reads it: 501 or 501.0).
            auto pid = jsonWholeNumber<std::int32_t>(*it);
            // Zero, negative numbers and fractions are refused here, before the value can become a
            // key in `pids`.
            if (!pid || *pid < 1) {
                read.fault = "desktop " + name + ": " + named + ": \"pid\" is not a whole number from 1 to " +
                             std::to_string(maxPid);
                return read;
            }
            if (auto other = pids.find(*pid); other != pids.end()) {
                read.fault = "desktop " + name + ": " + named + ": \"pid\" " + std::to_string(*pid) +
                             " is already the pid of " + other->second;
                return read;
            }
            // Only pids written in the description are entered, so applications without one never
            // clash here.
            pids.emplace(*pid, named);
        }
    }
    return read;
}

// Reads the description as the platform loads it and keeps the lines it logs about entries it
// had to skip: each is a fault of the description.
std::optional<std::string> loaderFault(const std::string& name, const std::string& text,
                                       std::shared_ptr<sim::Desktop>* loaded) {
    // Shared with the sink below, which holds its own reference to the list for as long as the
    // sink exists.
    auto skipped = std::make_shared<std::vector<std::string>>();
    const LogSink previous = logSink();
    setLogSink([skipped, previous](const std::string& line) {
        // 9 is the length of "desktop: ", so "desktop: window 2 skipped" is kept as "window 2
        // skipped".
        if (line.starts_with("desktop: ")) skipped->push_back(line.substr(9));
        // Each line still reaches the sink that was there before, so listening in hides nothing
        // from the log.
        if (previous) previous(line);
    });
    auto desktop = sim::Desktop::fromJSON(text);
    // Put back before either fault return below, so later log lines no longer pass through the
    // temporary sink.
    setLogSink(previous);
    if (!desktop) return "desktop " + name + ": the description could not be loaded";
    // Several entries may have been skipped; only the first is reported, as the answer is a single
    // line.
    if (!skipped->empty()) return "desktop " + name + ": " + skipped->front();
    // Reached only without a fault, so the caller's pointer stays untouched otherwise. A null
    // `loaded` means the caller wants the check alone.
    if (loaded) *loaded = std::move(desktop);
    return std::nullopt;
}

events::Flags shiftIf(bool shifted) {
    return shifted ? events::shiftFlag : 0;
}

// Characters of the US layout typed with Shift held.
bool needsShift(char c) {
    // 'A' and '?' need Shift; 'a', '7' and '/' do not.
    return (c >= 'A' && c <= 'Z') ||
           std::string_view("~!@#$%^&*()_+{}|:\"<>?").find(c) != std::string_view::npos;
}

// A key of the person's keyboard: it enters the event stream at the hardware level, so the
// session's key taps see it before this application and the others. On the virtual clock the
// taps' hand-overs to the main thread are answered here, as the main loop would answer them,
// until every tap has answered, however long its thread takes to be scheduled; only a tap
// stuck for a minute of real time is left holding the key (`keysInFlight` then tells).
void type(const events::Event& key) {
    events::post(events::TapLocation::hid, key);
    // On the real clock the call returns at once, and a tap may still be holding the key then.
    if (!clock::isVirtual()) return;
    auto& desktop = shell().desktop();
    auto& loop = RunLoop::main();
    // Measured on the steady clock, not the platform's clock, which is virtual whenever this point
    // is reached.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (desktop.tapsInFlight() > 0 && std::chrono::steady_clock::now() < until) {
        loop.drain();
        std::this_thread::yield();
    }
    // Runs once more after the count reaches zero or time runs out, for work queued since the last
    // drain; it is also the only drain when no tap took the key.
    loop.drain();
}

// Turns a rectangle measured with y up into a point measured with y down: with the first screen's
// top at 900, a centre at height 880 becomes y = 20. Rectangles that already have y down must not
// pass through here.
gfx::Point globalCentre(const gfx::Rect& onScreen) {
    return {onScreen.midX(), shell().data().firstScreenTop() - onScreen.midY()};
}

} // namespace

// The packaged resource comes first; the directory set at build time is the fallback. That second
// path is returned without a look at whether the file exists, so a missing one shows up as a read
// fault later.
std::filesystem::path demoDesktop() {
    if (auto path = files::resource("desktop", "json", "Demo")) return *path;
    return std::filesystem::path(TOVIRA_RESOURCE_DIR) / "Demo" / "desktop.json";
}

// Runs the real loader too, since some faults show only in what it logs; the desktop it builds is
// dropped because no place to store it is passed.
std::optional<std::string> checkDesktop(const std::filesystem::path& file) {
    Read read = readDescription(file);
    if (read.fault) return read.fault;
    return loaderFault(file.string(), read.text, nullptr);
}

// Installing is the last step, after both rounds of checks, so a fault leaves the current desktop
// in place.
std::optional<std::string> installDesktop(const std::filesystem::path& file) {
    Read read = readDescription(file);
    if (read.fault) return read.fault;
    std::shared_ptr<sim::Desktop> desktop;
    if (auto fault = loaderFault(file.string(), read.text, &desktop)) return fault;
    sim::Desktop::install(desktop);
    return std::nullopt;
}

// The coordinates go to the shell as they are, with no flip of y. Any button other than right is
// sent as left.
void mouseDown(gfx::Point at, Button button) {
    shell().mouseDown({at.x, at.y},
                      button == Button::right ? events::MouseButton::right : events::MouseButton::left);
}

void mouseUp(gfx::Point at, Button button) {
    shell().mouseUp({at.x, at.y},
                    button == Button::right ? events::MouseButton::right : events::MouseButton::left);
}

void moveMouse(gfx::Point to) {
    shell().moveMouse({to.x, to.y});
}

void dragMouse(gfx::Point to) {
    shell().dragMouse({to.x, to.y});
}

// The flags travel on this event only; holding a modifier key down is the separate job of
// setModifiers. When no event can be made, nothing is sent.
void keyDown(std::uint16_t keyCode, events::Flags flags) {
    if (auto e = events::Event::keyboard(nullptr, keyCode, true)) {
        e->setFlags(flags);
        type(*e);
    }
}

void keyUp(std::uint16_t keyCode, events::Flags flags) {
    if (auto e = events::Event::keyboard(nullptr, keyCode, false)) {
        e->setFlags(flags);
        type(*e);
    }
}

// Goes straight to the shell and not through type(), so it does not wait for key taps.
void setModifiers(events::Flags flags) {
    shell().setModifiers(flags);
}

// Tries three ways in turn: a line break, a key of the layout, then plain text. For "A" the second
// way gives Shift held, key down, key up, Shift let go.
void typeCharacter(std::string_view character) {
    if (character.size() == 1) {
        const char c = character[0];
        // A line break is sent as Return with Shift in the event's flags. No setModifiers call
        // surrounds it, so Shift shows in the two key events alone.
        if (c == '\n') {
            keyDown(events::key::returnKey, events::shiftFlag);
            keyUp(events::key::returnKey, events::shiftFlag);
            return;
        }
        if (auto code = sim::shell::keyCodeFor(c)) {
            const events::Flags flags = shiftIf(needsShift(c));
            // Shift is held before the key goes down and let go after it comes up, as on a real
            // keyboard. Letting go sets the modifiers to none, so any others held before the call
            // are released as well.
            if (flags) setModifiers(flags);
            keyDown(*code, flags);
            keyUp(*code, flags);
            if (flags) setModifiers(0);
            return;
        }
    }
    // A character of its own: the event carries it as text.
    icu::UnicodeString units = icu::UnicodeString::fromUTF8(
        icu::StringPiece(character.data(), static_cast<std::int32_t>(character.size())));
    // The event takes UTF-16: "é" is one unit, while an emoji outside the basic plane is two, so
    // the length is taken from the converted text and not from the bytes.
    std::u16string text(reinterpret_cast<const char16_t*>(units.getBuffer()), units.length());
    // Key code 0 is only a carrier here; both the press and the release hold the text.
    for (bool down : {true, false})
        if (auto e = events::Event::keyboard(nullptr, 0, down)) {
            e->setUnicodeString(text);
            type(*e);
        }
}

// Names match exactly and in lower case, so "Return" finds nothing. The table is searched first,
// then single characters go to the layout.
std::optional<std::uint16_t> keyNamed(std::string_view name) {
    static constexpr std::pair<std::string_view, std::uint16_t> named[] = {
        {"return", 36},  {"enter", 76},     {"tab", 48},   {"space", 49}, {"delete", 51}, {"escape", 53},
        {"left", 123},   {"right", 124},    {"down", 125}, {"up", 126},   {"home", 115},  {"end", 119},
        {"pageup", 116}, {"pagedown", 121}, {"f1", 122},   {"f2", 120},   {"f3", 99},     {"f4", 118},
        {"f5", 96},      {"f6", 97},        {"f7", 98},    {"f8", 100},   {"f9", 101},    {"f10", 109},
        {"f11", 103},    {"f12", 111},
    };
    for (const auto& [n, code] : named)
        if (n == name) return code;
    // A capital is refused because it is a key plus Shift, and the answer can hold only a key
    // code: "v" gives a code, "V" gives none. An empty name also gives none.
    if (name.size() == 1 && !(name[0] >= 'A' && name[0] <= 'Z')) return sim::shell::keyCodeFor(name[0]);
    return std::nullopt;
}

std::size_t keysInFlight() {
    return shell().desktop().tapsInFlight();
}

gfx::Point pointer() {
    const Point p = shell().desktop().pointer();
    return {p.x, p.y};
}

// The match is exact, on name or bundle identifier, and the first running application that fits
// wins. Both are optional values, so the wanted text is wrapped in an optional to compare; an
// application lacking one of them cannot match by it.
bool bringForward(std::string_view application) {
    for (const auto& app : Workspace::runningApplications()) {
        if (app.localizedName() == std::optional<std::string>(std::string(application)) ||
            app.bundleIdentifier() == std::optional<std::string>(std::string(application))) {
            shell().desktop().activate(app.processIdentifier());
            return true;
        }
    }
    return false;
}

// The search result pairs what was found with its frame; only the first half is needed to close
// it.
bool closeTitled(std::string_view title) {
    auto found = shell().elementTitled(title, true);
    if (!found) return false;
    shell().desktop().close(found->first);
    return true;
}

// The frame's centre is returned without a flip, unlike status items and menu rows, which go
// through globalCentre.
std::optional<gfx::Point> elementTitled(std::string_view title) {
    auto found = shell().elementTitled(title);
    if (!found) return std::nullopt;
    return gfx::Point{found->second.midX(), found->second.midY()};
}

// Items that have no frame are passed over; the first one with a frame gives the answer.
std::optional<gfx::Point> statusItemCentre() {
    auto& d = shell().data();
    for (auto* item : d.statusItems)
        if (auto frame = sim::shell::statusButtonFrame(d, item)) return globalCentre(*frame);
    return std::nullopt;
}

// Walks the menus from the last to the first, which is innermost first, and skips those no longer
// open. The first row that begins with `title` wins, so a short prefix may pick an earlier row
// than intended, and an empty one picks the first row that is not a separator.
std::optional<gfx::Point> menuItemCentre(std::string_view title) {
    auto& d = shell().data();
    for (auto it = d.menus.rbegin(); it != d.menus.rend(); ++it) {
        if (!(*it)->open) continue;
        for (auto& [item, row] : sim::shell::menuLayout(**it))
            if (!item->isSeparator() && item->title().starts_with(title)) return globalCentre(row);
    }
    return std::nullopt;
}

// Separators and untitled items are left out, so a position in this list is not a row number in
// the menu.
std::vector<std::string> openMenuItems() {
    std::vector<std::string> titles;
    auto& d = shell().data();
    for (auto it = d.menus.rbegin(); it != d.menus.rend(); ++it) {
        if (!(*it)->open) continue;
        for (auto& [item, row] : sim::shell::menuLayout(**it))
            if (!item->isSeparator() && !item->title().empty()) titles.push_back(item->title());
    }
    return titles;
}

namespace {

// The texts a view draws, in drawing order.
void drawnTexts(const gfx::Node& node, std::vector<std::string>& out) {
    // A node's own text comes before those of its children, and children are taken in order, which
    // gives the order of drawing.
    if (const auto* text = std::get_if<gfx::TextContent>(&node.content))
        if (!text->run.text.empty()) out.push_back(text->run.text);
    for (const auto& child : node.children)
        drawnTexts(child, out);
}

} // namespace

std::vector<std::string> openMenuRows() {
    std::vector<std::string> rows;
    auto& d = shell().data();
    for (auto it = d.menus.rbegin(); it != d.menus.rend(); ++it) {
        if (!(*it)->open) continue;
        for (auto& [item, frame] : sim::shell::menuLayout(**it)) {
            if (item->isSeparator()) continue;
            // Without a view of its own a row is read by its title; if that is empty too, the row
            // is dropped.
            if (!item->view()) {
                if (!item->title().empty()) rows.push_back(item->title());
                continue;
            }
            std::vector<std::string> texts;
            // The view is drawn at its row's size just to collect its texts; the drawing itself is
            // discarded.
            drawnTexts(item->view()->draw(frame.size), texts);
            std::string row;
            // The separator goes in only once the row has text: "Wi-Fi" and "On" become "Wi-Fi ·
            // On".
            for (const auto& text : texts)
                row += (row.empty() ? "" : " · ") + text;
            rows.push_back(row.empty() ? "(a row drawn without words)" : row);
        }
    }
    return rows;
}

// An empty driver has to be handed on as null. Wrapped in the lambda below it would look like a
// real driver and throw when the menu opened.
void setMenuDriver(std::function<void()> driver) {
    if (!driver) {
        shell().setMenuDriver(nullptr);
        return;
    }
    shell().setMenuDriver([driver = std::move(driver)](sim::OpenMenu&) { driver(); });
}

// With no screens the answer is a default Size, so callers should expect an empty area.
gfx::Size screenSize() {
    auto& d = shell().data();
    if (d.screens.empty()) return {};
    return d.screens.front().frame.size;
}

std::optional<gfx::Image> picture(double scale) {
    return shell().picture(scale);
}

// Defined here so that the header can do without the simulator's types.
struct SceneWatch::Last {
    // Empty until the first call of changed(), which is what makes that call answer true.
    std::optional<sim::Shell::Scene> scene;
};

SceneWatch::SceneWatch() : last_(std::make_unique<Last>()) {}
// Defaulted here, not in the header, because destroying the unique_ptr needs the complete type
// Last.
SceneWatch::~SceneWatch() = default;

// A true answer also replaces the remembered scene, so each change is reported once. Two parties
// that both need to hear of changes need a SceneWatch each.
bool SceneWatch::changed() {
    sim::Shell::Scene now = shell().scene();
    if (last_->scene && *last_->scene == now) return false;
    last_->scene = std::move(now);
    return true;
}

} // namespace platform::stage
