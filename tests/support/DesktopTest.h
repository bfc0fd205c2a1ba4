#pragma once
// A virtual-clock test with a fresh simulated desktop installed.

#include <memory>
#include <string>

#include "platform/sim/Desktop.h"
#include "support/VirtualLoopTest.h"

class DesktopTest : public VirtualLoopTest {
  protected:
    void SetUp() override {
        VirtualLoopTest::SetUp();
        freshDesktop();
    }

    void TearDown() override {
        platform::sim::Desktop::install(platform::sim::Desktop::make());
        desktop.reset();
        VirtualLoopTest::TearDown();
    }

    // One application with one window holding `content`; returns its pid.
    platform::Pid addApp(platform::sim::NodeDescription content, std::string name = "Notes") {
        platform::sim::AppDescription app;
        app.bundleID = "com.example." + name;
        app.name = name;
        app.windows.push_back(platform::sim::node("AXWindow")
                                  .id(name + ".window")
                                  .title(name + " window")
                                  .frame(0, 0, 800, 600)
                                  .child(std::move(content)));
        return desktop->addApp(std::move(app));
    }

    platform::ax::Element element(std::string_view key) { return desktop->element(key); }

    // Installs a fresh, empty desktop in place of the test's current one.
    void freshDesktop() {
        desktop = platform::sim::Desktop::make();
        platform::sim::Desktop::install(desktop);
    }

    // Loads and installs the named desktop of tests/fixtures/desktops in place of the empty one.
    void loadDesktop(const std::string& name) {
        desktop = platform::sim::Desktop::load(std::string(TOVIRA_FIXTURES) + "/desktops/" + name);
        ASSERT_TRUE(desktop) << name;
        platform::sim::Desktop::install(desktop);
    }

    std::shared_ptr<platform::sim::Desktop> desktop;
};
