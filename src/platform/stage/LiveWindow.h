#pragma once
// LiveWindow: one window on this machine's display that shows the stage (the
// simulated screen) and hands the real pointer and keyboard to it, so that a
// person can use the application by hand.
//
// The window runs on a thread of its own, which sleeps until the display has
// an event for it: the pointer and the keys are handed to the main loop as
// the person's input (Stage.h). The main loop looks at the stage each time it
// has done some work and is about to wait (RunLoop::setSettledObserver): only
// when the scene changed is the picture drawn and handed to the window. An
// idle application therefore draws nothing and the window thread sleeps.
//
// Keys: the Super (Windows) key is Command, Alt is Option, Ctrl is Control.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform::stage {

class LiveWindow {
  public:
    // Whether this process has a display to open a window on ($DISPLAY or $WAYLAND_DISPLAY).
    static bool displayAvailable();
    // Opens the window and starts showing the stage; none when it cannot be opened, with
    // the reason in `why`. Main thread; the main loop must run for it to show anything.
    static std::unique_ptr<LiveWindow> open(const std::string& title, std::string* why = nullptr);
    ~LiveWindow();
    LiveWindow(const LiveWindow&) = delete;
    LiveWindow& operator=(const LiveWindow&) = delete;

    // Runs on the main thread when the person closes the window.
    void setOnClose(std::function<void()> onClose);
    // Pictures drawn and handed to the window so far.
    int framesDrawn() const;
    // Input events handed to the stage so far.
    int inputsHandled() const;

    struct State;

  private:
    explicit LiveWindow(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

} // namespace platform::stage
