// The simulated desktop's running applications, workspace, window list and Dock.

#include <algorithm>

#include "platform/log.h"
#include "platform/loop/RunLoop.h"
#include "platform/sim/DesktopInternal.h"
#include "platform/sim/Shell.h"
#include "platform/sim/State.h"

namespace platform::sim {

namespace {

// "file:///Applications/X.app/" and "/Applications/X.app" name the same bundle.
std::string bundlePath(std::string_view address) {
    std::string s(address);
    if (s.rfind("file://", 0) == 0) s.erase(0, 7);
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

bool sameBundle(const std::optional<std::string>& a, std::string_view b) {
    // An application without a bundle address matches nothing, not even an empty address.
    return a && bundlePath(*a) == bundlePath(b);
}

// URL schemes compare without regard to ASCII letter case.
std::string lowerScheme(std::string_view text) {
    std::string scheme(text);
    // The cast matters: std::tolower is undefined for a negative char, which a byte above 127 can
    // be.
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

std::string schemeOf(std::string_view url) {
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    return lowerScheme(url.substr(0, colon));
}

bool handles(const AppDescription& app, const std::string& scheme) {
    // `scheme` must already be in lower case, as schemeOf returns it; only the application's own
    // spelling is lowered here.
    if (!app.info) return false;
    for (const auto& type : app.info->urlTypes)
        for (const auto& s : type.schemes)
            if (lowerScheme(s) == scheme) return true;
    return false;
}

void complete(Workspace::OpenCompletion completion, std::optional<RunningApplication> app,
              std::optional<std::string> error) {
    if (!completion) return;
    // Posted to the main loop, so the completion never runs inside the call that opens an
    // application, whether it succeeds or fails.
    RunLoop::main().post([completion = std::move(completion), app, error]() { completion(app, error); });
}

} // namespace

RunningApplication Desktop::runningHandle(std::uint64_t launch, Pid pid) {
    // The handle is tied to a launch number as well as a pid, so calls through it can tell one
    // launch from another. shared_from_this needs the desktop to be owned by a shared_ptr.
    return RunningApplication(shared_from_this(), launch, pid);
}

void Desktop::setActivation(Pid pid, Activation activation, double delay) {
    std::lock_guard lock(state_->mutex);
    // Later activation requests follow the new setting; one that is already queued keeps the delay
    // it was queued with. A pid with no live application is ignored.
    if (App* app = state_->liveApp(pid)) {
        app->description.activation = activation;
        app->description.activationDelay = delay;
    }
}

// Brings the application forward whatever its Activation setting says; that setting is weighed by
// the overload that takes a launch and by openURLs. As in the other changes here, the state is
// altered under the lock and flush is called once the lock is released.
void Desktop::activate(Pid pid) {
    {
        std::lock_guard lock(state_->mutex);
        state_->activateNowLocked(pid);
    }
    flush();
}

void Desktop::quit(Pid pid) {
    {
        std::lock_guard lock(state_->mutex);
        state_->quitLocked(pid);
    }
    flush();
}

void Desktop::setShowingDesktop(bool showing) {
    bool needDock;
    {
        std::lock_guard lock(state_->mutex);
        state_->showingDesktop = showing;
        // A terminated Dock does not count. The check does not depend on `showing`, so turning the
        // mode off also adds a missing Dock.
        needDock = std::none_of(state_->apps.begin(), state_->apps.end(), [](const auto& entry) {
            return !entry.second.terminated && entry.second.description.bundleID == "com.apple.dock";
        });
    }
    // The Dock owns the Show Desktop window; a desktop that has none gets one.
    if (needDock) {
        // Added after the lock is released, with the fixed pid 300 and the bundle identifier that
        // windowList looks for.
        AppDescription dock;
        dock.pid = 300;
        dock.bundleID = "com.apple.dock";
        dock.name = "Dock";
        dock.bundleURL = "file:///System/Library/CoreServices/Dock.app/";
        addApp(std::move(dock));
    }
}

bool Desktop::showingDesktop() const {
    std::lock_guard lock(state_->mutex);
    return state_->showingDesktop;
}

void Desktop::setDockSenderAvailable(bool available) {
    std::lock_guard lock(state_->mutex);
    // Read when dockSender is called; a sender handed out earlier goes on working after this is
    // set to false.
    state_->dockSenderAvailable = available;
}

void Desktop::setWindowListReadable(bool readable) {
    std::lock_guard lock(state_->mutex);
    // While false, windowList gives no list at all, which a caller can tell from an empty one.
    state_->windowListReadable = readable;
}

std::vector<std::string> Desktop::dockNotifications() const {
    std::lock_guard lock(state_->mutex);
    return state_->dockNotifications;
}

// --- WorkspaceBackend -------------------------------------------------------------------

std::optional<AppSnapshot> Desktop::snapshot(std::uint64_t launch) {
    std::lock_guard lock(state_->mutex);
    // Looked up by launch, so an application that has ended but is still in the table gives a
    // snapshot with `terminated` set; none means the launch is unknown.
    auto it = state_->apps.find(launch);
    if (it == state_->apps.end()) return std::nullopt;
    const App& app = it->second;
    AppSnapshot s;
    s.pid = app.pid;
    s.bundleID = app.description.bundleID;
    s.name = app.description.name;
    s.iconPNG = app.description.iconPNG;
    s.bundleURL = app.description.bundleURL;
    s.info = app.description.info;
    s.hidden = app.hidden;
    s.terminated = app.terminated;
    // The front application is kept as a pid, so an ended launch with the same pid has to be ruled
    // out here.
    s.active = !app.terminated && state_->front == app.pid;
    return s;
}

bool Desktop::activate(std::uint64_t launch, unsigned) {
    {
        std::lock_guard lock(state_->mutex);
        auto& st = *state_;
        auto it = st.apps.find(launch);
        // Journalled before the check for termination, so a request to an ended application leaves
        // a trace although it returns false. An unknown launch leaves none.
        if (it != st.apps.end()) st.journalLocked("activate " + std::to_string(it->second.pid));
        if (it == st.apps.end() || it->second.terminated) return false;
        App& app = it->second;
        switch (app.description.activation) {
        case Activation::immediate:
            st.activateNowLocked(app.pid);
            break;
        case Activation::delayed: {
            Pid pid = app.pid;
            // By the time the delay is over the application may have ended and its pid may belong
            // to another launch, so the launch is checked again before the pid is activated.
            st.later.push_back({app.description.activationDelay, [pid, launch](Desktop& d) {
                                    if (d.snapshot(launch) && !d.snapshot(launch)->terminated)
                                        d.activate(pid);
                                }});
            break;
        }
        // The request still returns true: true means that a live application was asked, not that
        // it came to the front.
        case Activation::refused:
            break;
        }
    }
    flush();
    return true;
}

bool Desktop::setHidden(std::uint64_t launch, bool hidden) {
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->apps.find(launch);
        // As with activation, a request to an ended application is journalled and then refused.
        if (it != state_->apps.end())
            state_->journalLocked((hidden ? "hide " : "unhide ") + std::to_string(it->second.pid));
        if (it == state_->apps.end() || it->second.terminated) return false;
        state_->setHiddenLocked(it->second, hidden);
    }
    flush();
    return true;
}

bool Desktop::terminate(std::uint64_t launch) {
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->apps.find(launch);
        // Unlike activate and setHidden, this adds no journal line of its own. Ending an
        // application twice returns false the second time.
        if (it == state_->apps.end() || it->second.terminated) return false;
        state_->quitLocked(it->second.pid);
    }
    flush();
    return true;
}

std::vector<RunningApplication> Desktop::runningApplications() {
    // Launches and pids are copied under the lock and the handles are made after it, so an
    // application may already have ended when the caller uses its handle.
    std::vector<std::pair<std::uint64_t, Pid>> found;
    {
        std::lock_guard lock(state_->mutex);
        for (const auto& [launch, app] : state_->apps)
            if (!app.terminated) found.push_back({launch, app.pid});
    }
    std::vector<RunningApplication> apps;
    for (auto [launch, pid] : found)
        apps.push_back(runningHandle(launch, pid));
    return apps;
}

std::optional<RunningApplication> Desktop::runningApplication(Pid pid) {
    std::uint64_t launch;
    {
        std::lock_guard lock(state_->mutex);
        const App* app = state_->liveApp(pid);
        // Only a live application whose own pid is exactly the one asked for is accepted.
        if (!app || app->terminated || app->pid != pid) return std::nullopt;
        launch = app->launch;
    }
    return runningHandle(launch, pid);
}

std::optional<RunningApplication> Desktop::frontmostApplication() {
    std::uint64_t launch;
    Pid pid;
    {
        std::lock_guard lock(state_->mutex);
        const App* app = state_->liveApp(state_->front);
        // The pid recorded as front may have no live application behind it; then nothing is
        // frontmost.
        if (!app) return std::nullopt;
        launch = app->launch;
        pid = app->pid;
    }
    return runningHandle(launch, pid);
}

Pid Desktop::currentPid() {
    return ownPid();
}

std::optional<std::string> Desktop::urlForApplication(std::string_view bundleID) {
    std::lock_guard lock(state_->mutex);
    // Running applications come before installed ones. A running one without a bundle address is
    // passed over, so an installed entry with the same identifier can still answer.
    for (const auto& [launch, app] : state_->apps)
        if (!app.terminated && app.description.bundleID == bundleID && app.description.bundleURL)
            return app.description.bundleURL;
    for (const auto& description : state_->installed)
        if (description.bundleID == bundleID && description.bundleURL) return description.bundleURL;
    return std::nullopt;
}

std::optional<BundleInfo> Desktop::bundleInfo(std::string_view appURL) {
    std::lock_guard lock(state_->mutex);
    // A known bundle without information gives an empty BundleInfo; none is kept for an address no
    // application has. Ended applications are searched too.
    for (const auto& [launch, app] : state_->apps)
        if (sameBundle(app.description.bundleURL, appURL))
            return app.description.info ? app.description.info : BundleInfo{};
    for (const auto& description : state_->installed)
        if (sameBundle(description.bundleURL, appURL))
            return description.info ? description.info : BundleInfo{};
    return std::nullopt;
}

std::optional<std::string> Desktop::iconPNGForFile(std::string_view path) {
    std::lock_guard lock(state_->mutex);
    // The first bundle that matches decides, even when it has no icon; the installed entries are
    // then not consulted.
    for (const auto& [launch, app] : state_->apps)
        if (sameBundle(app.description.bundleURL, path)) return app.description.iconPNG;
    for (const auto& description : state_->installed)
        if (sameBundle(description.bundleURL, path)) return description.iconPNG;
    return std::nullopt;
}

namespace {

// The running application at a bundle address, else a launch of the installed
// one; the launch (0 for none) and whether it was launched now.
std::pair<std::uint64_t, bool> findOrLaunch(Desktop::State& st, std::string_view appURL) {
    // A live application at the address is reused, so opening it twice does not launch it twice.
    // An ended one is skipped and launched anew from the installed list.
    for (auto& [launch, app] : st.apps)
        if (!app.terminated && sameBundle(app.description.bundleURL, appURL)) return {launch, false};
    for (const auto& description : st.installed)
        if (sameBundle(description.bundleURL, appURL))
            return {st.launchLocked(description, false).launch, true};
    // Launch 0 stands for "not found", so no real launch may carry that number.
    return {0, false};
}

// The title of the application's page at an address: its web area showing that address (the
// first made), else the address without its scheme, as a browser names a page it has not loaded.
std::string pageTitle(const Desktop::State& st, const App& app, const std::string& address) {
    NodeId first = 0;
    std::string title;
    for (const auto& [id, n] : st.nodes) {
        // Once a match is held, nodes with a higher id are skipped and a lower one replaces it, so
        // the result does not depend on the order of the walk.
        if (n.launch != app.launch || (first && id > first) ||
            st.role(n) != std::optional<std::string>("AXWebArea"))
            continue;
        auto url = n.attributes.find("AXURL");
        // An attribute that is missing or holds another type gives a null pointer, and the node is
        // passed over below.
        auto* shown = url == n.attributes.end() ? nullptr : std::get_if<ax::Url>(&url->second);
        auto name = n.attributes.find("AXTitle");
        auto* text = name == n.attributes.end() ? nullptr : std::get_if<std::string>(&name->second);
        if (!shown || shown->text != address || !text || text->empty()) continue;
        first = id;
        title = *text;
    }
    if (first) return title;
    const auto scheme = address.find("://");
    return scheme == std::string::npos ? address : address.substr(scheme + 3);
}

// An application asked to open while it runs without a window opens one.
void reopenIfWindowless(Desktop::State& st, App& app) {
    // Nothing opens when the application has a window already or its description names no window
    // to reopen.
    if (!app.windows.empty() || !app.description.reopenWindow) return;
    st.openWindowLocked(app, *app.description.reopenWindow);
}

} // namespace

void Desktop::openApplication(std::string_view appURL, const OpenConfiguration& configuration,
                              Workspace::OpenCompletion completion) {
    // With no addresses, openURLs finds or launches the application and activates it if asked, but
    // runs no behaviour.
    openURLs({}, appURL, configuration, std::move(completion));
}

void Desktop::openURLs(const std::vector<std::string>& urls, std::string_view appURL,
                       const OpenConfiguration& configuration, Workspace::OpenCompletion completion) {
    std::uint64_t launch = 0;
    Pid pid = 0;
    Behaviour opened;
    NodeId openedOn = 0;
    // Each address with the title of its page, for the behaviour's marks.
    std::vector<std::pair<std::string, std::string>> pages;
    {
        std::lock_guard lock(state_->mutex);
        auto& st = *state_;
        // Journalled before the search, so an attempt to open an unknown application is recorded
        // too.
        st.journalLocked("open " + std::string(appURL) +
                         (configuration.activates ? " activates=true" : " activates=false"));
        auto [found, launched] = findOrLaunch(st, appURL);
        if (found) {
            App& app = st.apps[found];
            launch = found;
            pid = app.pid;
            // Only for an application that was running already; one launched just now is left as
            // launchLocked made it.
            if (!launched) reopenIfWindowless(st, app);
            // All titles are read before any behaviour runs, so what one address sets off cannot
            // change the title given for the next.
            for (const auto& u : urls)
                pages.push_back({u, pageTitle(st, app, u)});
            if (!urls.empty()) {
                opened = app.description.onOpenURL;
                // The behaviour acts on the focused window, or on the application's own node when
                // no window has focus.
                openedOn = app.focusedWindow ? app.focusedWindow : app.node;
            }
            // The same three cases as in activate: at once, queued, or, when refused, nothing. A
            // refusal does not stop the addresses from being opened.
            if (configuration.activates) {
                if (app.description.activation == Activation::immediate) {
                    st.activateNowLocked(pid);
                } else if (app.description.activation == Activation::delayed) {
                    st.later.push_back(
                        {app.description.activationDelay, [pid](Desktop& d) { d.activate(pid); }});
                }
            }
        }
    }
    flush();
    // The launch number is still 0 when nothing was found; the caller learns of it through the
    // completion's error text.
    if (!launch) {
        tileLog.log("desktop: no application at %{public}s", std::string(appURL));
        complete(std::move(completion), std::nullopt, "The application cannot be found.");
        return;
    }
    // Address by address: each is recorded, then the application acts on it.
    for (const auto& [address, title] : pages) {
        {
            std::lock_guard lock(state_->mutex);
            // The lock was released between addresses and a behaviour may have changed the table,
            // so the application is looked up each time. If it is gone the remaining addresses are
            // dropped, but the completion still reports success.
            auto it = state_->apps.find(launch);
            if (it == state_->apps.end()) break;
            it->second.openedURLs.push_back(address);
        }
        runBehaviour(openedOn, internal::filled(opened, {{"{url}", address}, {"{title}", title}}));
    }
    complete(std::move(completion), runningHandle(launch, pid), std::nullopt);
}

bool Desktop::openURL(std::string_view url) {
    std::string scheme = schemeOf(url);
    if (scheme.empty()) return false;
    std::optional<std::string> appURL;
    {
        std::lock_guard lock(state_->mutex);
        // A running application that handles the scheme wins over an installed one. It must have a
        // bundle address, because openURLs finds its application by that.
        for (const auto& [launch, app] : state_->apps)
            if (!app.terminated && handles(app.description, scheme) && app.description.bundleURL) {
                appURL = app.description.bundleURL;
                break;
            }
        if (!appURL)
            for (const auto& description : state_->installed)
                if (handles(description, scheme) && description.bundleURL) {
                    appURL = description.bundleURL;
                    break;
                }
    }
    if (!appURL) return false;
    // Called after the lock is released, since openURLs takes it itself. The true below says that
    // a handler was found; no completion reports what became of the address.
    openURLs({std::string(url)}, *appURL, OpenConfiguration{}, {});
    return true;
}

std::optional<std::vector<WindowInfo>> Desktop::windowList(bool onScreenOnly) {
    // This application's own windows (panels, status bar, open menus) lie above the others.
    std::vector<WindowInfo> own =
        RunLoop::main().isMainThread() ? shell().windowEntries() : std::vector<WindowInfo>{};
    // Taken only after the shell has listed its windows. Off the main thread the shell is not
    // asked, and the list lacks this application's own windows.
    std::lock_guard lock(state_->mutex);
    auto& st = *state_;
    if (!st.windowListReadable) return std::nullopt;
    std::vector<WindowInfo> list;
    // The Dock's own windows: layer 18 while it shows the desktop, its bar (layer 20) otherwise.
    for (const auto& [launch, app] : st.apps) {
        if (app.terminated || app.description.bundleID != "com.apple.dock") continue;
        WindowInfo w;
        // The Dock's window has no node, so its number is made from the launch: launch 3 gives
        // 3000. Other applications' windows use their node id.
        w.number = static_cast<std::int64_t>(launch) * 1000;
        w.ownerPid = app.pid;
        w.ownerName = app.description.name;
        w.layer = st.showingDesktop ? 18 : 20;
        w.onScreen = true;
        list.push_back(w);
    }
    list.insert(list.end(), own.begin(), own.end());
    std::vector<NodeId> order = st.zOrder;
    // Windows of live applications that are absent from the stacking order go behind those in it,
    // so they are still listed.
    for (const auto& [launch, app] : st.apps)
        if (!app.terminated)
            for (NodeId w : app.windows)
                if (std::find(order.begin(), order.end(), w) == order.end()) order.push_back(w);
    for (NodeId id : order) {
        const Node* n = st.node(id);
        // The stacking order may still name nodes that are gone or marked removed.
        if (!n || n->removed) continue;
        bool visible = st.onScreen(*n);
        if (onScreenOnly && !visible) continue;
        const App* app = st.appOf(*n);
        WindowInfo w;
        w.number = static_cast<std::int64_t>(id);
        // A window whose application is not found is still listed, with no owner.
        w.ownerPid = app ? std::optional<std::int64_t>(app->pid) : std::nullopt;
        w.ownerName = app ? app->description.name : std::nullopt;
        w.layer = 0;
        w.bounds = st.frame(*n);
        // The name stays unset unless the title is present and is a string.
        if (auto it = n->attributes.find("AXTitle"); it != n->attributes.end())
            if (auto* s = std::get_if<std::string>(&it->second)) w.name = *s;
        w.onScreen = visible;
        list.push_back(w);
    }
    // Front to back: higher layers first.
    std::stable_sort(list.begin(), list.end(), [](const WindowInfo& a, const WindowInfo& b) {
        // The sort is stable, so windows on one layer keep the order built above: a Dock window at
        // 20 goes first, and the layer 0 windows stay in stacking order. A missing layer counts as
        // 0.
        return a.layer.value_or(0) > b.layer.value_or(0);
    });
    return list;
}

dock::Sender Desktop::dockSender() {
    {
        std::lock_guard lock(state_->mutex);
        // An empty sender tells the caller that none is available.
        if (!state_->dockSenderAvailable) return {};
    }
    // The sender holds the desktop weakly: it does not keep it alive, and does nothing once it is
    // gone.
    std::weak_ptr<Desktop> weak = state_->self;
    return [weak](const std::string& name, std::int32_t) {
        auto d = weak.lock();
        if (!d) return;
        std::lock_guard lock(d->state_->mutex);
        d->state_->dockNotifications.push_back(name);
        // Every name is recorded, but only this one changes the state, and only towards not
        // showing the desktop.
        if (name == "com.apple.showdesktop.awake") d->state_->showingDesktop = false;
    };
}

} // namespace platform::sim
