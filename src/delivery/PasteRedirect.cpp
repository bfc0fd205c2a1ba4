// Delivery into a chat input: the choice of the background, forward or plain
// path, the three paths, the submit step and the focus going back.

#include "delivery/PasteRedirect.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "ax/AppKinds.h"
#include "ax/AXRead.h"
#include "ax/Tabs.h"
#include "platform/defaults.h"
#include "platform/log.h"
#include "platform/text/Text.h"
#include "platform/workspace.h"

using platform::ax::Element;
using platform::ax::Value;

namespace {

constexpr double behindSettle = 0.06;
constexpr double behindLook = 0.25;
constexpr int frontChecks = 40;
constexpr double frontPause = 0.025;
constexpr double frontSettle = 0.15;
constexpr double fieldSettle = 0.08;
constexpr double clickSettle = 0.15;
constexpr double afterReturn = 0.5;
constexpr double backPause = 0.15;
constexpr std::size_t seenTail = 10;

// A whole number of a frame, the fraction dropped; none when not finite or
// out of range.
std::optional<long long> whole(double v) {
    if (!std::isfinite(v) || std::fabs(v) > 9e15) return std::nullopt;
    return static_cast<long long>(std::trunc(v));
}

// "AXTextArea Message 10,300 580x80": role, description and frame of the field.
std::string describeField(const Element& field) {
    std::string out = AXRead::string(field, "AXRole").value_or("dead");
    out += ' ';
    out += AXRead::string(field, "AXDescription").value_or("-");
    out += ' ';
    const auto frame = Tabs::frame(field);
    std::optional<long long> x, y, w, h;
    if (frame) {
        x = whole(frame->origin.x), y = whole(frame->origin.y);
        w = whole(frame->size.width), h = whole(frame->size.height);
    }
    if (x && y && w && h)
        out += std::to_string(*x) + "," + std::to_string(*y) + " " + std::to_string(*w) + "x" +
               std::to_string(*h);
    else
        out += "no frame";
    return out;
}

// "AXTextArea 10,300": role and origin of the application's focused element.
std::string describeFocus(const std::optional<Element>& focused) {
    if (!focused) return "none";
    std::string out = AXRead::string(*focused, "AXRole").value_or("-");
    out += ' ';
    const auto frame = Tabs::frame(*focused);
    std::optional<long long> x, y;
    if (frame) x = whole(frame->origin.x), y = whole(frame->origin.y);
    out += x && y ? std::to_string(*x) + "," + std::to_string(*y) : std::string("-");
    return out;
}

bool focusField(const Element& field) {
    return field.setAttribute("AXFocused", Value::boolean(true)) == platform::ax::Error::success;
}

std::vector<std::string> extraQuiet() {
    return platform::Defaults::standard()
        .getStrings(PasteRedirect::extraQuietKey)
        .value_or(std::vector<std::string>{});
}

// Where a background attempt ended.
enum class Attempt { gone, forward, behind };

// The background attempt on the copy: whether the chat can be typed into
// while its application stays behind.
platform::Task<Attempt> tryBehind(Place& place) {
    const bool shown = co_await place.showTab(false);
    if (!shown) {
        tileLog.log("deliver: pinned tab is gone");
        co_return Attempt::gone;
    }
    if (!place.shownVerified) {
        tileLog.log("deliver: the pinned tab is not proven on screen behind, bringing the app forward");
        co_return Attempt::forward;
    }
    place.reviveField();
    if (!place.field || Tabs::dialogOver(place.field, place.window)) co_return Attempt::behind;
    const bool takes = co_await PasteRedirect::inputTakesKeys(*place.field, place.pid);
    if (takes) co_return Attempt::behind;
    tileLog.log("deliver: the page holds the keyboard, bringing the app forward");
    co_return Attempt::forward;
}

// Presses Return after the words, and once more when they are still in the
// input half a second later (never for a terminal).
platform::Task<> submitWords(const std::string& text, const Place& place) {
    co_await platform::sleep(PasteRedirect::returnPause(text) / 1000.0);
    PasteRedirect::postKey(platform::events::key::returnKey, 0, place.pid);
    co_await platform::sleep(afterReturn);
    const auto field = place.field;
    const bool again = PasteRedirect::secondReturn(text, BrandIcons::isTerminal(place.bundleID), [&field] {
        return field ? PasteRedirect::value(*field) : std::nullopt;
    });
    if (again) {
        tileLog.log("deliver: still in the input after Return, pressing it again");
        PasteRedirect::postKey(platform::events::key::returnKey, 0, place.pid);
    }
}

// The background path: the words go to the process while it stays behind.
platform::Task<bool> typeBehind(const std::string& text, Place& place) {
    place.reviveField();
    if (!place.field) {
        tileLog.log("deliver: the chat's input is not found behind, nothing typed");
        co_return false;
    }
    const Element field = *place.field;
    if (Tabs::dialogOver(field, place.window)) {
        tileLog.log("deliver: a dialog covers the chat's input, nothing typed");
        co_return false;
    }
    focusField(field);
    co_await platform::sleep(behindSettle);
    if (!PasteRedirect::keysLand(field, place.pid)) {
        tileLog.log("deliver: the app's keyboard focus is in another input behind, nothing typed");
        co_return false;
    }
    const auto focused = AXRead::element(Element::application(place.pid), "AXFocusedUIElement");
    tileLog.log(
        "deliver: typed in the background, the app stays behind; field %{public}s, app focus %{public}s",
        describeField(field), describeFocus(focused));
    co_await PasteRedirect::type(text, place.pid);
    co_await platform::sleep(behindLook);
    const auto value = PasteRedirect::value(field);
    const std::string tail(platform::text::graphemeSuffix(text, seenTail));
    tileLog.log("deliver: words seen in the field afterwards: %{public}s",
                !value                                   ? "unreadable"
                : value->find(tail) != std::string::npos ? "yes"
                                                         : "no");
    co_return true;
}

// Whether the front application is the place's, after at most 40 checks.
platform::Task<> waitForFront(platform::Pid pid) {
    for (int i = 0; i < frontChecks; ++i) {
        const auto front = platform::Workspace::frontmostApplication();
        if (!front || front->processIdentifier() != pid) co_await platform::sleep(frontPause);
    }
}

// How a forward delivery ended.
enum class Forward { failed, stopped, typed };

// The forward path up to the submit step. `failed`: nothing went in;
// `stopped`: the words went in but do not stand alone. `pictures` are pasted
// before the words; those left in it were not pasted.
platform::Task<Forward> typeInFront(const std::string& text, Place& place,
                                    std::vector<platform::gfx::Image>& pictures, bool onlyIfEmpty) {
    place.focus();
    co_await waitForFront(place.pid);
    co_await platform::sleep(frontSettle);
    const bool shown = co_await place.showTab(false);
    if (!shown) {
        tileLog.log("deliver: pinned tab is gone");
        co_return Forward::failed;
    }
    place.reviveField();
    if (place.field) focusField(*place.field);
    co_await platform::sleep(fieldSettle);
    if (place.field && (!PasteRedirect::keysLand(*place.field, place.pid) ||
                        PasteRedirect::pageHolds(*place.field, place.pid))) {
        if (const auto frame = Tabs::frame(*place.field)) {
            Tabs::click({frame->origin.x + frame->size.width / 2, frame->origin.y + frame->size.height / 2},
                        place.pid);
            co_await platform::sleep(clickSettle);
        }
    }
    if (!place.field || !PasteRedirect::keysLand(*place.field, place.pid)) {
        tileLog.log("deliver: the app's keyboard focus is in another input, nothing typed");
        co_return Forward::failed;
    }
    std::vector<platform::gfx::Image> unpasted;
    for (const auto& picture : pictures) {
        const bool pasted = co_await PasteRedirect::paste(picture, place.pid);
        if (!pasted) unpasted.push_back(picture);
    }
    pictures = std::move(unpasted);
    co_await PasteRedirect::type(text, place.pid);
    if (onlyIfEmpty) {
        const bool alone = co_await PasteRedirect::standsAlone(text, place.field, place.pid);
        if (!alone) co_return Forward::stopped;
    }
    co_return Forward::typed;
}

// The plain path up to the submit step; false when the tab is gone. A browser's words go only
// into an input of its page, which takes the keyboard focus first: typed to the process, the
// words and the Return after them would land where its focus is, perhaps its address bar,
// and leave as a search.
platform::Task<bool> typePlain(const std::string& text, Place& place) {
    const bool shown = co_await place.showTab(false);
    if (!shown) {
        tileLog.log("deliver: pinned tab is gone");
        co_return false;
    }
    const bool browser = BrandIcons::isBrowser(place.bundleID);
    if (browser && !place.field) {
        tileLog.log("deliver: no input found in the page, nothing typed");
        co_return false;
    }
    if (browser && !focusField(*place.field)) {
        tileLog.log("deliver: the page's input does not take the focus, nothing typed");
        co_return false;
    }
    if (place.field) {
        const Element field = *place.field;
        const bool inserted = co_await PasteRedirect::insert(text, field);
        if (inserted) co_return true;
        if (!browser) focusField(field);
    }
    co_await PasteRedirect::type(text, place.pid);
    co_return true;
}

} // namespace

const std::set<std::string>& PasteRedirect::typesInBackground() {
    static const std::set<std::string> ids = {
        "com.google.antigravity-ide",
        "com.google.antigravity",
        "com.openai.codex",
        "com.openai.chat",
        "com.anthropic.claudefordesktop",
        "com.todesktop.230313mzl4w4u92",
        "com.microsoft.VSCode",
        "com.anysphere.sand",
        "com.moonshot.kimichat",
        "com.hnc.Discord",
        "ru.keepcoder.Telegram",
        "com.tinyspeck.slackmacgap",
    };
    return ids;
}

bool PasteRedirect::quietApp(const std::optional<std::string>& bundleID,
                             const std::vector<std::string>& extra) {
    const std::string id = bundleID.value_or("");
    if (typesInBackground().count(id)) return true;
    for (const auto& e : extra)
        if (e == id) return true;
    return false;
}

platform::Task<Delivered> PasteRedirect::deliver(std::string text, Place place, bool submit,
                                                 std::optional<Place> back,
                                                 std::vector<platform::gfx::Image> images, bool onlyIfEmpty) {
    if (BrandIcons::isMessenger(place.bundleID) && !place.tab) {
        tileLog.log("deliver: %{public}s pin names no chat, nothing typed", place.appName);
        co_return Delivered{false, images};
    }
    // A Chromium browser may keep its page closed to accessibility: it is asked to open it, and
    // the input is looked for once it shows (or not at all, when it stays closed).
    co_await place.openPage();
    const bool quiet = images.empty() && quietApp(place.bundleID, extraQuiet());
    bool behind = false;
    if (quiet && !onlyIfEmpty) {
        const Attempt attempt = co_await tryBehind(place);
        if (attempt == Attempt::gone) co_return Delivered{false, images};
        behind = attempt == Attempt::behind;
    }
    const bool accepted = Place::openAccessibility(Element::application(place.pid), place.bundleID) ==
                          platform::ax::Error::success;
    const bool forward = !behind && (accepted || quiet || !images.empty());
    if (!forward && onlyIfEmpty) {
        tileLog.log("deliver: this input cannot be checked, nothing typed");
        co_return Delivered{false, images};
    }
    tileLog.log("deliver to %{public}s chromium=%{bool,public}d field=%{bool,public}d submit=%{bool,public}d",
                place.appName, forward, place.field.has_value(), submit);

    // Pictures lead to the forward path only; there `images` keeps those not pasted.
    if (forward) {
        const Forward reached = co_await typeInFront(text, place, images, onlyIfEmpty);
        if (reached != Forward::typed) {
            if (back) back->focus();
            // `stopped`: the pictures and words went in, but the words did not stand alone.
            co_return Delivered{reached == Forward::stopped, images};
        }
    } else if (behind) {
        const bool typed = co_await typeBehind(text, place);
        if (!typed) co_return Delivered{false, images};
    } else {
        const bool typed = co_await typePlain(text, place);
        if (!typed) co_return Delivered{false, images};
    }

    if (submit) co_await submitWords(text, place);
    if (forward && back) {
        co_await platform::sleep(backPause);
        back->focus();
    }
    co_return Delivered{true, images};
}
