#pragma once
// Delivery: the engine's primitives for putting words and pictures into
// another application without bringing it forward, and the checks made on
// its input before and after typing. Static members; main thread only. The
// asynchronous ones run inside the caller's task and wait by sleeping on the
// continuous clock (a cancelled task's sleeps end at once).
//
// Key events go to the target process directly, so it need not be in front;
// they land wherever that application's own keyboard focus is, which is why
// the checks ask where that is.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/ax/Element.h"
#include "platform/events.h"
#include "platform/gfx/Image.h"
#include "platform/loop/Task.h"

class Delivery {
  public:
    // --- typing, keys and the pasteboard (Typing.cpp) ------------------------------

    // Units of a line typed between two 1 ms pauses.
    static constexpr std::size_t chunkUnits = 40;

    // Types the text as Unicode key events posted to the process: each UTF-16
    // unit is the text of a key-down and key-up of virtual key 0 with no flags,
    // from a hardware-input-state source, in chunks of 40 units with a 1 ms
    // pause after each and 2 ms after each line. Lines are separated by
    // Shift+Return, a line break that never submits: a carriage return, alone
    // or before a line feed, breaks the line as a line feed does.
    static platform::Task<> type(std::string text, platform::Pid pid);
    // Posts a key-down and a key-up of a virtual key with exactly these flags
    // to the process (combined-session source). Events that cannot be made are
    // skipped.
    static void postKey(std::uint16_t key, platform::events::Flags flags, platform::Pid pid);
    // Pastes a picture into the process through the general pasteboard and
    // Command-V. The pasteboard is left holding the picture as PNG and TIFF;
    // when another writer changes it before Command-V, the picture is written
    // again, four writes at most. True when Command-V was posted; false when
    // the picture has no data or the pasteboard kept changing.
    static platform::Task<bool> paste(platform::gfx::Image image, platform::Pid pid);
    // Replaces the field's selection (or inserts at its caret) through its
    // selected-text attribute; true when the field's value changed.
    static platform::Task<bool> insert(std::string text, platform::ax::Element field);
    // The field's "AXValue" when it reads as text.
    static std::optional<std::string> value(const platform::ax::Element& field);

    // --- input checks (InputChecks.cpp) ---------------------------------------------

    // Whether key events sent to the process would reach the element.
    static bool keysLand(const platform::ax::Element& element, platform::Pid pid);
    // Another focused text input of the window than the element (or one inside
    // it), found by a bounded search (3000 visits, 50 levels, until the deadline
    // on the continuous clock).
    static std::optional<platform::ax::Element> otherFocusedInput(const platform::ax::Element& window,
                                                                  const platform::ax::Element& besides,
                                                                  double deadline);
    // Whether a web page other than the element holds the application's focus.
    static bool pageHolds(const platform::ax::Element& element, platform::Pid pid);
    static bool pageHoldsKeys(const std::optional<std::string>& focusedRole, bool isField);
    // Focuses the element; true when it, rather than a web page, then holds
    // the keyboard.
    static platform::Task<bool> inputTakesKeys(platform::ax::Element element, platform::Pid pid);
    // Whether the field holds exactly the words (its value trimmed). When it
    // does not, the words typed into it are erased, but only where they are
    // known to be the last thing typed: the caret stands right after them, or
    // (the caret unreadable) the value, trailing white space trimmed, ends with
    // them. The user's own draft is never deleted.
    static platform::Task<bool> standsAlone(std::string words, std::optional<platform::ax::Element> field,
                                            platform::Pid pid);
    static bool typedAlone(const std::optional<std::string>& value, const std::string& words);
    // Milliseconds to wait before Return: 250 plus a third of the characters,
    // at most 900.
    static int returnPause(const std::string& words);
    // Whether to press Return again: the input still holds the words' last 12
    // characters (never for a terminal or empty words). `left` reads the
    // input's value, asked only when it matters.
    static bool secondReturn(const std::string& words, bool terminal,
                             const std::function<std::optional<std::string>()>& left);

    // How many Backspaces erase typed words from a field, or none when erasing
    // could touch anything but the words (see `standsAlone`).
    static std::optional<std::size_t> eraseCount(const std::string& words,
                                                 const std::optional<std::string>& value,
                                                 const std::optional<platform::Range>& caret);
};
