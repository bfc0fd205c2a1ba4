#pragma once
// TileKeys: what the keys the key tap hands to the main thread do over a tile.
//
// The tiles never take the keyboard, so the key tap gives this object every
// Command chord, Return, keypad Enter and Control-Tab before any application
// sees them. A key that acts on the tile under the pointer is consumed (the
// tap drops it); every other key reaches the application in front unchanged.
//   - Command-V: the pasteboard's words go to the tile's chat (`sendToChat`),
//     a copied picture is queued on the tile with the "Pop" sound; concealed
//     copies, copied files and white space pass on.
//   - Return or keypad Enter: one Return within a second after words were
//     taken is swallowed; a plain Return in a chat that has queued pictures
//     pastes them and then sends the message (pictures the pasteboard would
//     not take go back to the front of the tile's queue).
//   - Control-Tab and Control-Shift-Tab step through the tile's windows.
//   - Command-W removes the tile, Command-H hides it (removes an empty one),
//     Command-R renames it in place, Command-P pins the front window into a new
//     tile, Command-N adds a tile.
// The longer work (sending words, pasting pictures) is asked of the
// redirect's delivery queue on the main loop after the key has been answered,
// and runs in turn with the other deliveries. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "delivery/PasteRedirect.h"
#include "platform/events.h"
#include "platform/loop/Lifetime.h"
#include "store/TileStore.h"

class TileKeys {
  public:
    // Both must outlive this object; tasks it started do nothing once it is gone.
    TileKeys(PasteRedirect& redirect, TileStore& store) : redirect_(redirect), store_(store) {}
    TileKeys(const TileKeys&) = delete;
    TileKeys& operator=(const TileKeys&) = delete;

    // Runs for every Command key-down, whatever follows: a double tap in
    // progress is spoiled by it.
    std::function<void()> commandDown;

    // The answer for one event the tap handed over: true when it is consumed.
    // Never waits.
    bool handle(platform::events::Type type, const platform::events::Event& event);

  private:
    bool returnKey(platform::events::Flags flags);
    bool controlTab(platform::events::Flags flags);
    bool commandKey(std::uint16_t key);
    bool paste(const TileStore::TileID& id);
    // Declines a Command-V over a tile with its log line; false.
    bool passPaste(const std::string& typeText);
    // Runs `work` on the main loop later, unless this object is gone by then.
    void later(std::function<void()> work);

    PasteRedirect& redirect_;
    TileStore& store_;
    // Asked by the work `later` posts (platform/loop/Lifetime.h).
    platform::Lifetime life_;
};
