// The double taps: Shift twice hides all tiles or brings them back, Command twice steps
// through the windows of the tile under the pointer. Both trackers see every flags-changed
// event; keys, clicks with Shift or Command, and the key tap's Command chords spoil them.

#include "app/TileAppDelegate.h"
#include "platform/ui/HotKey.h"

void TileAppDelegate::noteTap(const platform::ui::Event& event) {
    const double at = tapTime(event);
    // Both trackers are always fed, also while the gestures are ignored below.
    const bool hide = hideTaps.note(event.modifierFlags, at);
    const bool step = switchTaps.note(event.modifierFlags, at);
    // Not while a password field has the keyboard or a tile's title is being edited.
    if (platform::ui::isSecureEventInputEnabled()) return;
    if (store.editing.get()) return;
    if (hide) store.toggleAllHidden();
    if (step) store.stepWindows(std::nullopt, false, "double_command");
}

void TileAppDelegate::tapSpoiled() {
    hideTaps.spoil();
    switchTaps.spoil();
}
