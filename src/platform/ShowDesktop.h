#pragma once
// Desktop: the Dock's Show Desktop mode. A pinned window brought forward while
// the Dock shows the desktop would stay hidden behind it, so focusing a place
// ends Show Desktop first. The Dock's notification function is private and
// looked up at run time; where it is missing, Show Desktop simply stays on.
// Main thread only.

#include <memory>

#include "platform/workspace.h"

class Desktop {
  public:
    // Whether the Dock shows the desktop now: among the on-screen windows the
    // Dock owns there is one at layer 18 and none at layer 20.
    static bool isShowingDesktop();
    // Ends Show Desktop when it is on, with one log line. Never fails.
    static void leaveShowDesktop();

  private:
    // The Dock's notification function, resolved on first use and kept (for
    // the platform backend it came from).
    static const platform::dock::Sender& send();
};
