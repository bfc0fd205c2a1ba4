#pragma once
// A browser and a slow application on the simulated desktop, for reopening and restoring tests.
//
// The browser ("Chrome", com.google.Chrome) shows pages as windows holding a web area with the
// page's address and a focused text area. Asked to open an address it does one of three things,
// as real browsers do depending on their settings and windows: open a new window for it, open it
// as the front tab of its focused window, or open it as a tab behind the one in front.

#include "platform/sim/Desktop.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace simbrowser {

namespace sim = platform::sim;

enum class Opens { newWindow, frontTab, backgroundTab };

inline const std::string bundleID = "com.google.Chrome";
inline const std::string bundleURL = "file:///Applications/Google%20Chrome.app/";

// A browser window `key` showing `address` with the page title `title`.
inline sim::NodeDescription page(const std::string& key, const std::string& address,
                                 const std::string& title) {
    return sim::node("AXWindow")
        .id(key)
        .title(title + " - Google Chrome")
        .frame(0, 0, 1200, 800)
        .child(sim::node("AXWebArea")
                   .id(key + ".web")
                   .title(title)
                   .attr("AXURL", sim::url(address))
                   .child(sim::node("AXTextArea").id(key + ".input")));
}

// Adds the running browser with one window per (key, address, title); the first is focused.
inline platform::Pid add(sim::Desktop& desktop, Opens opens,
                         const std::vector<std::array<std::string, 3>>& windows) {
    auto pid = std::make_shared<platform::Pid>(0);
    auto made = std::make_shared<int>(0);
    const std::string front = windows.empty() ? std::string() : windows.front()[0];
    sim::AppDescription app;
    app.bundleID = bundleID;
    app.name = "Chrome";
    app.bundleURL = bundleURL;
    for (const auto& [key, address, title] : windows)
        app.windows.push_back(page(key, address, title));
    if (!windows.empty()) app.focused = windows.front()[0] + ".input";
    app.onOpenURL.effects.push_back(
        sim::Effect::call([opens, pid, made, front](sim::Desktop& d, sim::NodeId) {
            const auto opened = d.openedURLs(*pid);
            if (opened.empty()) return;
            const std::string address = opened.back();
            if (opens == Opens::newWindow) {
                const std::string key = "chrome.opened" + std::to_string(++*made);
                d.addWindow(*pid, page(key, address, "Opened page"));
                d.focus(d.find(key + ".input"));
            } else if (opens == Opens::frontTab) {
                // The first window's web area now shows the new tab's page.
                d.set(d.find(front + ".web"), "AXURL", sim::url(address));
                d.set(d.find(front + ".web"), "AXTitle", std::string("Opened page"));
                d.focus(d.find(front + ".input"));
            }
        }));
    *pid = desktop.addApp(std::move(app));
    return *pid;
}

} // namespace simbrowser
