#pragma once
// Place: one pinned spot in another application — its process, one of its
// windows, optionally the input field that receives text and pictures, and
// optionally the tab, sidebar chat row or assistant page inside the window.
//
// A plain value record: it has no identity and no equality of its own (two
// places are the same spot when they name the same process and window).
// Copies share the element handles and the icon they hold; a changed copy
// affects nobody until its owner writes it back.
//
// A place is built from all fifteen fields in declaration order, or from the
// six fields without a default (in the same order), the others taking their
// defaults; those are all changeable and can be set afterwards:
//
//   Place place(app.processIdentifier(), name, bundleID, Place::iconOf(app), window, title);
//   place.tab = tab;
//
// The operations on a place (capturing the front window, identity and titles,
// focusing, showing its tab or chat, finding it again) join this record as
// they are built. Places and the statics below belong to the main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "places/SavedPlace.h"
#include "platform/ax/Element.h"
#include "platform/ax/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/text/Url.h"
#include "platform/workspace.h"

struct Place {
    // The fields without a default: the others start out proven (`shownVerified`)
    // or empty.
    Place(platform::Pid pid, std::string appName, std::optional<std::string> bundleID,
          platform::gfx::Image icon, platform::ax::Element window, std::string title);
    // Every field, in declaration order.
    Place(bool shownVerified, platform::Pid pid, std::string appName, std::optional<std::string> bundleID,
          platform::gfx::Image icon, std::optional<std::string> host, platform::ax::Element window,
          std::optional<platform::ax::Element> field, std::string title, std::optional<std::string> tab,
          std::optional<platform::ax::Element> tabElement, std::optional<std::string> page,
          std::optional<platform::Url> url, std::optional<std::string> sessionID,
          std::optional<std::string> pinnedMark);

    // --- fields, in declaration order ----------------------------------------------

    // Whether the last attempt to bring the tab or chat forward proved it on
    // screen; every new place starts out proven.
    bool shownVerified = true;
    // The application's process. Fixed once the place is built, like the next three.
    platform::Pid pid = 0;
    // The application's localized name when the place was built.
    std::string appName;
    // The application's bundle identifier; a place without one is never saved.
    std::optional<std::string> bundleID;
    // The application's icon, from `Place::icons`.
    platform::gfx::Image icon;
    // Host name of the page address at capture: the key of the page's site icon.
    std::optional<std::string> host;
    // The window.
    platform::ax::Element window;
    // The input field that receives delivered text and pictures.
    std::optional<platform::ax::Element> field;
    // The page title or window title.
    std::string title;
    // The name of the tab, sidebar chat row or assistant chat inside the window;
    // nothing for a place that is a whole window.
    std::optional<std::string> tab;
    // The element of that tab or row, when one is known.
    std::optional<platform::ax::Element> tabElement;
    // Kimi only: the page key of the pinned page ("work", "chat" or "chat:" and an id).
    std::optional<std::string> page;
    // The page address.
    std::optional<platform::Url> url;
    // The Claude Code session of a coding-agent chat.
    std::optional<std::string> sessionID;
    // Terminals only: the brand key from the window title and tab name at capture.
    std::optional<std::string> pinnedMark;

    // --- statics (main thread) ------------------------------------------------------

    // Application icons by process identifier. Never pruned: a process that
    // reuses an identifier gets the icon cached for the earlier one.
    static inline std::unordered_map<platform::Pid, platform::gfx::Image> icons;
    // Counts focus requests; the latest request wins.
    static inline std::int64_t focusGeneration = 0;

    // --- properties -------------------------------------------------------------------

    // The application name and title in one line: "Mail – Inbox", or the
    // application name alone when the title is empty.
    std::string label() const;

    // --- saved form (places/PlaceSaved.cpp) ------------------------------------------

    // The lasting form of the place, or none without a bundle identifier. The address is
    // saved without any user name or password in it. Main thread.
    std::optional<SavedPlace> saved() const;

  private:
    friend struct PlaceAccess;

    // The icon of a running application, from `Place::icons` or, the first time
    // its process is seen, from the application (an empty image when it has
    // none), stored under its process identifier. (A field holds the name
    // `icon`, hence `iconOf`.)
    static platform::gfx::Image iconOf(const platform::RunningApplication& app);
};
