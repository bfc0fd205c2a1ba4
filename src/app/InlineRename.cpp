// Renaming a tile in place: its panel, which otherwise never takes the keyboard,
// becomes the key window for the length of the edit; when the edit ends the
// keyboard goes back to the application the user was working in.

#include "app/TileAppDelegate.h"

#include "platform/loop/RunLoop.h"

void TileAppDelegate::beginRename(const TileID& id) {
    auto it = panels.find(id);
    if (it == panels.end()) return;
    if (const auto open = store.editing.get()) {
        if (*open == id) return;
        // The rename still open elsewhere ends as Return would end it.
        store.endEditing(*open, store.draftName.get());
    }
    auto panel = it->second;
    frontBeforeRename = platform::Workspace::frontmostApplication();
    // The draft starts from the tile's name: the field shows it, and an edit ended before the
    // field was ever drawn keeps the name rather than an old draft.
    const auto tile = store.tile(id);
    store.draftName.set(tile && tile->name() ? *tile->name() : std::string());
    store.editing.set(id);
    panel->allowsKey = true;
    panel->makeKey();

    // Leaving the field by clicking elsewhere keeps what was typed.
    std::weak_ptr<TileAppDelegate> weak = weak_from_this();
    const auto token = panel->observeDidResignKey([weak, id] {
        auto self = weak.lock();
        if (self && self->store.editing.get() == id) self->store.endEditing(id, self->store.draftName.get());
    });
    resignObserver = ResignObserver{panel, token};
    // A tile removed while its name is edited takes its edit with it.
    renameWatch = store.tiles.subscribe([weak] {
        platform::RunLoop::main().post([weak] {
            auto self = weak.lock();
            if (!self) return;
            const auto open = self->store.editing.get();
            if (open && !self->store.tile(*open)) self->store.endEditing(*open, std::nullopt);
        });
    });
}

void TileAppDelegate::renameEnded(const TileID& id) {
    // The observers go whether or not the panel is still there.
    renameWatch = platform::Subscription();
    std::shared_ptr<TilePanel> observed;
    if (resignObserver) {
        observed = resignObserver->panel.lock();
        if (observed) observed->removeObserver(resignObserver->token);
        resignObserver.reset();
    }
    auto it = panels.find(id);
    auto panel = it != panels.end() ? it->second : observed;
    if (panel) {
        panel->allowsKey = false;
        if (panel->isKey()) panel->resignKey();
    }
    if (frontBeforeRename) {
        frontBeforeRename->activate();
        frontBeforeRename.reset();
    }
}
