#pragma once
// Cursors: the pointer's shapes. Setting a cursor shows it while the pointer
// stays put and nothing else sets another; an application in the background
// may set it only after it was allowed to (BackgroundCursor). Main thread only.

#include <optional>
#include <string>

#include "platform/gfx/Geometry.h"

namespace platform::ui {

class Cursor {
  public:
    static Cursor arrow() { return Cursor("arrow", {4, 3}); }
    static Cursor pointingHand() { return Cursor("pointingHand", {5, 1}); }
    static Cursor closedHand() { return Cursor("closedHand", {8, 8}); }
    static Cursor disappearingItem() { return Cursor("disappearingItem", {1, 1}); }
    static Cursor iBeam() { return Cursor("iBeam", {4, 9}); }

    // The cursor shown now, whoever set it; none when it cannot be read.
    static std::optional<Cursor> current();
    // Shows this cursor (ignored when this application is in the background
    // and may not set the cursor there).
    void set() const;

    const std::string& name() const { return name_; }
    gfx::Point hotSpot() const { return hotSpot_; }
    friend bool operator==(const Cursor&, const Cursor&) = default;

    Cursor(std::string name, gfx::Point hotSpot) : name_(std::move(name)), hotSpot_(hotSpot) {}

  private:
    std::string name_;
    gfx::Point hotSpot_;
};

} // namespace platform::ui
