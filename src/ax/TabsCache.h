#pragma once
// Tabs: the open-state cache of rows and tabs with the chat-switching keys,
// and small probes of another application's elements (a busy terminal title,
// a dialog over an input field, the pressable element inside a row).

#include <cstdint>
#include <optional>
#include <string_view>

#include "ax/TabsMemo.h"
#include "platform/ax/Element.h"
#include "platform/ax/ScreenGeometry.h"

namespace Tabs {

// --- The open-state cache ------------------------------------------------------

// What the open-state cache does with a key: no answer yet, compute it now;
// use the cached answer; use it and refresh it in the background.
enum class CacheStep { now, known, knownAndRefresh };

// Notes an input that may have switched the chat in another application:
// answers taken before it become due for a refresh sooner. Main thread.
void noteInput();

// Whether a key press may switch chats: the arrow keys, Return, keypad
// Enter, Tab, Escape, or any key with Command or Control held.
bool switchesChat(std::int64_t key, bool command, bool control);

// The cache rule: `age` of the cached answer (none when there is none),
// whether a refresh runs for the key, and the seconds since the last input.
CacheStep cacheStep(std::optional<double> age, bool refreshing, double sinceInput);

// Whether a row or tab is the open one, from a cache kept per process and
// label (the caller's name for it). A key never seen is computed with
// `isOpen` at once; an answer that is due is refreshed off the main thread
// while the cached answer is returned. Main thread.
bool isOpenCached(const platform::ax::Element& element, std::string_view label, platform::Pid pid,
                  const platform::ax::Element& in);
// The same, reading the element's own attributes through the caller's memo.
bool isOpenCached(const platform::ax::Element& element, std::string_view label, platform::Pid pid,
                  const platform::ax::Element& in, Memo& memo);

// Forgets every cached open state, running refresh and the last input, and
// which page switches were turned on (tests start each case from the state of
// a fresh process).
void resetOpenCache();

// --- The page switch ----------------------------------------------------------------

// Whether this process has turned on another process's page switch, a
// Chromium browser's "AXEnhancedUserInterface": it does so at most once per
// process, since every set restarts the browser's wait. Main thread.
bool pageSwitchTurned(platform::Pid pid);
void notePageSwitchTurned(platform::Pid pid);
// The process quit: a later process given the same identifier has its own switch to turn on.
void forgetPageSwitch(platform::Pid pid);

// --- Element probes --------------------------------------------------------------

// Whether a terminal's title shows its agent busy: after leading blanks it
// begins with a spinner or status glyph, or a Braille pattern other than
// the blank one.
bool terminalWorking(std::string_view title);

// Whether a dialog or sheet larger than 40 by 40 points covers the field
// (any such dialog of the window when there is no field), leaving out
// dialogs that hold the field. Looks at most 4000 elements, 49 levels and
// 0.2 seconds deep.
bool dialogOver(const std::optional<platform::ax::Element>& field, const platform::ax::Element& in);

// The element inside a row or tab to press: the first pressable button or
// link within 4 levels below it, else the first other pressable element.
std::optional<platform::ax::Element> pressableInside(const platform::ax::Element& element);

} // namespace Tabs
