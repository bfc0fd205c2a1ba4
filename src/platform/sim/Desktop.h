#pragma once
// The simulated desktop: applications, windows and accessibility trees that
// behave the way macOS and real applications do where the system relies on
// them. It implements the accessibility, workspace and event backends.
//
// A desktop is built with the C++ builder below or loaded from JSON
// (tests/fixtures/desktops/), installed, and then driven through the platform
// headers like a real one. Tests script it through the members below: stalls,
// refusals, delays, closing windows, renaming, and they read what happened
// (messages submitted, calls counted, events posted).
//
// Time: scripted delays run on the main RunLoop's timers; a stalled
// application's timeout and the cost of each call pass on the clock
// (platform::clock::pass on the virtual clock). Every member is thread-safe;
// notifications and scripted effects run on the main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/ax/Backend.h"
#include "platform/events.h"
#include "platform/workspace.h"

namespace platform::sim {

using NodeId = std::uint64_t;

// A reference to a node: by key in descriptions (resolved when the tree is built),
// by id once stored.
struct Ref {
    std::string key;
    NodeId id = 0;
    friend bool operator==(const Ref&, const Ref&) = default;
};
struct Refs {
    std::vector<Ref> items;
    friend bool operator==(const Refs&, const Refs&) = default;
};
// An attribute that exists but has no value (reads give Error::noValue).
struct NoValue {
    friend bool operator==(const NoValue&, const NoValue&) = default;
};

// A stored attribute value: any kind, whatever the attribute's usual kind.
using Stored = std::variant<std::string, double, bool, Ref, Refs, Point, Size, Rect, Range, ax::Url,
                            std::vector<std::string>, NoValue>;

inline Stored ref(std::string key) {
    return Ref{std::move(key)};
}
inline Stored refs(std::vector<std::string> keys) {
    Refs r;
    for (auto& k : keys)
        r.items.push_back(Ref{std::move(k)});
    return r;
}
inline Stored url(std::string address) {
    return ax::Url{std::move(address)};
}

class Desktop;
class Pasteboard;
class Shell;
struct NodeDescription;

// One step of a scripted behaviour. The target is a node key; empty means the
// node the behaviour belongs to.
struct Effect {
    enum class Kind {
        select,  // mark the target selected among its siblings of the same role
        show,    // make `pane` the only child of the target (a content host)
        set,     // set attributes of the target (with the notifications)
        remove,  // close the target: it and everything below it are gone
        focus,   // give the target keyboard focus
        raise,   // raise the target window
        cycle,   // set the target's `attribute` to the text after its present one in `values`
        append,  // add `text` at the end of the target's text value
        replace, // put `replacement` in place of the first `text` in the target's text value
        window,  // open `tree` as a new window of the target's application, in front and focused
        hook,    // run `hook`
    };
    Kind kind = Kind::set;
    std::string target;
    std::string pane;
    std::map<std::string, Stored> attributes;
    // `cycle`: the attribute and the texts it steps through, wrapping round; a
    // present value that is none of them steps to the first.
    std::string attribute;
    std::vector<std::string> values;
    // `append` and `replace`.
    std::string text;
    std::string replacement;
    // `window`.
    std::shared_ptr<const NodeDescription> tree;
    std::function<void(Desktop& desktop, NodeId self)> hook;
    // Seconds after the behaviour's own delay at which this step lands (one
    // press may retitle the window before it marks the row).
    double after = 0;

    static Effect select(std::string target = {});
    static Effect show(std::string pane, std::string host);
    static Effect set(std::string target, std::map<std::string, Stored> attributes);
    static Effect remove(std::string target = {});
    static Effect focus(std::string target = {});
    static Effect raise(std::string target = {});
    static Effect cycle(std::string target, std::string attribute, std::vector<std::string> values);
    static Effect append(std::string target, std::string text);
    static Effect replace(std::string target, std::string text, std::string replacement);
    static Effect window(NodeDescription tree, std::string target = {});
    static Effect call(std::function<void(Desktop&, NodeId)> hook);
};

// What an action does: its effects, at once or after a delay of virtual time.
struct Behaviour {
    double delay = 0;
    std::vector<Effect> effects;
};

// The description of one node and its subtree.
struct NodeDescription {
    std::string key;
    std::map<std::string, Stored> attributes; // "AXRole", "AXTitle", ...
    std::set<std::string> settable;
    std::map<std::string, Behaviour> actions;
    // Hidden until the application's manual-accessibility switch is set.
    bool gated = false;
    // A scroll area that shows only this many of its rows at a time (0: all).
    int pageSize = 0;
    // Carries "AXTabs" (the tab buttons among its children).
    bool tabs = false;
    // A window's Space: 0 shows it on every Space; a full-screen window has a Space of its own.
    int space = 1;
    // A text input: what it does after Return submitted a message in it (the application has
    // recorded the message and emptied the field), with the input as "self". "{message}" in the
    // texts its effects write stands for the message (a terminal echoes it into its transcript).
    Behaviour onSubmit;
    std::vector<NodeDescription> children;

    NodeDescription& id(std::string k) {
        key = std::move(k);
        return *this;
    }
    NodeDescription& role(std::string r) { return attr("AXRole", std::move(r)); }
    NodeDescription& subrole(std::string s) { return attr("AXSubrole", std::move(s)); }
    NodeDescription& title(std::string t) { return attr("AXTitle", std::move(t)); }
    NodeDescription& description(std::string d) { return attr("AXDescription", std::move(d)); }
    NodeDescription& value(Stored v) { return attr("AXValue", std::move(v)); }
    NodeDescription& frame(double x, double y, double w, double h);
    NodeDescription& attr(std::string name, Stored v) {
        attributes[std::move(name)] = std::move(v);
        return *this;
    }
    NodeDescription& canSet(std::string name) {
        settable.insert(std::move(name));
        return *this;
    }
    NodeDescription& action(std::string name, Behaviour b = {}) {
        actions[std::move(name)] = std::move(b);
        return *this;
    }
    NodeDescription& gate() {
        gated = true;
        return *this;
    }
    NodeDescription& paged(int rows) {
        pageSize = rows;
        return *this;
    }
    NodeDescription& withTabs() {
        tabs = true;
        return *this;
    }
    NodeDescription& onSpace(int s) {
        space = s;
        return *this;
    }
    NodeDescription& submits(Behaviour b) {
        onSubmit = std::move(b);
        return *this;
    }
    NodeDescription& child(NodeDescription c) {
        children.push_back(std::move(c));
        return *this;
    }
};

// A node of a role, with the settable attributes and actions that role has by
// default (text inputs take a value and focus, buttons and tabs are pressable).
NodeDescription node(std::string role);

// A key chord an application answers itself (a tab-switching shortcut): a
// key-down of `keyCode` whose modifier flags are exactly `flags` runs the
// behaviour, on the application's focused window, instead of typing.
struct KeyBinding {
    std::uint16_t keyCode = 0;
    events::Flags flags = 0;
    Behaviour behaviour;
};

// How an application answers a request to come forward.
enum class Activation { immediate, delayed, refused };

struct AppDescription {
    Pid pid = 0; // 0: the desktop picks one
    std::optional<std::string> bundleID;
    std::optional<std::string> name;
    std::optional<std::string> bundleURL;
    std::optional<std::string> iconPNG;
    std::optional<BundleInfo> info;
    bool hidden = false;
    Activation activation = Activation::immediate;
    double activationDelay = 0;
    // Notification names the application refuses (Error::notificationUnsupported).
    std::set<std::string> refuses;
    bool refusesAll = false;
    // Without accessibility: notifications give Error::notImplemented.
    bool accessible = true;
    // Seconds it takes to answer a call; at or above a call's timeout the call
    // fails with Error::cannotComplete after the timeout.
    double responseDelay = 0;
    // Virtual seconds each answered call costs. Real applications answer one
    // call in about 0.1 to 1 ms (AppKit) and 1 to 50 ms (Chromium and
    // Electron, whose answers are built from the renderer's tree).
    double callCost = 0;
    // Extra seconds a read of one attribute takes (the children of a long list).
    std::map<std::string, double> slowAttributes;
    // Spans of seconds since the application started running, [from, until),
    // in which every call fails at once with Error::cannotComplete (a busy
    // application that comes back).
    std::vector<std::pair<double, double>> busySpans;
    // Every this-many-th call fails with Error::cannotComplete (0: none).
    int failEvery = 0;
    // Notifications it never posts although their registration succeeds; an
    // entry "name:role" is silent only for nodes of that role (Chrome posts no
    // selection change for its tab strip: its title and focus changes tell).
    std::set<std::string> quiet;
    // A hit test answers first with the application's previous answer and
    // only this many seconds later with the element at the point (Chromium
    // answers from its cached tree and refreshes it asynchronously).
    double hitTestLag = 0;
    // A launched application shows its windows only this many seconds after
    // it starts running.
    double windowDelay = 0;
    // Native window tabs: the windows of one tab group share their frame.
    // When false, "AXWindows" lists only the front window of each such group
    // (the front tab's), as some macOS versions do (lwouis/alt-tab-macos
    // issues 258 and 5519); the focused and main window are still the tab's
    // own window.
    bool listsBackTabWindows = true;
    // Scripted changes to a window that is covered by another window, or to
    // any window while the application is hidden, are held until it shows
    // again (Chromium stops updating occluded windows). Covered means one
    // window in front holds the whole frame: a partly covered window still
    // draws (chromium/chromium content/app_shim_remote_cocoa/
    // web_contents_occlusion_checker_mac.mm, -isWindowOccluded:).
    bool pausesCoveredWindows = false;
    // Electron-style: nodes marked `gated` appear only after
    // "AXManualAccessibility" is set true on the application element, at once
    // or after `gateDelay`; the set answers `gateSetError` (success when none).
    // A real Electron application (37 and later) waits for 2 quiet seconds
    // after the set before it builds its whole tree; a second set restarts the
    // wait. The mode belongs to the process: a set before the first window
    // shows counts, and a renderer restart keeps it. "AXManualAccessibility"
    // reads true once the whole tree is there, false before
    // (electron/electron, shell/browser/mac electron_application.mm and its
    // history, docs/tutorial/accessibility.md).
    bool manualAccessibilityGate = false;
    double gateDelay = 0;
    std::optional<ax::Error> gateSetError;
    // Chrome-style: the gated nodes (the web content) open to accessibility
    // when "AXEnhancedUserInterface" is set true on the application element
    // (after `gateDelay`: Chrome waits for 2 quiet seconds, and a new set
    // restarts the wait; false cancels a pending set, and with nothing
    // pending closes the content at once) or while an assistive application
    // runs. Chrome does not know "AXManualAccessibility": setting it answers
    // Error::attributeUnsupported and changes nothing (chromium/chromium,
    // chrome/browser/chrome_browser_application_mac.mm).
    bool enhancedInterfaceGate = false;
    // A read of the application element's "AXRole" opens the gated nodes in
    // basic mode, for good: an Electron-style application at once, a
    // Chrome-style one after `roleReadDelay` (chromium/chromium
    // chrome_browser_application_mac.mm and ui/accessibility/ax_mode.h;
    // electron/electron PR 37122). Basic mode is not the whole tree: it does
    // not make "AXManualAccessibility" read true, and turning the enhanced
    // switch off leaves it [assumed]. False: a read opens nothing, as
    // Chrome's field trial of that refinement does.
    bool roleReadOpens = true;
    double roleReadDelay = 0.2;
    // Return in a focused text input submits the message (else a line break).
    bool submitOnReturn = true;
    // Key of the element focused at start.
    std::string focused;
    // Windows, front to back.
    std::vector<NodeDescription> windows;
    // Trees the application holds outside its windows until an effect shows
    // them (the page of a tab that is not selected).
    std::vector<NodeDescription> detached;
    // The window it opens when asked to open while it runs without one.
    std::optional<NodeDescription> reopenWindow;
    // Chords it answers while it is the application the keys go to.
    std::vector<KeyBinding> keyBindings;
    // What it does each time it is asked to open an address (a deep link that
    // opens a tab, a browser's new window), on its focused window; runs once per
    // address, after the open is recorded. In the texts its effects write (a
    // new window's included), "{url}" stands for the address and "{title}" for
    // the title of its page: the "AXTitle" of the application's web area whose
    // "AXURL" is that address, else the address without its scheme.
    Behaviour onOpenURL;
};

// One event as it was posted (to the HID stream or to a process).
struct PostedEvent {
    std::optional<events::TapLocation> tap;
    Pid pid = 0; // when posted to a process
    events::Event event;
};

class Desktop final : public ax::Backend,
                      public WorkspaceBackend,
                      public events::Backend,
                      public std::enable_shared_from_this<Desktop> {
  public:
    static std::shared_ptr<Desktop> make();
    // A desktop from its JSON description; nothing (and one log line) when the
    // text is not a JSON object. Bad entries are skipped and logged.
    static std::shared_ptr<Desktop> fromJSON(std::string_view text);
    static std::shared_ptr<Desktop> load(const std::string& path);
    // Makes this desktop the one the platform headers use, and puts the
    // process-wide accessibility state back to its start.
    static void install(const std::shared_ptr<Desktop>& desktop);
    // The desktop the platform uses when none was installed: empty, or the
    // one described by the file named in TOVIRA_DESKTOP.
    static std::shared_ptr<Desktop> embedded();

    ~Desktop() override;

    // --- building -----------------------------------------------------------
    // Adds a running application (its windows included); returns its pid.
    Pid addApp(AppDescription description);
    // An application that is installed but not running: opening its bundle
    // address launches it.
    void addInstalledApp(AppDescription description);
    NodeId addWindow(Pid pid, const NodeDescription& description);
    NodeId addChild(NodeId parent, const NodeDescription& description);
    // The node with a key; 0 when none.
    NodeId find(std::string_view key) const;
    // A new element object for a node (or for the application element).
    ax::Element element(NodeId node);
    ax::Element element(std::string_view key) { return element(find(key)); }
    NodeId appNode(Pid pid) const;
    Pid ownPid() const;

    // --- scripting ------------------------------------------------------------
    // Sets an attribute as the application would, posting the notifications
    // that go with it ("AXTitleChanged", "AXValueChanged", ...).
    void set(NodeId node, const std::string& attribute, Stored value);
    void rename(NodeId node, const std::string& title) { set(node, "AXTitle", title); }
    // Closes a window or tab: the node and its subtree are gone (-25202) and
    // "AXUIElementDestroyed" is posted for each.
    void remove(NodeId node);
    // Closes a window, or a tab (a radio button or tab of a strip) as a person does with its
    // close button: the tab's own "Close" or "Close Tab" button is pressed when it has one that
    // does something, else the tab goes; when it was the selected tab, the tab after it (else
    // the one before) is pressed, as browsers and terminals select a neighbour; closing the last
    // tab of a window closes the window.
    void close(NodeId node);
    void focus(NodeId node);
    // Performs an action's behaviour as a click or key would (not counted).
    void press(NodeId node, const std::string& action = "AXPress");
    void setResponseDelay(Pid pid, double seconds);
    void setStalled(Pid pid, bool stalled);
    void setCallCost(Pid pid, double seconds);
    void setLaunching(Pid pid, bool launching);
    void refuseNotifications(Pid pid, std::set<std::string> names, bool all = false);
    void setActivation(Pid pid, Activation activation, double delay = 0);
    void activate(Pid pid);
    void quit(Pid pid);
    void setTrusted(bool trusted);
    // The trust check says true while every call gives Error::apiDisabled.
    void setStaleTrust(bool stale);
    void setEventsAvailable(bool available);
    // While false, the empty event that reads the pointer's position cannot be
    // made; mouse and keyboard events still can.
    void setPointerReadable(bool readable);
    // The modifier keys the user holds (the HID state).
    void setHeldFlags(events::Flags flags);
    void setPointer(Point at);
    // A process-level key handler that runs before the default typing; true
    // when it took the key.
    void setKeyHook(Pid pid, std::function<bool(Desktop&, const events::Event&)> hook);
    // The system turns every event tap off, as after a callback that took too
    // long (Type::tapDisabledByTimeout) or for secure input
    // (Type::tapDisabledByUserInput); each tap's callback receives the notice.
    void disableTaps(events::Type notice);
    // Events offered to event taps and not yet answered by them.
    std::size_t tapsInFlight() const;
    void setShowingDesktop(bool showing);
    void setDockSenderAvailable(bool available);
    void setWindowListReadable(bool readable);
    void setOwnPid(Pid pid);
    // An assistive application (VoiceOver) starts or stops: Chrome-style
    // applications open their web content while one runs.
    void setAssistiveTechnology(bool on);
    // An Electron-style application's renderer restarts. The accessibility
    // mode belongs to the process: the tree that was open is built again at
    // once ("AXLayoutChanged"), a pending wait goes on.
    void restartRenderer(Pid pid);
    // A window manager moves a window the way yabai and Rectangle do: when
    // the application's "AXEnhancedUserInterface" reads true it is set false,
    // the window (and everything in it) moves to `to`, and it is set true
    // again; otherwise the window just moves. A Chrome-style application
    // closes its page at the false and opens it 2 s after the true
    // (koekeishiya/yabai src/misc/helpers.h; rxhanson/Rectangle
    // AccessibilityElement.swift). Its sets are not Tovira's requests.
    void windowManagerMove(NodeId window, Point to);
    // Whether a read of the application's "AXRole" opens its web content
    // (AppDescription::roleReadOpens).
    void setRoleReadOpens(Pid pid, bool opens);
    // Spaces: "AXWindows", the focused and main window, the on-screen window
    // list and hit-testing see only the windows of the current Space (and
    // those shown on every Space).
    void setCurrentSpace(int space);

    // --- reading what happened ----------------------------------------------------
    std::optional<Stored> stored(NodeId node, const std::string& attribute) const;
    std::optional<std::string> text(NodeId node, const std::string& attribute) const;
    bool isRemoved(NodeId node) const;
    // Cross-process calls made to an application (reads, sets, actions,
    // hit-tests, notification registrations).
    std::uint64_t calls(Pid pid) const;
    // Attribute reads (copyAttribute) made of an application's nodes, per node
    // and attribute; counted with the calls and reset with them.
    std::map<std::pair<NodeId, std::string>, std::uint64_t> attributeReads(Pid pid) const;
    void resetCalls();
    // Messages submitted in the application's text inputs, in order.
    std::vector<std::string> sent(Pid pid) const;
    std::vector<std::string> openedURLs(Pid pid) const;
    // Requests made of applications, in order, whether they succeeded or not:
    // accessibility sets ("set <target> <attribute> <value>", the value for
    // booleans and texts, else "…"), actions ("<action> <target>") and the
    // workspace's requests ("unhide <pid>", "hide <pid>", "activate <pid>",
    // "open <bundle address> activates=<true|false>"). A target is a node's
    // key (else "#<id>"), or "app <pid>" for an application element. The
    // latest 65536 are kept.
    std::vector<std::string> requests() const;
    void clearRequests();
    std::vector<PostedEvent> postedEvents() const;
    // The general pasteboard (write to it as other applications would).
    std::shared_ptr<Pasteboard> pasteboard() const;
    // Pictures pasted (Command-V) into the application's text inputs, as PNG data.
    std::vector<std::vector<std::uint8_t>> pastedPictures(Pid pid) const;
    // Every point the pointer was warped to, in order.
    std::vector<Point> warps() const;
    Pid frontPid() const;
    NodeId focusedNode(Pid pid) const;
    bool showingDesktop() const;
    std::vector<std::string> dockNotifications() const;
    int trustPrompts() const;

    // --- this application's user interface ----------------------------------------------
    // The window server, screens, menus and the rest of platform/ui (Shell.h).
    Shell& shell();

    // --- ax::Backend ------------------------------------------------------------
    ax::Element application(Pid pid) override;
    ax::Element systemWide() override;
    bool isSystemWide(const ax::ElementObject& object) const override;
    bool sameNode(const ax::ElementObject& a, const ax::ElementObject& b) const override;
    std::size_t hash(const ax::ElementObject& object) const override;
    ax::Result<ax::Value> copyAttribute(const ax::Element& element, std::string_view attribute) override;
    ax::Error setAttribute(const ax::Element& element, std::string_view attribute,
                           const ax::Value& value) override;
    ax::Result<bool> isAttributeSettable(const ax::Element& element, std::string_view attribute) override;
    ax::Result<std::vector<std::string>> attributeNames(const ax::Element& element) override;
    ax::Result<std::vector<std::string>> actionNames(const ax::Element& element) override;
    ax::Error performAction(const ax::Element& element, std::string_view action) override;
    ax::Result<ax::Element> elementAtPosition(const ax::Element& element, double x, double y) override;
    ax::Result<Pid> pid(const ax::Element& element) override;
    ax::Error checkValid(const ax::Element& element) override;
    bool isProcessTrusted(bool prompt) override;
    ax::Error addNotification(const std::shared_ptr<ax::ObserverCore>& observer, const ax::Element& element,
                              std::string_view name) override;
    ax::Error removeNotification(const ax::ObserverCore& observer, const ax::Element& element,
                                 std::string_view name) override;
    void dropObserver(const ax::ObserverCore& observer) override;

    // --- WorkspaceBackend -------------------------------------------------------
    std::optional<AppSnapshot> snapshot(std::uint64_t launch) override;
    bool activate(std::uint64_t launch, unsigned options) override;
    bool setHidden(std::uint64_t launch, bool hidden) override;
    bool terminate(std::uint64_t launch) override;
    std::vector<RunningApplication> runningApplications() override;
    std::optional<RunningApplication> frontmostApplication() override;
    Pid currentPid() override;
    std::optional<std::string> urlForApplication(std::string_view bundleID) override;
    std::optional<BundleInfo> bundleInfo(std::string_view appURL) override;
    std::optional<std::string> iconPNGForFile(std::string_view path) override;
    void openApplication(std::string_view appURL, const OpenConfiguration& configuration,
                         Workspace::OpenCompletion completion) override;
    void openURLs(const std::vector<std::string>& urls, std::string_view appURL,
                  const OpenConfiguration& configuration, Workspace::OpenCompletion completion) override;
    bool openURL(std::string_view url) override;
    std::optional<std::vector<WindowInfo>> windowList(bool onScreenOnly) override;
    dock::Sender dockSender() override;

    // --- events::Backend ----------------------------------------------------------
    bool canCreateEvents() override;
    bool canReadPointer() override;
    Point pointer() override;
    void post(events::TapLocation location, const events::Event& event) override;
    void postToPid(Pid pid, const events::Event& event) override;
    bool warp(Point at) override;
    std::uint32_t pressedButtons() override;
    events::Flags flagsState(events::SourceState state) override;
    bool addTap(const std::shared_ptr<events::TapPort>& tap) override;

    struct State; // private; public so that the implementation files can share it

  private:
    friend class Shell;
    Desktop();
    // Hands queued notifications and workspace events to their receivers
    // (called with the lock let go).
    void flush();
    // Runs an action's behaviour for a node, now or after its delay.
    void runBehaviour(NodeId self, const Behaviour& behaviour);
    void applyEffects(NodeId self, const std::vector<Effect>& effects);
    // Runs `fn` on the main loop after `delay` seconds of loop time.
    void schedule(double delay, std::function<void()> fn);
    // What a call costs: counts it, applies the stall and the per-call cost.
    // Returns Error::cannotComplete after the timeout for a stalled
    // application; the lock must not be held.
    ax::Error pay(double delay, double cost, double timeout);
    // Hands an event posted into the stream to the taps from the `from`-th on,
    // then (on the main loop) to the applications.
    void throughTaps(std::size_t from, const events::Event& event);
    void deliverPosted(const events::Event& event);
    void deliverKey(Pid pid, const events::Event& event);
    void deliverMouse(const events::Event& event);
    RunningApplication runningHandle(std::uint64_t launch, Pid pid);
    // Shows an Electron-style application's tree.
    // `wait` tells the set that scheduled it: a later set or a restart makes it stale.
    void openGate(std::uint64_t launch, std::uint64_t wait);
    // Shows a Chrome-style application's web content in basic mode, after a read of its role.
    void openBasic(std::uint64_t launch);

    std::unique_ptr<State> state_;
};

} // namespace platform::sim
