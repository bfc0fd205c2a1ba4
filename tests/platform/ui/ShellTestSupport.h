#pragma once
// A virtual-clock test on a fresh simulated desktop, with helpers for panels.

#include <string>
#include <vector>

#include "platform/sim/Shell.h"
#include "platform/ui/Panel.h"
#include "support/DesktopTest.h"

// Panel content that records what it receives.
class RecordingContent : public platform::ui::PanelContent {
  public:
    explicit RecordingContent(std::string name = {}) : name(std::move(name)) {}
    platform::gfx::Node draw(platform::gfx::Size size) override {
        platform::gfx::Paint paint;
        paint.fill = platform::gfx::Color::rgb(0.2, 0.4, 0.9);
        return platform::gfx::Node::rect(platform::gfx::Rect({0, 0}, size), paint);
    }
    void mouseDown(const platform::ui::Event& e) override { record("down", e); }
    void mouseUp(const platform::ui::Event& e) override { record("up", e); }
    void rightMouseDown(const platform::ui::Event& e) override { record("rightDown", e); }
    void mouseEntered(const platform::ui::Event& e) override { record("entered", e); }
    void mouseExited(const platform::ui::Event& e) override { record("exited", e); }
    void keyDown(const platform::ui::Event& e) override { record("key", e); }

    void record(const std::string& what, const platform::ui::Event& e) {
        log.push_back(what);
        events.push_back(e);
    }
    std::string name;
    std::vector<std::string> log;
    std::vector<platform::ui::Event> events;
};

class ShellTest : public DesktopTest {
  protected:
    platform::sim::Shell& shell() { return desktop->shell(); }

    // A visible borderless panel with recording content at a screen rectangle.
    std::shared_ptr<platform::ui::Panel> panel(platform::gfx::Rect frame, int level,
                                               std::shared_ptr<RecordingContent>& content) {
        auto p = platform::ui::Panel::make(frame, platform::ui::style::borderless |
                                                      platform::ui::style::nonactivatingPanel);
        p->setLevel(level);
        content = std::make_shared<RecordingContent>();
        p->setContent(content);
        p->orderFrontRegardless();
        return p;
    }

    // A screen point as a global one (y down from the first screen's top).
    static platform::Point global(double x, double y) { return platform::ui::Screens::toGlobal({x, y}); }

    // An application with one window at a global frame; returns its pid.
    platform::Pid window(std::string name, double x, double y, double w, double h) {
        platform::sim::AppDescription app;
        app.bundleID = "com.example." + name;
        app.name = name;
        app.windows.push_back(
            platform::sim::node("AXWindow").id(name + ".window").title(name).frame(x, y, w, h));
        return desktop->addApp(std::move(app));
    }
};
