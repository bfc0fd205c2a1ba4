#include "app/Application.h"

#include <csignal>
#include <pthread.h>
#include <thread>

#include "platform/log.h"
#include "platform/loop/RunLoop.h"

Application::Application(std::shared_ptr<TileAppDelegate> delegate) : delegate_(std::move(delegate)) {
    // The menus' Quit rows end the application from the main thread.
    std::weak_ptr<std::atomic<bool>> alive = alive_;
    delegate_->quit = [this, alive] {
        if (alive.lock()) terminate();
    };
}

void Application::finishLaunching() {
    std::weak_ptr<TileAppDelegate> weak = delegate_;
    platform::RunLoop::main().post([weak] {
        if (auto delegate = weak.lock()) delegate->applicationDidFinishLaunching();
    });
}

int Application::run() {
    if (!terminated_) platform::RunLoop::main().run(platform::Mode::Default);
    return 0;
}

void Application::terminate() {
    if (terminated_.exchange(true)) return;
    delegate_->applicationWillTerminate();
    platform::RunLoop::main().stop();
}

namespace {

// Posts the termination of `app` to the main loop; it runs only while `alive` says the
// application still exists (checked on the main thread, where it is destroyed).
void postQuit(Application* app, std::weak_ptr<std::atomic<bool>> alive) {
    platform::RunLoop::main().post([app, alive] {
        if (alive.lock()) app->terminate();
    });
}

} // namespace

void Application::requestQuit() {
    postQuit(this, alive_);
}

void Application::quitOnSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // The waiting thread lives as long as the process; it hands one quit request over per signal.
    std::weak_ptr<std::atomic<bool>> alive = alive_;
    std::thread([this, alive, signals] {
        for (;;) {
            int received = 0;
            if (sigwait(&signals, &received) != 0) return;
            tileLog.log("quit requested by signal %{public}d", received);
            postQuit(this, alive);
        }
    }).detach();
}

int Application::main() {
    Application app(TileAppDelegate::make());
    app.quitOnSignals();
    app.finishLaunching();
    const int status = app.run();
    tileLog.log("quit: the application ended");
    return status;
}
