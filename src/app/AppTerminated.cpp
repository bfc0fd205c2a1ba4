// Applications that quit: the workspace tells the delegate about every application that
// terminates, and the store turns the places pinned from it into waiting places.

#include "app/TileAppDelegate.h"

void TileAppDelegate::watchQuits() {
    std::weak_ptr<TileAppDelegate> weak = weak_from_this();
    const auto id = platform::Workspace::addObserver(platform::WorkspaceEvent::didTerminate,
                                                     [weak](const platform::RunningApplication& app) {
                                                         if (auto self = weak.lock())
                                                             self->appTerminated(app);
                                                     });
    // The observer lives as long as the delegate (the process, in the application).
    quitObserver_ = std::shared_ptr<void>(nullptr, [id](void*) { platform::Workspace::removeObserver(id); });
}

void TileAppDelegate::appTerminated(const platform::RunningApplication& app) {
    if (!app) return;
    store.appQuit(app.processIdentifier());
}
