// Reopening a closed Claude Code chat: the editor is asked, through its own
// deep link and without coming forward, to open the chat's session again, and
// the window is watched until the chat's tab shows.

#include <string>
#include <utility>
#include <vector>

#include "ax/TabsNames.h"
#include "ax/TabsWalk.h"
#include "chat/ChatHistory.h"
#include "chat/SessionCache.h"
#include "places/Place.h"
#include "platform/log.h"
#include "platform/loop/Task.h"
#include "platform/WorkspaceOpen.h"

namespace {

constexpr int looks = 15;
constexpr double lookPause = 0.2;

// The first tab or chat row of the window whose label is the place's own tab
// name or names one of the session's titles.
std::optional<platform::ax::Element> reopenedTab(const Place& place, const std::vector<std::string>& titles) {
    for (const auto& element : Tabs::all(place.window)) {
        auto label = Tabs::label(element);
        if (!label) continue;
        if (place.tab && *label == *place.tab) return element;
        for (const auto& title : titles)
            if (ChatHistory::labelMatches(*label, title)) return element;
    }
    return std::nullopt;
}

platform::Task<std::optional<platform::ax::Element>> reopenIn(Place place, std::string name) {
    auto app = platform::RunningApplication::withProcessIdentifier(place.pid);
    std::optional<ChatHistory::Session> session;
    std::optional<platform::Url> link;
    if (app && !app->isTerminated()) {
        auto lookup = SessionCache::find(name);
        session = co_await lookup;
        // The link carries the editor's own scheme, so it is opened with the
        // editor itself, never with whatever handles the scheme by default.
        if (session) link = ChatHistory::openURL(session->id, *app);
    }
    if (!link) {
        tileLog.log("tab %{public}s: closed, and no chat history to open it from", name);
        co_return std::nullopt;
    }

    // Opened behind the other windows. A failed open (or an editor whose bundle
    // is unknown) is not told apart: the watch below runs all the same.
    if (auto bundle = app->bundleURL()) {
        platform::OpenConfiguration configuration;
        configuration.activates = false;
        platform::WorkspaceOpen open({link->absoluteString()}, *bundle, configuration);
        co_await open;
    }

    for (int look = 0; look < looks; ++look) {
        co_await platform::sleep(lookPause);
        if (auto found = reopenedTab(place, session->titles)) {
            tileLog.log("tab %{public}s: closed chat opened again (session %{public}s)", name, session->id);
            co_return found;
        }
    }
    tileLog.log("tab %{public}s: opened session %{public}s, its tab did not show in 3 s", name, session->id);
    co_return std::nullopt;
}

} // namespace

platform::Task<std::optional<platform::ax::Element>> Place::reopen(std::string tab) const {
    return reopenIn(*this, std::move(tab));
}
