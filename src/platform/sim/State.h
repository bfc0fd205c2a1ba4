#pragma once
// The private state of the simulated desktop, shared by its implementation
// files. Everything here is guarded by State::mutex; members ending in
// "Locked" expect it held.

#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/sim/Desktop.h"
#include "platform/sim/Pasteboard.h"

namespace platform::sim {

// The element objects this desktop hands out.
struct SimObject final : ax::ElementObject {
    enum class Kind { node, application, systemWide };
    SimObject(std::shared_ptr<ax::Backend> backend, Kind k, NodeId n, Pid p)
        : ax::ElementObject(std::move(backend)), kind(k), node(n), pid(p) {}
    Kind kind;
    NodeId node; // Kind::node
    Pid pid;     // Kind::application (the application element of a pid)
};

struct Node {
    NodeId id = 0;
    std::uint64_t launch = 0; // the application launch it belongs to
    std::string key;
    NodeId parent = 0; // 0: none (the application node, or detached)
    std::vector<NodeId> children;
    std::map<std::string, Stored, std::less<>> attributes;
    std::set<std::string, std::less<>> settable;
    std::map<std::string, Behaviour, std::less<>> actions;
    Behaviour onSubmit; // a text input's (NodeDescription::onSubmit)
    bool isApp = false;
    bool isWindow = false;
    bool removed = false;
    bool gated = false;
    bool tabs = false;
    int space = 1; // windows: see NodeDescription::space
    int pageSize = 0;
    int offset = 0; // first row shown of a paged list
};

struct App {
    std::uint64_t launch = 0;
    Pid pid = 0;
    AppDescription description; // name, identity and the scripted knobs (windows emptied)
    NodeId node = 0;
    std::vector<NodeId> windows; // front to back
    NodeId focusedWindow = 0;
    NodeId mainWindow = 0;
    NodeId focused = 0; // focused UI element
    bool hidden = false;
    bool terminated = false;
    bool launching = false;
    bool gateOpen = true;
    // Basic web content opened by a read of the application's role, and a read's opening to come.
    bool basicOpen = false;
    bool basicPending = false;
    std::uint64_t gateWait = 0; // counts the sets and restarts that start or end a wait for the tree
    std::uint64_t calls = 0;
    double startedAt = 0;      // the continuous clock when it started running (busySpans count from here)
    NodeId lastHit = 0;        // the previous hit-test answer (hitTestLag)
    double lastHitExactAt = 0; // when the pending exact answer takes over
    Point lastHitPoint{-1e9, -1e9};
    // pausesCoveredWindows: steps held back, each with the node it acts on (as its "self").
    std::vector<std::pair<NodeId, Effect>> held;
    std::map<std::pair<NodeId, std::string>, std::uint64_t> attributeReads;
    std::vector<std::string> sent;
    std::vector<std::string> openedURLs;
    std::u16string pendingSurrogate; // a high surrogate typed alone, waiting for its pair
    std::function<bool(Desktop&, const events::Event&)> keyHook;
};

struct Registration {
    std::weak_ptr<ax::ObserverCore> observer;
    const ax::ObserverCore* key = nullptr;
    NodeId node = 0;
    std::string name;
};

// A notification waiting to be handed to observers once the lock is let go.
struct Outgoing {
    NodeId node;
    std::string name;
};

struct Desktop::State {
    mutable std::mutex mutex;
    std::weak_ptr<Desktop> self;

    std::unordered_map<NodeId, Node> nodes;
    std::unordered_map<std::string, std::vector<NodeId>> keys;
    NodeId nextNode = 1;
    std::map<std::uint64_t, App> apps; // by launch
    std::map<Pid, std::uint64_t> live; // running pid -> launch
    std::uint64_t nextLaunch = 1;
    std::vector<AppDescription> installed;
    std::vector<NodeId> zOrder; // every window, front to back
    Pid front = 0;
    Pid own = 0;
    int currentSpace = 1;
    bool assistiveTechnology = false;

    std::vector<Registration> registrations;
    std::vector<Outgoing> outbox;
    std::vector<std::pair<WorkspaceEvent, std::uint64_t>> workspaceOutbox;
    // Work to schedule on the main loop once the lock is let go: a delay and what to run.
    std::vector<std::pair<double, std::function<void(Desktop&)>>> later;

    bool trusted = true;
    bool staleTrust = false;
    int prompts = 0;

    bool eventsAvailable = true;
    bool pointerReadable = true;
    Point pointer{400, 300};
    std::vector<Point> warps;
    std::uint32_t buttons = 0;
    events::Flags heldFlags = 0;
    NodeId mouseDownTarget = 0;
    std::vector<PostedEvent> posted;
    // The general pasteboard.
    std::shared_ptr<Pasteboard> pasteboard = std::make_shared<Pasteboard>();
    // Pictures pasted into each application's text inputs, as PNG data, in order.
    std::map<Pid, std::vector<std::vector<std::uint8_t>>> pastedPictures;
    // Event taps, first to see an event first.
    std::vector<std::weak_ptr<events::TapPort>> taps;
    // Events the taps let through that the main loop has yet to deliver.
    std::size_t tapDeliveriesPending = 0;

    bool showingDesktop = false;
    bool dockSenderAvailable = true;
    bool windowListReadable = true;
    std::vector<std::string> dockNotifications;
    std::shared_ptr<Shell> shell; // made on first use
    std::deque<std::string> requests;
    // The journal keeps this many of the latest requests (a desktop the
    // application runs on for days must not grow without end).
    static constexpr std::size_t requestsKept = 65536;

    // How a request names the element it went to (see Desktop::requests).
    std::string requestTarget(const SimObject& object) const;
    void journalLocked(std::string request) {
        if (requests.size() >= requestsKept) requests.pop_front();
        requests.push_back(std::move(request));
    }

    // --- lookups (locked) ---
    Node* node(NodeId id);
    const Node* node(NodeId id) const;
    App* liveApp(Pid pid);
    const App* liveApp(Pid pid) const;
    App* appOf(const Node& n);
    const App* appOf(const Node& n) const;
    NodeId windowOf(NodeId id) const;
    bool shown(const Node& n) const; // reachable in its application's tree now
    std::vector<NodeId> visibleChildren(const Node& n) const;
    std::optional<Rect> frame(const Node& n) const;
    std::optional<Point> position(const Node& n) const;
    bool onScreen(const Node& window) const;
    // On the current Space (or on every Space); true for nodes that are not windows.
    bool onCurrentSpace(const Node& n) const {
        return !n.isWindow || n.space == 0 || n.space == currentSpace;
    }
    // Whether an application's gated nodes show now.
    bool gateShows(const App& app) const {
        return app.gateOpen || app.basicOpen ||
               (app.description.enhancedInterfaceGate && assistiveTechnology);
    }
    // Starts the wait for an application's gated tree (at once when it has no delay).
    void startGateWaitLocked(App& app);
    // A read of the application element's "AXRole": opens basic web content (AppDescription::roleReadOpens).
    void roleReadLocked(App& app);
    // Opens basic web content now.
    void openBasicLocked(App& app);
    NodeId hitTest(NodeId root, Point p, int depth) const;
    NodeId hitTestApp(const App& app, Point p) const;
    NodeId hitTestGlobal(Point p) const;
    NodeId findKey(std::string_view key) const;
    bool isTextInput(const Node& n) const;
    std::optional<std::string> role(const Node& n) const;

    // --- changes (locked) ---
    void notify(NodeId id, std::string name) { outbox.push_back({id, std::move(name)}); }
    // Whether an application leaves a notification about a node unsaid (AppDescription::quiet).
    bool quietLocked(const App& app, const Node& n, const std::string& name) const;
    // Whether a window is covered by one window in front of it that holds its whole frame, or its
    // application is hidden.
    bool coveredLocked(const Node& window) const;
    NodeId buildLocked(const NodeDescription& description, App& app, NodeId parent, int depth);
    // Builds a window of the application, in front of its others and focused; 0 when it cannot.
    NodeId openWindowLocked(App& app, const NodeDescription& description);
    void resolveRefsLocked(NodeId root);
    App& launchLocked(AppDescription description, bool running);
    void setFocusLocked(App& app, NodeId id);
    void setFocusedWindowLocked(App& app, NodeId window, bool main);
    void raiseLocked(App& app, NodeId window);
    void activateNowLocked(Pid pid);
    void removeLocked(NodeId id);
    void quitLocked(Pid pid);
    void setHiddenLocked(App& app, bool hidden);
    void storeLocked(Node& n, const std::string& name, Stored value);
    // Semantic attribute changes; Error::success when applied.
    ax::Error applySetLocked(Node& n, const std::string& name, const Stored& value, bool fromCall);
    // The elements a node is selected among (selectLocked): the strip or parent that holds
    // them, and the members in tree order, the node included.
    struct SelectionGroup {
        NodeId root = 0;
        std::vector<NodeId> members;
    };
    SelectionGroup selectionGroup(const Node& n) const;
    void selectLocked(Node& n);
    void scrollLocked(Node& area, int offset);
};

// Converts between stored values and accessibility values (locked).
ax::Value toValue(Desktop& desktop, Desktop::State& state, const Stored& stored);
Stored toStored(Desktop::State& state, const ax::Value& value);

// Roles that take typed text.
bool isTextRole(std::string_view role);

} // namespace platform::sim
