#pragma once
// Application: the accessory application around the one TileAppDelegate. It
// finishes launching on the main loop's first turn, runs the main run loop
// (the main loop of the whole system) and ends on a quit request: the
// delegate's will-terminate handler runs, then the loop stops and the process
// returns from `run`. Timers, observers, the tap and the hot key end with the
// process.
//
// Quit requests: `terminate` on the main thread (a menu's Quit), or
// `requestQuit` from any thread; on this platform the termination signals
// (SIGTERM, SIGINT, SIGHUP) are quit requests too once `quitOnSignals` ran.

#include <atomic>
#include <memory>

#include "app/TileAppDelegate.h"
#include "platform/loop/Lifetime.h"

class Application {
  public:
    explicit Application(std::shared_ptr<TileAppDelegate> delegate);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    const std::shared_ptr<TileAppDelegate>& delegate() const { return delegate_; }

    // Has the delegate's launch wiring run on the main loop's next turn.
    void finishLaunching();
    // Runs the main loop until the application terminates; answers the exit status.
    int run();
    // Main thread: the will-terminate handler, then the main loop stops. Once only.
    void terminate();
    // Any thread: asks the main loop to terminate the application.
    void requestQuit();
    bool isTerminated() const { return terminated_; }

    // Turns SIGTERM, SIGINT and SIGHUP into quit requests (a thread of its own waits for
    // them). Call before any other thread starts, so that every thread blocks them.
    void quitOnSignals();

    // The whole run of ToviraTile without arguments: the delegate over the standard user
    // defaults, quit on the termination signals, launch, the main loop. The exit status.
    static int main();

  private:
    std::shared_ptr<TileAppDelegate> delegate_;
    std::atomic<bool> terminated_{false};
    // Asked on the main thread by the quit requests posted from elsewhere.
    platform::Lifetime life_;
};
