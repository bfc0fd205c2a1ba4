/*
 * Starts the application and ties its parts together in one launch pass, whose order matters
 * because later steps rely on callbacks and state set by earlier ones. Store changes lead to the
 * panels, the hot key leads to the store, and the key tap goes through the key handling and the
 * paste redirect. Texts the store wants delivered join the redirect's queue. The callbacks wired
 * here reach the delegate through a weak pointer or shared(), so one that arrives after its end
 * does nothing to it.
 */
#include "app/TileAppDelegate.h"

#include <utility>

#include "app/BackgroundCursor.h"
#include "app/FirstClickHostingView.h"
#include "app/LoginItem.h"
#include "platform/ax/Element.h"
#include "platform/events.h"
#include "platform/log.h"
#include "platform/loop/RunLoop.h"
#include "platform/ui/Event.h"
#include "platform/ui/Screen.h"

namespace {

// The delegate that finished launching; set once and never cleared.
std::weak_ptr<TileAppDelegate>& sharedSlot() {
    // Being weak, the slot does not keep the delegate alive: shared() gives null before launch and
    // again once the delegate is destroyed.
    static std::weak_ptr<TileAppDelegate> slot;
    return slot;
}

// Control-Option-P pins the front window.
constexpr platform::ui::HotKeyID pinHotKey{platform::ui::fourCharCode("TVTL"), 1};

} // namespace

// The delegate has to be owned by a shared_ptr, since weak_from_this() yields an empty pointer
// otherwise. For the same reason the callbacks are wired at launch and not in the constructor.
std::shared_ptr<TileAppDelegate> TileAppDelegate::make(platform::Defaults& defaults,
                                                       Analytics::Recorder* analytics,
                                                       std::optional<std::uint64_t> seed) {
    return std::shared_ptr<TileAppDelegate>(new TileAppDelegate(defaults, analytics, seed));
}

TileAppDelegate::TileAppDelegate(platform::Defaults& defaults, Analytics::Recorder* analytics,
                                 std::optional<std::uint64_t> seed)
    : store(defaults, seed), defaults_(defaults), analytics_(analytics),
      measurer_(std::make_unique<platform::ui::PangoTextMeasurer>()) {
    store.analytics = analytics;
}

// The observer and the hot key are checked first because a delegate that never launched has
// neither.
TileAppDelegate::~TileAppDelegate() {
    if (screenObserver_) platform::ui::Screens::removeObserver(screenObserver_);
    if (hotKey) platform::ui::HotKeys::unregisterHotKey(*hotKey);
    for (auto& [id, panel] : panels)
        panel->orderOut();
}

std::shared_ptr<TileAppDelegate> TileAppDelegate::shared() {
    return sharedSlot().lock();
}

// Called after each finished part of the launch, so the last name in the list tells how far the
// launch came.
void TileAppDelegate::step(const char* name) {
    launchSteps.emplace_back(name);
}

// Runs once; a second call returns before it can register observers, hot key and timers again.
void TileAppDelegate::applicationDidFinishLaunching() {
    if (launched_) return;
    launched_ = true;
    std::weak_ptr<TileAppDelegate> weak = weak_from_this();

    // Comes first because the access poll and the completions of panel fades find the delegate
    // through shared().
    sharedSlot() = weak;
    step("shared");

    BackgroundCursor::enable();
    step("background cursor");

    // The answer is not used: the poll below and the parts that need trust look again.
    platform::ax::isProcessTrusted(true);
    step("trust prompt");

    store.onChange.set([weak] {
        if (auto self = weak.lock()) self->syncPanels();
    });
    // Pictures queued or taken and the pin hint going change only the width a panel needs.
    store.onRoomChanged.set([weak] {
        if (auto self = weak.lock()) self->fitPanels();
    });
    step("store changes");

    // The end of an inline rename: the panel gives the keyboard back.
    store.onEditingEnded.set([weak](const TileID& id) {
        if (auto self = weak.lock()) self->renameEnded(id);
    });
    step("rename ended");

    LoginItem::enableOnce(defaults_);
    step("login item");

    if (analytics_)
        analytics_->start(Analytics::Launch::current(LoginItem::statusName()));
    else
        Analytics::start(LoginItem::statusName());
    step("analytics");

    updater = std::make_unique<Updater>(analytics_);
    updater->start();
    step("updater");

    if (platform::ax::isProcessTrusted(false))
        reportOnce("access_granted");
    else
        startAccessPoll();
    step("access report");

    syncPanels();
    step("panels");

    // Fills the context bars at once; the timer for them has an interval of 20 s.
    store.refreshContexts();
    step("context bars");

    watchQuits();
    step("quit notifications");

    registerHotKey();
    step("hot key");

    setUpStatusItem();
    step("status item");

    installMonitors();
    step("monitors");

    observeActivation();
    step("activation");

    startKeyTap();
    step("key tap");

    store.pointerTile = [weak](const TileID& id) {
        auto self = weak.lock();
        if (!self) return false;
        const auto rects = self->tileRects();
        auto it = rects.find(id);
        // The tile's rectangle is widened by 2 on each side: one spanning 100 to 200 accepts the
        // pointer from 98 to 202. A tile without a rectangle gives false.
        return it != rects.end() && it->second.insetBy(-2, -2).contains(platform::ui::mouseLocation());
    };
    step("pointer test");

    // Waits until the handler, the redirect's callbacks and the pointer test are in place.
    keyTap.start();
    step("key tap started");

    screenObserver_ = platform::ui::Screens::observeParameters([weak] {
        if (auto self = weak.lock()) self->screensChanged();
    });
    step("screen changes");

    startTimers();
    step("timers");

    tileLog.log("start-up: %{public}lu tile panels, status item %{public}s", panels.size(),
                statusItem && statusItem->isVisible() ? "shown" : "missing");
}

void TileAppDelegate::applicationWillTerminate() {
    if (analytics_)
        analytics_->appQuit();
    else
        Analytics::appQuit();
    // The dictation note would name this process after it is gone.
    store.endNote();
}

// Reports an event once per set of defaults. The flag is stored before the capture, so an
// interruption between the two loses the event and does not repeat it.
void TileAppDelegate::reportOnce(const std::string& event) {
    const std::string key = std::string(reportedPrefix) + event;
    if (defaults_.getBool(key).value_or(false)) return;
    defaults_.setBool(key, true);
    if (analytics_)
        analytics_->capture(event);
    else
        Analytics::capture(event);
}

// The timer fires once. reportAccess arms the next one only while trust is still missing, so the
// poll ends by itself after access is granted.
void TileAppDelegate::startAccessPoll() {
    platform::RunLoop::main().addTimer(accessPollInterval, false, [] {
        if (auto self = shared()) self->reportAccess();
    });
}

void TileAppDelegate::reportAccess() {
    if (platform::ax::isProcessTrusted(false)) {
        reportOnce("access_granted");
        return;
    }
    startAccessPoll();
}

void TileAppDelegate::registerHotKey() {
    // Results are ignored: without the hot key the rest works.
    std::weak_ptr<TileAppDelegate> weak = weak_from_this();
    platform::ui::HotKeys::installHandler([weak](const platform::ui::HotKeyEvent& event) {
        platform::ui::HotKeyID id;
        // A hot key event with another or an unreadable identifier is answered as not handled, so
        // it is not swallowed here.
        if (event.identifier(id) != platform::ui::noErr || id != pinHotKey)
            return platform::ui::eventNotHandledErr;
        if (auto self = weak.lock()) self->store.pinFromHotkey();
        return platform::ui::noErr;
    });
    hotKey = platform::ui::HotKeys::registerHotKey(
        platform::events::key::p,
        platform::ui::hotKeyModifier::control | platform::ui::hotKeyModifier::option, pinHotKey);
}

// Sets up the tap's handler and the callbacks of the redirect, the store and the key handling.
// With the delegate gone, the handler answers false and the pointer is over no tile.
void TileAppDelegate::startKeyTap() {
    std::weak_ptr<TileAppDelegate> weak = weak_from_this();
    keyTap.setHandler([weak](platform::events::Type type, const platform::events::Event& event) {
        auto self = weak.lock();
        return self && self->keys.handle(type, event);
    });
    keyTap.listen();
    redirect.tileUnderPointer = [weak]() -> std::optional<TileID> {
        auto self = weak.lock();
        if (!self) return std::nullopt;
        return self->tileAt(platform::ui::mouseLocation());
    };
    redirect.rename = [weak](const TileID& id) {
        if (auto self = weak.lock()) self->beginRename(id);
    };
    // The store's rename and "/compact" commands take their turn with the pasted words.
    store.deliverer = [weak](std::string text, Place place, bool submit, std::optional<Place> back,
                             std::vector<platform::gfx::Image> images, bool onlyIfEmpty) {
        auto self = weak.lock();
        if (!self) return;
        // The arguments are moved into the closure because the delivery may run long after this
        // call returns. `back` is fixed by the caller here, whereas sendToChat reads the current
        // place when its turn comes.
        self->redirect.deliveries.add([text = std::move(text), place = std::move(place), submit,
                                       back = std::move(back), images = std::move(images), onlyIfEmpty] {
            return PasteRedirect::deliver(text, place, submit, back, images, onlyIfEmpty);
        });
    };
    // Every Command key-down spoils a double tap in progress, whatever follows.
    keys.commandDown = [weak] {
        if (auto self = weak.lock()) self->tapSpoiled();
    };
}
