#pragma once
// A Slack-size messenger for the simulated desktop: thousands of elements, the
// chat list first and the message field late in walk order, each call at a
// realistic cost. Built here rather than kept as a huge JSON fixture.
//
// Faithful to Slack as far as the public record goes: an Electron application
// whose whole interface is one Chromium web tree that appears only after
// "AXManualAccessibility" is set (electron/electron docs/tutorial/accessibility.md),
// a few seconds after the set. [assumed]: the exact tree (sidebar rows named by
// the static text inside them, the open one carrying "AXARIACurrent"; messages
// of five elements each), the 2 s delay, and the 4 ms per call (real Chromium
// and Electron applications answer a call in about 1 to 50 ms; a healthy call
// completes well under 100 ms, thaw-app/Thaw PR 858).

#include "platform/sim/Desktop.h"

#include <string>

namespace support {

struct LargeMessengerShape {
    int rows = 300;     // chats in the sidebar, two elements each
    int messages = 500; // messages in the open chat, five elements each
    double callCost = 0.004;
    double gateDelay = 2.0;
};

// Elements in the tree a shape gives (window and web tree, without the application).
inline int largeMessengerSize(const LargeMessengerShape& shape) {
    return 9 + 2 * shape.rows + 5 * shape.messages;
}

// Keys: "big.window", "big.web", "big.row.<n>" (0 is "general", open), "big.messages",
// "big.header.name", "big.field" (focused).
inline platform::sim::AppDescription largeMessenger(const LargeMessengerShape& shape = {}) {
    namespace sim = platform::sim;
    sim::AppDescription app;
    app.pid = 504;
    app.bundleID = "com.tinyspeck.slackmacgap";
    app.name = "Slack";
    app.bundleURL = "file:///Applications/Slack.app/";
    app.manualAccessibilityGate = true;
    app.gateDelay = shape.gateDelay;
    app.callCost = shape.callCost;
    app.focused = "big.field";

    auto chatName = [](int i) { return i == 0 ? std::string("general") : "chat-" + std::to_string(i); };
    auto sidebar = sim::node("AXGroup").id("big.sidebar").description("Channels").frame(80, 100, 260, 840);
    sidebar.child(sim::node("AXHeading").title("Channels").frame(90, 100, 240, 28));
    for (int i = 0; i < shape.rows; ++i) {
        const std::string name = chatName(i);
        const double y = 130 + 28.0 * i;
        sim::Behaviour open;
        open.delay = 0.2;
        open.effects = {
            sim::Effect::set("big.window", {{"AXTitle", name + " (Channel) - Acme - Slack"}}),
            sim::Effect::set("big.header.name", {{"AXTitle", name}}),
            sim::Effect::set("big.field", {{"AXDescription", "Message to " + name}}),
            sim::Effect::select(),
        };
        open.effects.back().after = 0.3; // Slack retitles the window before it marks the row
        auto row = sim::node("AXRow")
                       .id("big.row." + std::to_string(i))
                       .subrole("AXOutlineRow")
                       .frame(80, y, 260, 28)
                       .action("AXPress", open)
                       .child(sim::node("AXStaticText").value(name).frame(110, y + 5, 200, 18));
        if (i == 0) row.attr("AXARIACurrent", std::string("page"));
        sidebar.child(std::move(row));
    }

    auto list = sim::node("AXList").id("big.messages").description("Messages").frame(360, 130, 1000, 700);
    for (int m = 0; m < shape.messages; ++m) {
        const double y = 130 + 40.0 * m;
        list.child(sim::node("AXGroup")
                       .frame(360, y, 1000, 40)
                       .child(sim::node("AXButton").title("Ana Silva").frame(370, y, 100, 16))
                       .child(sim::node("AXStaticText")
                                  .value("Message " + std::to_string(m))
                                  .frame(370, y + 18, 900, 18))
                       .child(sim::node("AXLink").title("10:" + std::to_string(m % 60)).frame(480, y, 40, 16))
                       .child(sim::node("AXButton").description("Add reaction").frame(1300, y, 20, 20)));
    }

    auto web =
        sim::node("AXWebArea")
            .id("big.web")
            .title("general (Channel) - Acme - Slack")
            .frame(80, 68, 1300, 872)
            .attr("AXURL", sim::url("https://app.slack.com/client/T0ACME/C0GENERAL"))
            .child(std::move(sidebar))
            .child(std::move(list))
            .child(
                sim::node("AXGroup")
                    .frame(360, 68, 1000, 40)
                    .child(
                        sim::node("AXButton").id("big.header.name").title("general").frame(370, 72, 200, 30)))
            .child(sim::node("AXTextArea")
                       .id("big.field")
                       .description("Message to general")
                       .frame(360, 860, 1000, 60));
    app.windows.push_back(
        sim::node("AXWindow")
            .id("big.window")
            .title("general (Channel) - Acme - Slack")
            .frame(80, 40, 1300, 900)
            .child(
                sim::node("AXGroup").id("big.root").gate().frame(80, 68, 1300, 872).child(std::move(web))));
    return app;
}

} // namespace support
