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
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ax/TabsMemo.h"
#include "places/SavedPlace.h"
#include "platform/ax/Element.h"
#include "platform/ax/ScreenGeometry.h"
#include "platform/gfx/Image.h"
#include "platform/loop/Task.h"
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

    // Application icons by process identifier. An application's entry goes when
    // it quits (`TileStore::appQuit`), so a process that reuses the identifier
    // gets its own icon.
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
    // The log line telling what the saved form leaves out of the address (its user name and
    // password, or the whole address when it cannot be kept without them); none when the
    // address is saved whole or there is none. The address is named by its scheme, host and
    // path only: its query and fragment may carry secrets too.
    std::optional<std::string> savedAddressNote() const;

    // --- capture (places/PlaceCapture.cpp) --------------------------------------------
    // Main thread.

    // The window an application shows in front as a place: its window, input field,
    // title, page address and host, and with `withTab` the tab, sidebar chat row or
    // assistant chat it shows. `of` is the application (nothing: the frontmost one).
    // Nothing when there is no application, it is this process, or it shows no
    // window. An address keeps no user name or password.
    static std::optional<Place> current(bool withTab,
                                        const std::optional<platform::RunningApplication>& of = std::nullopt);

    // The page title of the nearest web area above the field that has one, else the
    // window's title, else the empty text. (A field holds the name `title`, hence `titleOf`.)
    static std::string titleOf(const platform::ax::Element& window,
                               const std::optional<platform::ax::Element>& field);
    static std::string titleOf(const platform::ax::Element& window,
                               const std::optional<platform::ax::Element>& field, Tabs::Memo& memo);

    // The address of the nearest web area above the field (within 20 elements),
    // without user name or password; nothing without one.
    static std::optional<platform::Url> pageURL(const std::optional<platform::ax::Element>& field);
    static std::optional<platform::Url> pageURL(const std::optional<platform::ax::Element>& field,
                                                Tabs::Memo& memo);

    // The host of `pageURL`, in its percent-encoded form.
    static std::optional<std::string> pageHost(const std::optional<platform::ax::Element>& field);

    // The window's "AXDocument" when it is an http, https or file address, without
    // user name or password.
    static std::optional<platform::Url> documentURL(const platform::ax::Element& window);
    static std::optional<platform::Url> documentURL(const platform::ax::Element& window, Tabs::Memo& memo);

    // --- a browser's page (places/PlacePage.cpp) ----------------------------------------
    // Main thread.

    // Turns an application's accessibility on before its tree is read: sets
    // "AXManualAccessibility" (Electron builds its tree then; the switch stays on) and gives
    // that set's answer. A Chromium browser does not know that switch: for one, the
    // application's "AXRole" is read too, which opens basic page content.
    static platform::ax::Error openAccessibility(const platform::ax::Element& application,
                                                 const std::optional<std::string>& bundleID);

    // For a Chromium browser whose window shows no web area, where a field in the page is
    // needed: sets "AXEnhancedUserInterface" to true, at most once per process and never while
    // it already reads true (every set restarts the browser's wait of 2 s), and never to false.
    static void openPageOf(const platform::ax::Element& application, platform::Pid pid,
                           const std::optional<std::string>& bundleID, const platform::ax::Element& window);

    // For a place in a Chromium browser whose window shows no web page: opens the page as
    // above, then looks for it again every 0.5 s for up to 3 s. True when the window shows a
    // page at the end; true at once for any other application.
    platform::Task<bool> openPage() const;

    // --- identity, titles and liveness (places/PlaceIdentity.cpp) ----------------------
    // Main thread.

    // Same process and the same window.
    bool sameWindow(const Place& other) const;

    // Whether this pinned place is what the front place shows; `fresh` asks the
    // application again instead of the cached open state or the reused Kimi look.
    bool isShown(const Place& front, bool fresh) const;
    // The same, reading the tab's and window's attributes through the caller's memo, so that
    // the places of one pass over the same window and tabs ask each attribute once.
    bool isShown(const Place& front, bool fresh, Tabs::Memo& memo) const;

    // Whether the window no longer exists: the process is gone, or the window's
    // role copy says the element is invalid. A stalled application is alive.
    bool windowGone() const;
    // The same, reading the role through the caller's memo (a title refresh of the same moment
    // reads it with the title).
    bool windowGone(Tabs::Memo& memo) const;

    // Follows the live names: updates `title` and `url` (or, for Kimi, `tab`).
    // True when `tab`, `title` or `url` changed.
    bool refreshTitle();
    // The same, reading through the caller's memo: the places of one pass that share a window
    // read its title and document once.
    bool refreshTitle(Tabs::Memo& memo);

    // The name to show: the tab, else the title without leading signs, else the
    // application name. Never empty unless all three are.
    std::string shownTitle() const;

    // The live task name of a Kimi work page, else `tab`.
    std::optional<std::string> kimiName() const;

    // The brand key the place shows, or nothing. Worked out again only when the application
    // name, bundle identifier, title or tab changed since the last time (see `brandMemo_`).
    std::optional<std::string> brandKey() const;

    // True when there is no tab name or the window title contains it, caseless.
    static bool showsPinned(const std::optional<std::string>& tab, std::string_view windowTitle);

    // True for every application that is not a browser.
    static bool takesOnlyWindow(const std::optional<std::string>& bundleID);

    // The text without its leading characters that are neither letters nor
    // numbers, lowercased.
    static std::string normalized(std::string_view text);

    // --- (end of capture and identity) --------------------------------------------------

    // --- finding a saved place again (places/PlaceFind.cpp) ------------------------------
    // Main thread.

    // Binds a saved place to a window of the first running application with its bundle
    // identifier: the window showing the saved address (browsers), else the one holding
    // the saved tab (first one that shows it, selected or named in its title), else the
    // one whose normalized title equals the saved one's, else one whose normalized title
    // contains it, else an application's only window (not for browsers). With `needsField`
    // the input field is looked for too (not for Kimi; none in a window that holds the
    // saved tab without showing it).
    // Nothing when the application does not run, lists no window or none fits.
    static std::optional<Place> find(const SavedPlace& saved, bool needsField);

    // Whether the first running application with the bundle identifier lists a window.
    static bool hasWindow(std::string_view bundleID);

    // Finds the input field again after the application rebuilt its view: keeps a field
    // that still is a text input, else looks under the tab (none when the window does not
    // show the tab), at the application's focus and at the window's lowest text input. A
    // Kimi place takes the input of the page shown when it is the place's page.
    void reviveField();

    // --- (end of finding a saved place again) ---------------------------------------------

    // --- focusing (places/PlaceFocus.cpp) -------------------------------------------------
    // Main thread.

    // Brings the application and window forward and puts the keyboard focus into
    // the field: ends Show Desktop, unhides, un-minimises, reopens an application
    // that runs without any window, raises the window, makes it main, makes the
    // application frontmost and active, focuses the field. Then asks again after
    // 120, 250 and 400 ms while the application is not in front and no newer focus
    // was asked for. Returns once the first request is made; changes no field.
    // Nothing at all happens for a process that no longer runs.
    void focus() const;

    // --- (end of focusing) -------------------------------------------------------------------

    // --- showing the tab or chat (places/PlaceShow.cpp) -------------------------------------
    // Main thread.

    // The one road by which a pinned tab, sidebar chat row or assistant page is brought to
    // the front of its window: revives a window that was closed and opened again, shows the
    // Kimi page, steps Warp tabs, finds the tab or row (by name, by the session's titles,
    // by paging a messenger's list when `userClick`, or by reopening a closed chat), presses
    // it and, when the window still does not show it, clicks it at its centre once the
    // application is in front and the mouse button is up. Then takes the input field below
    // the tab, or the focused input of the place's window after a row opened. A pressed tab
    // of a native tab group (Terminal's tabs are windows) takes the window that comes up
    // showing it as the place's window; when none does, the place keeps no field.
    //
    // The answer says whether the caller may go on with this place; `shownVerified` says
    // whether the tab or chat was proven on screen. It may change `shownVerified`,
    // `window`, `tabElement`, `tab` and `field` of this place, so the place must outlive
    // the task (a caller awaits it on its own copy).
    platform::Task<bool> showTab(bool userClick = false);

    // --- (end of showing the tab or chat) -------------------------------------------------------

  private:
    // What `brandKey` last worked out from the application name, bundle identifier, title and
    // tab, with those texts. Copies share it, so that a key worked out on a copy serves the
    // place it was copied from; like the key itself, main thread only.
    struct BrandMemo {
        bool known = false;
        std::string appName;
        std::optional<std::string> bundleID;
        std::string title;
        std::optional<std::string> tab;
        std::optional<std::string> key;
    };
    std::shared_ptr<BrandMemo> brandMemo_ = std::make_shared<BrandMemo>();

    friend struct PlaceAccess;
    friend struct PlaceCaptureAccess;

    // --- Warp tabs and reopening (places/PlaceWarp.cpp, places/PlaceReopen.cpp) -----------
    friend struct PlaceStepAccess;

    // Brings a named tab of a Warp window forward by stepping through the window's
    // tabs with Command-Shift-] and reading the window title after each step (at
    // most 12 steps). True when the title names the tab. A step is posted only
    // while Warp is the front application. Works on a copy of the place.
    platform::Task<bool> showWarpTab(std::string tab) const;

    // Opens a closed Claude Code chat again: finds the session the tab name names,
    // opens it in the editor through the editor's own deep link without bringing
    // the editor forward, and looks for the chat's tab 15 times, 0.2 s apart. The
    // tab's element, or nothing. Works on a copy of the place.
    platform::Task<std::optional<platform::ax::Element>> reopen(std::string tab) const;

    // --- (end of Warp tabs and reopening) ----------------------------------------------

    // The lowest text area or text field below a root, breadth first, within 3000
    // elements and the `Tabs::budget` in force; the first one met wins a tie. With
    // `inPageOnly`, only one that belongs to a web page (`Tabs::inPage`): what a browser's
    // place takes, never its address bar or find bar.
    static std::optional<platform::ax::Element> lowestTextArea(const platform::ax::Element& in,
                                                               bool inPageOnly = false);

    // The icon of a running application, from `Place::icons` or, the first time
    // its process is seen, from the application (an empty image when it has
    // none), stored under its process identifier. (A field holds the name
    // `icon`, hence `iconOf`.)
    static platform::gfx::Image iconOf(const platform::RunningApplication& app);
};
