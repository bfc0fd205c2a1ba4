#pragma once
// Kimi: reads and drives the pages of the Kimi desktop application.
//
// The Kimi application draws its whole interface in one web view, so a window's
// accessibility tree is a web page: a web area ("AXWebArea") holding links,
// buttons, images and text inputs, with the page's DOM class names in
// "AXDOMClassList". A window shows one of two pages:
//   - the work page ("Kimi Agent"), one task at a time; the task shown is named
//     by a pop-up button at the top of the page, and each task has a row that is
//     a button (class "conversation-main") whose parent carries "active" while
//     that task is open;
//   - the chat page ("<chat> - Kimi"), one conversation at a time; each chat has
//     a row that is a link whose address ends in "/chat/<id>".
// A mode switch of two radio buttons, "Chat" and "Work", moves a window
// between the pages.
//
// A place pinned in Kimi keeps the page it was pinned on as a page key
// (`Place::page`): "work", "chat", or "chat:" followed by the chat identifier.
//
// Everything here runs on the main thread, reports no errors and logs nothing
// except the navigation's one line; an operation that finds nothing gives an
// absent value. The only state is `seen`, the one-second reuse of a window's
// hit-test.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ax/Element.h"
#include "platform/ax/ScreenGeometry.h"
#include "platform/loop/Clock.h"
#include "platform/loop/Task.h"
#include "platform/text/Url.h"

class Kimi {
  public:
    Kimi() = delete;

    // The Kimi application's bundle identifier, compared exactly.
    static constexpr std::string_view bundleID = "com.moonshot.kimichat";

    // The two pages of a window.
    enum class Page { work, chat };

    // "work" or "chat".
    static std::string_view raw(Page page);

    // What a window of the application shows now.
    struct Shown {
        Page page = Page::work;
        // The page's web area (a snapshot: valid while the page stays).
        platform::ax::Element element;
        // The task name on the work page, the chat name on the chat page.
        std::optional<std::string> name;
        // The chat identifier from the page's address; never on the work page.
        std::optional<std::string> chat;

        // The page key of what is shown: "work", "chat" or "chat:<id>".
        std::string key() const;
        // Whether a place with this page key and tab name is what is shown.
        bool matches(const std::optional<std::string>& key, const std::optional<std::string>& tab) const;
    };

    // --- Titles, addresses and keys ------------------------------------------------

    // The page a web-area title names: "Kimi Agent" is the work page; a title
    // ending in " - Kimi" or beginning with "Kimi AI" is the chat page.
    static std::optional<Page> pageOfTitle(std::string_view title);

    // The chat name of a title: the title without its trailing " - Kimi", when
    // it has that ending and something before it.
    static std::optional<std::string> chatName(std::string_view title);

    // The chat identifier of an address whose path is "/chat/<id>" (not
    // "/chat/history").
    static std::optional<std::string> chatID(const platform::Url& address);

    // The page key of a page and an optional chat identifier.
    static std::string key(Page page, const std::optional<std::string>& chat);

    // The page a key names: the text before the first ":" read as "work" or
    // "chat"; nothing for an absent key or any other text.
    static std::optional<Page> pageOfKey(const std::optional<std::string>& key);

    // The chat identifier a key carries: the second of its ":"-separated pieces,
    // empty pieces dropped.
    static std::optional<std::string> chatOfKey(std::string_view key);

    // Whether a place's page key and tab name fit a shown page. An absent key
    // never fits; a key with ":" must equal the shown page's key; any other key
    // must equal the page's raw value, and the tab name the shown name (both
    // absent counting as equal).
    static bool matches(const std::optional<std::string>& key, const std::optional<std::string>& tab,
                        Page page, const std::optional<std::string>& chat,
                        const std::optional<std::string>& name);

    // --- Reading a window ------------------------------------------------------------

    // What a window shows, by hit-testing three points of its frame: the middle,
    // 80 points above the bottom in the middle, and 120 points in from the left
    // at half height. The first point that leads to a page answers.
    static std::optional<Shown> shown(const platform::ax::Element& window, platform::Pid pid);

    // The window's page when it is the place's page (the key and tab match, and
    // a kept task row, while it still counts, is the open one). A window's
    // hit-test is reused for one second unless `fresh` asks for a new one.
    static std::optional<Shown> current(const std::optional<std::string>& key,
                                        const std::optional<std::string>& tab,
                                        const std::optional<platform::ax::Element>& kept,
                                        const platform::ax::Element& window, platform::Pid pid, bool fresh);

    // Forgets every reused hit-test (each window is hit-tested again).
    static void forgetSeen();

    // --- The page walks ----------------------------------------------------------------
    // Breadth-first from the shown web area, at most 3000 elements and 0.4 s.

    // The open task's row on the work page: a "conversation-main" button whose
    // parent carries "active".
    static std::optional<platform::ax::Element> openRow(const Shown& in);

    // The message input: a text area on the work page, a text field on the chat
    // page.
    static std::optional<platform::ax::Element> input(const Shown& in);

    // The row of a task (a button labelled with the name) or a chat (a link
    // whose address carries the key's chat identifier, or, without one, whose
    // label is the name).
    static std::optional<platform::ax::Element> row(const std::optional<std::string>& name,
                                                    const std::optional<std::string>& key, const Shown& in);

    // The mode switch's choice that moves the window to a page.
    static std::optional<platform::ax::Element> modeSwitch(Page to, const Shown& in);

    // The whole text of the "Context used" label.
    static std::optional<std::string> contextLabel(const Shown& in);

    // The task named by the pop-up button at the top of the work page (less than
    // 40 points below the web area's top edge).
    static std::optional<std::string> taskName(const platform::ax::Element& webArea);

    // --- DOM classes and rows ----------------------------------------------------------

    // The element's DOM class names; empty when unreadable.
    static std::vector<std::string> classes(const platform::ax::Element& element);

    // Whether a class list marks the open row ("active").
    static bool isOpenRow(const std::vector<std::string>& classes);

    // Whether a row is the open one: its parent carries "active".
    static bool isOpen(const platform::ax::Element& row);

    // The kept row while it still counts: on the work page, a button with a
    // display label.
    static std::optional<platform::ax::Element> alive(const std::optional<platform::ax::Element>& kept,
                                                      std::optional<Page> on);

    // --- Navigation ------------------------------------------------------------------------

    // Brings the pinned task or chat onto the window: waits for a page, presses
    // the mode switch when the window shows the other page, presses the row when
    // another task or chat is open, and waits for the page and its input. Gives
    // the page shown at the end, or nothing when the pinned page does not come
    // up. Cancelling the task cuts its sleeps short; it still runs to the end.
    static platform::Task<std::optional<Shown>> show(std::optional<std::string> name,
                                                     std::optional<std::string> key,
                                                     std::optional<platform::ax::Element> kept,
                                                     platform::ax::Element in, platform::Pid pid);

    // --- Limits -------------------------------------------------------------------------------

    static constexpr int climbLimit = 40;      // elements looked at from a hit element up
    static constexpr int walkLimit = 3000;     // elements a page walk visits
    static constexpr double walkSeconds = 0.4; // the page walk's fixed deadline
    static constexpr double hitTimeout = 0.25; // messaging time-out of the hit-test's application
    static constexpr double seenFor = 1.0;     // seconds a window's hit-test is reused
    static constexpr double taskBand = 40;     // points below the web area's top for the task button

  private:
    // What one screen point of a window leads to.
    static std::optional<Shown> shown(platform::Point at, const platform::ax::Element& application,
                                      const platform::ax::Element& window);

    struct Seen {
        platform::Date at = 0;
        std::optional<Shown> shown;
    };
    // The last hit-test of each window, by the window's hash. Main thread only.
    static inline std::unordered_map<std::uint64_t, Seen> seen;
};
