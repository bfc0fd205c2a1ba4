#include "app/Application.h"

#include <csignal>
#include <pthread.h>
#include <thread>

#include "platform/log.h"
#include "platform/loop/RunLoop.h"

Application::Application(std::shared_ptr<TileAppDelegate> delegate) : delegate_(std::move(delegate)) {
    // The menus' Quit rows end the application from the main thread.
    delegate_->quit = [this, life = life_.weak()] {
        if (life) terminate();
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

// Posts the termination of `app` to the main loop; it runs only while `life` says the
// application still exists (asked on the main thread, where it is destroyed).
void postQuit(Application* app, platform::Lifetime::Weak life) {
    platform::RunLoop::main().post([app, life] {
        if (life) app->terminate();
    });
}

} // namespace

void Application::requestQuit() {
    postQuit(this, life_.weak());
}

void Application::quitOnSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // The waiting thread lives as long as the process; it hands one quit request over per signal.
    std::thread([this, life = life_.weak(), signals] {
        for (;;) {
            int received = 0;
            if (sigwait(&signals, &received) != 0) return;
            tileLog.log("quit requested by signal %{public}d", received);
            postQuit(this, life);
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
