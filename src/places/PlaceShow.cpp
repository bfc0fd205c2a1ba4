// Showing a place's tab or chat: the one road by which a pinned tab, sidebar
// chat row or assistant page is brought to the front of its window, and then
// proven on screen as far as the accessibility tree allows.
//
// Waiting on the other application is a polling loop of a fixed number of
// passes: a pass whose check fails sleeps for the loop's pause, a pass whose
// check holds goes straight on to the next pass, and every pass is run.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ax/AppKinds.h"
#include "ax/AXRead.h"
#include "ax/Tabs.h"
#include "chat/ChatHistory.h"
#include "chat/Kimi.h"
#include "chat/SessionCache.h"
#include "places/Place.h"
#include "places/RowRole.h"
#include "places/TabWindows.h"
#include "platform/ax/Value.h"
#include "platform/events.h"
#include "platform/log.h"
#include "platform/loop/Clock.h"
#include "platform/loop/Task.h"
#include "platform/text/Text.h"
#include "platform/workspace.h"

namespace {

using platform::ax::Element;

// Looking again for a window the application closed and opened anew.
constexpr int reviveAttempts = 12;
constexpr double revivePause = 0.1;

// After the press: a first wait, a second press inside a row, a second wait.
constexpr int pressPasses = 5;
constexpr int afterInnerPressPasses = 10;
constexpr double pressPause = 0.1;

// Before the click: the application in front, then the left button up.
constexpr int frontPasses = 10;
constexpr double frontPause = 0.05;
constexpr int buttonPasses = 40;
constexpr double buttonPause = 0.025;
// After the click.
constexpr int clickPasses = 10;
constexpr double clickPause = 0.1;

// A row's open state from the header above the focused element is asked at
// most once in this many seconds of one run.
constexpr double openMemoSeconds = 0.3;
// The pause before the focused input of a row that opened is read.
constexpr double fieldPause = 0.15;

// The seconds the search for the tab or row may read in all (the walk itself stops at the walk
// budget): enough to judge a list of a few hundred rows at several milliseconds a call, the same
// order as paging a list.
constexpr double searchAllowance = 12;

// Makes the application's tree readable (Electron-style applications draw it
// only once asked); the answer is ignored and the switch stays on.
void setManualAccessibility(const Place& place) {
    (void)Place::openAccessibility(Element::application(place.pid), place.bundleID);
}

bool inFront(platform::Pid pid) {
    auto front = platform::Workspace::frontmostApplication();
    return front && front->processIdentifier() == pid;
}

// A window the application closed and opened again: the application's main
// window, else its focused window, looked for up to twelve times 0.1 s apart.
platform::Task<> reviveWindow(Place& place) {
    if (AXRead::string(place.window, "AXRole")) co_return;
    auto app = platform::RunningApplication::withProcessIdentifier(place.pid);
    if (!app || app->isTerminated()) co_return;

    const Element application = Element::application(place.pid);
    for (int attempt = 0; attempt < reviveAttempts; ++attempt) {
        auto found = AXRead::element(application, "AXMainWindow");
        if (!found) found = AXRead::element(application, "AXFocusedWindow");
        if (found) {
            place.window = *found;
            place.tabElement.reset();
            tileLog.log("window of %{public}s opened again: taken as the place's window", place.appName);
            co_return;
        }
        co_await platform::sleep(revivePause);
    }
}

// The Kimi application: its navigation brings the pinned task or chat onto the
// window, and the page's input becomes the field.
platform::Task<bool> showKimi(Place& place) {
    setManualAccessibility(place);
    place.tab = place.kimiName();

    auto navigation = Kimi::show(place.tab, place.page, place.tabElement, place.window, place.pid);
    const std::optional<Kimi::Shown> shown = co_await navigation;
    if (!shown) {
        tileLog.log("Kimi %{public}s (%{public}s): not on screen, nothing delivered", place.tab.value_or("-"),
                    place.page.value_or("no page kept: pin it again"));
        place.shownVerified = false;
        co_return false;
    }
    place.field = Kimi::input(*shown);
    if (shown->name && place.tab != shown->name) place.tab = shown->name;
    if (shown->page == Kimi::Page::work)
        place.tabElement = Kimi::openRow(*shown);
    else
        place.tabElement = place.tab ? Kimi::row(place.tab, place.page, *shown) : std::nullopt;
    co_return true;
}

// The state of one run past the choice of the element, with its two checks.
class Run {
  public:
    Run(Place& place, Element element, std::string wanted)
        : place_(place), element_(std::move(element)), wanted_(std::move(wanted)),
          row_(RowRole::isRow(AXRead::string(element_, "AXRole").value_or(""))),
          bare_(TabWindows::bareName(wanted_)), terminal_(BrandIcons::isTerminal(place.bundleID)) {
        Tabs::Memo memo;
        windowTab_ = !row_ && TabWindows::isWindowTab(element_, memo);
    }

    const Element& element() const { return element_; }
    const std::string& wanted() const { return wanted_; }
    bool row() const { return row_; }
    bool bareEmpty() const { return bare_.empty(); }

    // The element was pressed.
    void markPressed() { pressed_ = true; }
    // Whether a tab of a native tab group was pressed: its own window, not the one whose bar was
    // pressed, may be the one that shows it.
    bool pressedWindowTab() const { return pressed_ && windowTab_; }

    // Whether the element is open now. A row that is not selected is judged by
    // the header above the focused element, asked at most once in 0.3 s. A
    // pressed tab of a native tab group is also open when the application's
    // focused window shows it; that window becomes the place's.
    bool open() {
        if (!row_) return Tabs::isSelected(element_) || (pressedWindowTab() && takeShowingWindow());
        if (Tabs::isSelected(element_)) return true;
        const platform::Date now = platform::clock::now();
        if (memo_ && now - memo_->at < openMemoSeconds) return memo_->open;
        const bool answer = Tabs::isOpen(element_, place_.pid, place_.window);
        memo_ = Memo{now, answer};
        return answer;
    }

    // Whether the window shows the wanted tab: a row and a terminal always do;
    // otherwise the window title must hold the bare name, caseless.
    bool onScreen() const {
        if (row_ || terminal_) return true;
        const std::string title = AXRead::string(place_.window, "AXTitle").value_or("");
        return platform::text::caseInsensitiveContains(title, bare_);
    }

    // Whether the check that ends the click's wait holds.
    bool shows() { return open() && (bare_.empty() || onScreen()); }

  private:
    struct Memo {
        platform::Date at = 0;
        bool open = false;
    };

    // Terminal raises the pressed tab's own window, whose bar marks that tab; the bar that was
    // pressed keeps marking its own window's tab. When the application's focused window is
    // another one and shows the tab (its selected tab carries the pressed tab's name, or its
    // title names it), that window becomes the place's and its tab the element.
    bool takeShowingWindow() {
        const auto focused = AXRead::element(Element::application(place_.pid), "AXFocusedWindow");
        if (!focused || *focused == place_.window) return false;
        // The pressed tab's name now: a terminal tab keeps its element across a rename.
        const std::string name = Tabs::label(element_).value_or(wanted_);
        auto tab = Tabs::tab(std::nullopt, *focused);
        if (!tab || Tabs::label(*tab) != name) {
            tab = Tabs::find(name, *focused);
            Tabs::Memo memo;
            if (!tab || !TabWindows::shows(*focused, *tab, TabWindows::bareName(name), memo)) return false;
        }
        place_.window = *focused;
        place_.tabElement = *tab;
        element_ = *tab;
        tileLog.log("tab %{public}s: shown in its own window of the tab group, taken as the place's window",
                    wanted_);
        return true;
    }

    Place& place_;
    Element element_;
    std::string wanted_;
    bool row_;
    std::string bare_;
    bool terminal_;
    bool windowTab_ = false;
    bool pressed_ = false;
    std::optional<Memo> memo_;
};

// Presses the element unless it is open already; a row that does not open
// gets the pressable element inside it pressed too. Gives `before`.
platform::Task<bool> press(Run& run) {
    const bool before = run.open();
    if (before) co_return true;

    run.element().performAction("AXPress");
    run.markPressed();
    for (int pass = 0; pass < pressPasses; ++pass)
        if (!run.open()) co_await platform::sleep(pressPause);

    if (run.row() && !run.open()) {
        if (auto inside = Tabs::pressableInside(run.element())) inside->performAction("AXPress");
    }
    for (int pass = 0; pass < afterInnerPressPasses; ++pass)
        if (!run.open()) co_await platform::sleep(pressPause);
    co_return false;
}

// Clicks the element at its centre when it is not open or the window does not
// show it, once the application is in front and the left button is up. Gives
// whether a click was posted.
platform::Task<bool> clickIfHidden(Run& run, platform::Pid pid) {
    if (run.open() && (run.bareEmpty() || run.onScreen())) co_return false;

    const std::optional<platform::Rect> frame = Tabs::frame(run.element());
    if (!frame) co_return false;

    for (int pass = 0; pass < frontPasses; ++pass)
        if (!inFront(pid)) co_await platform::sleep(frontPause);
    for (int pass = 0; pass < buttonPasses; ++pass)
        if (platform::events::pressedMouseButtons() & 1u) co_await platform::sleep(buttonPause);
    if (!inFront(pid)) co_return false;

    Tabs::click(platform::Point{frame->midX(), frame->midY()}, pid);
    for (int pass = 0; pass < clickPasses; ++pass)
        if (!run.shows()) co_await platform::sleep(clickPause);
    co_return true;
}

// The element the place names; else the run's answer, or nothing when the
// closed chat is to be reopened.
struct Choice {
    std::optional<Element> element;
    std::optional<bool> result;
};

// Chooses the tab or row: the kept element while it still carries the name,
// else a search by name, by the session's titles, by paging a messenger's
// list. Outside a messenger, nothing found leaves the reopening of a closed
// chat to the caller.
platform::Task<Choice> choose(Place& place, const std::string& wanted, bool userClick) {
    if (place.tabElement) {
        const auto label = Tabs::label(*place.tabElement);
        if (label && *label == wanted && !Tabs::isChatOrPage(*place.tabElement)) {
            tileLog.log("tab %{public}s: a side bar view, not a chat; nothing to switch, pin the chat again",
                        wanted);
            place.shownVerified = false;
            co_return Choice{std::nullopt, true};
        }
        // A terminal tab stays bound when its title changes.
        if (label && (*label == Tabs::base(wanted) ||
                      (Tabs::isTab(*place.tabElement) && BrandIcons::isTerminal(place.bundleID))))
            co_return Choice{place.tabElement, std::nullopt};
    }

    // The user asked for this chat: the rows the walk gathered are judged on a longer allowance,
    // so that a row far down a large list is still reached.
    std::optional<Element> found = Tabs::find(wanted, place.window, searchAllowance);
    if (!found && BrandIcons::chatInTitle("x - Kimi", place.bundleID))
        found = Tabs::findAny(wanted, place.window);
    if (found) co_return Choice{found, std::nullopt};

    // A coding agent's chat whose title changed since it was pinned.
    if (place.sessionID) {
        if (auto session = SessionCache::session(wanted, place.sessionID)) {
            auto reading = ChatHistory::titlesNow(session->path);
            const std::vector<std::string> titles = co_await reading;
            std::vector<Element> candidates;
            std::vector<std::string> labels;
            for (const auto& element : Tabs::all(place.window)) {
                if (!Tabs::isTab(element)) continue;
                candidates.push_back(element);
                labels.push_back(Tabs::label(element).value_or(""));
            }
            const auto index = ChatHistory::labelled(labels, titles);
            if (index && *index < candidates.size()) co_return Choice{candidates[*index], std::nullopt};
        }
    }

    const bool messenger = BrandIcons::isMessenger(place.bundleID);
    if (messenger && userClick) {
        auto paging = Tabs::revealRow(wanted, place.field, place.window);
        const std::optional<Element> row = co_await paging;
        if (row) {
            tileLog.log("tab %{public}s: found by paging the chat list", wanted);
            co_return Choice{row, std::nullopt};
        }
    }

    if (messenger) {
        // No row to press: the chat counts when it is the one the window shows.
        const std::string title = AXRead::string(place.window, "AXTitle").value_or("");
        bool openNow = BrandIcons::chatInTitle(title, place.bundleID) == wanted;
        if (!openNow) {
            const auto focused = AXRead::element(Element::application(place.pid), "AXFocusedUIElement");
            openNow = Tabs::headerName(focused, place.window) == wanted;
        }
        tileLog.log("tab %{public}s: no row in the list; %{public}s", wanted,
                    openNow ? "it is the chat open now" : "another chat is open, nothing delivered");
        place.shownVerified = openNow;
        co_return Choice{std::nullopt, openNow};
    }

    co_return Choice{};
}

// Presses the chosen element, clicks it when the window still does not show
// it, gives the verdict and takes the input field.
platform::Task<bool> showChosen(Place& place, const Element& element, const std::string& wanted) {
    if (auto label = Tabs::label(element); label && *label != wanted) place.tab = *label;
    place.tabElement = element;
    Run run(place, element, wanted);

    auto pressing = press(run);
    const bool before = co_await pressing;

    auto clicking = clickIfHidden(run, place.pid);
    const bool clicked = co_await clicking;

    // Slack draws the new chat and its title before its sidebar marks the row.
    const std::string title = AXRead::string(place.window, "AXTitle").value_or("-");
    bool slack = false;
    if (run.row() && !run.open() && platform::text::hasSuffix(title, BrandIcons::slackTitleEnding) &&
        (platform::text::hasPrefix(title, wanted + " (") ||
         platform::text::hasPrefix(title, wanted + " - "))) {
        tileLog.log("tab %{public}s: Slack's tree is behind, its title names the chat", wanted);
        slack = true;
    }

    const bool openNow = run.open();
    const bool opened = slack || openNow;
    const bool onScreen = run.onScreen();
    place.shownVerified = opened && (run.bareEmpty() || onScreen);
    tileLog.log(
        "tab %{public}s: selected before=%{bool,public}d after=%{bool,public}d clicked=%{bool,public}d "
        "on screen=%{bool,public}d title=%{public}s",
        wanted, before, opened, clicked, onScreen, title);

    if (!run.row()) {
        // A pressed window tab that nothing proves: the input at hand is another tab's.
        if (run.pressedWindowTab() && !opened) {
            tileLog.log("tab %{public}s: no window of its tab group shows it, no input taken", wanted);
            place.field.reset();
            co_return true;
        }
        // A browser's field is an input of its page, never its address bar.
        const bool browser = BrandIcons::isBrowser(place.bundleID);
        if (auto input = Tabs::field(run.element(), place.field, place.window, browser)) place.field = *input;
        co_return true;
    }
    if (!opened) {
        tileLog.log("tab %{public}s: the chat did not open in its list, nothing delivered", wanted);
        co_return false;
    }

    co_await platform::sleep(fieldPause);
    // The application's focused input, taken only when it belongs to the
    // place's own window: text delivered into it must land in this chat.
    const auto focused = AXRead::element(Element::application(place.pid), "AXFocusedUIElement");
    if (focused && Tabs::isTextInput(AXRead::string(*focused, "AXRole"))) {
        const auto owner = AXRead::element(*focused, "AXWindow");
        if (owner && *owner == place.window) place.field = *focused;
    }
    co_return true;
}

} // namespace

platform::Task<bool> Place::showTab(bool userClick) {
    shownVerified = true;
    {
        auto revival = reviveWindow(*this);
        co_await revival;
    }

    if (bundleID && *bundleID == Kimi::bundleID) {
        auto kimi = showKimi(*this);
        co_return co_await kimi;
    }

    if (!tab) co_return true;
    if (BrandIcons::isWarp(bundleID)) {
        auto stepping = showWarpTab(*tab);
        co_return co_await stepping;
    }
    setManualAccessibility(*this);
    const std::string wanted = *tab;

    auto choosing = choose(*this, wanted, userClick);
    Choice choice = co_await choosing;
    if (!choice.element && !choice.result) {
        // Not in the window: a closed chat is opened again when it can be.
        auto reopening = reopen(wanted);
        choice.element = co_await reopening;
        if (!choice.element) co_return false;
    }
    if (!choice.element) co_return *choice.result;

    auto showing = showChosen(*this, *choice.element, wanted);
    co_return co_await showing;
}
